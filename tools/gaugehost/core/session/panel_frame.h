// A whole panel in one frame: each gauge of a layout loaded, started and
// drawn in turn at the same variables, then placed over the panel's ground.
// A gauge that cannot be drawn (its module missing or broken) leaves a
// crossed box in its place and a line saying why; the others still draw.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/draw/compose.h"
#include "core/inputs/layout.h"
#include "framework/host_types.h"

namespace gaugehost {

inline constexpr Rgba panelGround{52, 56, 60, 255};
// The box drawn for a gauge that could not be drawn, in gauge pixels.
inline constexpr int missingGaugeSize = 40;

struct PanelDrawing {
    Frame frame;
    // "gauge 2 not drawn: <why>", one per gauge left as a box.
    std::vector<std::string> failures;
    // With hotspots, the numbers of the gauges drawn that have no mouse areas ("2").
    std::vector<std::string> withoutAreas;
};

// Draws the gauges of the layout read from `layoutPath` enlarged by `scale`,
// each reading `variables`; --hotspots' outlines with `hotspots`. Throws
// HostError only for a panel too large to hold; a module that crashes stops
// the process through the guard, as in every command.
PanelDrawing drawPanel(const Layout& layout, const std::string& layoutPath,
                       const std::map<panel::u32, double>& variables, int scale, bool hotspots);

}  // namespace gaugehost
