// Decimal numbers read in time linear in their length, whatever the length:
// the one reader of real numbers in options, files and the feed.
#pragma once

#include <string_view>

namespace gaugehost {

// The most significant digits a number may carry: a double holds 17, and
// this leaves room for a constant pasted whole. A longer number is refused,
// not rounded, so that every number taken is read exactly as written.
inline constexpr int mostSignificantDigits = 40;

enum class DecimalReading { Number, NotFinite, TooManyDigits, NotANumber };

// Reads the whole text as [+-]DIGITS[.DIGITS][(e|E)[+-]DIGITS], with a digit
// before the exponent, no blanks and nothing after: 304.8, -12, .5, 1e-3.
// Leading zeros and zeros that end the digits count for nothing; a number
// past the range of a double, and inf, infinity or nan in any case, is not
// finite. `value` is set only for a Number.
DecimalReading readDecimal(std::string_view text, double& value);

}  // namespace gaugehost
