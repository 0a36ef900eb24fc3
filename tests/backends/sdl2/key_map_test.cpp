// Key events of the window to BIOS codes: the table, the modifier rules and the keys kept by the window.
#include "backends/sdl2/key_map.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/lang.h"

namespace {

using sdl2::KeyDown;
using sdl2::OwnKey;

// Each test feeds a scancode with an SDL modifier mask, a typed character or a console byte to the
// key map and compares the result with a fixed BIOS code. Such a code holds the scan byte high and
// the character byte low: Ctrl+Z is scan 0x2C with character 0x1A, so 0x2C1A.
struct CodeCase {
    const char* name;
    SDL_Scancode key;
    // Lock states share this mask with Shift, Ctrl and Alt, so rows set KMOD_NUM or KMOD_CAPS to
    // show where a lock must not matter: DOWN stays 0x5000 with Num Lock on.
    unsigned modifiers;
    uint16_t code;
};

// The keypad rows fix the Num Lock rule: with the lock off, or with Shift held against it, keypad
// 4 is LEFT, 0x4B00. Keypad 8 with the lock on and no Shift is in the next test, because it types
// a digit.
TEST(KeyMap, KeysWithoutTextGiveTheirCodeFromTheKeyDown) {
    const CodeCase cases[] = {
        {"ESC", SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
        {"ENTER", SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
        {"keypad ENTER", SDL_SCANCODE_KP_ENTER, KMOD_NUM, 0x1C0D},
        {"TAB", SDL_SCANCODE_TAB, KMOD_NONE, 0x0F09},
        {"Shift+TAB", SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {"BACKSPACE", SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
        {"UP", SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
        {"DOWN", SDL_SCANCODE_DOWN, KMOD_NUM, 0x5000},
        {"LEFT", SDL_SCANCODE_LEFT, KMOD_NONE, 0x4B00},
        {"RIGHT", SDL_SCANCODE_RIGHT, KMOD_NONE, 0x4D00},
        {"HOME", SDL_SCANCODE_HOME, KMOD_NONE, 0x4700},
        {"END", SDL_SCANCODE_END, KMOD_NONE, 0x4F00},
        {"INS", SDL_SCANCODE_INSERT, KMOD_NONE, 0x5200},
        {"DEL", SDL_SCANCODE_DELETE, KMOD_NONE, 0x5300},
        {"F1", SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
        {"F2", SDL_SCANCODE_F2, KMOD_NONE, 0x3C00},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, 0x4400},
        {"Shift+F1", SDL_SCANCODE_F1, KMOD_RSHIFT, 0x5400},
        {"Ctrl+F5", SDL_SCANCODE_F5, KMOD_LCTRL, 0x6200},
        {"Alt+F10", SDL_SCANCODE_F10, KMOD_LALT, 0x7100},
        {"Ctrl+LEFT", SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x7300},
        {"Ctrl+RIGHT", SDL_SCANCODE_RIGHT, KMOD_RCTRL, 0x7400},
        {"Ctrl+A", SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
        {"Ctrl+Z", SDL_SCANCODE_Z, KMOD_RCTRL | KMOD_CAPS, 0x2C1A},
        {"Alt+A", SDL_SCANCODE_A, KMOD_LALT, 0x1E00},
        {"Ctrl+Space", SDL_SCANCODE_SPACE, KMOD_LCTRL, 0x3920},
        {"keypad 4 without Num Lock", SDL_SCANCODE_KP_4, KMOD_NONE, 0x4B00},
        {"keypad 4 with Shift", SDL_SCANCODE_KP_4, KMOD_NUM | KMOD_LSHIFT, 0x4B00},
        {"Ctrl+keypad 6", SDL_SCANCODE_KP_6, KMOD_LCTRL, 0x7400},
    };
    for (const CodeCase& c : cases) {
        const KeyDown down = sdl2::translateKeyDown(c.key, c.modifiers);
        EXPECT_EQ(down.code, c.code) << c.name;
        EXPECT_FALSE(down.awaitsText) << c.name;
        EXPECT_EQ(down.own, OwnKey::None) << c.name;
    }
}

// Right Alt must not act as left Alt on a letter: AltGr+Q still waits for a character, while left
// Alt+A gives 0x1E00 at once.
TEST(KeyMap, PrintableKeysWaitForTheirCharacterWithTheScanByteOfTheirPosition) {
    const struct {
        const char* name;
        SDL_Scancode key;
        unsigned modifiers;
        // Follows the key's position, not its letter, and becomes the high byte once the character
        // is known: 0x1E with 'a' makes 0x1E61, with 'ф' 0x1EE4.
        uint8_t scan;
    } cases[] = {
        {"A", SDL_SCANCODE_A, KMOD_NONE, 0x1E},
        {"Shift+A", SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E},
        {"Q with AltGr", SDL_SCANCODE_Q, KMOD_RALT, 0x10},
        {"SPACE", SDL_SCANCODE_SPACE, KMOD_NONE, 0x39},
        {"1", SDL_SCANCODE_1, KMOD_NONE, 0x02},
        {"period", SDL_SCANCODE_PERIOD, KMOD_NONE, 0x34},
        {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, KMOD_NUM, 0x48},
        {"keypad minus", SDL_SCANCODE_KP_MINUS, KMOD_NONE, 0x4A},
    };
    for (const auto& c : cases) {
        const KeyDown down = sdl2::translateKeyDown(c.key, c.modifiers);
        EXPECT_TRUE(down.awaitsText) << c.name;
        EXPECT_EQ(down.textScan, c.scan) << c.name;
        // Zero means no code yet; awaitsText tells this apart from a combination that gives
        // nothing.
        EXPECT_EQ(down.code, 0) << c.name;
    }
}

TEST(KeyMap, CombinationsTheBiosIgnoresGiveNothing) {
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_SEMICOLON, KMOD_LCTRL).code, 0);
    // Code 0 alone would also fit a printable key, so the absence of waiting is checked too.
    EXPECT_FALSE(sdl2::translateKeyDown(SDL_SCANCODE_SEMICOLON, KMOD_LCTRL).awaitsText);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_UP, KMOD_LALT).code, 0);
}

TEST(KeyMap, TheWindowKeepsAltEnterF11F12AndTheScreenshotKeys) {
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT).own, OwnKey::ToggleFullscreen);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_KP_ENTER, KMOD_RALT).own, OwnKey::ToggleFullscreen);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_F11, KMOD_NONE).own, OwnKey::ToggleFullscreen);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_F12, KMOD_NONE).own, OwnKey::ToggleMute);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_F12, KMOD_LSHIFT).own, OwnKey::ToggleMute);
    // Ctrl turns F12 from mute into a screenshot, whereas Shift above leaves it as mute.
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_F12, KMOD_RCTRL).own, OwnKey::Screenshot);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_PRINTSCREEN, KMOD_NONE).own, OwnKey::Screenshot);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_PRINTSCREEN, KMOD_LALT).own, OwnKey::Screenshot);
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_PRINTSCREEN, KMOD_NONE).code, 0);
    EXPECT_FALSE(sdl2::translateKeyDown(SDL_SCANCODE_PRINTSCREEN, KMOD_NONE).awaitsText);
    // Plain ENTER is 0x1C0D; with Alt the code must vanish, or one press would be both a window
    // action and a key.
    EXPECT_EQ(sdl2::translateKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT).code, 0);
}

TEST(KeyMap, TypedCharactersPairTheirScanByteWithTheirCp866Byte) {
    EXPECT_EQ(sdl2::textKeyCode(0x1E, U'a'), 0x1E61);
    EXPECT_EQ(sdl2::textKeyCode(0x1E, U'A'), 0x1E41);
    EXPECT_EQ(sdl2::textKeyCode(0x39, U' '), 0x3920);
    EXPECT_EQ(sdl2::textKeyCode(0x1E, U'ф'), 0x1EE4);
    EXPECT_EQ(sdl2::textKeyCode(0x10, U'Й'), 0x1089);
    // A character the code page lacks becomes '?', 0x3F, and a zero scan byte passes through
    // unchanged.
    EXPECT_EQ(sdl2::textKeyCode(0x00, U'€'), 0x003F);
}

// A typed letter is the byte of the current language's code page: і and ґ are CP1125's in
// Ukrainian and unknown ('?') to CP866 in Russian, ф is the same byte in both.
TEST(KeyMap, TypedCharactersFollowTheLanguagesCodePage) {
    // The degree sign is the reverse of the Ukrainian letters: 0xF8 in Russian, '?' in Ukrainian.
    const struct {
        const char* language;
        char32_t typed;
        uint16_t code;
    } cases[] = {
        {"ru", U'ф', 0x1EE4}, {"uk", U'ф', 0x1EE4}, {"uk", U'і', 0x1EF7}, {"uk", U'ґ', 0x1EF3},
        {"ru", U'і', 0x1E3F}, {"uk", U'°', 0x1E3F}, {"ru", U'°', 0x1EF8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " U+" << std::hex << static_cast<unsigned>(c.typed));
        // textKeyCode takes no language and reads the selected one, so a failed selection would
        // check the row against the wrong code page.
        ASSERT_TRUE(lang::select(c.language));
        EXPECT_EQ(sdl2::textKeyCode(0x1E, c.typed), c.code);
    }
    // The selection outlives the test, so Russian is put back for those that follow.
    lang::select("ru");
}

// A console byte carries no key position, so the scan byte is that of the US key typing it: '/'
// gives 0x352F. Both line endings become ENTER, 0x7F becomes BACKSPACE with character 0x08, and
// 0xE4, which no US key types, keeps scan 0.
TEST(KeyMap, ConsoleBytesStandForTheKeysOfAUsKeyboard) {
    const struct {
        unsigned char byte;
        uint16_t code;
    } cases[] = {{0x1B, 0x011B}, {'\n', 0x1C0D}, {'\r', 0x1C0D}, {'\t', 0x0F09}, {0x7F, 0x0E08}, {'a', 0x1E61},
                 {'A', 0x1E41},  {'1', 0x0231},  {' ', 0x3920},  {'/', 0x352F},  {0xE4, 0x00E4}};
    for (const auto& c : cases) EXPECT_EQ(sdl2::consoleByteCode(c.byte), c.code) << int(c.byte);
}

}  // namespace
