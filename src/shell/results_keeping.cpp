// The work folder, the autosave's start and its notices.
#include "shell/results_keeping.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/lang.h"
#include "platform/storage.h"
#include "platform/program_name.h"
#include "results/autosave.h"
#include "results/results_file.h"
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
constexpr auto FOLDER_GONE = "директория удалена."_cp866;
constexpr auto NAME_IS_FOLDER = "это имя занято директорией."_cp866;
constexpr auto NAME_NOT_A_FILE = "это имя занято не файлом."_cp866;
constexpr auto NO_FOLDER_START = "Нельзя писать ни в директорию запуска"_cp866;
constexpr auto NO_FOLDER_USER = "ни в директорию пользователя"_cp866;
constexpr auto NO_FOLDER_HOME = "а домашней директории нет."_cp866;
constexpr auto ONLY_F10 = "Сохранить результаты можно только"_cp866;
constexpr auto ONLY_F10_ELSEWHERE = "клавишей F10 в другой директории."_cp866;
constexpr auto F10_OFFERS = "Клавиша F10 откроет директорию"_cp866;
constexpr auto WAS_LINK = "%s был символической ссылкой на"_cp866;
constexpr auto LINK_REPLACED = "Ссылка заменена файлом этой директории,"_cp866;
constexpr auto TARGET_UNCHANGED = "а тот файл не изменен."_cp866;
constexpr auto WAS_FOLDER = "Под именем %s была директория;"_cp866;
constexpr auto WAS_PIPE = "Под именем %s был канал (FIFO);"_cp866;
constexpr auto WAS_DEVICE = "Под именем %s был файл устройства;"_cp866;
constexpr auto WAS_SOCKET = "Под именем %s был сокет;"_cp866;
constexpr auto WAS_FILE = "Под именем %s был файл;"_cp866;
constexpr auto RENAMED = "имя изменено на %s."_cp866;
constexpr auto PROGRAMS_NAME = "Под этим именем программа хранит свои файлы."_cp866;

// The terminal's line when no folder can be written (the folders put in for %s).
// clang-format off
constexpr const char* NO_FOLDER_LINE = lang::mark("нельзя писать ни в %s, ни в %s: сохранить результаты можно только клавишей F10 в другой директории");
constexpr const char* NO_HOME_LINE = lang::mark("нельзя писать в %s, а домашней директории нет: сохранить результаты можно только клавишей F10 в другой директории");
// clang-format on

const char* reasonText(results::AutosaveState state) {
    using results::AutosaveState;
    switch (state) {
        case AutosaveState::DISK_FULL: return DISK_FULL;
        case AutosaveState::NOT_WRITABLE: return NOT_WRITABLE;
        case AutosaveState::STORAGE_FULL: return STORAGE_FULL;
        case AutosaveState::STORAGE_GONE: return STORAGE_GONE;
        case AutosaveState::STORAGE_SILENT: return STORAGE_SILENT;
        case AutosaveState::FOLDER_GONE: return FOLDER_GONE;
        case AutosaveState::NAME_IS_FOLDER: return NAME_IS_FOLDER;
        case AutosaveState::NAME_NOT_A_FILE: return NAME_NOT_A_FILE;
        default: return WRITE_FAILED;
    }
}

// A line with the name put in for %s (the name as CP866; what the screen cannot show is "?").
std::string withName(const char* line, const std::string& utf8Name) {
    return lang::withNames(line, {lang::fromUtf8(utf8Name)});
}

// A notice in the colours of the program's warnings, framed, until a key; the screen is put
// back afterwards. The panel is as wide as most of the screen and as high as its lines need.
void showNotice(const std::vector<std::string>& lines) {
    const ui::ScreenMetrics& s = ui::screen;
    const auto count = static_cast<int16_t>(lines.size());
    // Each line takes two character heights, and one more line's worth is left as margin: 6 lines
    // of 8-pixel characters give 7 * 16 = 112 pixels.
    const int height = (count + 1) * s.charHeight * 2;
    const ui::Panel panel = ui::rolePanel(s.width / 12, s.width * 5 / 6, (s.height - height) / 2, height,
                                          bgi::LIGHTGRAY, bgi::LIGHTRED, bgi::YELLOW, " ");
    // These pointers borrow from lines, which must stay unchanged until the panel has been closed.
    std::vector<const char*> texts;
    for (const std::string& line : lines) texts.push_back(line.c_str());
    // A key typed before the notice appeared would otherwise dismiss it unread.
    ui::flushKeys();
    (void)ui::showFramedTextUntilKey(ui::dialogFrame(), panel, count, texts.data());
    // Keys left over from closing the notice must not act on the screen beneath.
    ui::flushKeys();
}

// Characters a notice line holds: the panel's width less a margin.
std::size_t lineRoom() {
    const ui::ScreenMetrics& s = ui::screen;
    // For example, 640 pixels and 8-pixel characters give 533 / 8 - 2 = 64. The 60 stands in when
    // no character width is set, which would otherwise divide by zero.
    const int room = s.charWidth > 0 ? s.width * 5 / 6 / s.charWidth - 2 : 60;
    // The floor of 8 also keeps room - 3 in folderLine from wrapping below zero.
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
    using results::AutosaveState;
    const std::string name = results::autosaveName();
    if (state == AutosaveState::WORKING) {
        showNotice({KEPT_AGAIN.c_str(), withName(KEPT_IN, name), "", ANY_KEY.c_str()});
        return;
    }
    std::vector<std::string> lines{ATTENTION.c_str(), withName(NOT_KEPT, name), reasonText(state)};
    // Which folder, where the browser's storage is not the reason.
    if (state != AutosaveState::STORAGE_FULL && state != AutosaveState::STORAGE_GONE &&
        state != AutosaveState::STORAGE_SILENT)
        lines.push_back(folderLine(results::autosaveDirectory()));
    lines.insert(lines.end(), {SAVE_THEM.c_str(), "", ANY_KEY.c_str()});
    showNotice(lines);
}

// What the autosave found under one of its names and put right.
void tellName(const results::NameNotice& notice) {
    using results::NameKind;
    if (notice.kind == NameKind::LINK) {
        showNotice({ATTENTION.c_str(), withName(WAS_LINK, notice.name), folderLine(notice.other), LINK_REPLACED.c_str(),
                    TARGET_UNCHANGED.c_str(), "", ANY_KEY.c_str()});
        return;
    }
    const char* was = notice.kind == NameKind::FOLDER   ? WAS_FOLDER.c_str()
                      : notice.kind == NameKind::PIPE   ? WAS_PIPE.c_str()
                      : notice.kind == NameKind::DEVICE ? WAS_DEVICE.c_str()
                      : notice.kind == NameKind::SOCKET ? WAS_SOCKET.c_str()
                                                        : WAS_FILE.c_str();
    showNotice({ATTENTION.c_str(), withName(was, notice.name), withName(RENAMED, notice.other), PROGRAMS_NAME.c_str(),
                "", ANY_KEY.c_str()});
}

// Whether a file can be made in the folder: one is made there and removed at once (permission
// bits and access() can say yes where a read-only or full file system says no).
bool canWrite(const std::string& folder) {
    std::string probe = (fs::path(folder) / results::temporaryNameTemplate()).string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// A folder the student can save into when neither work folder can be written: where removable
// disks appear, else the temporary folder; empty when none can be written.
std::string folderToOffer() {
    std::vector<fs::path> candidates;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_name != nullptr)
        candidates = {fs::path("/media") / user->pw_name, fs::path("/run/media") / user->pw_name};
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (!error) candidates.push_back(temporary);
    for (const fs::path& folder : candidates)
        if (fs::is_directory(folder, error) && canWrite(folder.string())) return folder.string();
    return {};
}

// Neither the start folder nor the user's can be written: said at once, on the screen and on the
// terminal, with both folders and where F10 leads.
void tellNoWritableFolder() {
    const WorkFolder& w = workFolder;
    const std::string line = w.userFolder.empty()
                                 ? lang::withNames(lang::tr(NO_HOME_LINE), {w.startFolder})
                                 : lang::withNames(lang::tr(NO_FOLDER_LINE), {w.startFolder, w.userFolder});
    std::fprintf(stderr, "%s: %s\n", platform::programName(), line.c_str());
    std::vector<std::string> lines{ATTENTION.c_str(), NO_FOLDER_START.c_str(), folderLine(w.startFolder)};
    if (w.userFolder.empty()) {
        lines.push_back(NO_FOLDER_HOME.c_str());
    } else {
        lines.insert(lines.end(), {NO_FOLDER_USER.c_str(), folderLine(w.userFolder)});
    }
    lines.insert(lines.end(), {ONLY_F10.c_str(), ONLY_F10_ELSEWHERE.c_str()});
    if (!w.offeredFolder.empty()) lines.insert(lines.end(), {F10_OFFERS.c_str(), folderLine(w.offeredFolder)});
    lines.insert(lines.end(), {"", ANY_KEY.c_str()});
    showNotice(lines);
}

// An empty HOME counts as unset and the password database is asked next. An empty result makes
// chooseWorkFolder stay in the start folder.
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
    chosen.startWritable = canWrite(chosen.startFolder);
    chosen.userFolderAsked = userFolder;
    // A home that does not exist (a system user's "/nonexistent") is no home.
    const std::string home = homeFolder();
    if (!home.empty() && fs::is_directory(home, error))
        chosen.userFolder = (fs::path(home) / USER_FOLDER_NAME).lexically_normal().string();
    if ((userFolder || !chosen.startWritable) && !chosen.userFolder.empty()) {
        const fs::path folder = chosen.userFolder;
        const bool existed = fs::is_directory(folder, error);
        if (!existed) (void)::mkdir(folder.c_str(), 0755);
        if (fs::is_directory(folder, error) && canWrite(folder.string())) {
            fs::current_path(folder, error);
            if (!error) {
                chosen.path = folder.string();
                chosen.moved = true;
                chosen.created = !existed;
            }
        }
    }
    chosen.writable = chosen.moved || chosen.startWritable;
    // F10 and screenshots need a folder that takes files: not the start folder (perhaps "/").
    if (!chosen.writable) {
        chosen.offeredFolder = folderToOffer();
        if (!chosen.offeredFolder.empty()) fs::current_path(chosen.offeredFolder, error);
        if (error) chosen.offeredFolder.clear();
    }
    workFolder = chosen;
}

void startKeepingResults() {
    results::setAutosaveListener(tellAutosaveState);
    results::setNameListener(tellName);
    results::startAutosave(workFolder.path.empty() ? "." : workFolder.path.c_str());
    const int slot = results::autosaveSlot();
    if (slot > 1) platform::setTitleNote(results::autosaveName().c_str());
    // Told once: a folder the student did not choose is news only the first time, or when the
    // start folder was refused, or when the user's folder was asked for and could not be had.
    const bool movedNews = workFolder.moved && (workFolder.created || !workFolder.startWritable);
    const bool stayedNews = !workFolder.moved && workFolder.userFolderAsked && workFolder.writable;
    if (!workFolder.writable) {
        tellNoWritableFolder();
    } else if (movedNews || stayedNews) {
        std::vector<std::string> lines;
        if (!workFolder.startWritable) lines.push_back(START_NOT_WRITABLE.c_str());
        lines.insert(lines.end(),
                     {FOLDER_FILES.c_str(), FOLDER_IN.c_str(), folderLine(workFolder.path), "", ANY_KEY.c_str()});
        showNotice(lines);
    }
    // A folder that fails otherwise (it went away, it filled up) is told as the autosave's state.
    if (workFolder.writable && results::autosaveState() != results::AutosaveState::WORKING)
        tellAutosaveState(results::autosaveState());
    if (slot > 1)
        showNotice({ATTENTION.c_str(), SECOND_COPY.c_str(), withName(THIS_COPY, results::autosaveName()), "",
                    ANY_KEY.c_str()});
}

void resetResultsKeeping() {
    workFolder = WorkFolder{};
    results::setAutosaveListener(nullptr);
    results::setNameListener(nullptr);
}

}  // namespace shell
