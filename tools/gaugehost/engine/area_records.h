// A gauge's mouse areas as its child tells the engine: each area's numbers,
// the same in words as inspect gives them, and the flap detent its handler
// selects.
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <map>

#include "core/session/gauge_session.h"

namespace gaugehost {

// AREA records (engine/protocol.h) of the session's mouse table. What an
// entry's handler sends is learnt by calling it once (the call it makes is
// kept from the log) and kept in `sends`, by entry, for the next records.
boost::json::array areaRecords(GaugeSession& session, std::map<std::size_t, boost::json::value>& sends);

}  // namespace gaugehost
