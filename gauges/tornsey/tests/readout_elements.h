// The height readout's two moving parts, found in the loaded module's tree as
// the host finds them: the root's first child is the hundreds scale, the
// second the thousands tape.
#pragma once

#include "gauge_module.h"

namespace gauge_test {

inline panel::SpriteElement& hundredsScale(const GaugeModule& module) {
    return *reinterpret_cast<panel::SpriteElement*>(GaugeModule::children(module.root().header).at(0));
}

inline panel::MovingImageElement& thousandsTape(const GaugeModule& module) {
    return *reinterpret_cast<panel::MovingImageElement*>(GaugeModule::children(module.root().header).at(1));
}

}  // namespace gauge_test
