/*
 * Puts a mouse area's cursor code and flags word into words; describeFlags builds its line from
 * flagNames, so both name a bit alike.
 */
#include "core/host/mouse_words.h"

#include "core/base/host_error.h"

namespace gaugehost {

namespace {

constexpr panel::u32 clickFlag = 0x20000000;
constexpr int pointerCursor = 5, noCursor = -1;

}  // namespace

std::string cursorName(int cursor) {
    if (cursor == pointerCursor) return "pointer";
    if (cursor == noCursor) return "none";
    return "cursor " + std::to_string(cursor);
}

std::vector<std::string> flagNames(panel::u32 flags) {
    std::vector<std::string> names;
    for (int bit = 0; bit < 32; ++bit) {
        // The shifted 1 is a panel::u32, so bit 31 is reached without overflowing a signed int.
        const panel::u32 value = panel::u32(1) << bit;
        if (flags & value) names.push_back(value == clickFlag ? "click" : hex(value));
    }
    return names;
}

std::string describeFlags(panel::u32 flags) {
    std::string words;
    // Words keep bit order: 0x20000001 reads "0x20000001 (0x1 click)".
    for (const std::string& name : flagNames(flags)) words += (words.empty() ? "" : " ") + name;
    return hex(flags) + " (" + (words.empty() ? "none" : words) + ")";
}

}  // namespace gaugehost
