// Reading a typed number.
#include "ui/typed_number.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace ui {

double readTypedNumber(const char* text) {
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::size_t i = 0;
    while (text[i] == ' ' || text[i] == '\t') ++i;
    const std::size_t start = i;
    if (text[i] == '+' || text[i] == '-') ++i;
    std::size_t digits = 0;
    for (; digit(text[i]); ++i) ++digits;
    // Russian students write "3,6": the comma is the decimal point of their school.
    if (text[i] == '.' || text[i] == ',')
        for (++i; digit(text[i]); ++i) ++digits;
    if (digits == 0) return 0.0;
    std::size_t end = i;
    if (text[i] == 'e' || text[i] == 'E') {
        std::size_t j = i + 1;
        if (text[j] == '+' || text[j] == '-') ++j;
        if (digit(text[j])) {
            while (digit(text[j])) ++j;
            end = j;
        }
    }
    // The fields are short; a longer text is cut, as a field would have cut it.
    std::array<char, 40> prefix{};
    std::size_t length = 0;
    for (std::size_t k = start; k < end && length + 1 < prefix.size(); ++k)
        prefix[length++] = text[k] == ',' ? '.' : text[k];
    return std::strtod(prefix.data(), nullptr);
}

}  // namespace ui
