// Real numbers as the commands print them.
#pragma once

#include <string>

namespace gaugehost {

// The shortest decimal that reads back as the same double, without an
// exponent wherever plain digits are short enough (101000, not 1.01e+05).
std::string shortestDecimal(double value);

}  // namespace gaugehost
