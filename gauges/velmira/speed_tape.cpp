// The speed tape: a 25 x 2800 tape labelled 3000 down to 00, seen through a
// 25 x 50 window past a fixed pointer on row 24, following variable 61 as it is.
#include "framework/lifecycle.h"

namespace panel {

namespace {

extern StaticImageElement background;
extern MovingImageElement speedTape;

constinit FailureEntry tapeFailures[] = {
    {.key = 1, .action = 3},
    {},
};

constinit ElementHeader* backgroundChildren[] = {&speedTape.header, nullptr};

constinit StaticImageElement background = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .children = backgroundChildren, .imageFlags = 3},
};

constinit MovingImageElement speedTape = {
    .header = {.kind = ElementKind::MovingImage, .resourceId = 0x2000,
               .gauge = &gaugeHeader, .failures = tapeFailures, .imageFlags = 7},
    .x = {.binding = {.token = 0}, .callback = identityValue, .first = 0.0, .last = 41.0},
    .y = {.binding = {.token = 61}, .callback = identityValue, .first = 3064.0, .last = 4.0},
};

constinit ElementList elementList = &background;

struct SpeedTapeGauge {
    static constexpr ElementList& elements = elementList;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "velmira",
    .elementList = &elementList,
    .routines = lifecycleOf<SpeedTapeGauge>,
    .gaugeSize = 57,
};

}  // namespace panel
