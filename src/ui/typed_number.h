// Numbers the user types into a field: read as the old standard conversion read them, with a
// decimal comma taken for the decimal point.
#pragma once

namespace ui {

// The number a typed text starts with: leading blanks, a sign, decimal digits with one decimal
// point or comma, and an exponent; 0 when there is none. Words such as "nan" or "inf" and
// hexadecimal numbers are no numbers here.
double readTypedNumber(const char* text);

}  // namespace ui
