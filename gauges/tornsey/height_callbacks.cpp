// The height callbacks and the ground binding they share. No element refers
// to the binding: the callbacks hand it to refreshVariable at every call and
// read the ground from it.
#include "height_callbacks.h"

#include "framework/module_records.h"

namespace panel {

namespace {

// Variable 2, the ground's height in 1/256 metre.
constinit VariableBinding groundBinding = {.token = 2};

// The value passed in less the ground as the host has just refreshed it, in
// metres, times `factor`. Before the host has written the services word there
// is no ground to read: 0.0, and no call.
[[gnu::always_inline]] inline double heightAboveGroundTimes(const VariableBinding* binding, double factor) {
    PanelServices* services = panelServices();
    if (!services) return 0.0;
    const double value = binding->value;
    services->refreshVariable(&groundBinding);
    return (value - groundBinding.value / 256.0) * factor;
}

}  // namespace

double __stdcall heightToScaleOffset(VariableBinding* binding) { return heightAboveGroundTimes(binding, -0.84); }

double __stdcall heightToFeet(VariableBinding* binding) { return heightAboveGroundTimes(binding, 3.28084); }

}  // namespace panel
