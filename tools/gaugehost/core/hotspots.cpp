#include "hotspots.h"

#include <cstdio>

#include "sheet.h"
#include "variables.h"

namespace gaugehost {

Hotspots::Hotspots(GaugeSession& session) : table_(session.mouseTable()) {
    if (table_.areas.empty())
        std::fprintf(stderr, "gaugehost: %s has no mouse areas to outline\n", session.module().path().c_str());
    HostServices& services = session.services();
    for (const MouseArea& area : table_.areas) {
        std::string label = std::to_string(area.entry);
        if (area.rect->handler) {
            const std::size_t before = services.calls.size();
            panel::Point point{area.box.x + area.box.width / 2, area.box.y + area.box.height / 2};
            session.click(area, point, area.rect->flags);
            for (std::size_t i = before; i < services.calls.size(); ++i) {
                const ServiceCall& call = services.calls[i];
                if (call.slot != SendEvent || call.args.size() < 2) continue;
                if (const auto event = eventInfo(call.args[0])) {
                    const std::string mark = markOf(event->variable, call.args[1]);
                    if (!mark.empty()) label += " " + mark;
                }
            }
        }
        labels_.push_back(label);
    }
}

void Hotspots::draw(Frame& frame, int scale) const { outlineAreas(frame, table_, scale, labels_); }

}  // namespace gaugehost
