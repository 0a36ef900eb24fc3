/*
 * Draws Latin and Cyrillic text in the default font, the small font and vertically, then saves the
 * screen; it asserts nothing about the picture itself.
 */
#include "support/headless_test.h"
#include "platform/cp866.h"
class Smoke : public tests::HeadlessTest {};
TEST_F(Smoke, Starts) {
  tests::startGraphics();
  bgi::setcolor(15);
  bgi::outtextxy(10, 10, "Hello, World! 0123 Экспеpимент ЁёЪЫЬЭЮЯ ъыьэюя"_cp866);
  bgi::settextstyle(bgi::DEFAULT_FONT, 0, 2);
  bgi::outtextxy(10, 30, "АБВГДЕЖЗИЙКЛМНОП абвгд"_cp866);
  for (int s = 1; s <= 8; ++s) {
    bgi::settextstyle(bgi::SMALL_FONT, 0, s);
    // Rows run from y = 65 to y = 380, their gaps widening with the size.
    bgi::outtextxy(10, 60 + s * s * 5, "Hello АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_cp866);
  }
  bgi::settextstyle(bgi::DEFAULT_FONT, 1, 1);
  bgi::outtextxy(600, 300, "Vertical Тест"_cp866);
  tests::saveScreen("smoke");
}
