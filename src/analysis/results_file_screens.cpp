// Saving and loading results files.
#include "analysis/results_file_screens.h"

#include <cerrno>
#include <cstdio>

#include "analysis/file_dialog.h"
#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/storage.h"
#include "results/autosave.h"
#include "results/results_table.h"
#include "ui/key_wait.h"
#include "ui/panel.h"
#include "ui/screen.h"

namespace analysis {

namespace {

// Carries a save or a load from the file dialog to its closing notice. Both paths prepare one
// message panel first and only change its caption when a step fails, so the texts below must stay
// alive as long as the panel does. A save writes results::resultsTable under the chosen name and
// then asks the platform to keep the files; a load reads a separate table and hands it to
// adoptLoadedResults only after a read without fault. Every failure ends with a notice that waits
// for a key and a return of -1.
constexpr float MESSAGE_SECONDS = 1.0f;

constexpr auto SAVED = "Данные записаны на файл!!!"_cp866;
constexpr auto NO_DATA = "В выбранном файле нет данных!!!"_cp866;
constexpr auto DISK_FULL = "Диск полон, данные не записаны!!!"_cp866;
constexpr auto WRITE_PROTECTED = "Файл защищен от записи!!!"_cp866;
constexpr auto CANNOT_CREATE = "Нельзя писать в эту директорию!!!"_cp866;
constexpr auto WRITE_FAILED = "Ошибка записи, данные не записаны!!!"_cp866;
constexpr auto CANNOT_REPLACE = "Нельзя заменить файл!!!"_cp866;
constexpr auto AUTOSAVE_FILE = "Это файл автосохранения!!!"_cp866;
constexpr auto NAME_TOO_LONG = "Слишком длинное имя файла!!!"_cp866;
constexpr auto NO_ACCESS = "Нет доступа к файлу!!!"_cp866;
constexpr auto CANNOT_READ = "Файл не читается!!!"_cp866;
constexpr auto STORAGE_FULL = "Хранилище браузера заполнено!!!"_cp866;
constexpr auto STORAGE_GONE = "Хранилище браузера недоступно!!!"_cp866;
constexpr auto STORAGE_SILENT = "Хранилище браузера не отвечает!!!"_cp866;

// Computes the place from ui::screen at each call, so the notice follows the current screen size:
// a width of 640 gives 160 and 320 for the first two values.
ui::Panel messagePanel(const char* caption) {
    const ui::ScreenMetrics& s = ui::screen;
    return ui::rolePanel(s.width / 4, s.width / 2, s.height / 2, s.charHeight * 2, bgi::LIGHTGRAY, bgi::LIGHTRED,
                         bgi::BLACK, caption);
}

// A failure stays on the screen until a key, so that it is not missed.
void showUntilKey(const ui::Panel& notice) {
    // The area has to be saved before the panel is drawn, and put back at the same corner, or the
    // notice would stay on the screen behind it.
    ui::SavedArea under = ui::saveArea(notice.x, notice.y, static_cast<int16_t>(notice.x + notice.width),
                                       static_cast<int16_t>(notice.y + notice.height));
    ui::showPanelUntilKey(notice);
    ui::restoreArea(notice.x, notice.y, under);
    ui::flushKeys();
}

// Null means that the files were kept; saveResultsFile takes it as success, so a new fault needs a
// text of its own here.
const char* storageFailureText(platform::StorageFault fault) {
    switch (fault) {
        case platform::StorageFault::NONE: return nullptr;
        case platform::StorageFault::FULL: return STORAGE_FULL;
        case platform::StorageFault::GONE: return STORAGE_GONE;
        case platform::StorageFault::NOT_ANSWERING: return STORAGE_SILENT;
    }
    // Reached only by a value outside the enumerators; it still yields a text, so an unknown fault
    // does not pass for success.
    return STORAGE_GONE;
}

}  // namespace

const char* saveFailureText(results::SaveFault fault, int systemError) {
    using results::SaveFault;
    // The system's error number goes before the fault because it names the cause more closely:
    // CANNOT_CREATE with ENOSPC reports a full disk, not a directory that can't be written.
    if (systemError == ENOSPC || systemError == EDQUOT) return DISK_FULL;
    if (systemError == ENAMETOOLONG) return NAME_TOO_LONG;
    switch (fault) {
        case SaveFault::NOT_WRITABLE: return WRITE_PROTECTED;
        case SaveFault::CANNOT_CREATE: return CANNOT_CREATE;
        case SaveFault::RENAME_FAILED: return CANNOT_REPLACE;
        default: return WRITE_FAILED;
    }
}

int16_t saveResultsFile() {
    ui::Panel message = messagePanel(SAVED);
    ChosenFile chosen = chooseAndOpenFile(dataFileMask, "w");
    if (!chosen.chosen()) return -1;
    // The autosave's files are its safety net: a save by hand under their names would drop
    // what they keep.
    if (results::isAutosaveFile(chosen.name.c_str())) {
        message.caption = AUTOSAVE_FILE;
        showUntilKey(message);
        return -1;
    }
    // What a save killed in this folder left behind goes before it adds its own.
    (void)results::removeStaleTemporaries(".");
    const results::SaveResult saved = results::saveResultsAtomically(chosen.name.c_str(), results::resultsTable);
    // platform::keepFiles runs only when the save itself had no fault, since the conditional
    // evaluates just one branch; failure is null only when both steps succeeded.
    const char* failure = saved.fault != results::SaveFault::NONE ? saveFailureText(saved.fault, saved.systemError)
                                                                  : storageFailureText(platform::keepFiles());
    if (failure != nullptr) {
        message.caption = failure;
        showUntilKey(message);
        return -1;
    }
    ui::showTimedMessage(message, MESSAGE_SECONDS);
    bios::bioskey(0);
    ui::flushKeys();
    return 0;
}

int16_t loadResultsFile() {
    ui::Panel message = messagePanel(NO_DATA);
    ChosenFile chosen = chooseAndOpenFile(dataFileMask, "r");
    if (!chosen.chosen()) return -1;
    if (chosen.stream == nullptr) {
        // EACCES and EPERM both mean refused access; any other error number gives the general text
        // that the file can't be read.
        message.caption = chosen.openError == EACCES || chosen.openError == EPERM ? NO_ACCESS : CANNOT_READ;
        showUntilKey(message);
        return -1;
    }
    const results::ReadResult read = results::readResults(chosen.stream.get());
    // The stream is given up before a notice can wait for a key, so the file isn't held meanwhile.
    chosen.stream.reset();
    if (read.fault != results::ReadFault::NONE) {
        // The caption is still NO_DATA from the start, which serves every read fault.
        showUntilKey(message);
        return -1;
    }
    ui::flushKeys();
    adoptLoadedResults(read.table);
    return 0;
}

void adoptLoadedResults(const results::ResultsTable& table) {
    experiment::setExperimentCount(table.resultCount);
    results::replaceTable(table);
}

}  // namespace analysis
