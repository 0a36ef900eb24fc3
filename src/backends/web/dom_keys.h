// The page's key events (KeyboardEvent.code, .key and the modifier state) as BIOS key codes,
// through the platform's one key table.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/private/key_table.h"

namespace web {

// The key table's position of a KeyboardEvent.code; 0 for a code the table does not know.
int domCodePosition(std::string_view code);

// What one keydown means: a code for the program (0 for none) or a key of the page's own.
struct PageKey {
    uint16_t code = 0;
    keys::OwnKey own = keys::OwnKey::None;
};

// A keydown by its code (the key's position), its key (the character typed, or a key name such
// as "Enter" or "Dead") and the modifier bits of the key table.
PageKey translateDomKey(std::string_view code, std::string_view key, unsigned modifiers);

}  // namespace web
