// Panels, bevelled frames, text panels, shadowed titles and saved screen areas under pop-ups.
#include "ui/panel.h"

#include "platform/farheap.h"
#include "platform/graphics.h"
#include "ui/screen.h"

namespace ui {

// Frees the block already held before taking over the other's, so reusing a SavedArea doesn't
// leak. Without the self-check, a self-move would free the block and then keep its dangling
// pointer for the destructor to free again.
SavedArea& SavedArea::operator=(SavedArea&& other) noexcept {
    if (this != &other) {
        dos::farfree(block_);
        block_ = other.release();
    }
    return *this;
}

SavedArea::~SavedArea() { dos::farfree(block_); }

// Leaves the text style, centred justification and text colour set, which drawTextPanel relies on
// for its lines. The underline of a letter-wide cell lies one pixel row below the filled
// rectangle.
void drawPanel(const Panel& panel) {
    const int right = panel.x + panel.width;
    const int bottom = panel.y + panel.height;
    bgi::setfillstyle(bgi::SOLID_FILL, panel.fillColour);
    bgi::bar(panel.x, panel.y, right, bottom);
    bgi::setlinestyle(bgi::SOLID_LINE, 0, bgi::NORM_WIDTH);
    bgi::setcolor(panel.frameColour);
    // A cell as wide as one letter is a character position of a field: underlined, not outlined.
    if (bgi::textwidth("H") == panel.width)
        bgi::line(panel.x + 1, bottom + 1, right - 1, bottom + 1);
    else
        bgi::rectangle(panel.x, panel.y, right, bottom);
    bgi::settextstyle(screen.textFont, bgi::HORIZ_DIR, screen.textSize);
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::setcolor(panel.textColour);
    bgi::outtextxy(panel.x + panel.width / 2, panel.y + panel.height / 2, panel.caption ? panel.caption : "");
}

// Spaces the lines evenly: height 100 with 3 lines gives offsets 25, 50 and 75. The panel's own
// caption is drawn too, at the centre, so with an odd line count it shares the middle line's place
// unless it is empty.
void drawTextPanel(const Panel& panel, int16_t lineCount, const char* const* lines) {
    drawPanel(panel);
    const int centreX = panel.x + panel.width / 2;
    for (int i = 0; i < lineCount; ++i) {
        // The step is formed in 16 bits, as the layouts of the screens were measured with it.
        const auto offset = static_cast<int16_t>(static_cast<int16_t>((i + 1) * panel.height) / (lineCount + 1));
        bgi::outtextxy(centreX, panel.y + offset, lines[i] ? lines[i] : "");
    }
}

// Ring i lies i + 1 pixels outside the rectangle: with left 10 and four lines, the left edges are
// at 9, 8, 7 and 6. The colours array needs at least lineCount entries.
void drawBorder(const BorderFrame& frame) {
    bgi::setlinestyle(bgi::SOLID_LINE, 0, bgi::NORM_WIDTH);
    for (int i = 0; i < frame.lineCount; ++i) {
        bgi::setcolor(frame.colours[i]);
        bgi::rectangle(frame.left - i - 1, frame.top - i - 1, frame.right + i + 1, frame.bottom + i + 1);
    }
}

void setBorderFromPanel(BorderFrame& frame, const Panel& panel) {
    frame.left = panel.x;
    frame.top = panel.y;
    frame.right = static_cast<int16_t>(panel.x + panel.width);
    frame.bottom = static_cast<int16_t>(panel.y + panel.height);
}

// Works on a copy, so one template can surround many panels without its rectangle changing.
void drawBorderAroundPanel(const BorderFrame& frameTemplate, const Panel& panel) {
    BorderFrame frame = frameTemplate;
    setBorderFromPanel(frame, panel);
    drawBorder(frame);
}

Bounds borderOuterBounds(const BorderFrame& frame) {
    return {static_cast<int16_t>(frame.left - frame.lineCount), static_cast<int16_t>(frame.top - frame.lineCount),
            static_cast<int16_t>(frame.right + frame.lineCount), static_cast<int16_t>(frame.bottom + frame.lineCount)};
}

SavedArea saveArea(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    const unsigned bytes = bgi::imagesize(left, top, right, bottom);
    // An image of 64 KiB or more cannot be held; its owner redraws the area instead.
    if (bytes == 0 || bytes == 65535) return SavedArea{};
    void* block = dos::farmalloc(bytes);
    if (block == nullptr) return SavedArea{};
    // Copies what is on the screen now, so the pop-up must be drawn after this.
    bgi::getimage(left, top, right, bottom, block);
    return SavedArea{block};
}

void restoreArea(int16_t x, int16_t y, SavedArea& saved) {
    if (!saved.holdsBlock()) return;
    bgi::putimage(x, y, saved.block(), bgi::COPY_PUT);
    // Emptying the owner here keeps its destructor from freeing the block again.
    dos::farfree(saved.release());
}

SavedArea saveUnderBorder(const BorderFrame& frame) {
    const Bounds b = borderOuterBounds(frame);
    return saveArea(b.left, b.top, b.right, b.bottom);
}

// Recomputes the corner from the frame, so left, top and lineCount must be the same as at
// saveUnderBorder.
void restoreUnderBorder(const BorderFrame& frame, SavedArea& saved) {
    restoreArea(static_cast<int16_t>(frame.left - frame.lineCount), static_cast<int16_t>(frame.top - frame.lineCount),
                saved);
}

void drawShadowedText(int16_t x, int16_t y, int16_t font, int16_t size, int16_t colour, int16_t shadowColour,
                      const char* text) {
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(font, bgi::HORIZ_DIR, size);
    bgi::setcolor(shadowColour);
    bgi::outtextxy(x, y, text);
    bgi::setcolor(colour);
    // Drawn last, over the shadow, and shifted up and left by an eighth of a letter: 2 pixels for
    // a 16-pixel letter.
    bgi::outtextxy(x - bgi::textwidth("H") / 8, y - bgi::textheight("H") / 8, text);
}

void drawWelcomeText(int16_t x, int16_t y, int16_t size, const char* text) {
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    // Size 2 becomes 7 when the text font is DEFAULT_FONT and the largest x is 639: 2 + 4 + 1.
    int charSize = size;
    if (screen.textFont == bgi::DEFAULT_FONT) charSize += 4;
    if (screen.width > 500) charSize += 1;
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, charSize);
    bgi::setcolor(colourOf(bgi::LIGHTRED));
    bgi::outtextxy(x, y, text);
    bgi::setcolor(colourOf(bgi::YELLOW));
    bgi::outtextxy(x - bgi::textwidth("H") / 16, y - bgi::textheight("H") / 16, text);
}

}  // namespace ui
