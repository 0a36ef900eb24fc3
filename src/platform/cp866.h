// Code page 866: the program's texts are CP866 bytes, written in the source as UTF-8 literals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/lang.h"

namespace cp866 {

// Unicode code point of each byte 0x80..0xFF.
// clang-format off
inline constexpr std::array<char32_t, 128> HIGH_HALF = {
    // 0x80..0x9F: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0..0xAF: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

// Code point of a CP866 byte.
constexpr char32_t toUnicode(unsigned char byte) { return byte < 0x80 ? char32_t(byte) : HIGH_HALF[byte - 0x80]; }

// CP866 byte of a code point, or '?' where the code page has none.
constexpr unsigned char fromUnicode(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
    for (std::size_t i = 0; i < HIGH_HALF.size(); ++i)
        if (HIGH_HALF[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence at text[pos], advancing pos; malformed bytes decode as U+FFFD.
constexpr char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || pos + extra >= text.size() + (extra == 0 ? 1 : 0)) {
        ++pos;
        return 0xFFFD;
    }
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

constexpr std::size_t countCodePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++n) decodeUtf8(utf8, pos);
    return n;
}

// Runtime conversions, for input methods and test assertions.
inline std::string fromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) out.push_back(static_cast<char>(fromUnicode(decodeUtf8(utf8, pos))));
    return out;
}
// A character of the Basic Multilingual Plane (all that the code pages hold) as UTF-8.
inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
inline std::string toUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) appendUtf8(out, toUnicode(b));
    return out;
}

// A UTF-8 string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char chars[N]{};
    consteval Utf8Literal(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};

// A NUL-terminated CP866 text made at compile time; converts to const char* for the graphics library.
// Its key names it in the catalogues of other languages: used at run time, the text is the current
// language's (size() and view() are always the source text's, for the layouts fixed at compile time).
// A key of 0 is a text that is never translated.
template <std::size_t N>
struct Text {
    std::array<char, N + 1> bytes{};
    uint32_t key = 0;
    constexpr const char* c_str() const {
        if (std::is_constant_evaluated()) return bytes.data();
        return lang::translated(key, bytes.data());
    }
    constexpr operator const char*() const { return c_str(); }
    constexpr std::size_t size() const { return N; }
    constexpr std::string_view view() const { return {bytes.data(), N}; }
};

template <Utf8Literal S, bool TRANSLATED>
consteval auto encode() {
    constexpr std::size_t n = countCodePoints(S.view());
    Text<n> text;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) text.bytes[i] = static_cast<char>(fromUnicode(decodeUtf8(S.view(), pos)));
    if (TRANSLATED) text.key = lang::keyOf(text.view());
    return text;
}

}  // namespace cp866

// "Экспеpимент"_cp866 is the CP866 text of the literal, made at compile time.
template <cp866::Utf8Literal S>
consteval auto operator""_cp866() {
    return cp866::encode<S, true>();
}

// The same for a text that stays as it is in every language (a file's contents, a protocol).
template <cp866::Utf8Literal S>
consteval auto operator""_cp866_kept() {
    return cp866::encode<S, false>();
}
