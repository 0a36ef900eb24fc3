// File selection dialog: the current directory's entries as a menu of cells, with a cell in
// front for a new file name or a new mask; chooses and opens the results file.
#include "analysis/file_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "platform/cp866.h"
#include "platform/farheap.h"
#include "platform/graphics.h"
#include "results/results_file.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/screen.h"

namespace analysis {

namespace {

namespace fs = std::filesystem;

constexpr auto TITLE_WRITE = "Укажите имя файла для записи"_cp866;
constexpr auto TITLE_READ = "Укажите имя файла для чтения"_cp866;
constexpr auto HELP_NEW_NAME = "Набоp нового имени для файла (если *.*, то вызываются все файлы директории)"_cp866;
constexpr auto HELP_FILE = "<ENTER> - выбоp данного файла"_cp866;
constexpr auto HELP_DIRECTORY = "<ENTER> - выбоp данной директории"_cp866;
constexpr auto HELP_PARENT = "<ENTER> - выбоp директории на уровень выше"_cp866;
constexpr auto NOT_ALL_SHOWN = "Есть еще файлы: уточните маску"_cp866;

// Menu items point at a pointer to their help text.
const char* const helpNewName = HELP_NEW_NAME.c_str();
const char* const helpFile = HELP_FILE.c_str();
const char* const helpDirectory = HELP_DIRECTORY.c_str();
const char* const helpParent = HELP_PARENT.c_str();

constexpr int16_t ONE_COLUMN_ENTRIES = 24;
// The new-name cell is a plain text field.
constexpr int16_t NAME_FIELD = -3;

constexpr FileMask initialMask() {
    FileMask mask{};
    constexpr std::string_view INITIAL = "*.dat";
    std::copy(INITIAL.begin(), INITIAL.end(), mask.begin());
    return mask;
}

// ENTER on any cell ends the menu with that cell highlighted.
ui::HandlerResult chooseEntry() { return ui::HandlerResult::DONE; }

// An array of trivial records in a far-heap block, released with the owner; holds nothing when
// the block cannot be had.
template <typename T>
class FarArray {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    explicit FarArray(std::size_t count) : block_(dos::farmalloc(count * sizeof(T))) {
        if (block_ != nullptr) std::uninitialized_value_construct_n(static_cast<T*>(block_), count);
    }
    ~FarArray() { dos::farfree(block_); }
    FarArray(const FarArray&) = delete;
    FarArray& operator=(const FarArray&) = delete;

    bool held() const { return block_ != nullptr; }
    T* data() const { return static_cast<T*>(block_); }
    T& operator[](std::size_t i) const { return data()[i]; }

private:
    void* block_;
};

const char* const* helpOf(const DirEntry& entry) {
    if (!isDirectory(entry)) return &helpFile;
    return std::strcmp(entry.name.data(), "..") == 0 ? &helpParent : &helpDirectory;
}

void setName(DirEntry& entry, std::string_view name) {
    entry.name.fill('\0');
    std::copy_n(name.begin(), std::min(name.size(), entry.name.size() - 1), entry.name.begin());
}

DirEntry newNameEntry() {
    DirEntry entry;
    entry.attribute = ATTRIBUTE_ARCHIVE;
    setName(entry, " ");
    return entry;
}

// A typed name names a file of the current directory only; a pattern or a blank is never one.
bool isFileName(std::string_view name) { return !name.empty() && name.find_first_of(" /*?") == std::string_view::npos; }

// Chooses a file in the mode: "r" opens an existing regular file, "w" takes a regular file or a
// name that nothing has yet. False for anything else (no such file to read, a directory, a
// device), which the dialog turns into a change of directory or a mask.
bool chooseFile(const char* name, const char* mode, ChosenFile& chosen) {
    std::error_code error;
    const fs::file_status status = fs::status(name, error);
    if (mode[0] == 'w' && status.type() == fs::file_type::not_found) {
        chosen.isNew = true;
    } else if (error || !fs::is_regular_file(status)) {
        return false;
    } else if (mode[0] != 'w') {
        // Nothing that could block (a pipe put in its place since) is opened.
        errno = 0;
        chosen.stream = results::openRegularFile(name);
        if (chosen.stream == nullptr) chosen.openError = errno != 0 ? errno : EACCES;
    }
    chosen.name = name;
    return true;
}

// A name that cannot be opened becomes the mask; one too long for it keeps its first characters
// and a '*', so that the next list still shows it.
void makeMask(const DirEntry& entry, FileMask& mask) {
    std::string text = cp866Name(entry.name.data());
    if (text.size() > NAME_FIELD_LENGTH) {
        text.resize(NAME_FIELD_LENGTH - 1);
        text.push_back('*');
    }
    mask.fill('\0');
    std::copy(text.begin(), text.end(), mask.begin());
}

}  // namespace

FileMask dataFileMask = initialMask();
std::array<DirEntry, MAX_DIR_ENTRIES + 1> dirEntries{};
std::array<std::array<char, CELL_TEXT_BYTES>, MAX_DIR_ENTRIES + 1> entryTexts{};
int32_t entriesLeftOut = 0;

void resetFileDialog() {
    dataFileMask = initialMask();
    setTopDirectory("");
    dirEntries.fill(DirEntry{});
    for (auto& text : entryTexts) text.fill('\0');
    entriesLeftOut = 0;
}

int16_t listDirectory(const char* mask) {
    const DirectoryRead read = readDirectory(mask, std::span(dirEntries).subspan(1, MAX_DIR_ENTRIES));
    entriesLeftOut = read.leftOut;
    dirEntries[0] = newNameEntry();
    for (int i = 0; i <= read.stored; ++i) cellText(dirEntries[i], entryTexts[i]);
    return static_cast<int16_t>(read.stored + 1);
}

int16_t runFileMenu(int16_t count, const char* mode) {
    const ui::ScreenMetrics& s = ui::screen;
    const int16_t columns = count <= ONE_COLUMN_ENTRIES ? 1 : 2;
    const auto rows = static_cast<int16_t>(columns == 1 ? count : (count + 1) / 2);
    ui::Panel title = ui::rolePanel(s.width / 4, s.width / 2, s.height / 8, s.charHeight * 3 / 2, bgi::DARKGRAY,
                                    bgi::BLUE, bgi::WHITE);
    ui::Panel cell = ui::rolePanel(s.width / 4, s.width / 4, title.y + title.height + 1, s.charHeight, bgi::DARKGRAY,
                                   bgi::LIGHTGRAY, bgi::BLACK);
    if (columns == 1) {
        cell.x = static_cast<int16_t>(cell.x + s.width / 8);
        title.y = static_cast<int16_t>(title.y * 2);
        cell.y = static_cast<int16_t>(title.y + title.height + 1);
    }
    title.caption = mode[0] == 'w' ? TITLE_WRITE.c_str() : TITLE_READ.c_str();

    // With an odd count the last cell of two columns repeats the new-name cell.
    const int slots = columns * rows;
    const bool repeatSlot = slots > count;
    const FarArray<ui::MenuItem> items(static_cast<std::size_t>(slots));
    const FarArray<const char*> captions(static_cast<std::size_t>(slots));
    if (!items.held() || !captions.held()) return -1;
    for (int i = 0; i < count; ++i) captions[i] = entryTexts[i].data();
    items[0] = ui::MenuItem{NAME_FIELD, 1, &captions[0], &helpNewName, chooseEntry};
    for (int i = 1; i < count; ++i) items[i] = ui::MenuItem{1, 1, &captions[i], helpOf(dirEntries[i]), chooseEntry};
    if (repeatSlot) items[slots - 1] = items[0];

    // The field editor edits the new-name cell's 14 characters while the dialog runs.
    const ui::FieldLengthOverride nameField(NAME_FIELD_LENGTH);
    ui::Menu menu{
        &cell,        items.data(), columns, rows, 1, 1, ui::colourOf(bgi::LIGHTBLUE), ui::colourOf(bgi::BLACK),
        &ui::hintLine};
    ui::SavedArea titleArea = ui::saveArea(title.x, title.y, static_cast<int16_t>(title.x + title.width),
                                           static_cast<int16_t>(title.y + title.height));
    ui::SavedArea menuArea = ui::saveUnderMenu(menu);
    // A list cut short says so right above its title, where every screen has room.
    const ui::Panel cut = ui::rolePanel(title.x, title.width, static_cast<int16_t>(title.y - title.height - 1),
                                        title.height, bgi::LIGHTGRAY, bgi::LIGHTRED, bgi::BLACK, NOT_ALL_SHOWN);
    ui::SavedArea cutArea = entriesLeftOut > 0 ? ui::saveArea(cut.x, cut.y, static_cast<int16_t>(cut.x + cut.width),
                                                              static_cast<int16_t>(cut.y + cut.height))
                                               : ui::SavedArea{};
    if (entriesLeftOut > 0) ui::drawPanel(cut);
    ui::drawPanel(title);
    const ui::MenuOutcome outcome = ui::runMenu(menu);
    ui::restoreUnderMenu(menu, menuArea);
    if (entriesLeftOut > 0) ui::restoreArea(cut.x, cut.y, cutArea);
    ui::restoreArea(title.x, title.y, titleArea);
    if (outcome == ui::MenuOutcome::LEFT) return -1;

    int16_t k = ui::currentItemIndex(menu);
    if (repeatSlot && k == slots - 1) k = 0;
    if (k == 0) setName(dirEntries[0], entryTexts[0].data());
    return k;
}

ChosenFile chooseAndOpenFile(FileMask& mask, const char* mode) {
    for (;;) {
        const int16_t count = listDirectory(mask.data());
        const int16_t k = runFileMenu(count, mode);
        if (k == -1) return {};
        const DirEntry& entry = dirEntries[k];
        const char* name = entry.name.data();
        if (k != 0 || isFileName(name)) {
            ChosenFile chosen;
            if (chooseFile(name, mode, chosen)) return chosen;
        }
        if (isDirectory(entry)) {
            // A directory that cannot be entered leaves the list as it was.
            std::error_code error;
            fs::current_path(name, error);
        } else {
            makeMask(entry, mask);
        }
    }
}

}  // namespace analysis
