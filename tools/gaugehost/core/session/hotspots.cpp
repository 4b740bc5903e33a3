/*
 * Learns what each mouse area sends by clicking it through probe(), so building a Hotspots runs
 * module code. The session must already have been started for its mouse table to be registered;
 * draw() then needs only the copied boxes and labels.
 */
#include "core/session/hotspots.h"

#include "core/draw/sheet.h"
#include "core/inputs/variables.h"

namespace gaugehost {

std::string markOf(const ServiceCall& call) {
    if (call.slot != SendEvent || call.args.size() < 2) return "";
    const auto event = eventInfo(call.args[0]);
    return event ? markOf(event->variable, call.args[1]) : "";
}

Hotspots::Hotspots(GaugeSession& session) {
    const MouseTable table = session.mouseTable();
    if (table.parent) parent_ = table.parent->box;
    for (const MouseArea& area : table.areas) {
        boxes_.push_back(area.box);
        // Marks are appended in the order of the calls; an area whose calls have no known mark
        // keeps its bare number.
        std::string label = std::to_string(area.entry);
        for (const ServiceCall& call : session.probe(area))
            if (const std::string mark = markOf(call); !mark.empty()) label += " " + mark;
        labels_.push_back(label);
    }
}

void Hotspots::draw(Frame& frame, int scale) const { outlineAreas(frame, parent_, boxes_, labels_, scale); }

}  // namespace gaugehost
