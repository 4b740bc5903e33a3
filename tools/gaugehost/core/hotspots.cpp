/*
 * Builds a label for each mouse area on construction by probing the session; draw only hands the
 * stored table and labels on.
 */
#include "hotspots.h"

#include <cstdio>

#include "sheet.h"
#include "variables.h"

namespace gaugehost {

std::string markOf(const ServiceCall& call) {
    // args[1] is read below, so a shorter call has no mark.
    if (call.slot != SendEvent || call.args.size() < 2) return "";
    const auto event = eventInfo(call.args[0]);
    return event ? markOf(event->variable, call.args[1]) : "";
}

Hotspots::Hotspots(GaugeSession& session) : table_(session.mouseTable()) {
    if (table_.areas.empty())
        std::fprintf(stderr, "gaugehost: %s has no mouse areas to outline\n", session.module().path().c_str());
    for (const MouseArea& area : table_.areas) {
        std::string label = std::to_string(area.entry);
        // Calls without a mark add nothing, so a label may be the entry number alone.
        for (const ServiceCall& call : session.probe(area))
            if (const std::string mark = markOf(call); !mark.empty()) label += " " + mark;
        labels_.push_back(label);
    }
}

void Hotspots::draw(Frame& frame, int scale) const { outlineAreas(frame, table_, scale, labels_); }

}  // namespace gaugehost
