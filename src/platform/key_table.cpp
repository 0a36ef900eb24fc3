// The one table from key positions to BIOS codes, with the modifier rules of the PC keyboard BIOS.
#include "platform/private/key_table.h"

#include <array>

#include "platform/lang.h"

namespace keys {
namespace {

// Text: the character comes with the key as typed (shift and layout apply there); Ctrl and Alt
// give the codes in their columns from the key-down alone.
// Fixed: the code does not depend on the layout.
// Keypad: a Text key while Num Lock is on (and Shift is up), a Fixed key otherwise.
enum class Kind : uint8_t { Text, Fixed, Keypad };

struct KeyRow {
    int key;
    Kind kind;
    uint8_t scan;
    char ascii;        // the character on a US keyboard, for console bytes; 0 for none
    uint16_t normal;   // Fixed and Keypad keys: the plain code
    uint16_t shifted;  // Fixed keys with Shift
    uint16_t ctrl;     // 0: the BIOS gives nothing for the combination
    uint16_t alt;
};

constexpr uint16_t letter(uint8_t scan, char ascii) { return static_cast<uint16_t>(scan << 8 | (ascii - 'a' + 1)); }
constexpr KeyRow textKey(int key, uint8_t scan, char ascii, uint16_t ctrl, uint16_t alt) {
    return {key, Kind::Text, scan, ascii, 0, 0, ctrl, alt};
}
constexpr KeyRow letterKey(int key, uint8_t scan, char ascii) {
    return textKey(key, scan, ascii, letter(scan, ascii), static_cast<uint16_t>(scan << 8));
}
constexpr KeyRow fixedKey(int key, uint8_t scan, uint16_t normal, uint16_t shifted, uint16_t ctrl, uint16_t alt) {
    return {key, Kind::Fixed, scan, 0, normal, shifted, ctrl, alt};
}
constexpr KeyRow keypadKey(int key, uint8_t scan, char ascii, uint16_t normal, uint16_t ctrl) {
    return {key, Kind::Keypad, scan, ascii, normal, normal, ctrl, 0};
}
constexpr KeyRow functionKey(int key, int n) {
    const auto code = [n](int first) { return static_cast<uint16_t>((first + n - 1) << 8); };
    return fixedKey(key, static_cast<uint8_t>(0x3B + n - 1), code(0x3B), code(0x54), code(0x5E), code(0x68));
}

// clang-format off
constexpr std::array KEYS = {
    // Letters: Ctrl gives 1..26, Alt the scan code alone.
    letterKey(POS_Q, 0x10, 'q'), letterKey(POS_W, 0x11, 'w'),
    letterKey(POS_E, 0x12, 'e'), letterKey(POS_R, 0x13, 'r'),
    letterKey(POS_T, 0x14, 't'), letterKey(POS_Y, 0x15, 'y'),
    letterKey(POS_U, 0x16, 'u'), letterKey(POS_I, 0x17, 'i'),
    letterKey(POS_O, 0x18, 'o'), letterKey(POS_P, 0x19, 'p'),
    letterKey(POS_A, 0x1E, 'a'), letterKey(POS_S, 0x1F, 's'),
    letterKey(POS_D, 0x20, 'd'), letterKey(POS_F, 0x21, 'f'),
    letterKey(POS_G, 0x22, 'g'), letterKey(POS_H, 0x23, 'h'),
    letterKey(POS_J, 0x24, 'j'), letterKey(POS_K, 0x25, 'k'),
    letterKey(POS_L, 0x26, 'l'), letterKey(POS_Z, 0x2C, 'z'),
    letterKey(POS_X, 0x2D, 'x'), letterKey(POS_C, 0x2E, 'c'),
    letterKey(POS_V, 0x2F, 'v'), letterKey(POS_B, 0x30, 'b'),
    letterKey(POS_N, 0x31, 'n'), letterKey(POS_M, 0x32, 'm'),
    // Digits and punctuation.
    textKey(POS_1, 0x02, '1', 0, 0x7800), textKey(POS_2, 0x03, '2', 0x0300, 0x7900),
    textKey(POS_3, 0x04, '3', 0, 0x7A00), textKey(POS_4, 0x05, '4', 0, 0x7B00),
    textKey(POS_5, 0x06, '5', 0, 0x7C00), textKey(POS_6, 0x07, '6', 0x071E, 0x7D00),
    textKey(POS_7, 0x08, '7', 0, 0x7E00), textKey(POS_8, 0x09, '8', 0, 0x7F00),
    textKey(POS_9, 0x0A, '9', 0, 0x8000), textKey(POS_0, 0x0B, '0', 0, 0x8100),
    textKey(POS_MINUS, 0x0C, '-', 0x0C1F, 0x8200), textKey(POS_EQUALS, 0x0D, '=', 0, 0x8300),
    textKey(POS_LEFTBRACKET, 0x1A, '[', 0x1A1B, 0), textKey(POS_RIGHTBRACKET, 0x1B, ']', 0x1B1D, 0),
    textKey(POS_SEMICOLON, 0x27, ';', 0, 0), textKey(POS_APOSTROPHE, 0x28, '\'', 0, 0),
    textKey(POS_GRAVE, 0x29, '`', 0, 0), textKey(POS_BACKSLASH, 0x2B, '\\', 0x2B1C, 0),
    textKey(POS_NONUSBACKSLASH, 0x56, 0, 0, 0), textKey(POS_COMMA, 0x33, ',', 0, 0),
    textKey(POS_PERIOD, 0x34, '.', 0, 0), textKey(POS_SLASH, 0x35, '/', 0, 0),
    textKey(POS_SPACE, 0x39, ' ', 0x3920, 0x3920),
    // Control keys: no text event comes for them.
    fixedKey(POS_ESCAPE, 0x01, 0x011B, 0x011B, 0x011B, 0),
    fixedKey(POS_RETURN, 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0),
    fixedKey(POS_KP_ENTER, 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0),
    fixedKey(POS_TAB, 0x0F, 0x0F09, 0x0F00, 0, 0),
    fixedKey(POS_BACKSPACE, 0x0E, 0x0E08, 0x0E08, 0x0E7F, 0),
    // F11 and F12 are not in the table: the BIOS call the program uses never reports them.
    functionKey(POS_F1, 1), functionKey(POS_F2, 2), functionKey(POS_F3, 3),
    functionKey(POS_F4, 4), functionKey(POS_F5, 5), functionKey(POS_F6, 6),
    functionKey(POS_F7, 7), functionKey(POS_F8, 8), functionKey(POS_F9, 9),
    functionKey(POS_F10, 10),
    // The grey cursor block reports the codes of the keypad's cursor keys.
    fixedKey(POS_UP, 0x48, 0x4800, 0x4800, 0, 0),
    fixedKey(POS_DOWN, 0x50, 0x5000, 0x5000, 0, 0),
    fixedKey(POS_LEFT, 0x4B, 0x4B00, 0x4B00, 0x7300, 0),
    fixedKey(POS_RIGHT, 0x4D, 0x4D00, 0x4D00, 0x7400, 0),
    fixedKey(POS_HOME, 0x47, 0x4700, 0x4700, 0x7700, 0),
    fixedKey(POS_END, 0x4F, 0x4F00, 0x4F00, 0x7500, 0),
    fixedKey(POS_PAGEUP, 0x49, 0x4900, 0x4900, 0x8400, 0),
    fixedKey(POS_PAGEDOWN, 0x51, 0x5100, 0x5100, 0x7600, 0),
    fixedKey(POS_INSERT, 0x52, 0x5200, 0x5200, 0, 0),
    fixedKey(POS_DELETE, 0x53, 0x5300, 0x5300, 0, 0),
    // Keypad: digits under Num Lock, cursor keys without it.
    keypadKey(POS_KP_7, 0x47, '7', 0x4700, 0x7700), keypadKey(POS_KP_8, 0x48, '8', 0x4800, 0),
    keypadKey(POS_KP_9, 0x49, '9', 0x4900, 0x8400), keypadKey(POS_KP_4, 0x4B, '4', 0x4B00, 0x7300),
    keypadKey(POS_KP_5, 0x4C, '5', 0, 0), keypadKey(POS_KP_6, 0x4D, '6', 0x4D00, 0x7400),
    keypadKey(POS_KP_1, 0x4F, '1', 0x4F00, 0x7500), keypadKey(POS_KP_2, 0x50, '2', 0x5000, 0),
    keypadKey(POS_KP_3, 0x51, '3', 0x5100, 0x7600), keypadKey(POS_KP_0, 0x52, '0', 0x5200, 0),
    keypadKey(POS_KP_PERIOD, 0x53, '.', 0x5300, 0),
    textKey(POS_KP_MINUS, 0x4A, '-', 0, 0), textKey(POS_KP_PLUS, 0x4E, '+', 0, 0),
    textKey(POS_KP_MULTIPLY, 0x37, '*', 0, 0), textKey(POS_KP_DIVIDE, 0x35, '/', 0, 0),
};
// clang-format on

const KeyRow* findRow(int position) {
    for (const KeyRow& row : KEYS)
        if (row.key == position) return &row;
    return nullptr;
}

}  // namespace

KeyDown translateKeyDown(int position, unsigned modifiers) {
    const bool shift = modifiers & MOD_SHIFT;
    const bool ctrl = modifiers & MOD_CTRL;
    const bool alt = modifiers & MOD_LEFT_ALT;
    const bool anyAlt = modifiers & (MOD_LEFT_ALT | MOD_RIGHT_ALT);

    if (anyAlt && (position == POS_RETURN || position == POS_KP_ENTER)) return {.own = OwnKey::ToggleFullscreen};
    if (position == POS_F11) return {.own = OwnKey::ToggleFullscreen};
    // PrintScreen with any modifier (Alt gives SysRq); Ctrl+F12 where the desktop keeps PrintScreen.
    if (position == POS_PRINTSCREEN || (position == POS_F12 && ctrl)) return {.own = OwnKey::Screenshot};
    if (position == POS_F12) return {.own = OwnKey::ToggleMute};

    const KeyRow* row = findRow(position);
    // An unknown key may still type a character: it comes without a scan byte.
    if (row == nullptr) return {.awaitsText = true};

    Kind kind = row->kind;
    if (kind == Kind::Keypad) kind = (modifiers & MOD_NUM_LOCK) && !shift && !ctrl && !alt ? Kind::Text : Kind::Fixed;

    // The BIOS looks at Alt first, then Ctrl, then Shift.
    if (alt) return {.code = row->alt};
    if (ctrl) return {.code = row->ctrl};
    if (kind == Kind::Text) return {.awaitsText = true, .textScan = row->scan};
    return {.code = shift ? row->shifted : row->normal};
}

uint16_t textKeyCode(uint8_t scan, char32_t codePoint) {
    return static_cast<uint16_t>(scan << 8 | lang::fromUnicode(codePoint));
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

}  // namespace keys
