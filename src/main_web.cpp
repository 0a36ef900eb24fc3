// Entry point of the web page: the program on the page's canvas, keyboard, speaker and sound
// card, in a folder that the browser keeps. Built twice: the Simulation page and the Apparatus
// one, whose unit is the sound card.
#include <sys/stat.h>

#include "analysis/directory_listing.h"
#include "link/operating_mode.h"
#include "platform/backend.h"
#include "platform/lang.h"
#include "platform/sound_card.h"
#include "platform/web/storage.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_sound_card.h"
#include "shell/config.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    lang::selectAtStart(argc, argv);  // the page's language (web/lang.js)
    // The toolchain starts with a mask of 0777, which would give every new file no permissions.
    ::umask(022);
    web::mountStorage("/lab");
    // Files kept by the browser are those of this folder: the file dialog leads no higher.
    analysis::setTopDirectory("/lab");
    platform::useBackend(web::backend());
    platform::useSoundCardBackend(&web::soundCard());
    // The page's measuring unit is the sound card, its input the one the page's control picked;
    // a page has no serial port for the unit of BEGIN.CFG.
    if (apparatus::OPERATING_MODE_START == apparatus::APPARATUS) shell::soundCardOptions.chosen = true;
    shell::keepResultsOnDisk(false);
    const int exitCode = shell::runProgram();
    web::programEnded(exitCode);
    return exitCode;
}
