/*
 * Prints a double by lengthening its decimal until strtod reads the same value back, in plain
 * digits for zero and sizes from 1e-4 to below 1e15, and in the %g form otherwise.
 */
#include "decimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gaugehost {

std::string shortestDecimal(double value) {
    char text[48];
    if (std::isfinite(value) && std::fabs(value) < 1e15 && (value == 0 || std::fabs(value) >= 1e-4))
        for (int decimals = 0; decimals <= 17; ++decimals) {
            std::snprintf(text, sizeof text, "%.*f", decimals, value);
            if (std::strtod(text, nullptr) == value) return text;
        }
    // Also the way out when 17 decimals were too few, as for a small number with many digits; 17
    // significant digits are enough for every finite double.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace gaugehost
