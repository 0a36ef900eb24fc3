// Translation of the window's key events into BIOS key codes (scan code x 256 + character).
#pragma once

#include <cstdint>

namespace sdl2 {

// Keys the window keeps for itself; none of them is a key of the program.
enum class OwnKey { None, ToggleFullscreen, ToggleMute, Screenshot };

// What a key-down means. Exactly one of: a code to hand on, a character still to come in the
// text event that follows (with the key's scan byte), a key of the window's own, or nothing.
struct KeyDown {
    uint16_t code = 0;
    bool awaitsText = false;
    uint8_t textScan = 0;
    OwnKey own = OwnKey::None;
};

// A key-down by its position (SDL_Scancode) and the modifier state (SDL_Keymod bits).
KeyDown translateKeyDown(int scancode, unsigned modifiers);

// The code of a typed character: the scan byte of its key and the character's CP866 byte.
uint16_t textKeyCode(uint8_t scan, char32_t codePoint);

// The code a byte typed on the console stands for (US layout positions for the scan byte).
uint16_t consoleByteCode(unsigned char byte);

}  // namespace sdl2
