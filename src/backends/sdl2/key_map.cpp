// SDL's key events to the platform's key table: scancodes are the table's positions already.
#include "backends/sdl2/key_map.h"

#include <SDL.h>

namespace sdl2 {

constexpr bool samePosition(SDL_Scancode scancode, keys::Position position) {
    return static_cast<int>(scancode) == position;
}
// translateKeyDown passes scancodes on unconverted, so a table numbered differently would yield
// wrong keys. These samples from across the table stop the build instead.
static_assert(samePosition(SDL_SCANCODE_A, keys::POS_A) && samePosition(SDL_SCANCODE_0, keys::POS_0) &&
                  samePosition(SDL_SCANCODE_SLASH, keys::POS_SLASH) && samePosition(SDL_SCANCODE_F12, keys::POS_F12) &&
                  samePosition(SDL_SCANCODE_UP, keys::POS_UP) &&
                  samePosition(SDL_SCANCODE_KP_PERIOD, keys::POS_KP_PERIOD) &&
                  samePosition(SDL_SCANCODE_NONUSBACKSLASH, keys::POS_NONUSBACKSLASH),
              "SDL scancodes are USB HID usages");

KeyDown translateKeyDown(int scancode, unsigned modifiers) {
    unsigned bits = 0;
    // The shift and control masks match either side's key, while the two Alt keys stay distinct.
    // Left Shift with Num Lock gives MOD_SHIFT | MOD_NUM_LOCK; modifiers not tested here, such as
    // Caps Lock, are dropped.
    if (modifiers & KMOD_SHIFT) bits |= keys::MOD_SHIFT;
    if (modifiers & KMOD_CTRL) bits |= keys::MOD_CTRL;
    if (modifiers & KMOD_LALT) bits |= keys::MOD_LEFT_ALT;
    if (modifiers & KMOD_RALT) bits |= keys::MOD_RIGHT_ALT;
    if (modifiers & KMOD_NUM) bits |= keys::MOD_NUM_LOCK;
    return keys::translateKeyDown(scancode, bits);
}

}  // namespace sdl2
