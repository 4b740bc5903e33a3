/*
 * Formats a number as uppercase hex for messages: 255 becomes 0xFF.
 */
#include "core/base/host_error.h"

#include <cstdio>

namespace gaugehost {

std::string hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

}  // namespace gaugehost
