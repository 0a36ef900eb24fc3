// PC services: keyboard, time of day, speaker and delays, paced like a period PC.
#pragma once

#include <cstdint>

namespace bios {

// A key code as the screens keep and compare it: scan code x 256 + character, compared whole.
using KeyCode = int16_t;

constexpr KeyCode KEY_ESC = 0x011B;
constexpr KeyCode KEY_ENTER = 0x1C0D;
constexpr KeyCode KEY_TAB = 0x0F09;
constexpr KeyCode KEY_BACKSPACE = 0x0E08;
constexpr KeyCode KEY_SPACE = 0x3920;
constexpr KeyCode KEY_UP = 0x4800;
constexpr KeyCode KEY_DOWN = 0x5000;
constexpr KeyCode KEY_LEFT = 0x4B00;
constexpr KeyCode KEY_RIGHT = 0x4D00;
constexpr KeyCode KEY_HOME = 0x4700;
constexpr KeyCode KEY_END = 0x4F00;
constexpr KeyCode KEY_INS = 0x5200;
constexpr KeyCode KEY_DEL = 0x5300;
constexpr KeyCode KEY_F1 = 0x3B00;
constexpr KeyCode KEY_F2 = 0x3C00;
constexpr KeyCode KEY_F10 = 0x4400;
constexpr KeyCode KEY_CTRL_LEFT = 0x7300;
constexpr KeyCode KEY_CTRL_RIGHT = 0x7400;
constexpr KeyCode KEY_CTRL_F5 = 0x6200;

constexpr bool isPrintableKey(int key) { return (key & 0xFF) >= 0x20 && (key & 0xFF) <= 0x7E; }

// cmd 0: waits for a key and takes it; cmd 1: the next waiting key without taking it, 0 if none.
int bioskey(int cmd);
// Ticks since the program started, 18.2 per second, from a monotonic clock.
long biostime(int cmd, long newTime);
void sound(unsigned hertz);
void nosound();
void delay(unsigned milliseconds);

}  // namespace bios
