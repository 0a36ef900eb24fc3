// The work folder, the autosave's start and its notices.
#include "shell/results_keeping.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/storage.h"
#include "results/autosave.h"
#include "ui/key_wait.h"
#include "ui/panel.h"
#include "ui/screen.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

constexpr auto ATTENTION = "Внимание !!!"_cp866;
constexpr auto ANY_KEY = "Нажмите любую клавишу для продолжения."_cp866;
constexpr auto NOT_KEPT = "Результаты не сохраняются в файл %s:"_cp866;
constexpr auto DISK_FULL = "диск полон."_cp866;
constexpr auto NOT_WRITABLE = "нельзя писать в эту директорию."_cp866;
constexpr auto WRITE_FAILED = "ошибка записи на диск."_cp866;
constexpr auto STORAGE_FULL = "хранилище браузера заполнено."_cp866;
constexpr auto STORAGE_GONE = "хранилище браузера очищено или недоступно."_cp866;
constexpr auto STORAGE_SILENT = "хранилище браузера не отвечает."_cp866;
constexpr auto SAVE_THEM = "Запишите их клавишей F10 в режиме анализа."_cp866;
constexpr auto KEPT_AGAIN = "Автосохранение снова работает:"_cp866;
constexpr auto KEPT_IN = "результаты сохраняются в файл %s."_cp866;
constexpr auto SECOND_COPY = "Программа уже работает в этой директории."_cp866;
constexpr auto THIS_COPY = "Эта копия сохраняет результаты в файл %s."_cp866;
constexpr auto FOLDER_FILES = "Файлы программы (результаты, автосохранение)"_cp866;
constexpr auto FOLDER_IN = "находятся в директории"_cp866;
constexpr auto START_NOT_WRITABLE = "В директорию запуска писать нельзя."_cp866;

const char* reasonText(results::AutosaveState state) {
    using results::AutosaveState;
    switch (state) {
        case AutosaveState::DISK_FULL: return DISK_FULL;
        case AutosaveState::NOT_WRITABLE: return NOT_WRITABLE;
        case AutosaveState::STORAGE_FULL: return STORAGE_FULL;
        case AutosaveState::STORAGE_GONE: return STORAGE_GONE;
        case AutosaveState::STORAGE_SILENT: return STORAGE_SILENT;
        default: return WRITE_FAILED;
    }
}

// A line with the name put in for %s (the name as CP866; what the screen cannot show is "?").
std::string withName(const char* line, const std::string& utf8Name) {
    std::string text = line;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, lang::fromUtf8(utf8Name));
    return text;
}

// A notice in the colours of the program's warnings, framed, until a key; the screen is put
// back afterwards. The panel is as wide as most of the screen and as high as its lines need.
void showNotice(const std::vector<std::string>& lines) {
    const ui::ScreenMetrics& s = ui::screen;
    const auto count = static_cast<int16_t>(lines.size());
    const int height = (count + 1) * s.charHeight * 2;
    const ui::Panel panel = ui::rolePanel(s.width / 12, s.width * 5 / 6, (s.height - height) / 2, height,
                                          bgi::LIGHTGRAY, bgi::LIGHTRED, bgi::YELLOW, " ");
    std::vector<const char*> texts;
    for (const std::string& line : lines) texts.push_back(line.c_str());
    ui::flushKeys();
    (void)ui::showFramedTextUntilKey(ui::dialogFrame(), panel, count, texts.data());
    ui::flushKeys();
}

// Characters a notice line holds: the panel's width less a margin.
std::size_t lineRoom() {
    const ui::ScreenMetrics& s = ui::screen;
    const int room = s.charWidth > 0 ? s.width * 5 / 6 / s.charWidth - 2 : 60;
    return static_cast<std::size_t>(room > 8 ? room : 8);
}

// A folder's name as a line: its end, where the whole does not fit.
std::string folderLine(const std::string& path) {
    std::string text = lang::fromUtf8(path);
    const std::size_t room = lineRoom();
    if (text.size() > room) text = "..." + text.substr(text.size() - (room - 3));
    return text;
}

void tellAutosaveState(results::AutosaveState state) {
    const std::string name = results::autosaveName();
    if (state == results::AutosaveState::WORKING) {
        showNotice({KEPT_AGAIN.c_str(), withName(KEPT_IN, name), "", ANY_KEY.c_str()});
        return;
    }
    showNotice(
        {ATTENTION.c_str(), withName(NOT_KEPT, name), reasonText(state), SAVE_THEM.c_str(), "", ANY_KEY.c_str()});
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return {};
}

}  // namespace

WorkFolder workFolder{};

void chooseWorkFolder(bool userFolder) {
    std::error_code error;
    WorkFolder chosen;
    chosen.startFolder = fs::current_path(error).string();
    chosen.path = chosen.startFolder;
    chosen.startWritable = ::access(".", W_OK) == 0;
    const std::string home = homeFolder();
    if ((userFolder || !chosen.startWritable) && !home.empty()) {
        const fs::path folder = fs::path(home) / USER_FOLDER_NAME;
        const bool existed = fs::is_directory(folder, error);
        if (!existed) (void)::mkdir(folder.c_str(), 0755);
        if (fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0) {
            fs::current_path(folder, error);
            if (!error) {
                chosen.path = folder.string();
                chosen.moved = true;
                chosen.created = !existed;
            }
        }
    }
    workFolder = chosen;
}

void startKeepingResults() {
    results::setAutosaveListener(tellAutosaveState);
    results::startAutosave(".");
    const int slot = results::autosaveSlot();
    if (slot > 1) platform::setTitleNote(results::autosaveName().c_str());
    // Told once: a folder the student did not choose is news only the first time, or when the
    // start folder was refused.
    if (workFolder.moved && (workFolder.created || !workFolder.startWritable)) {
        std::vector<std::string> lines;
        if (!workFolder.startWritable) lines.push_back(START_NOT_WRITABLE.c_str());
        lines.insert(lines.end(),
                     {FOLDER_FILES.c_str(), FOLDER_IN.c_str(), folderLine(workFolder.path), "", ANY_KEY.c_str()});
        showNotice(lines);
    }
    if (slot > 1)
        showNotice({ATTENTION.c_str(), SECOND_COPY.c_str(), withName(THIS_COPY, results::autosaveName()), "",
                    ANY_KEY.c_str()});
}

void resetResultsKeeping() {
    workFolder = WorkFolder{};
    results::setAutosaveListener(nullptr);
}

}  // namespace shell
