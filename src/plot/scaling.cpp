// Automatic axis scaling.
#include "plot/scaling.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"
#include "plot/extended.h"
#include "plot/mapping.h"
#include "ui/screen.h"

namespace plot {

namespace {

// Values beyond this are pinned so that a range of two of them stays finite.
constexpr float VALUE_LIMIT = 1.0e38f;
// The widening loop ends by itself for every finite range; this only bounds absurd input.
constexpr int MAX_ENLARGEMENTS = 256;

float sane(float v) {
    if (std::isnan(v)) return 0.0f;
    if (v > VALUE_LIMIT) return VALUE_LIMIT;
    if (v < -VALUE_LIMIT) return -VALUE_LIMIT;
    return v;
}

using FitCheck = bool (*)(const ui::Panel&, int16_t);

void autoScale(const ui::Panel& panel, float& min, float& max, float& first, float& step, int16_t& count,
               FitCheck fits) {
    min = sane(min);
    max = sane(max);
    if (!(max > min)) max = min + 1;
    const float range = max - min;
    const Decimal d = splitDecimal(range);
    step = niceStep(d.mantissa, d.exponent);
    first = firstTick(step, min);
    for (int i = 0;; ++i) {
        count = tickCount(first, step, max);
        if (fits(panel, count) || i == MAX_ENLARGEMENTS) break;
        const float wider = enlargeStep(step);
        if (!std::isfinite(wider)) break;
        step = wider;
    }
}

}  // namespace

Decimal splitDecimal(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.4e", double(value));
    char* e = std::strchr(text, 'e');
    if (e == nullptr) return {};  // inf or nan: no mantissa to read
    *e = '\0';
    Decimal d;
    d.mantissa = std::strtof(text, nullptr);
    d.exponent = static_cast<int16_t>(std::atoi(e + 1));
    return d;
}

float powerOfTen(int16_t e) {
    float p = 1.0f;
    for (int16_t i = 0; i < e; ++i) p = p * 10.0f;
    for (int16_t i = 0; i > e; --i) p = p / 10.0f;
    return p;
}

float niceStep(float m, int16_t e) {
    // A mantissa that cannot be normalised (zero, negative, not finite) stands for 1.
    if (!(m > 0.0f) || !std::isfinite(m)) {
        m = 1.0f;
        e = 0;
    }
    while (m < 1.0f) {
        m = m * 10.0f;
        --e;
    }
    while (m >= 10.0f) {
        m = m / 10.0f;
        ++e;
    }
    const float p = powerOfTen(e);
    float step;
    if (double(m) < 1.1)
        step = static_cast<float>(Extended(0.2) * p);
    else if (double(m) < 2.2)
        step = 0.5f * p;
    else if (m < 6.0f)
        step = p;
    else
        step = 2.0f * p;
    // Only an exponent at the very ends of the float range gets here with a useless step.
    if (!(step > 0.0f) || !std::isfinite(step)) step = 1.0f;
    return step;
}

float firstTick(float step, float min) {
    const int16_t k = truncToInt16(Extended(min) / step);
    const Extended below = Extended(k) * step;
    if (min < 0 && below - min > Extended(0.01) * step) return static_cast<float>(below);
    return static_cast<float>((Extended(k) + 1) * step);
}

int16_t tickCount(float first, float step, float max) {
    const Extended span = Extended(max) - first;
    int k = truncToInt16(span / step);
    if (span - Extended(k) * step > Extended(0.9) * step) k = k + 1;
    if (k == 0) k = 1;
    return static_cast<int16_t>(k > INT16_MAX ? INT16_MAX : k);
}

namespace {

void useTextStyle() { bgi::settextstyle(ui::screen.textFont, bgi::HORIZ_DIR, ui::screen.textSize); }

}  // namespace

bool labelsFitX(const ui::Panel& panel, int16_t count) {
    useTextStyle();
    return count == 1 || bgi::textwidth("H") * (long(count) + 2) * 5 <= panel.width;
}

bool labelsFitY(const ui::Panel& panel, int16_t count) {
    useTextStyle();
    return count == 1 || bgi::textheight("H") * (long(count) + 6) <= panel.height;
}

float enlargeStep(float step) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0e", double(step));
    if (text[0] == '1' || text[0] == '5') return step * 2;
    return static_cast<float>(Extended(step) * 2.5);
}

void autoScaleX(const ui::Panel& panel, float& min, float& max, float& first, float& step, int16_t& count) {
    autoScale(panel, min, max, first, step, count, labelsFitX);
}

void autoScaleY(const ui::Panel& panel, float& min, float& max, float& first, float& step, int16_t& count) {
    autoScale(panel, min, max, first, step, count, labelsFitY);
}

void chooseDecimals(float step, char* format) {
    int digits = 0;
    if (!(step >= 1.0f)) {
        // Stops as soon as the cap is reached, so a step of 0 or below cannot loop for ever.
        float s = step;
        while (s < 1.0f && digits <= 5) {
            s = s * 10.0f;
            ++digits;
        }
        if (digits > 5) digits = 5;
    }
    format[2] = static_cast<char>('0' + digits);
}

}  // namespace plot
