// The height readout, 35 x 40: the thousands of feet on a 13 x 850 tape seen
// through a 13 x 40 window at the left, the hundreds on a 256-row texture that
// repeats every 1000 ft, seen through a 19 x 40 window at (14, 0) past a
// pointer on row 18. Both move by variable 73 less the ground.
#include "framework/lifecycle.h"
#include "height_callbacks.h"

namespace panel {

namespace {

extern StaticImageElement background;
extern SpriteElement hundredsScale;
extern MovingImageElement thousandsTape;

// The one list both moving parts point to.
constinit FailureEntry movingPartFailures[] = {
    {.key = 1, .action = 3},
    {},
};

constinit ElementHeader* backgroundChildren[] = {&hundredsScale.header, &thousandsTape.header, nullptr};

constinit StaticImageElement background = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .children = backgroundChildren, .imageFlags = 3},
};

constinit SpriteElement hundredsScale = {
    .header = {.kind = ElementKind::Sprite, .resourceId = 0x2000, .position = {.x = 14, .y = 0},
               .gauge = &gaugeHeader, .failures = movingPartFailures, .imageFlags = 7},
    .x = {.binding = {.token = 0}, .callback = identityValue, .scale = 1.0},
    .y = {.binding = {.token = 73}, .callback = heightToScaleOffset, .scale = 1.0},
    .third = {.binding = {.token = 0}, .callback = identityValue, .scale = 1.0},
    .textureScale = {.x = 1.0f, .y = 1.0f},
    .texturePoint = {.x = 0, .y = 50},
};

constinit MovingImageElement thousandsTape = {
    .header = {.kind = ElementKind::MovingImage, .resourceId = 0x3000,
               .gauge = &gaugeHeader, .failures = movingPartFailures, .imageFlags = 7},
    .x = {.binding = {.token = 0}, .callback = identityValue, .first = 0.0, .last = 0.0},
    .y = {.binding = {.token = 73}, .callback = heightToFeet, .first = 101000.0, .last = 0.0},
};

constinit ElementList elementList = &background;

struct HeightReadoutGauge {
    static constexpr ElementList& elements = elementList;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "tornsey",
    .elementList = &elementList,
    .routines = lifecycleOf<HeightReadoutGauge>,
    .gaugeSize = 57,
};

}  // namespace panel
