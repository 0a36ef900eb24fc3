// KeyboardEvent.code names of the positions in the key table, and the character a keydown types.
#include "backends/web/dom_keys.h"

#include <array>

#include "platform/cp866.h"

namespace web {
namespace {

struct CodeName {
    std::string_view code;
    int position;
};

// The names that are not a letter, a digit or a function key.
// clang-format off
constexpr std::array NAMED = {
    CodeName{"Enter", keys::POS_RETURN},          CodeName{"Escape", keys::POS_ESCAPE},
    CodeName{"Backspace", keys::POS_BACKSPACE},   CodeName{"Tab", keys::POS_TAB},
    CodeName{"Space", keys::POS_SPACE},           CodeName{"Minus", keys::POS_MINUS},
    CodeName{"Equal", keys::POS_EQUALS},          CodeName{"BracketLeft", keys::POS_LEFTBRACKET},
    CodeName{"BracketRight", keys::POS_RIGHTBRACKET}, CodeName{"Backslash", keys::POS_BACKSLASH},
    CodeName{"Semicolon", keys::POS_SEMICOLON},   CodeName{"Quote", keys::POS_APOSTROPHE},
    CodeName{"Backquote", keys::POS_GRAVE},       CodeName{"Comma", keys::POS_COMMA},
    CodeName{"Period", keys::POS_PERIOD},         CodeName{"Slash", keys::POS_SLASH},
    CodeName{"IntlBackslash", keys::POS_NONUSBACKSLASH}, CodeName{"CapsLock", keys::POS_CAPSLOCK},
    CodeName{"Insert", keys::POS_INSERT},         CodeName{"Delete", keys::POS_DELETE},
    CodeName{"Home", keys::POS_HOME},             CodeName{"End", keys::POS_END},
    CodeName{"PageUp", keys::POS_PAGEUP},         CodeName{"PageDown", keys::POS_PAGEDOWN},
    CodeName{"ArrowUp", keys::POS_UP},            CodeName{"ArrowDown", keys::POS_DOWN},
    CodeName{"ArrowLeft", keys::POS_LEFT},        CodeName{"ArrowRight", keys::POS_RIGHT},
    CodeName{"NumLock", keys::POS_NUMLOCK},       CodeName{"NumpadDivide", keys::POS_KP_DIVIDE},
    CodeName{"NumpadMultiply", keys::POS_KP_MULTIPLY}, CodeName{"NumpadSubtract", keys::POS_KP_MINUS},
    CodeName{"NumpadAdd", keys::POS_KP_PLUS},     CodeName{"NumpadEnter", keys::POS_KP_ENTER},
    CodeName{"NumpadDecimal", keys::POS_KP_PERIOD}, CodeName{"Numpad0", keys::POS_KP_0},
};
// clang-format on

// A number of one or two digits from 1 to limit, or 0.
int smallNumber(std::string_view digits, int limit) {
    if (digits.empty() || digits.size() > 2 || digits.front() == '0') return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= limit ? n : 0;
}

// The one character a key name stands for, or 0 when it is a name ("Enter", "Dead") or empty.
char32_t singleCharacter(std::string_view key) {
    if (key.empty()) return 0;
    std::size_t pos = 0;
    const char32_t c = cp866::decodeUtf8(key, pos);
    return pos == key.size() ? c : 0;
}

}  // namespace

int domCodePosition(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return keys::POS_A + (code[3] - 'A');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? keys::POS_0 : keys::POS_1 + (code[5] - '1');
    if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '1' && code[6] <= '9')
        return keys::POS_KP_1 + (code[6] - '1');
    if (code.starts_with("F"))
        if (const int n = smallNumber(code.substr(1), 12); n != 0) return keys::POS_F1 + n - 1;
    for (const CodeName& name : NAMED)
        if (name.code == code) return name.position;
    return 0;
}

PageKey translateDomKey(std::string_view code, std::string_view key, unsigned modifiers) {
    const keys::KeyDown down = keys::translateKeyDown(domCodePosition(code), modifiers);
    if (down.own != keys::OwnKey::None) return {.own = down.own};
    if (!down.awaitsText) return {.code = down.code};
    // The character comes with the keydown itself; a dead key or a composition has none yet.
    const char32_t c = singleCharacter(key);
    if (c == 0) return {};
    return {.code = keys::textKeyCode(down.textScan, c)};
}

}  // namespace web
