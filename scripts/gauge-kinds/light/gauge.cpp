// @NAME@: a 56 x 15 annunciator lettered TERRAIN, lit while the aircraft is
// less than 152.4 m (500 ft) above the ground: variable 73, the height in
// metres, less variable 2, the ground in 1/256 m.
#include "framework/lifecycle.h"

namespace panel {

namespace {

// Variable 2, refreshed by the callback at every call; no element refers to it.
constinit VariableBinding groundBinding = {.token = 2};

constexpr double lowHeight = 152.4;

// 1 (lit) below the low height over the ground, 0 (dark) at or above it.
// Before the host has written the services word there is no ground: 0, dark.
double __stdcall lightState(VariableBinding* binding) {
    PanelServices* services = panelServices();
    if (!services) return 0.0;
    const double height = binding->value;
    services->refreshVariable(&groundBinding);
    return height - groundBinding.value / 256.0 < lowHeight ? 1.0 : 0.0;
}

extern StaticImageElement background;
extern MovingImageElement lamp;

constinit FailureEntry lampFailures[] = {
    {.key = 1, .action = 3},
    {},
};

constinit ElementHeader* backgroundChildren[] = {&lamp.header, nullptr};

constinit StaticImageElement background = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .children = backgroundChildren, .imageFlags = 3},
};

// The lamp's image holds both states, dark above lit: at 0 the window shows
// the top half, at 1 the bottom half.
constinit MovingImageElement lamp = {
    .header = {.kind = ElementKind::MovingImage, .resourceId = 0x2000,
               .gauge = &gaugeHeader, .failures = lampFailures, .imageFlags = 7},
    .x = {.binding = {.token = 0}, .callback = identityValue, .first = 0.0, .last = 0.0},
    .y = {.binding = {.token = 73}, .callback = lightState, .first = 0.0, .last = 1.0},
};

constinit ElementList elementList = &background;

struct LightGauge {
    static constexpr ElementList& elements = elementList;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "@NAME@",
    .elementList = &elementList,
    .routines = lifecycleOf<LightGauge>,
    .gaugeSize = 57,
};

}  // namespace panel
