// An element of a loaded module's tree as its record type, found as the host
// finds it: by its place in the root's list of children.
#pragma once

#include <cstddef>

#include "framework/elements.h"
#include "gauge_module.h"

namespace gauge_test {

template <class Element>
Element& child(const GaugeModule& module, std::size_t index) {
    static_assert(offsetof(Element, header) == 0, "a record opens with its header");
    return *reinterpret_cast<Element*>(GaugeModule::children(module.root().header).at(index));
}

}  // namespace gauge_test
