// Reading BEGIN.CFG, or the warning and the defaults when there is none.
#include "shell/config.h"
#include "shell/results_keeping.h"

#include <filesystem>
#include <system_error>

#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/lang.h"
#include "platform/program_name.h"
#include "platform/stdio_file.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace shell {

apparatus::SerialLink serialLink{};
SoundCardOptions soundCardOptions{};
const char* systemConfigPath = SYSTEM_CONFIG_FILE;
std::string configFile;

namespace {

constexpr auto MISSING_FILE_TEXT = "Отсутствует файл BEGIN.CFG. Будьте внимательны!"_cp866;

using File = platform::OwnedFile;

// Only a regular file is read: opening a pipe of that name would wait for a writer for ever.
File openIfRegular(const char* name) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) return nullptr;
    return File(std::fopen(name, "r"));
}

// The file when it holds a value; a file of comments only counts as none.
File openWithValues(const std::string& name) {
    File file = openIfRegular(name.c_str());
    if (file && !holdsValue(file.get())) file.reset();
    return file;
}

// DOS found the file whatever the case of its name; a lab may well have written it in lower case.
// It is the start folder's, also when the run works in the user's folder.
File openStartFolderFile(std::string& name) {
    const std::filesystem::path folder = workFolder.startFolder;
    for (const char* spelling : {"BEGIN.CFG", "begin.cfg"}) {
        name = (folder / spelling).string();
        if (File file = openWithValues(name)) return file;
    }
    return nullptr;
}

}  // namespace

bool readConfig() {
    const ui::ScreenMetrics& s = ui::screen;
    ui::Panel warning{};
    warning.x = static_cast<int16_t>(s.width / 10);
    warning.width = static_cast<int16_t>(s.width * 4 / 5);
    warning.y = static_cast<int16_t>(s.height / 2);
    warning.height = static_cast<int16_t>(s.height / 16);
    warning.frameColour = ui::colourOf(bgi::DARKGRAY);
    warning.fillColour = ui::colourOf(bgi::LIGHTGRAY);
    warning.textColour = ui::colourOf(bgi::BLACK);
    warning.caption = MISSING_FILE_TEXT;

    // The start folder's file comes first, so that a bench with a unit of its own can differ
    // from the lab's file. The package installs the lab's file with every value commented out,
    // and a student may copy it home as it is: until values are written in, a file counts as none.
    std::string name;
    File file = openStartFolderFile(name);
    if (!file) {
        name = systemConfigPath;
        file = openWithValues(name);
    }
    configFile = file ? name : std::string();
    std::fprintf(stderr, "%s: %s\n", platform::programName(), configSource().c_str());
    if (file) {
        (void)parseConfig(file.get());
        apparatus::configureLink(serialLink);
        return true;
    }
    (void)ui::showTimedMessage(warning, 1.0f);
    serialLink.portBase = 0x2F8;
    serialLink.divisor = 2;
    serialLink.device = {};
    apparatus::configureLink(serialLink);
    return false;
}

std::string configSource() {
    if (configFile.empty()) return lang::tr("нет BEGIN.CFG со значениями: порт 2F8 (/dev/ttyS1), 57600 бод");
    return lang::withNames(lang::tr("настройки из %s"), {configFile});
}

void resetConfig() {
    serialLink = apparatus::SerialLink{};
    soundCardOptions = SoundCardOptions{};
    systemConfigPath = SYSTEM_CONFIG_FILE;
    configFile.clear();
}

}  // namespace shell
