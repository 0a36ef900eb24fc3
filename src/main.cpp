// Entry point: the program in a window, with the speaker, the serial device and the sound card of
// this machine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl2/sdl2_backend.h"
#include "link/operating_mode.h"
#include "platform/lang.h"
#include "platform/program_name.h"
#include "platform/sound_card.h"
#include "resonance_version.h"
#include "shell/config.h"
#include "shell/program.h"

namespace {

// One source gives two programs, told apart by the mode they start in. The sound card's options
// are tested together with this, so in the simulation build they fall through to wrongOption.
bool apparatusBuild() { return apparatus::OPERATING_MODE_START == apparatus::OperatingMode::APPARATUS; }
const char* programName() { return apparatusBuild() ? "resonance-apparatus" : "resonance"; }

void printHelp() {
    const std::string code = lang::tr("КОД");
    const std::string name = lang::tr("ИМЯ");
    std::string usage = std::string(programName()) + " [--user-folder] [--lang=" + code + "]";
    // The usage line and the table below are filled separately; a new option belongs in both, and
    // in the loop of main.
    if (apparatusBuild()) usage += " [--sound-card[=" + name + "]] [--calibrate]";
    std::printf("%s\n", lang::withNames(lang::tr("Использование: %s"), {usage}).c_str());
    std::printf("%s\n", lang::tr("Лабораторная работа по резонансу в цепях переменного тока."));
    if (apparatusBuild())
        std::printf("%s\n", lang::tr("Сигналы дает измерительная установка (порт из BEGIN.CFG) или звуковая карта."));
    else
        std::printf("%s\n", lang::tr("Сигналы дает встроенная модель цепей."));
    std::vector<std::pair<std::string, std::string>> options = {
        {"--user-folder", lang::tr("хранить файлы в ~/Resonance (папка создается, если ее нет)")},
        {"--lang=" + code,
         lang::withNames(lang::tr("язык экранов: %s; или переменная RESONANCE_LANG=%s"), {lang::languageList(), code})},
    };
    if (apparatusBuild()) {
        options.push_back({"--sound-card",
                           lang::tr("измерять звуковой картой системы вместо установки, которую называет BEGIN.CFG")});
        options.push_back(
            {"--sound-card=" + name, lang::tr("измерять звуковой картой с устройством записи этого имени")});
        options.push_back(
            {"--calibrate", lang::tr("откалибровать звуковую карту перед главным меню (с --sound-card)")});
        options.push_back({"--list-sound-cards", lang::tr("вывести имена устройств записи и закончить")});
    }
    options.push_back({"--version", lang::tr("вывести версию программы и закончить")});
    options.push_back({"--help", lang::tr("вывести эту справку и закончить")});
    // The table is passed as an argument and not as the format, so a percent sign in a translation
    // is printed as it stands.
    std::printf("\n%s", lang::optionTable(options).c_str());
}

// Writes to the error stream and gives 2, the same exit status as a language that could not be
// selected.
int wrongOption(const char* arg) {
    std::fprintf(
        stderr, "%s: %s\n", programName(),
        lang::withNames(lang::tr("неизвестный параметр %s; справка: %s --help"), {arg, programName()}).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before anything can fail, because messages elsewhere begin with this name.
    platform::setProgramName(programName());
    // The language first, so that the help and every line after it are in it.
    if (!lang::selectAtStart(argc, argv)) return 2;
    bool userFolder = false;
    bool listCards = false;
    shell::SoundCardOptions card;
    // Options are taken from left to right, and --version or --help ends the program at once: a
    // wrong option before them is reported, one after them is never reached.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", programName(), RESONANCE_VERSION_LINE);
            return 0;
        } else if (std::strcmp(arg, "--help") == 0) {
            printHelp();
            return 0;
        } else if (std::strcmp(arg, "--user-folder") == 0) {
            userFolder = true;
        } else if (std::strncmp(arg, "--lang=", 7) == 0) {
            continue;  // lang::selectAtStart
        } else if (apparatusBuild() && std::strcmp(arg, "--sound-card") == 0) {
            card.chosen = true;
            // Clears a name given earlier, so the last of several --sound-card options wins and
            // the plain form returns to the system's default.
            card.device.clear();
        } else if (apparatusBuild() && std::strncmp(arg, "--sound-card=", 13) == 0) {
            card.chosen = true;
            // 13 is the length of "--sound-card=", so "--sound-card=USB" leaves "USB". Nothing
            // after the sign leaves an empty name, the same as the plain option.
            card.device = arg + 13;
        } else if (apparatusBuild() && std::strcmp(arg, "--calibrate") == 0) {
            card.calibrate = true;
        } else if (apparatusBuild() && std::strcmp(arg, "--list-sound-cards") == 0) {
            // Only noted here: the list needs the backend installed below, and a wrong option
            // further on should still be reported first.
            listCards = true;
        } else {
            return wrongOption(arg);
        }
    }
    sdl2::install();
    if (listCards) {
        const std::vector<std::string> names = platform::soundCardNames();
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        // The exit status lets a script tell the cases apart: 0 when names were printed, 1 when
        // there were none.
        if (!names.empty()) return 0;
        // An empty list would look like a program that did nothing.
        std::fprintf(stderr, "%s: %s\n", programName(), lang::tr("нет звуковой карты с линейным входом"));
        return 1;
    }
    // Calibrating asks for the card; a BEGIN.CFG that names it does too.
    shell::soundCardOptions = card;
    // This and the card's options must be set before runProgram, whose result becomes the exit
    // status.
    shell::keepResultsOnDisk(userFolder);
    return shell::runProgram();
}
