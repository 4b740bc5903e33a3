// @NAME@: a tape labelled 400 down to 0, seen through a 30 x 60 window past a
// pointer on its middle row, following variable 61 as it is.
#include "framework/lifecycle.h"

namespace panel {

namespace {

extern StaticImageElement background;
extern MovingImageElement tape;

constinit FailureEntry tapeFailures[] = {
    {.key = 1, .action = 3},
    {},
};

constinit ElementHeader* backgroundChildren[] = {&tape.header, nullptr};

constinit StaticImageElement background = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .children = backgroundChildren, .imageFlags = 3},
};

// At 400 the tape's top row lies on the window's top row, at 0 its bottom row
// on the window's bottom row: 400 rows of travel, one row a unit.
constinit MovingImageElement tape = {
    .header = {.kind = ElementKind::MovingImage, .resourceId = 0x2000,
               .gauge = &gaugeHeader, .failures = tapeFailures, .imageFlags = 7},
    .x = {.binding = {.token = 0}, .callback = identityValue, .first = 0.0, .last = 0.0},
    .y = {.binding = {.token = 61}, .callback = identityValue, .first = 400.0, .last = 0.0},
};

constinit ElementList elementList = &background;

struct TapeGauge {
    static constexpr ElementList& elements = elementList;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "@NAME@",
    .elementList = &elementList,
    .routines = lifecycleOf<TapeGauge>,
    .gaugeSize = 57,
};

}  // namespace panel
