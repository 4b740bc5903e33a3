// The value callbacks of the height readout's two moving parts. Both take the
// binding of variable 73 (height in metres) and subtract the ground, which
// they have the host refresh first.
#pragma once

#include "framework/elements.h"

namespace panel {

// The hundreds scale's offset: -0.84 texture rows per metre above the ground,
// so that every 1000 ft move the 256-row texture once round.
double __stdcall heightToScaleOffset(VariableBinding* binding);

// The thousands tape's value: feet above the ground.
double __stdcall heightToFeet(VariableBinding* binding);

}  // namespace panel
