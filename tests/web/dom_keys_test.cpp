// The page's key events to BIOS codes: DOM code names, characters by layout, and the page's own keys.
#include "backends/web/dom_keys.h"

#include <gtest/gtest.h>

namespace {

using keys::OwnKey;

// Checks, table by table, how a browser key event becomes a BIOS key code. A DOM code name first
// gives a position in the key table, with 0 for a name that has none; names must match exactly, so
// "Keya" and "F01" give 0. That position, the character the layout produced and the modifiers then
// give the code. Keys the page uses itself are reported apart from the code.
TEST(DomKeys, CodeNamesGiveTheirKeyTablePosition) {
    const struct {
        const char* code;
        int position;
        // clang-format off
    } cases[] = {
        {"KeyA", keys::POS_A},          {"KeyZ", keys::POS_Z},           {"Digit1", keys::POS_1},
        {"Digit0", keys::POS_0},        {"F1", keys::POS_F1},            {"F10", keys::POS_F10},
        {"F12", keys::POS_F12},         {"Numpad1", keys::POS_KP_1},     {"Numpad0", keys::POS_KP_0},
        {"NumpadEnter", keys::POS_KP_ENTER}, {"ArrowLeft", keys::POS_LEFT}, {"IntlBackslash", keys::POS_NONUSBACKSLASH},
        {"F13", 0},                     {"F0", 0},                       {"F01", 0},
        {"Keya", 0},                    {"ShiftLeft", 0},                {"", 0},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(web::domCodePosition(c.code), c.position) << c.code;
}

TEST(DomKeys, KeydownsGiveTheCodesOfTheKeyTable) {
    const struct {
        const char* name;
        const char* code;
        // The character the user's layout gives, or a name such as "Dead" where the key types
        // none.
        const char* key;
        unsigned modifiers;
        // The scan code is in the high byte and the CP866 character in the low byte: ф on the A
        // key is 0x1E and 0xE4. Function and arrow keys have a low byte of 0. A character outside
        // the code page becomes 0x3F, the question mark, and 0 in both bytes means no key.
        uint16_t expected;
    } cases[] = {
        {"ESC", "Escape", "Escape", 0, 0x011B},
        {"ENTER", "Enter", "Enter", 0, 0x1C0D},
        {"keypad ENTER", "NumpadEnter", "Enter", keys::MOD_NUM_LOCK, 0x1C0D},
        {"Ctrl+F5", "F5", "F5", keys::MOD_CTRL, 0x6200},
        {"Ctrl+LEFT", "ArrowLeft", "ArrowLeft", keys::MOD_CTRL, 0x7300},
        {"F10", "F10", "F10", 0, 0x4400},
        {"a", "KeyA", "a", 0, 0x1E61},
        {"Shift+a", "KeyA", "A", keys::MOD_SHIFT, 0x1E41},
        {"Russian layout ф", "KeyA", "ф", 0, 0x1EE4},
        {"Russian layout Й", "KeyQ", "Й", keys::MOD_SHIFT, 0x1089},
        {"Ctrl+a", "KeyA", "a", keys::MOD_CTRL, 0x1E01},
        {"SPACE", "Space", " ", 0, 0x3920},
        {"Shift+1", "Digit1", "!", keys::MOD_SHIFT, 0x0221},
        {"keypad 7 with Num Lock", "Numpad7", "7", keys::MOD_NUM_LOCK, 0x4737},
        {"keypad 7 without Num Lock", "Numpad7", "Home", 0, 0x4700},
        {"AltGr+q", "KeyQ", "@", keys::MOD_RIGHT_ALT, 0x1040},
        {"a key the table lacks types its character", "Lang1", "ё", 0, 0x00F1},
        {"a character outside the code page", "KeyE", "€", keys::MOD_RIGHT_ALT, 0x123F},
        {"a dead key types nothing yet", "BracketLeft", "Dead", 0, 0},
        {"a modifier alone", "ShiftLeft", "Shift", keys::MOD_SHIFT, 0},
        {"Ctrl+; which the BIOS ignores", "Semicolon", ";", keys::MOD_CTRL, 0},
    };
    for (const auto& c : cases) {
        const web::PageKey page = web::translateDomKey(c.code, c.key, c.modifiers);
        EXPECT_EQ(page.code, c.expected) << c.name;
        // Holds for the events without a code as well: a dead key or a lone modifier is not a key
        // of the page either.
        EXPECT_EQ(page.own, OwnKey::None) << c.name;
    }
}

TEST(DomKeys, ThePageKeepsFullscreenAndMuteKeys) {
    EXPECT_EQ(web::translateDomKey("F11", "F11", 0).own, OwnKey::ToggleFullscreen);
    // Left Alt makes the difference, since ENTER alone gives 0x1C0D above.
    EXPECT_EQ(web::translateDomKey("Enter", "Enter", keys::MOD_LEFT_ALT).own, OwnKey::ToggleFullscreen);
    EXPECT_EQ(web::translateDomKey("F12", "F12", 0).own, OwnKey::ToggleMute);
    // A key the page keeps gives no BIOS code.
    EXPECT_EQ(web::translateDomKey("F11", "F11", 0).code, 0);
}

}  // namespace
