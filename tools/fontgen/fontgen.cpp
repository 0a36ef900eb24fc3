// Build-time converter of Debian's fonts into the program's font tables:
//   fontgen <characters.txt> <console font .psf.gz> <second console font .psf.gz> <Hershey folder>
//           <out.cpp> <out.h>
// characters.txt (tools/i18n/font_characters.py) lists every character of the code pages the
// languages use: "XXXX L|S [BASE MARK …]", its code point, letter or sign, and its canonical
// decomposition. The console fonts (PSF1 or PSF2 with a Unicode table) give the 8x8 DEFAULT_FONT,
// the first font before the second. The Hershey fonts give the stroked SMALL_FONT: Latin letters
// from the Latin set, Cyrillic letters, digits and signs from the Cyrillic sets, and the letters
// that no set has made from their neighbours: Ё is Е with a diaeresis, é e with an acute, Ґ Г with
// an upturn, ß drawn in the Latin set's style. A letter left without a glyph in
// either font stops the build.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp866.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    std::exit(1);
}

std::string hex(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

std::vector<uint8_t> readGzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) fail("cannot open " + path + " (install the Debian package console-setup-linux)");
    std::vector<uint8_t> data;
    std::array<uint8_t, 4096> chunk{};
    int n = 0;
    while ((n = gzread(file, chunk.data(), chunk.size())) > 0)
        data.insert(data.end(), chunk.begin(), chunk.begin() + n);
    gzclose(file);
    return data;
}

uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

using Bitmap = std::array<uint8_t, 8>;

// The 8x8 glyph rows of every code point the console font maps.
std::map<char32_t, Bitmap> readPsf(const std::string& path) {
    const std::vector<uint8_t> d = readGzip(path);
    std::size_t glyphCount = 0, glyphBytes = 0, height = 0, width = 8, glyphsAt = 0, tableAt = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        glyphCount = (d[2] & 0x01) ? 512 : 256;
        glyphBytes = height = d[3];
        glyphsAt = 4;
        if (!(d[2] & 0x06)) fail(path + " has no Unicode table");
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
        psf2 = true;
        glyphsAt = le32(d, 8);
        if (!(le32(d, 12) & 1)) fail(path + " has no Unicode table");
        glyphCount = le32(d, 16);
        glyphBytes = le32(d, 20);
        height = le32(d, 24);
        width = le32(d, 28);
    } else {
        fail(path + " is not a PSF font");
    }
    if (height != 8 || width != 8 || glyphBytes != 8) fail(path + " is not an 8x8 font");
    tableAt = glyphsAt + glyphCount * glyphBytes;
    if (tableAt > d.size()) fail(path + " is truncated");
    std::map<char32_t, Bitmap> glyphs;
    std::size_t pos = tableAt;
    for (std::size_t g = 0; g < glyphCount && pos < d.size(); ++g) {
        Bitmap rows{};
        for (std::size_t r = 0; r < 8; ++r) rows[r] = d[glyphsAt + g * glyphBytes + r];
        bool inSequence = false;
        while (pos < d.size()) {
            if (!psf2) {
                if (pos + 1 >= d.size()) break;
                const char32_t v = d[pos] | d[pos + 1] << 8;
                pos += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) inSequence = true;
                if (!inSequence && !glyphs.count(v)) glyphs[v] = rows;
            } else {
                if (d[pos] == 0xFF) {
                    ++pos;
                    break;
                }
                if (d[pos] == 0xFE) {
                    inSequence = true;
                    ++pos;
                    continue;
                }
                std::string_view rest(reinterpret_cast<const char*>(d.data()) + pos, d.size() - pos);
                std::size_t len = 0;
                const char32_t v = cp866::decodeUtf8(rest, len);
                pos += len;
                if (!inSequence && !glyphs.count(v)) glyphs[v] = rows;
            }
        }
    }
    return glyphs;
}

struct Point {
    int x;
    int y;
    bool penUp;
};
struct Glyph {
    int left = 0;
    int right = 0;
    std::vector<Point> points;  // Hershey coordinates: x from the centre, y down, baseline at 9
};

// Font units of the Hershey sets: the baseline, a capital's top, a small letter's top.
constexpr int BASELINE = 9;
constexpr int CAP_TOP = -12;

// The pair count of a record (columns 6 to 8, right-aligned digits); -1 when they are not digits.
int pairCount(const std::string& record) {
    int n = 0;
    bool digits = false;
    for (std::size_t i = 5; i < 8; ++i) {
        const char c = record[i];
        if (c == ' ' && !digits) continue;
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
        digits = true;
    }
    return digits ? n : -1;
}

// The 96 glyphs of a Hershey .jhf file, for ASCII 32..127 in order.
std::vector<Glyph> readJhf(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot open " + path + " (install the Debian package hershey-fonts-data)");
    std::string line;
    std::vector<Glyph> glyphs;
    std::string pending;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pending += line;
        // A record is a 5-digit number, a 3-digit pair count and that many coordinate pairs; long
        // records continue on the next line.
        if (pending.size() < 8) continue;
        const int pairs = pairCount(pending);
        if (pairs < 1) fail(path + " has a glyph record without a pair count: " + pending.substr(0, 8));
        if (static_cast<int>(pending.size()) < 8 + 2 * pairs) continue;
        for (int i = 8; i < 8 + 2 * pairs; ++i)
            if (pending[i] < ' ' || pending[i] > '~') fail(path + " has a coordinate outside the printable characters");
        Glyph g;
        g.left = pending[8] - 'R';
        g.right = pending[9] - 'R';
        bool penUp = true;
        for (int i = 1; i < pairs; ++i) {
            const char a = pending[8 + 2 * i];
            const char b = pending[9 + 2 * i];
            if (a == ' ' && b == 'R') {
                penUp = true;
                continue;
            }
            g.points.push_back({a - 'R', b - 'R', penUp});
            penUp = false;
        }
        glyphs.push_back(g);
        pending.clear();
    }
    if (glyphs.size() < 96) fail(path + " has fewer than 96 glyphs");
    return glyphs;
}

const Glyph& ascii(const std::vector<Glyph>& font, char c) { return font[static_cast<unsigned char>(c) - 32]; }

// --- Shapes made from other glyphs -------------------------------------------------------------

int topOf(const Glyph& g) {
    int top = BASELINE;
    for (const Point& p : g.points) top = std::min(top, p.y);
    return top;
}

int rightOf(const Glyph& g) {
    int right = g.left;
    for (const Point& p : g.points) right = std::max(right, p.x);
    return right;
}

// Adds a polyline, shifted by (dx, dy).
Glyph withStroke(Glyph g, std::initializer_list<std::pair<int, int>> line, int dx = 0, int dy = 0) {
    bool first = true;
    for (const auto& [x, y] : line) {
        g.points.push_back({x + dx, y + dy, first});
        first = false;
    }
    return g;
}

// Two dots above, at the given height of the dots.
Glyph withDiaeresis(Glyph g, int dotY) {
    for (int dx : {-3, 3}) {
        g = withStroke(g, {{-1, 0}, {1, 0}}, dx, dotY);
        g = withStroke(g, {{0, -1}, {0, 1}}, dx, dotY);
    }
    return g;
}

// A glyph with a breve (a small arc) above, at the given height.
Glyph withBreve(Glyph g, int arcY) { return withStroke(g, {{-3, -2}, {-2, 0}, {0, 1}, {2, 0}, {3, -2}}, 0, arcY); }

// A capital squeezed down to the height of the small letters (baseline 9, x-height -5).
Glyph lowered(Glyph g) {
    for (Point& p : g.points) p.y = BASELINE - (BASELINE - p.y) * 14 / 21;
    return g;
}

// A glyph mirrored left to right.
Glyph mirrored(Glyph g) {
    for (Point& p : g.points) p.x = -p.x;
    const int left = g.left;
    g.left = -g.right;
    g.right = -left;
    return g;
}

// A glyph without its strokes above the given height (the dot of i).
Glyph withoutTop(const Glyph& g, int below) {
    Glyph out = g;
    out.points.clear();
    bool lift = false;
    for (const Point& p : g.points) {
        if (p.y < below) {
            lift = true;
            continue;
        }
        out.points.push_back({p.x, p.y, p.penUp || lift});
        lift = false;
    }
    return out;
}

// A glyph cut at the baseline: what hangs below it is left out (the stem of a beta, for ß).
Glyph withoutDescender(const Glyph& g) {
    Glyph out = g;
    out.points.clear();
    const Point* last = nullptr;
    for (const Point& p : g.points) {
        const bool inside = p.y <= BASELINE;
        if (inside && last && !p.penUp && last->y > BASELINE) {
            // Coming back up through the baseline: start where the line crosses it.
            const int x = last->x + (p.x - last->x) * (BASELINE - last->y) / (p.y - last->y);
            out.points.push_back({x, BASELINE, true});
        }
        if (inside) {
            out.points.push_back({p.x, p.y, p.penUp || !last || last->y > BASELINE});
        } else if (last && !p.penUp && last->y <= BASELINE) {
            const int x = last->x + (p.x - last->x) * (BASELINE - last->y) / (p.y - last->y);
            out.points.push_back({x, BASELINE, false});
        }
        last = &p;
    }
    return out;
}

// A glyph shifted, or scaled about the baseline's centre by num/den.
Glyph moved(Glyph g, int dx, int dy) {
    for (Point& p : g.points) {
        p.x += dx;
        p.y += dy;
    }
    return g;
}
Glyph scaled(Glyph g, int num, int den) {
    for (Point& p : g.points) {
        p.x = p.x * num / den;
        p.y = BASELINE - (BASELINE - p.y) * num / den;
    }
    g.left = g.left * num / den;
    g.right = g.right * num / den;
    return g;
}

// Two glyphs as one, the second drawn `overlap` units into the first (æ, Æ).
Glyph joined(const Glyph& a, const Glyph& b, int overlap) {
    Glyph g;
    const int shift = a.right - overlap - b.left;
    g.left = a.left;
    g.right = b.right + shift;
    g.points = a.points;
    for (Point p : b.points) {
        p.x += shift;
        g.points.push_back(p);
    }
    // Centred again, so that marks above sit over the middle.
    const int centre = (g.left + g.right) / 2;
    return moved(Glyph{g.left - centre, g.right - centre, g.points}, -centre, 0);
}

// ß in the Latin set's style: a stem with a serif, an arch into a small bowl, a larger bowl below.
Glyph sharpS() {
    Glyph g{-8, 9, {}};
    g = withStroke(g, {{-4, 9},
                       {-4, -6},
                       {-3, -9},
                       {-1, -11},
                       {1, -12},
                       {3, -12},
                       {5, -11},
                       {6, -9},
                       {6, -7},
                       {5, -5},
                       {3, -4},
                       {1, -4}});
    g = withStroke(g, {{-3, 9}, {-3, -6}, {-2, -9}, {0, -11}});
    g = withStroke(g, {{1, -4}, {4, -3}, {6, -1}, {7, 2}, {7, 5}, {6, 7}, {4, 8}, {2, 9}, {0, 9}});
    g = withStroke(g, {{3, -4}, {5, -3}, {6, -1}});
    return withStroke(g, {{-7, 9}, {0, 9}});
}

// Marks of the Latin letters, as strokes above a letter whose top is at y = 0 (above: negative y)
// or below its baseline at y = 0.
enum class Place { Above, Below };
struct Mark {
    char32_t codePoint;
    Place place;
    std::vector<std::vector<std::pair<int, int>>> lines;
};
// clang-format off
const Mark MARKS[] = {
    {0x0300, Place::Above, {{{-2, -6}, {1, -2}}}},                                   // grave
    {0x0301, Place::Above, {{{-1, -2}, {2, -6}}}},                                   // acute
    {0x0302, Place::Above, {{{-3, -2}, {0, -5}, {3, -2}}}},                          // circumflex
    {0x0303, Place::Above, {{{-4, -3}, {-2, -5}, {0, -4}, {2, -3}, {4, -5}}}},       // tilde
    {0x0304, Place::Above, {{{-3, -3}, {3, -3}}}},                                   // macron
    {0x0306, Place::Above, {{{-3, -5}, {-2, -3}, {0, -2}, {2, -3}, {3, -5}}}},       // breve
    {0x0307, Place::Above, {{{-1, -3}, {1, -3}}, {{0, -4}, {0, -2}}}},               // dot above
    {0x0308, Place::Above, {{{-4, -3}, {-2, -3}}, {{-3, -4}, {-3, -2}},
                            {{2, -3}, {4, -3}}, {{3, -4}, {3, -2}}}},                 // diaeresis
    {0x030A, Place::Above, {{{-1, -6}, {1, -6}, {2, -5}, {2, -3}, {1, -2}, {-1, -2},
                             {-2, -3}, {-2, -5}, {-1, -6}}}},                        // ring
    {0x030B, Place::Above, {{{-3, -2}, {-1, -6}}, {{1, -2}, {3, -6}}}},              // double acute
    {0x030C, Place::Above, {{{-3, -5}, {0, -2}, {3, -5}}}},                          // caron
    {0x0327, Place::Below, {{{0, 0}, {1, 2}, {2, 3}, {1, 5}, {-1, 5}}}},             // cedilla
    {0x0328, Place::Below, {{{0, 0}, {-2, 2}, {-2, 4}, {0, 5}, {1, 5}}}},            // ogonek
};
// clang-format on

const Mark* markOf(char32_t cp) {
    for (const Mark& m : MARKS)
        if (m.codePoint == cp) return &m;
    return nullptr;
}

// A letter and its marks: each mark above sits over the letter's top (the marks keep two units
// of their own below them), each mark below hangs from the baseline, the ogonek at the right.
Glyph composed(Glyph g, char32_t base, const std::vector<const Mark*>& marks) {
    if (base == 'i' || base == 'j') g = withoutTop(g, -6);  // the dot gives way to the mark
    for (const Mark* m : marks) {
        if (m->codePoint == 0x030C && (base == 'd' || base == 'l' || base == 't' || base == 'L')) {
            // Beside a stem that reaches up, the caron is an apostrophe (ď ľ ť Ľ).
            int x = rightOf(g) + 2;
            if (base == 'L') {
                x = g.right;
                for (const Point& p : g.points)
                    if (p.y < -8) x = std::min(x, p.x + 5);
            } else {
                g.right += 2;
            }
            g = withStroke(g, {{x + 1, -12}, {x, -8}});
            continue;
        }
        const int dx = m->codePoint == 0x0328 ? rightOf(g) - 2 : 0;
        const int atY = m->place == Place::Above ? topOf(g) : BASELINE;
        for (const auto& line : m->lines) {
            bool first = true;
            for (const auto& [x, y] : line) {
                g.points.push_back({x + dx, y + atY, first});
                first = false;
            }
        }
    }
    return g;
}

// One character of the code pages, as characters.txt gives it.
struct Wanted {
    char32_t codePoint;
    bool letter;
    std::vector<char32_t> decomposition;
};

std::vector<Wanted> readCharacters(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot open " + path);
    std::vector<Wanted> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string cp, kind, part;
        if (!(fields >> cp >> kind)) continue;
        Wanted w{static_cast<char32_t>(std::stoul(cp, nullptr, 16)), kind == "L", {}};
        while (fields >> part) w.decomposition.push_back(static_cast<char32_t>(std::stoul(part, nullptr, 16)));
        out.push_back(w);
    }
    if (out.empty()) fail(path + " lists no characters");
    return out;
}

// The 8x8 glyphs: the first console font's, else one drawn here where it lacks it, else the
// second font's.
struct BitmapFonts {
    std::map<char32_t, Bitmap> console;
    std::map<char32_t, Bitmap> drawn;
    std::map<char32_t, Bitmap> second;

    const Bitmap* of(char32_t cp) const {
        for (const auto* font : {&console, &drawn, &second})
            if (const auto it = font->find(cp); it != font->end()) return &it->second;
        return nullptr;
    }
};

BitmapFonts readBitmapFonts(const std::string& consolePath, const std::string& secondPath) {
    BitmapFonts fonts;
    fonts.console = readPsf(consolePath);
    fonts.second = readPsf(secondPath);
    // Block elements, shades and signs that 8x8 console fonts often lack, drawn here.
    // clang-format off
    fonts.drawn = {
        {0x2584, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x258C, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {0x2590, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
        {0x2580, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {0x2593, {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}},
        {0x2219, {0, 0, 0, 0x18, 0x18, 0, 0, 0}},
        {0x221A, {0x0F, 0x0C, 0x0C, 0x0C, 0xEC, 0x6C, 0x3C, 0x1C}},
        {0x2017, {0, 0, 0, 0, 0, 0xFF, 0, 0xFF}},
    };
    // clang-format on
    return fonts;
}

// The Hershey sets the stroked font is made of.
struct HersheySets {
    std::vector<Glyph> latin;
    std::vector<Glyph> italic;
    std::vector<Glyph> cyrillic;    // А..Щ and а..щ on A..Z and a..z
    std::vector<Glyph> complement;  // Ъ..Я and ъ..я among punctuation
};

HersheySets readHersheySets(const std::string& folder) {
    return {readJhf(folder + "/timesr.jhf"), readJhf(folder + "/timesi.jhf"), readJhf(folder + "/cyrilc_1.jhf"),
            readJhf(folder + "/cyrillic.jhf")};
}

using Strokes = std::map<char32_t, Glyph>;

// ASCII, the Russian alphabet and the Ukrainian and Belarusian letters.
Strokes strokesFromSets(const HersheySets& sets) {
    const auto& [latin, italic, cyrillic, complement] = sets;
    // The Latin letters stand among Cyrillic ones as look-alikes ("Госудаpственный"), so they come
    // from the Latin font of the Cyrillic font's style, which draws the shared shapes stroke for
    // stroke alike. Digits and signs are the Cyrillic font's own, except its '"', a second ';'.
    Strokes strokes;
    for (int c = 32; c < 127; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        strokes[c] = ascii(letter || c == '"' ? latin : cyrillic, static_cast<char>(c));
    }
    const std::u32string upper = U"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩ";
    for (std::size_t i = 0; i < upper.size(); ++i) {
        strokes[upper[i]] = ascii(cyrillic, static_cast<char>('A' + i));
        strokes[upper[i] + 0x20] = ascii(cyrillic, static_cast<char>('a' + i));
    }
    const std::pair<char32_t, char> rest[] = {
        {U'Ъ', ']'}, {U'Ы', '$'}, {U'Ь', '_'}, {U'Э', 'C'}, {U'Ю', 'U'}, {U'Я', '^'},
        {U'ъ', '|'}, {U'ы', '&'}, {U'ь', '~'}, {U'ю', 'u'}, {U'я', '}'},
    };
    for (const auto& [cp, c] : rest) strokes[cp] = ascii(complement, c);
    // The Cyrillic font's small э is its capital again.
    strokes[U'э'] = lowered(ascii(complement, 'C'));
    strokes[U'Ё'] = withDiaeresis(strokes[U'Е'], -15);
    strokes[U'ё'] = withDiaeresis(strokes[U'е'], -8);
    // The Ukrainian and Belarusian letters, made from their neighbours.
    strokes[U'Є'] = mirrored(strokes[U'Э']);
    strokes[U'є'] = mirrored(strokes[U'э']);
    strokes[U'І'] = ascii(latin, 'I');
    strokes[U'і'] = ascii(latin, 'i');
    strokes[U'Ї'] = withDiaeresis(ascii(latin, 'I'), -15);
    strokes[U'ї'] = withDiaeresis(withoutTop(ascii(latin, 'i'), -6), -9);
    strokes[U'Ў'] = withBreve(strokes[U'У'], -14);
    strokes[U'ў'] = withBreve(strokes[U'у'], -7);
    // Ґ and ґ: Г and г whose bar turns up at its end.
    const auto upturned = [](Glyph g, int rise) {
        const int top = topOf(g);
        const int end = rightOf(g);
        g = withStroke(g, {{end, top}, {end, top - rise}});
        return withStroke(g, {{end - 1, top}, {end - 1, top - rise}});
    };
    strokes[U'Ґ'] = upturned(strokes[U'Г'], 7);
    strokes[U'ґ'] = upturned(strokes[U'г'], 5);

    return strokes;
}

// Latin letters that are no letter with marks.
std::map<char32_t, Glyph> specialGlyphs(const HersheySets& sets, const Glyph& space) {
    const auto& latin = sets.latin;
    const auto& italic = sets.italic;
    const Glyph& o = ascii(latin, 'o');
    const Glyph& O = ascii(latin, 'O');
    return {
        {0x00DF, sharpS()},
        {0x00E6, joined(ascii(latin, 'a'), ascii(latin, 'e'), 6)},
        {0x00C6, joined(ascii(latin, 'A'), ascii(latin, 'E'), 7)},
        {0x00F8, withStroke(o, {{-5, 10}, {5, -6}})},
        {0x00D8, withStroke(O, {{-8, 11}, {8, -14}})},
        {0x0142, withStroke(ascii(latin, 'l'), {{-3, -1}, {3, -5}})},
        {0x0141, withStroke(ascii(latin, 'L'), {{-8, 0}, {-1, -5}})},
        {0x0111, withStroke(ascii(latin, 'd'), {{2, -9}, {8, -9}})},
        {0x0110, withStroke(ascii(latin, 'D'), {{-9, -2}, {-3, -2}})},
        {0x00D0, withStroke(ascii(latin, 'D'), {{-9, -2}, {-3, -2}})},
        {0x00F0, withStroke(withStroke(o, {{4, -2}, {4, -6}, {2, -10}, {-2, -13}}), {{-2, -10}, {4, -7}})},
        {0x00FE, withStroke(ascii(latin, 'p'), {{-4, -12}, {-4, -5}})},
        {0x00DE, withStroke(withoutDescender(moved(ascii(latin, 'p'), 0, -3)), {{-4, -12}, {-4, -8}})},
        {0x0131, withoutTop(ascii(latin, 'i'), -6)},
        {0x0192, ascii(italic, 'f')},
        {0x00B5, withStroke(ascii(latin, 'u'), {{-5, -5}, {-5, 16}})},
        {0x00AA, withStroke(moved(scaled(ascii(latin, 'a'), 3, 5), 0, -9), {{-3, -1}, {3, -1}})},
        {0x00BA, withStroke(moved(scaled(o, 3, 5), 0, -9), {{-3, -1}, {3, -1}})},
        {0x00A0, space},
    };
}

void addSpacingMarks(Strokes& strokes) {
    const std::pair<char32_t, char32_t> spacingMarks[] = {
        {0x00B4, 0x0301}, {0x00A8, 0x0308}, {0x00B8, 0x0327}, {0x02C7, 0x030C}, {0x02D8, 0x0306},
        {0x02DB, 0x0328}, {0x02DD, 0x030B}, {0x02D9, 0x0307}, {0x00AF, 0x0304}, {0x00B0, 0x030A},
    };
    for (const auto& [cp, mark] : spacingMarks) {
        Glyph g{-4, 4, {}};
        g.points.push_back({0, cp == 0x00B0 ? -6 : -3, true});  // sets the height the mark sits on
        Glyph m = composed(g, 0, {markOf(mark)});
        m.points.erase(m.points.begin());
        if (mark == 0x0328) m = moved(m, -rightOf(g) + 2, 0);
        strokes[cp] = m;
    }
}

// Every character the code pages hold gets its strokes, composed where no set has it; returns
// the code points of the tables in order, ASCII included.
std::vector<char32_t> completeStrokes(const std::vector<Wanted>& wanted, Strokes& strokes,
                                      const std::map<char32_t, Glyph>& specials) {
    std::vector<char32_t> order;
    for (const Wanted& w : wanted) {
        order.push_back(w.codePoint);
        if (strokes.count(w.codePoint)) continue;
        if (const auto it = specials.find(w.codePoint); it != specials.end()) {
            strokes[w.codePoint] = it->second;
            continue;
        }
        // A letter with marks: the decomposition names the letter first.
        if (w.decomposition.size() >= 2 && strokes.count(w.decomposition[0])) {
            std::vector<const Mark*> marks;
            for (std::size_t i = 1; i < w.decomposition.size(); ++i)
                if (const Mark* m = markOf(w.decomposition[i])) marks.push_back(m);
            if (marks.size() == w.decomposition.size() - 1) {
                strokes[w.codePoint] = composed(strokes[w.decomposition[0]], w.decomposition[0], marks);
                continue;
            }
        }
        // A sign of its own that no set draws keeps the space's width, so that text after it stays put.
        if (!w.letter) strokes[w.codePoint] = Glyph{strokes[' '].left, strokes[' '].right, {}};
    }
    for (char32_t c = 0; c < 0x80; ++c)
        if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    std::sort(order.begin(), order.end());

    return order;
}

// A letter left without a glyph in either font stops the build.
void checkEveryLetter(const std::vector<Wanted>& wanted, const BitmapFonts& bitmaps, const Strokes& strokes) {
    for (const Wanted& w : wanted) {
        if (!w.letter) continue;
        if (!bitmaps.of(w.codePoint)) fail("no console font has a glyph of the letter " + hex(w.codePoint));
        const auto it = strokes.find(w.codePoint);
        if (it == strokes.end() || it->second.points.empty())
            fail("the stroked font has no glyph of the letter " + hex(w.codePoint) + ": compose one in fontgen.cpp");
    }
}

// The tables' source: every glyph's bitmap, advance and strokes, in the order given.
std::string fontTables(const std::string& sources, const std::vector<char32_t>& order, const BitmapFonts& bitmaps,
                       const Strokes& strokes) {
    std::ostringstream cpp;
    cpp << "// Generated by fontgen from " << sources
        << ". Do not edit.\n#include \"platform/private/fonts.h\"\n#include \"font_data.h\"\n\nnamespace "
        << "platform::fonts {\n\nconst StrokePoint STROKE_POINTS[] = {\n";
    std::size_t total = 0;
    std::ostringstream index;
    for (char32_t cp : order) {
        const Bitmap blank{};
        const Bitmap* bitmap = cp >= 0x20 && cp != 0x7F ? bitmaps.of(cp) : nullptr;
        if (!bitmap) bitmap = &blank;
        const auto found = strokes.find(cp);
        const Glyph g = found == strokes.end() ? Glyph{} : found->second;
        // The tables hold an advance of one byte and point indices of 16 bits.
        if (g.right < g.left || g.right - g.left > 255)
            fail("the stroked glyph of " + hex(cp) + " has an impossible width");
        if (total + g.points.size() > 65535) fail("the stroked font has too many points");
        index << "    {0x" << std::hex << static_cast<unsigned>(cp) << std::dec << ", {";
        for (int r = 0; r < 8; ++r) index << (r ? ", " : "") << static_cast<int>((*bitmap)[r]);
        index << "}, {" << (g.right - g.left) << ", " << total << ", " << g.points.size() << "}},\n";
        for (const Point& p : g.points) {
            const int x = p.x - g.left;
            const int y = p.y - BASELINE;
            if (x < -128 || x > 127 || y < -128 || y > 127)
                fail("a stroke of " + hex(cp) + " lies outside the table's range");
            cpp << "    {" << x << ", " << y << ", " << (p.penUp ? 1 : 0) << "},\n";
            ++total;
        }
    }
    if (total == 0) cpp << "    {0, 0, 1},\n";
    cpp << "};\nconst std::size_t STROKE_POINT_COUNT = " << total << ";\n\n";
    cpp << "const Glyph GLYPHS[] = {\n"
        << index.str() << "};\nconst std::size_t GLYPH_COUNT = " << order.size() << ";\n\n";
    cpp << "const int STROKE_CAP_HEIGHT = FONT_STROKE_CAP_HEIGHT;\n\n}  // namespace platform::fonts\n";

    return cpp.str();
}

void writeOutputs(const std::string& cppPath, const std::string& headerPath, const std::string& tables) {
    std::ofstream outCpp(cppPath);
    outCpp << tables;
    std::ofstream outH(headerPath);
    outH << "// Generated by fontgen. Do not edit.\n#pragma once\n\n// Height of a capital of the stroked font "
            "above its baseline, in font units.\n#define FONT_STROKE_CAP_HEIGHT "
         << (BASELINE - CAP_TOP) << "\n";
    if (!outCpp || !outH) fail("cannot write the output files");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) fail("usage: fontgen characters.txt font.psf.gz second.psf.gz hershey-folder out.cpp out.h");
    const std::vector<Wanted> wanted = readCharacters(argv[1]);
    const BitmapFonts bitmaps = readBitmapFonts(argv[2], argv[3]);
    const HersheySets sets = readHersheySets(argv[4]);
    Strokes strokes = strokesFromSets(sets);
    addSpacingMarks(strokes);
    const std::vector<char32_t> order = completeStrokes(wanted, strokes, specialGlyphs(sets, strokes[' ']));
    checkEveryLetter(wanted, bitmaps, strokes);
    const std::string sources =
        std::string(argv[1]) + ", " + argv[2] + ", " + argv[3] + " and the Hershey fonts of " + argv[4];
    writeOutputs(argv[5], argv[6], fontTables(sources, order, bitmaps, strokes));
    return 0;
}
