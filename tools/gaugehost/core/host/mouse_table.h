// A gauge's mouse table as the host reads it: a Parent entry, Child entries,
// then the End entry that ends it, walked within the module's image; and the
// host's hit test over it.
#pragma once

#include <string>
#include <vector>

#include "core/host/loaded_module.h"
#include "framework/mouse_rect.h"

namespace gaugehost {

struct MouseArea {
    std::size_t entry;              // index in the table, the Parent being 0
    const panel::MouseRect* rect;
    panel::Box box;                 // in gauge pixels: the Child box from the Parent's corner
};

struct MouseTable {
    const panel::MouseRect* parent = nullptr;
    std::vector<MouseArea> areas;   // the Child entries, in table order
    std::size_t entries = 0;        // up to and including End
    std::vector<std::string> problems;
};

// More entries than any gauge has: a table that runs on is damaged.
inline constexpr std::size_t mostMouseEntries = 256;

MouseTable walkMouseTable(const LoadedModule& module, const panel::MouseRect* table);

bool contains(const panel::Box& box, int x, int y);

// The area whose handler the host calls for a click at (x, y): the first
// Child box holding the point, inside the Parent's box unless that is all
// zero (the whole gauge). Null when no area lies there.
const MouseArea* hitTest(const MouseTable& table, int x, int y);

}  // namespace gaugehost
