// The element tree of a gauge, walked as the host walks it (root first, then
// each children list in order) but bounded by the module's image: every
// record, list and terminator must lie in a section of the module, so that a
// broken module yields problems instead of a walk through foreign memory.
#pragma once

#include <string>
#include <vector>

#include "core/host/loaded_module.h"
#include "framework/gauge_header.h"

namespace gaugehost {

struct Element {
    panel::ElementHeader* header;
    int depth;                          // 0 for the root
    std::size_t size;                   // of its record, by kind
    std::size_t childCount;             // entries before the terminator
    std::size_t failureCount;           // entries before the all-zero entry
};

struct ElementTree {
    std::vector<Element> elements;      // in drawing order: root first
    std::vector<std::string> problems;  // why part of the tree could not be walked
    bool sound() const { return problems.empty(); }
};

// More than any gauge has: a tree or list that runs on is damaged.
inline constexpr std::size_t mostElements = 256;
inline constexpr std::size_t mostFailures = 64;

// Size of the record of `kind`, or 0 for a kind the host does not know.
std::size_t recordSize(panel::ElementKind kind);
const char* kindName(panel::ElementKind kind);
// "element 0x2000 (MovingImage)"
std::string nameOf(const panel::ElementHeader& header);

ElementTree walkTree(const LoadedModule& module, const panel::GaugeHeader& gauge);

// A moving axis of an element: the binding the host fills and the callback
// it then calls.
struct ElementAxis {
    const panel::ElementHeader* element;
    std::size_t index;                  // the element's, in the tree
    const char* name;                   // "x", "y" or "third"
    panel::VariableBinding* binding;
    panel::ValueCallback callback;      // null: the value as fetched
    // "value callback of element 0x2000 (MovingImage), x axis"
    std::string step() const;
};

// Every axis of every moving element, in tree order, each element's x, y, then third.
std::vector<ElementAxis> axesOf(const ElementTree& tree);

// The gauge headers that `Linkage` lists, up to its zero word, within the image.
struct GaugeList {
    std::vector<panel::GaugeHeader*> gauges;
    std::vector<std::string> problems;
};
GaugeList listGauges(const LoadedModule& module);

// The root that a gauge header leads to, or null with a problem when it cannot.
panel::StaticImageElement* rootOf(const LoadedModule& module, const panel::GaugeHeader& gauge, std::string* problem);

}  // namespace gaugehost
