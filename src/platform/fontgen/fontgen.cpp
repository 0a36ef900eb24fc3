// Build-time converter of Debian's fonts into the program's font tables:
//   fontgen <console font .psf.gz> <Latin .jhf> <Cyrillic .jhf> <Cyrillic complement .jhf> <out.cpp> <out.h>
// The console font (PSF1 or PSF2 with a Unicode table) gives the 8x8 DEFAULT_FONT, each CP866
// byte mapped through its code point. The Hershey fonts give the stroked SMALL_FONT: the Latin
// letters from the Latin font, the Cyrillic letters, digits and signs from the Cyrillic fonts (Ё
// and ё are Е and е with a diaeresis, which the Hershey sets lack; э is Э brought down to the
// small letters).
#include <zlib.h>

#include <array>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <fstream>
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

// The 8x8 glyph rows of every code point the console font maps.
std::map<char32_t, std::array<uint8_t, 8>> readPsf(const std::string& path) {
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
    std::map<char32_t, std::array<uint8_t, 8>> glyphs;
    std::size_t pos = tableAt;
    for (std::size_t g = 0; g < glyphCount && pos < d.size(); ++g) {
        std::array<uint8_t, 8> rows{};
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
    std::string text, line;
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

// Е or е with two dots above, at the given height of the dots.
Glyph withDiaeresis(Glyph g, int dotY) {
    for (int dx : {-3, 3}) {
        g.points.push_back({dx - 1, dotY, true});
        g.points.push_back({dx + 1, dotY, false});
        g.points.push_back({dx, dotY - 1, true});
        g.points.push_back({dx, dotY + 1, false});
    }
    return g;
}

// A capital squeezed down to the height of the small letters (baseline 9, x-height -5).
Glyph lowered(Glyph g) {
    for (Point& p : g.points) p.y = 9 - (9 - p.y) * 14 / 21;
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

// A glyph with a breve (a small arc) above, at the given height.
Glyph withBreve(Glyph g, int arcY) {
    const Point arc[] = {
        {-3, arcY - 2, true}, {-2, arcY, false}, {0, arcY + 1, false}, {2, arcY, false}, {3, arcY - 2, false}};
    g.points.insert(g.points.end(), std::begin(arc), std::end(arc));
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) fail("usage: fontgen font.psf.gz latin.jhf cyrillic.jhf complement.jhf out.cpp out.h");
    const auto console = readPsf(argv[1]);
    const auto latin = readJhf(argv[2]);
    const auto cyrillic = readJhf(argv[3]);    // А..Щ and а..щ on A..Z and a..z
    const auto complement = readJhf(argv[4]);  // Ъ..Я and ъ..я among punctuation

    // Block elements, shades and two signs that 8x8 console fonts often lack, drawn here.
    std::map<char32_t, std::array<uint8_t, 8>> drawn = {
        {0x2584, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x258C, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {0x2590, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
        {0x2580, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {0x2593, {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}},
        {0x2219, {0, 0, 0, 0x18, 0x18, 0, 0, 0}},
        {0x221A, {0x0F, 0x0C, 0x0C, 0x0C, 0xEC, 0x6C, 0x3C, 0x1C}},
    };
    std::array<std::array<uint8_t, 8>, 256> bitmap{};
    for (int b = 0; b < 256; ++b) {
        if (!console.count(cp866::toUnicode(static_cast<unsigned char>(b))) &&
            drawn.count(cp866::toUnicode(static_cast<unsigned char>(b)))) {
            bitmap[b] = drawn[cp866::toUnicode(static_cast<unsigned char>(b))];
            continue;
        }
        const char32_t cp = cp866::toUnicode(static_cast<unsigned char>(b));
        const auto it = console.find(cp);
        if (it != console.end())
            bitmap[b] = it->second;
        else if ((b >= 0x20 && b < 0x7F) || (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1))
            fail("the console font lacks the glyph of CP866 byte " + std::to_string(b));
        // Other bytes without a glyph (controls, DEL, the no-break space) stay blank.
    }

    // The Latin letters stand among Cyrillic ones as look-alikes ("Госудаpственный"), so they come
    // from the Latin font of the Cyrillic font's style, which draws the shared shapes stroke for
    // stroke alike. Digits and signs are the Cyrillic font's own, except its '"', a second ';'.
    std::array<Glyph, 256> strokes{};
    for (int c = 32; c < 127; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        strokes[c] = ascii(letter || c == '"' ? latin : cyrillic, static_cast<char>(c));
    }
    const std::u32string upper = U"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩ";
    for (std::size_t i = 0; i < upper.size(); ++i) {
        strokes[cp866::fromUnicode(upper[i])] = ascii(cyrillic, static_cast<char>('A' + i));
        strokes[cp866::fromUnicode(upper[i] + 0x20)] = ascii(cyrillic, static_cast<char>('a' + i));
    }
    const std::pair<char32_t, char> rest[] = {
        {U'Ъ', ']'}, {U'Ы', '$'}, {U'Ь', '_'}, {U'Э', 'C'}, {U'Ю', 'U'}, {U'Я', '^'},
        {U'ъ', '|'}, {U'ы', '&'}, {U'ь', '~'}, {U'ю', 'u'}, {U'я', '}'},
    };
    for (const auto& [cp, c] : rest) strokes[cp866::fromUnicode(cp)] = ascii(complement, c);
    // The Cyrillic font's small э is its capital again.
    strokes[cp866::fromUnicode(U'э')] = lowered(ascii(complement, 'C'));
    strokes[cp866::fromUnicode(U'Ё')] = withDiaeresis(strokes[cp866::fromUnicode(U'Е')], -15);
    strokes[cp866::fromUnicode(U'ё')] = withDiaeresis(strokes[cp866::fromUnicode(U'е')], -8);
    // The Ukrainian and Belarusian letters of the code page, made from their neighbours.
    strokes[cp866::fromUnicode(U'Є')] = mirrored(strokes[cp866::fromUnicode(U'Э')]);
    strokes[cp866::fromUnicode(U'є')] = mirrored(strokes[cp866::fromUnicode(U'э')]);
    strokes[cp866::fromUnicode(U'Ї')] = withDiaeresis(ascii(latin, 'I'), -15);
    strokes[cp866::fromUnicode(U'ї')] = withDiaeresis(withoutTop(ascii(latin, 'i'), -6), -9);
    strokes[cp866::fromUnicode(U'Ў')] = withBreve(strokes[cp866::fromUnicode(U'У')], -14);
    strokes[cp866::fromUnicode(U'ў')] = withBreve(strokes[cp866::fromUnicode(U'у')], -7);

    // Font units of the tables: x from the glyph's left edge, y from the baseline.
    constexpr int BASELINE = 9;
    constexpr int CAP_TOP = -12;
    std::ostringstream cpp;
    cpp << "// Generated by fontgen from " << argv[1] << ", " << argv[2] << ", " << argv[3] << " and " << argv[4]
        << ". Do not edit.\n#include \"platform/fonts.h\"\n#include \"font_data.h\"\n\nnamespace platform::fonts {\n\n";
    cpp << "const std::array<std::array<uint8_t, 8>, 256> BITMAP = {{\n";
    for (int b = 0; b < 256; ++b) {
        cpp << "    {{";
        for (int r = 0; r < 8; ++r) cpp << (r ? ", " : "") << static_cast<int>(bitmap[b][r]);
        cpp << "}},\n";
    }
    cpp << "}};\n\nconst StrokePoint STROKE_POINTS[] = {\n";
    std::size_t total = 0;
    std::ostringstream index;
    for (int b = 0; b < 256; ++b) {
        const Glyph& g = strokes[b];
        // The tables hold an advance of one byte and point indices of 16 bits.
        if (g.right < g.left || g.right - g.left > 255) fail("a stroked glyph has an impossible width");
        if (total + g.points.size() > 65535) fail("the stroked font has too many points");
        index << "    {" << (g.right - g.left) << ", " << total << ", " << g.points.size() << "},\n";
        for (const Point& p : g.points) {
            cpp << "    {" << (p.x - g.left) << ", " << (p.y - BASELINE) << ", " << (p.penUp ? 1 : 0) << "},\n";
            ++total;
        }
    }
    if (total == 0) cpp << "    {0, 0, 1},\n";
    cpp << "};\nconst std::size_t STROKE_POINT_COUNT = " << total << ";\n\n";
    cpp << "const std::array<StrokeGlyph, 256> STROKE_GLYPHS = {{\n" << index.str() << "}};\n\n";
    cpp << "const int STROKE_CAP_HEIGHT = FONT_STROKE_CAP_HEIGHT;\n\n}  // namespace platform::fonts\n";

    std::ofstream outCpp(argv[5]);
    outCpp << cpp.str();
    std::ofstream outH(argv[6]);
    outH << "// Generated by fontgen. Do not edit.\n#pragma once\n\n// Height of a capital of the stroked font "
            "above its baseline, in font units.\n#define FONT_STROKE_CAP_HEIGHT "
         << (BASELINE - CAP_TOP) << "\n";
    if (!outCpp || !outH) fail("cannot write the output files");
    return 0;
}
