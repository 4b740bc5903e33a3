/*
 * Turns the --hotspots flag into an optional set of outlines; a gauge with nothing to outline gets
 * a message on stderr, not a failure.
 */
#include "hotspots_option.h"

#include <cstdio>

#include "core/base/user_text.h"

namespace gaugehost {

std::optional<Hotspots> hotspotsOption(const Arguments& arguments, GaugeSession& session) {
    if (!arguments.flag("--hotspots")) return std::nullopt;
    Hotspots hotspots(session);
    if (hotspots.outlinesNothing())
        std::fprintf(stderr, "gaugehost: %s has no mouse areas to outline\n", userPath(session.module().path()).c_str());
    return hotspots;
}

}  // namespace gaugehost
