// A mouse area's cursor code and flags word in words, as inspect, the serve
// page and the activity log name them: "pointer", ["click"]. gaugehost shows
// a pointer over an area whose cursor is 5 and passes 0x20000000 to the
// handler of the area it clicks; other codes and bits are given as numbers.
#pragma once

#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gaugehost {

// "pointer" for 5, "none" for -1 (an entry that shows no cursor of its
// own), "cursor 7" for any other.
std::string cursorName(int cursor);

// One word for each bit set, lowest first: "click" for 0x20000000, the bit
// in hex for any other ("0x1"); none for 0.
std::vector<std::string> flagNames(panel::u32 flags);

// The flags word as a line names it: "0x20000000 (click)", "0 (none)".
std::string describeFlags(panel::u32 flags);

}  // namespace gaugehost
