// Entry point of the web page: the program on the page's canvas, keyboard and speaker, in a
// folder that the browser keeps.
#include "platform/backend.h"
#include "platform/web/storage.h"
#include "platform/web/web_backend.h"
#include "shell/program.h"

int main() {
    web::mountStorage("/lab");
    platform::useBackend(web::backend());
    shell::autosaveResults = true;
    const int exitCode = shell::runProgram();
    web::programEnded(exitCode);
    return exitCode;
}
