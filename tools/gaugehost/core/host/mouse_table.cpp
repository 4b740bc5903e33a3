#include "core/host/mouse_table.h"

#include <cstdint>

namespace gaugehost {

using namespace panel;

MouseTable walkMouseTable(const LoadedModule& module, const MouseRect* table) {
    MouseTable walk;
    for (const MouseRect* entry = table;; ++entry) {
        if (!module.inImage(entry, sizeof *entry)) {
            walk.problems.push_back("mouse table has no End entry within its section");
            break;
        }
        if (walk.entries == mostMouseEntries) {
            walk.problems.push_back("mouse table has no End entry within " + std::to_string(mostMouseEntries) + " entries");
            break;
        }
        const std::size_t index = walk.entries++;
        if (index == 0) {
            if (entry->kind != MouseRectKind::Parent)
                walk.problems.push_back("mouse table starts with kind " + std::to_string(u32(entry->kind)) +
                                        ", not a Parent entry");
            walk.parent = entry;
            continue;
        }
        if (entry->kind == MouseRectKind::End) break;
        if (entry->kind != MouseRectKind::Child) {
            walk.problems.push_back("mouse table entry " + std::to_string(index) + " has kind " +
                                    std::to_string(u32(entry->kind)) + " between the Parent and the End entry");
            continue;
        }
        // The Child box from the Parent's corner, unless that lies beyond the pixels a box can name.
        const std::int64_t x = std::int64_t(entry->box.x) + walk.parent->box.x, y = std::int64_t(entry->box.y) + walk.parent->box.y;
        if (x != i32(x) || y != i32(y)) {
            walk.problems.push_back("mouse table entry " + std::to_string(index) + " lies at (" + std::to_string(x) + ", " +
                                    std::to_string(y) + "), beyond any gauge");
            continue;
        }
        Box box = entry->box;
        box.x = i32(x);
        box.y = i32(y);
        walk.areas.push_back({index, entry, box});
    }
    return walk;
}

bool contains(const Box& box, int x, int y) {
    return x >= box.x && y >= box.y && x < std::int64_t(box.x) + box.width && y < std::int64_t(box.y) + box.height;
}

const MouseArea* hitTest(const MouseTable& table, int x, int y) {
    if (!table.parent) return nullptr;
    const Box& parent = table.parent->box;
    const bool wholeGauge = !(parent.x | parent.y | parent.width | parent.height);
    if (!wholeGauge && !contains(parent, x, y)) return nullptr;
    for (const MouseArea& area : table.areas)
        if (contains(area.box, x, y)) return &area;
    return nullptr;
}

}  // namespace gaugehost
