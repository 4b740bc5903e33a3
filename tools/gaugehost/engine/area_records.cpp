/*
 * Walks the session's mouse table and turns each area into one JSON object, in table order. An
 * entry not yet in the caller's map is probed first, and every record then takes its mark from
 * that map.
 */
#include "area_records.h"

#include <cstdint>

#include "core/base/host_error.h"
#include "core/host/mouse_words.h"
#include "core/session/hotspots.h"

namespace gaugehost {

namespace json = boost::json;

json::array areaRecords(GaugeSession& session, std::map<std::size_t, json::value>& sends) {
    json::array areas;
    for (const MouseArea& area : session.mouseTable().areas) {
        if (!sends.count(area.entry)) {
            json::value mark = nullptr;
            // The first call with a non-empty mark wins; later ones are passed over.
            for (const ServiceCall& call : session.probe(area))
                if (const std::string name = markOf(call); !name.empty() && mark.is_null()) mark = json::string(name);
            // Stored even when null, so an entry whose handler gave no mark is not probed again.
            sends[area.entry] = mark;
        }
        json::array flagWords;
        for (const std::string& word : flagNames(area.rect->flags)) flagWords.push_back(json::string(word));
        areas.push_back(json::object{
            {"index", area.entry},
            {"box", json::array{area.box.x, area.box.y, area.box.width, area.box.height}},
            {"cursor", area.rect->cursor},
            {"cursorName", cursorName(area.rect->cursor)},
            {"flags", area.rect->flags},
            {"flagNames", flagWords},
            {"sends", sends[area.entry]},
            {"handler", hex(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(area.rect->handler)))}});
    }
    return areas;
}

}  // namespace gaugehost
