#pragma once
// The number texts of the score file and the screen, as pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// "0", "-12", "32767": digits, a "-" for negatives, no blanks.
std::string integer_text(int16_t value);

// The shortest form of at most 7 significant digits, half up: "100", "75",
// "0", ".5", "33.33333", "3.051851E-03", "1E+08", "-2.5".
std::string real_text(float value);

// The number reading rules of a field's text (optional sign, digits, optional
// point and fraction, optional exponent with E or D; no digits reads as 0).
// Returns the value as exactly as the text gives it.
double number_value(std::string_view text);

// A count from its field's text: rounded half to even; nullopt outside
// -32768..32767 (the caller reports "Overflow").
std::optional<int16_t> count_value(std::string_view text);

// A real from its field's text: the 32-bit real nearest to the text.
float real_value(std::string_view text);

}  // namespace orvane
