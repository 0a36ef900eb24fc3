// The one table from key positions to BIOS codes, with the modifier rules of the PC keyboard BIOS.
#include "platform/sdl2/key_map.h"

#include <SDL.h>

#include <array>

#include "platform/cp866.h"

namespace sdl2 {
namespace {

// Text: the character comes from the text event (shift and layout apply there); Ctrl and Alt
// give the codes in their columns from the key-down alone.
// Fixed: the code does not depend on the layout.
// Keypad: a Text key while Num Lock is on (and Shift is up), a Fixed key otherwise.
enum class Kind : uint8_t { Text, Fixed, Keypad };

struct KeyRow {
    SDL_Scancode key;
    Kind kind;
    uint8_t scan;
    char ascii;        // the character on a US keyboard, for console bytes; 0 for none
    uint16_t normal;   // Fixed and Keypad keys: the plain code
    uint16_t shifted;  // Fixed keys with Shift
    uint16_t ctrl;     // 0: the BIOS gives nothing for the combination
    uint16_t alt;
};

constexpr uint16_t letter(uint8_t scan, char ascii) { return static_cast<uint16_t>(scan << 8 | (ascii - 'a' + 1)); }
constexpr KeyRow textKey(SDL_Scancode key, uint8_t scan, char ascii, uint16_t ctrl, uint16_t alt) {
    return {key, Kind::Text, scan, ascii, 0, 0, ctrl, alt};
}
constexpr KeyRow letterKey(SDL_Scancode key, uint8_t scan, char ascii) {
    return textKey(key, scan, ascii, letter(scan, ascii), static_cast<uint16_t>(scan << 8));
}
constexpr KeyRow fixedKey(SDL_Scancode key, uint8_t scan, uint16_t normal, uint16_t shifted, uint16_t ctrl, uint16_t alt) {
    return {key, Kind::Fixed, scan, 0, normal, shifted, ctrl, alt};
}
constexpr KeyRow keypadKey(SDL_Scancode key, uint8_t scan, char ascii, uint16_t normal, uint16_t ctrl) {
    return {key, Kind::Keypad, scan, ascii, normal, normal, ctrl, 0};
}
constexpr KeyRow functionKey(SDL_Scancode key, int n) {
    const auto code = [n](int first) { return static_cast<uint16_t>((first + n - 1) << 8); };
    return fixedKey(key, static_cast<uint8_t>(0x3B + n - 1), code(0x3B), code(0x54), code(0x5E), code(0x68));
}

constexpr std::array KEYS = {
    // Letters: Ctrl gives 1..26, Alt the scan code alone.
    letterKey(SDL_SCANCODE_Q, 0x10, 'q'), letterKey(SDL_SCANCODE_W, 0x11, 'w'),
    letterKey(SDL_SCANCODE_E, 0x12, 'e'), letterKey(SDL_SCANCODE_R, 0x13, 'r'),
    letterKey(SDL_SCANCODE_T, 0x14, 't'), letterKey(SDL_SCANCODE_Y, 0x15, 'y'),
    letterKey(SDL_SCANCODE_U, 0x16, 'u'), letterKey(SDL_SCANCODE_I, 0x17, 'i'),
    letterKey(SDL_SCANCODE_O, 0x18, 'o'), letterKey(SDL_SCANCODE_P, 0x19, 'p'),
    letterKey(SDL_SCANCODE_A, 0x1E, 'a'), letterKey(SDL_SCANCODE_S, 0x1F, 's'),
    letterKey(SDL_SCANCODE_D, 0x20, 'd'), letterKey(SDL_SCANCODE_F, 0x21, 'f'),
    letterKey(SDL_SCANCODE_G, 0x22, 'g'), letterKey(SDL_SCANCODE_H, 0x23, 'h'),
    letterKey(SDL_SCANCODE_J, 0x24, 'j'), letterKey(SDL_SCANCODE_K, 0x25, 'k'),
    letterKey(SDL_SCANCODE_L, 0x26, 'l'), letterKey(SDL_SCANCODE_Z, 0x2C, 'z'),
    letterKey(SDL_SCANCODE_X, 0x2D, 'x'), letterKey(SDL_SCANCODE_C, 0x2E, 'c'),
    letterKey(SDL_SCANCODE_V, 0x2F, 'v'), letterKey(SDL_SCANCODE_B, 0x30, 'b'),
    letterKey(SDL_SCANCODE_N, 0x31, 'n'), letterKey(SDL_SCANCODE_M, 0x32, 'm'),
    // Digits and punctuation.
    textKey(SDL_SCANCODE_1, 0x02, '1', 0, 0x7800), textKey(SDL_SCANCODE_2, 0x03, '2', 0x0300, 0x7900),
    textKey(SDL_SCANCODE_3, 0x04, '3', 0, 0x7A00), textKey(SDL_SCANCODE_4, 0x05, '4', 0, 0x7B00),
    textKey(SDL_SCANCODE_5, 0x06, '5', 0, 0x7C00), textKey(SDL_SCANCODE_6, 0x07, '6', 0x071E, 0x7D00),
    textKey(SDL_SCANCODE_7, 0x08, '7', 0, 0x7E00), textKey(SDL_SCANCODE_8, 0x09, '8', 0, 0x7F00),
    textKey(SDL_SCANCODE_9, 0x0A, '9', 0, 0x8000), textKey(SDL_SCANCODE_0, 0x0B, '0', 0, 0x8100),
    textKey(SDL_SCANCODE_MINUS, 0x0C, '-', 0x0C1F, 0x8200), textKey(SDL_SCANCODE_EQUALS, 0x0D, '=', 0, 0x8300),
    textKey(SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', 0x1A1B, 0), textKey(SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', 0x1B1D, 0),
    textKey(SDL_SCANCODE_SEMICOLON, 0x27, ';', 0, 0), textKey(SDL_SCANCODE_APOSTROPHE, 0x28, '\'', 0, 0),
    textKey(SDL_SCANCODE_GRAVE, 0x29, '`', 0, 0), textKey(SDL_SCANCODE_BACKSLASH, 0x2B, '\\', 0x2B1C, 0),
    textKey(SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0, 0, 0), textKey(SDL_SCANCODE_COMMA, 0x33, ',', 0, 0),
    textKey(SDL_SCANCODE_PERIOD, 0x34, '.', 0, 0), textKey(SDL_SCANCODE_SLASH, 0x35, '/', 0, 0),
    textKey(SDL_SCANCODE_SPACE, 0x39, ' ', 0x3920, 0x3920),
    // Control keys: no text event comes for them.
    fixedKey(SDL_SCANCODE_ESCAPE, 0x01, 0x011B, 0x011B, 0x011B, 0),
    fixedKey(SDL_SCANCODE_RETURN, 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0),
    fixedKey(SDL_SCANCODE_KP_ENTER, 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0),
    fixedKey(SDL_SCANCODE_TAB, 0x0F, 0x0F09, 0x0F00, 0, 0),
    fixedKey(SDL_SCANCODE_BACKSPACE, 0x0E, 0x0E08, 0x0E08, 0x0E7F, 0),
    // F11 and F12 are not in the table: the BIOS call the program uses never reports them.
    functionKey(SDL_SCANCODE_F1, 1), functionKey(SDL_SCANCODE_F2, 2), functionKey(SDL_SCANCODE_F3, 3),
    functionKey(SDL_SCANCODE_F4, 4), functionKey(SDL_SCANCODE_F5, 5), functionKey(SDL_SCANCODE_F6, 6),
    functionKey(SDL_SCANCODE_F7, 7), functionKey(SDL_SCANCODE_F8, 8), functionKey(SDL_SCANCODE_F9, 9),
    functionKey(SDL_SCANCODE_F10, 10),
    // The grey cursor block reports the codes of the keypad's cursor keys.
    fixedKey(SDL_SCANCODE_UP, 0x48, 0x4800, 0x4800, 0, 0),
    fixedKey(SDL_SCANCODE_DOWN, 0x50, 0x5000, 0x5000, 0, 0),
    fixedKey(SDL_SCANCODE_LEFT, 0x4B, 0x4B00, 0x4B00, 0x7300, 0),
    fixedKey(SDL_SCANCODE_RIGHT, 0x4D, 0x4D00, 0x4D00, 0x7400, 0),
    fixedKey(SDL_SCANCODE_HOME, 0x47, 0x4700, 0x4700, 0x7700, 0),
    fixedKey(SDL_SCANCODE_END, 0x4F, 0x4F00, 0x4F00, 0x7500, 0),
    fixedKey(SDL_SCANCODE_PAGEUP, 0x49, 0x4900, 0x4900, 0x8400, 0),
    fixedKey(SDL_SCANCODE_PAGEDOWN, 0x51, 0x5100, 0x5100, 0x7600, 0),
    fixedKey(SDL_SCANCODE_INSERT, 0x52, 0x5200, 0x5200, 0, 0),
    fixedKey(SDL_SCANCODE_DELETE, 0x53, 0x5300, 0x5300, 0, 0),
    // Keypad: digits under Num Lock, cursor keys without it.
    keypadKey(SDL_SCANCODE_KP_7, 0x47, '7', 0x4700, 0x7700), keypadKey(SDL_SCANCODE_KP_8, 0x48, '8', 0x4800, 0),
    keypadKey(SDL_SCANCODE_KP_9, 0x49, '9', 0x4900, 0x8400), keypadKey(SDL_SCANCODE_KP_4, 0x4B, '4', 0x4B00, 0x7300),
    keypadKey(SDL_SCANCODE_KP_5, 0x4C, '5', 0, 0), keypadKey(SDL_SCANCODE_KP_6, 0x4D, '6', 0x4D00, 0x7400),
    keypadKey(SDL_SCANCODE_KP_1, 0x4F, '1', 0x4F00, 0x7500), keypadKey(SDL_SCANCODE_KP_2, 0x50, '2', 0x5000, 0),
    keypadKey(SDL_SCANCODE_KP_3, 0x51, '3', 0x5100, 0x7600), keypadKey(SDL_SCANCODE_KP_0, 0x52, '0', 0x5200, 0),
    keypadKey(SDL_SCANCODE_KP_PERIOD, 0x53, '.', 0x5300, 0),
    textKey(SDL_SCANCODE_KP_MINUS, 0x4A, '-', 0, 0), textKey(SDL_SCANCODE_KP_PLUS, 0x4E, '+', 0, 0),
    textKey(SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', 0, 0), textKey(SDL_SCANCODE_KP_DIVIDE, 0x35, '/', 0, 0),
};

const KeyRow* findRow(int scancode) {
    for (const KeyRow& row : KEYS)
        if (row.key == scancode) return &row;
    return nullptr;
}

}  // namespace

KeyDown translateKeyDown(int scancode, unsigned modifiers) {
    const bool shift = modifiers & KMOD_SHIFT;
    const bool ctrl = modifiers & KMOD_CTRL;
    // Right Alt is AltGr on many layouts: it types characters, so it is not Alt here.
    const bool alt = modifiers & KMOD_LALT;
    const bool anyAlt = modifiers & KMOD_ALT;

    if (anyAlt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))
        return {.own = OwnKey::ToggleFullscreen};
    if (scancode == SDL_SCANCODE_F11) return {.own = OwnKey::ToggleFullscreen};
    // PrintScreen with any modifier (Alt gives SysRq); Ctrl+F12 where the desktop keeps PrintScreen.
    if (scancode == SDL_SCANCODE_PRINTSCREEN || (scancode == SDL_SCANCODE_F12 && ctrl))
        return {.own = OwnKey::Screenshot};
    if (scancode == SDL_SCANCODE_F12) return {.own = OwnKey::ToggleMute};

    const KeyRow* row = findRow(scancode);
    // An unknown key may still type a character: it comes without a scan byte.
    if (row == nullptr) return {.awaitsText = true};

    Kind kind = row->kind;
    if (kind == Kind::Keypad) kind = (modifiers & KMOD_NUM) && !shift && !ctrl && !alt ? Kind::Text : Kind::Fixed;

    // The BIOS looks at Alt first, then Ctrl, then Shift.
    if (alt) return {.code = row->alt};
    if (ctrl) return {.code = row->ctrl};
    if (kind == Kind::Text) return {.awaitsText = true, .textScan = row->scan};
    return {.code = shift ? row->shifted : row->normal};
}

uint16_t textKeyCode(uint8_t scan, char32_t codePoint) {
    return static_cast<uint16_t>(scan << 8 | cp866::fromUnicode(codePoint));
}

uint16_t consoleByteCode(unsigned char byte) {
    switch (byte) {
        case 0x1B: return 0x011B;
        case '\r':
        case '\n': return 0x1C0D;
        case '\t': return 0x0F09;
        case 0x08:
        case 0x7F: return 0x0E08;
        default: break;
    }
    const unsigned char lower = byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    for (const KeyRow& row : KEYS)
        if (row.kind == Kind::Text && row.ascii == static_cast<char>(lower) && lower != 0)
            return static_cast<uint16_t>(row.scan << 8 | byte);
    return byte;
}

}  // namespace sdl2
