// Graphics library: the BGI operations the program draws with, on an indexed-colour framebuffer.
#pragma once

#include <array>
#include <cstdint>

namespace bgi {

// Drivers and modes as detectgraph reports and initgraph takes them.
constexpr int DETECT = 0;
constexpr int CGA = 1;
constexpr int EGA = 3;
constexpr int VGA = 9;
constexpr int grNotDetected = -2;

constexpr int CGAC0 = 0;
constexpr int CGAC1 = 1;
constexpr int CGAC2 = 2;
constexpr int CGAC3 = 3;
constexpr int CGAHI = 4;
constexpr int EGALO = 0;
constexpr int EGAHI = 1;
constexpr int VGALO = 0;
constexpr int VGAMED = 1;
constexpr int VGAHI = 2;

// graphresult codes.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;

// The 16 standard colours.
constexpr int BLACK = 0;
constexpr int BLUE = 1;
constexpr int GREEN = 2;
constexpr int CYAN = 3;
constexpr int RED = 4;
constexpr int MAGENTA = 5;
constexpr int BROWN = 6;
constexpr int LIGHTGRAY = 7;
constexpr int DARKGRAY = 8;
constexpr int LIGHTBLUE = 9;
constexpr int LIGHTGREEN = 10;
constexpr int LIGHTCYAN = 11;
constexpr int LIGHTRED = 12;
constexpr int LIGHTMAGENTA = 13;
constexpr int YELLOW = 14;
constexpr int WHITE = 15;

// The colours' values on an EGA or VGA screen, 0xRRGGBB by colour number.
constexpr std::array<uint32_t, 16> EGA_PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr int EMPTY_FILL = 0;
constexpr int SOLID_FILL = 1;

// Line styles; USERBIT_LINE draws the pattern given to setlinestyle.
constexpr int SOLID_LINE = 0;
constexpr int DOTTED_LINE = 1;
constexpr int CENTER_LINE = 2;
constexpr int DASHED_LINE = 3;
constexpr int USERBIT_LINE = 4;
constexpr int NORM_WIDTH = 1;
constexpr int THICK_WIDTH = 3;

// Write modes for lines, and the operations of putimage.
constexpr int COPY_PUT = 0;
constexpr int XOR_PUT = 1;
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;
constexpr int NOT_PUT = 4;

constexpr int DEFAULT_FONT = 0;
constexpr int SMALL_FONT = 2;
constexpr int HORIZ_DIR = 0;
constexpr int VERT_DIR = 1;

constexpr int LEFT_TEXT = 0;
constexpr int CENTER_TEXT = 1;
constexpr int RIGHT_TEXT = 2;
constexpr int BOTTOM_TEXT = 0;
constexpr int TOP_TEXT = 2;

// The drivers and the stroked font linked into the program.
struct BgiDriver {
    const char* name;
};
struct BgiFont {
    const char* name;
};
extern const BgiDriver CGA_driver;
extern const BgiDriver EGAVGA_driver;
extern const BgiFont small_font;

// Return a non-negative number on success, as the library does.
int registerbgidriver(const BgiDriver& driver);
int registerbgifont(const BgiFont& font);

// Fills driver and mode with the adapter the backend emulates (VGA/VGAHI by default);
// driver is grNotDetected when there is no display.
void detectgraph(int* driver, int* mode);
// Enters graphics mode; an unregistered or unsupported driver leaves graphresult negative.
void initgraph(int* driver, int* mode, const char* path);
void closegraph();
int graphresult();

int getmaxx();
int getmaxy();
int getmaxcolor();

void cleardevice();
// Later drawing is relative to (left, top); with clip nonzero it is clipped to the viewport.
void setviewport(int left, int top, int right, int bottom, int clip);
void clearviewport();

void setcolor(int colour);
int getcolor();
void setfillstyle(int pattern, int colour);
void setlinestyle(int lineStyle, unsigned pattern, int thickness);
void setwritemode(int mode);

// Both end points belong to the line.
void line(int x1, int y1, int x2, int y2);
// Outline only.
void rectangle(int left, int top, int right, int bottom);
// Fills with the fill colour, no outline; corners included.
void bar(int left, int top, int right, int bottom);
void putpixel(int x, int y, int colour);
unsigned getpixel(int x, int y);

void settextstyle(int font, int direction, int charSize);
void settextjustify(int horizontal, int vertical);
// Measures CP866 text in the current text style.
int textwidth(const char* text);
int textheight(const char* text);
// Draws CP866 text in the current colour, placed by the current justification.
void outtextxy(int x, int y, const char* text);

// Bytes an image of the rectangle takes (both corners included); 65535 for 64 KiB or more.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

}  // namespace bgi
