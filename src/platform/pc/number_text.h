#pragma once
// The number texts of the score file and the screen, as pure functions. None
// of them follows the process's locale: a point is always ".".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// ---- The score file ----------------------------------------------------------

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

// ---- The screen ----------------------------------------------------------------

// What print_number prints: -3 -> "-3 ", 25 -> " 25 ".
std::string number_print_text(int16_t number);

// What print_formatted prints: the number in the picture's "#" places, with
// at most one "." among them; the text around them as it stands. A number too
// wide for its places is printed whole after a "%": "##", 123 -> "%123".
std::string picture_text(std::string_view picture, double number);

// ---- The runner's arguments and key scripts ------------------------------------------

// A whole text that is one finite decimal number: "3", "+2.5", ".5", "-1",
// "1e3". Nullopt for anything else: a blank, hexadecimal, a name such as
// "inf", or a number beyond the largest double.
std::optional<double> decimal_number(std::string_view text);

}  // namespace orvane
