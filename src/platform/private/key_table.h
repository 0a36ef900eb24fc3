// The one table from key positions to BIOS key codes (scan code x 256 + character), with the
// modifier rules of the PC keyboard BIOS, for every backend that has a keyboard.
#pragma once

#include <cstdint>

namespace keys {

// Key positions as USB HID usages of the keyboard page: SDL's scancodes carry these numbers,
// and a browser's KeyboardEvent.code names the same positions.
// clang-format off
enum Position : int {
    POS_A = 0x04, POS_B, POS_C, POS_D, POS_E, POS_F, POS_G, POS_H, POS_I, POS_J, POS_K, POS_L, POS_M,
    POS_N, POS_O, POS_P, POS_Q, POS_R, POS_S, POS_T, POS_U, POS_V, POS_W, POS_X, POS_Y, POS_Z,
    POS_1 = 0x1E, POS_2, POS_3, POS_4, POS_5, POS_6, POS_7, POS_8, POS_9, POS_0,
    POS_RETURN = 0x28, POS_ESCAPE, POS_BACKSPACE, POS_TAB, POS_SPACE, POS_MINUS, POS_EQUALS,
    POS_LEFTBRACKET, POS_RIGHTBRACKET, POS_BACKSLASH, POS_NONUSHASH, POS_SEMICOLON, POS_APOSTROPHE,
    POS_GRAVE, POS_COMMA, POS_PERIOD, POS_SLASH, POS_CAPSLOCK,
    POS_F1 = 0x3A, POS_F2, POS_F3, POS_F4, POS_F5, POS_F6, POS_F7, POS_F8, POS_F9, POS_F10, POS_F11, POS_F12,
    POS_PRINTSCREEN = 0x46, POS_SCROLLLOCK, POS_PAUSE, POS_INSERT, POS_HOME, POS_PAGEUP, POS_DELETE,
    POS_END, POS_PAGEDOWN, POS_RIGHT, POS_LEFT, POS_DOWN, POS_UP,
    POS_NUMLOCK = 0x53, POS_KP_DIVIDE, POS_KP_MULTIPLY, POS_KP_MINUS, POS_KP_PLUS, POS_KP_ENTER,
    POS_KP_1, POS_KP_2, POS_KP_3, POS_KP_4, POS_KP_5, POS_KP_6, POS_KP_7, POS_KP_8, POS_KP_9, POS_KP_0,
    POS_KP_PERIOD, POS_NONUSBACKSLASH,
};
// clang-format on

// Modifier state bits. Right Alt is AltGr on many layouts: it types characters, so only left
// Alt is Alt for the BIOS.
enum Modifier : unsigned {
    MOD_SHIFT = 1u << 0,
    MOD_CTRL = 1u << 1,
    MOD_LEFT_ALT = 1u << 2,
    MOD_RIGHT_ALT = 1u << 3,
    MOD_NUM_LOCK = 1u << 4,
};

// Keys the window or page keeps for itself; none of them is a key of the program.
enum class OwnKey { None, ToggleFullscreen, ToggleMute, Screenshot };

// What a key-down means. Exactly one of: a code to hand on, a character still to come (with
// the key's scan byte), a key of the window's own, or nothing.
struct KeyDown {
    uint16_t code = 0;
    bool awaitsText = false;
    uint8_t textScan = 0;
    OwnKey own = OwnKey::None;
};

// A key-down by its position and the modifier bits.
KeyDown translateKeyDown(int position, unsigned modifiers);

// The code of a typed character: the scan byte of its key and the character's byte in the
// current language's code page ('?' where it has none).
uint16_t textKeyCode(uint8_t scan, char32_t codePoint);

// The code a byte typed on the console stands for (US layout positions for the scan byte).
uint16_t consoleByteCode(unsigned char byte);

}  // namespace keys
