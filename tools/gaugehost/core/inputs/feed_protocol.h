// The column order of a feed's lines, read from the generic protocol file
// FlightGear sends them by (feed/Protocol/gaugehost.xml): the output's chunk
// <name>s in order, "time" first, then each variable's token, the same
// header a flight CSV has (time,61,73,2,329). Only the elements that file
// uses are read; comments are dropped first.
#pragma once

#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gaugehost {

struct FeedProtocol {
    std::vector<panel::u32> tokens;     // the columns after the time, in order
    char separator = ',';               // between the fields of a line
};

// The largest protocol file read.
inline constexpr std::size_t largestProtocolFile = 64 * 1024;

// Throws HostError naming the file and the fault: no <output>, no chunk, a
// first chunk not named "time", a name that is not a token, a token named
// twice, a separator that is not one character.
FeedProtocol readFeedProtocol(const std::string& path);
FeedProtocol parseFeedProtocol(const std::string& text, const std::string& name);

// The protocol shipped beside the program (Protocol\gaugehost.xml), as the
// build puts it there.
std::string shippedFeedProtocol();

}  // namespace gaugehost
