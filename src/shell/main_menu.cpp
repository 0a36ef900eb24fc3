// The main menu and the handlers of its four entries.
#include "shell/main_menu.h"

#include <array>

#include "analysis/analysis_screen.h"
#include "experiment/measurement_run.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "processing/processing_screen.h"
#include "shell/link_start.h"
#include "shell/opening_screens.h"
#include "ui/screen.h"

namespace shell {

namespace {

// Builds the main menu from parallel tables and runs it as a loop. The handler, caption and help
// tables are joined by index into menu items, and the menu holds pointers to those items and to
// its cell panel. On entry the geometry and colours are computed first, then the link start
// decides whether the menu opens at all. After that, each pass redraws the whole screen and runs
// the menu, until the exit dialog confirms leaving.
constexpr int16_t ENTRY_COUNT = 4;
ui::HandlerResult leaveMainMenu() { return ui::HandlerResult::LEAVE; }

// What ENTER runs on each entry, in row order.
const std::array<ui::MenuHandler, ENTRY_COUNT> ENTRY_HANDLERS = {
    experiment::runExperiment,  // Experiment: the measurement run
    processing::runProcessing,  // Processing: the processing screen
    analysis::runAnalysis,      // Analysis: the analysis screen
    leaveMainMenu,              // Exit
};

// The p inside words such as "Экспеpимент" and "Обpаботка" is the Latin letter, so a search typed
// wholly in Cyrillic does not find them.
constexpr auto CAPTION_EXPERIMENT = "Экспеpимент"_cp866;
constexpr auto CAPTION_PROCESSING = "Обpаботка"_cp866;
constexpr auto CAPTION_ANALYSIS = "Анализ"_cp866;
constexpr auto CAPTION_EXIT = "Выход"_cp866;
constexpr auto HELP_EXPERIMENT = "Экспеpимент для изучения явления резонанса.   <ESC> - выход"_cp866;
constexpr auto HELP_PROCESSING = "Обpаботка данных последнего экспеpимента.    <ESC> - выход"_cp866;
constexpr auto HELP_ANALYSIS = "Анализ результатов всех экспеpиментов.    <ESC> - выход"_cp866;
constexpr auto HELP_EXIT = "Выход"_cp866;

const std::array<const char*, ENTRY_COUNT> CAPTIONS = {CAPTION_EXPERIMENT, CAPTION_PROCESSING, CAPTION_ANALYSIS,
                                                       CAPTION_EXIT};
const std::array<const char*, ENTRY_COUNT> HELP_TEXTS = {HELP_EXPERIMENT, HELP_PROCESSING, HELP_ANALYSIS, HELP_EXIT};

constexpr auto HEADING_STUDY = "Изучение "_cp866;
constexpr auto HEADING_PHENOMENON = "явления pезонанса"_cp866;
constexpr auto HEADING_CIRCUITS = "в цепях пеpеменного тока"_cp866;

std::array<ui::MenuItem, ENTRY_COUNT> makeItems() {
    std::array<ui::MenuItem, ENTRY_COUNT> items{};
    // One index reads all three tables, so adding or moving an entry means changing each of them
    // in the same order, along with ENTRY_COUNT.
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].variantCount = 1;
        items[i].currentVariant = 1;
        // Points at a single element of the table, which matches the variant count of 1; a larger
        // count would run on into the next entry's caption.
        items[i].captions = &CAPTIONS[i];
        items[i].help = &HELP_TEXTS[i];
        items[i].handler = ENTRY_HANDLERS[i];
    }
    return items;
}

std::array<ui::MenuItem, ENTRY_COUNT> mainMenuItems = makeItems();

ui::Menu startMenu() {
    ui::Menu menu;
    // Only the address is taken, so the cell can still be zero here and is filled in later by
    // computeMainMenuRecords.
    menu.cell = &mainMenuRecords.cell;
    menu.items = mainMenuItems.data();
    menu.columns = 1;
    menu.rows = ENTRY_COUNT;
    menu.currentColumn = 1;
    menu.currentRow = 1;
    menu.helpPanel = &ui::hintLine;
    return menu;
}

void drawHeadings() {
    const ui::ScreenMetrics& s = ui::screen;
    const auto centre = static_cast<int16_t>(s.width / 2);
    const int16_t colour = ui::colourOf(bgi::LIGHTGRAY);
    const int16_t shadow = ui::colourOf(bgi::DARKGRAY);
    ui::drawShadowedText(centre, static_cast<int16_t>(s.charHeight * 2), bgi::DEFAULT_FONT, 3, colour, shadow,
                         HEADING_STUDY);
    ui::drawShadowedText(centre, static_cast<int16_t>(s.charHeight * 5), bgi::DEFAULT_FONT, 3, colour, shadow,
                         HEADING_PHENOMENON);
    ui::drawShadowedText(centre, static_cast<int16_t>(s.charHeight * 8), bgi::DEFAULT_FONT, 3, colour, shadow,
                         HEADING_CIRCUITS);
}

}  // namespace

MainMenuRecords mainMenuRecords{};
ui::Menu mainMenu = startMenu();

void computeMainMenuRecords() {
    const ui::ScreenMetrics& s = ui::screen;
    MainMenuRecords& r = mainMenuRecords;
    using bgi::BLACK, bgi::LIGHTGRAY;
    // Arguments run left, width, top, height. Multiplying before dividing keeps the integer
    // fractions exact: at a width of 640 the cell starts at 240 and is 160 wide, leaving 240 on
    // the right, so it is centred.
    r.cell = ui::rolePanel(s.width * 3 / 8, s.width / 4, s.height * 2 / 5, s.charHeight * 3 / 2, LIGHTGRAY, LIGHTGRAY,
                           BLACK);
    r.linkPanel =
        ui::rolePanel(s.width / 5, s.width * 3 / 5, s.height * 5 / 24, s.height * 5 / 24, LIGHTGRAY, LIGHTGRAY, BLACK);
    r.exitPanel = ui::rolePanel(s.width / 6, s.width * 2 / 3, s.height / 2, s.height / 6, LIGHTGRAY, LIGHTGRAY, BLACK);
    r.frame = ui::dialogFrame();

    // Set here and not in startMenu, which also runs during static initialisation, before the
    // graphics are started.
    mainMenu.highlightFill = ui::colourOf(bgi::LIGHTBLUE);
    mainMenu.highlightText = ui::colourOf(bgi::BLACK);
}

int16_t runMainMenu() {
    computeMainMenuRecords();
    // Reset before the loop only, so a return from a handler or from the exit dialog keeps the
    // highlighted row.
    mainMenu.currentColumn = 1;
    mainMenu.currentRow = 1;
    ui::setTextStyle(bgi::DEFAULT_FONT, 1);

    if (!startLink(mainMenuRecords.linkPanel, mainMenuRecords.frame)) return 1;

    for (;;) {
        bgi::cleardevice();
        drawHeadings();
        ui::drawBorderAroundMenu(mainMenuRecords.frame, mainMenu);
        // A handler's screen has ended: the whole main screen is drawn again.
        if (ui::runMenu(mainMenu) == ui::MenuOutcome::DONE) continue;
        // 0 means stay (DEL or ENTER) and redraws the menu; -1 (ESC) falls through and leaves.
        if (runExitDialog(mainMenuRecords.exitPanel, mainMenuRecords.frame) == 0) continue;
        ui::setTextStyle(bgi::SMALL_FONT, 6);
        return 1;
    }
}

void resetMainMenu() {
    mainMenuRecords = MainMenuRecords{};
    mainMenuItems = makeItems();
    // Assigned in place, so pointers to the menu, its items and its cell stay valid; the highlight
    // colours return only with the next computeMainMenuRecords.
    mainMenu = startMenu();
}

}  // namespace shell
