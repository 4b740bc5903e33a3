// --hotspots for a command that draws one gauge.
#pragma once

#include <optional>

#include "core/inputs/arguments.h"
#include "core/session/gauge_session.h"
#include "core/session/hotspots.h"

namespace gaugehost {

// The gauge's mouse areas to outline when --hotspots is given, saying on
// stderr when the module has none; nothing without --hotspots.
std::optional<Hotspots> hotspotsOption(const Arguments& arguments, GaugeSession& session);

}  // namespace gaugehost
