// The look-up of a character's glyphs in the generated font tables.
#include "platform/private/fonts.h"

#include <algorithm>

namespace platform::fonts {

const Glyph& glyphOf(char32_t codePoint) {
    static constexpr Glyph BLANK{0, {}, {0, 0, 0}};
    const Glyph* end = GLYPHS + GLYPH_COUNT;
    const Glyph* at =
        std::lower_bound(GLYPHS, end, codePoint, [](const Glyph& g, char32_t cp) { return g.codePoint < cp; });
    return at != end && at->codePoint == codePoint ? *at : BLANK;
}

}  // namespace platform::fonts
