// Panels, bevelled frames, text panels, shadowed titles and saved screen areas under pop-ups.
#pragma once

#include <cstdint>

#include "ui/panel_types.h"

namespace ui {

// One screen rectangle saved in a far-heap block. Restored at most once; an area whose block
// could not be had holds none, and restoring it does nothing. Dropping it unrestored frees it.
class SavedArea {
public:
    SavedArea() = default;
    explicit SavedArea(void* block) : block_(block) {}
    SavedArea(SavedArea&& other) noexcept : block_(other.release()) {}
    SavedArea& operator=(SavedArea&& other) noexcept;
    SavedArea(const SavedArea&) = delete;
    SavedArea& operator=(const SavedArea&) = delete;
    ~SavedArea();

    bool holdsBlock() const { return block_ != nullptr; }
    const void* block() const { return block_; }
    void* release() {
        void* b = block_;
        block_ = nullptr;
        return b;
    }

private:
    void* block_ = nullptr;
};

void drawPanel(const Panel& panel);
void drawTextPanel(const Panel& panel, int16_t lineCount, const char* const* lines);
void drawBorder(const BorderFrame& frame);
void setBorderFromPanel(BorderFrame& frame, const Panel& panel);
void drawBorderAroundPanel(const BorderFrame& frameTemplate, const Panel& panel);
Bounds borderOuterBounds(const BorderFrame& frame);

SavedArea saveArea(int16_t left, int16_t top, int16_t right, int16_t bottom);
// Puts the image back with its top-left corner at (x, y) and releases the block.
void restoreArea(int16_t x, int16_t y, SavedArea& saved);
SavedArea saveUnderBorder(const BorderFrame& frame);
void restoreUnderBorder(const BorderFrame& frame, SavedArea& saved);

void drawShadowedText(int16_t x, int16_t y, int16_t font, int16_t size, int16_t colour, int16_t shadowColour,
                      const char* text);
void drawWelcomeText(int16_t x, int16_t y, int16_t size, const char* text);

}  // namespace ui
