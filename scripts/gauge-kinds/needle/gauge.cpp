// @NAME@: an 80 x 80 dial, 0 to 200 clockwise from the top over 300 degrees,
// whose needle turns about the dial's centre with variable 61.
#include "framework/lifecycle.h"

namespace panel {

namespace {

extern StaticImageElement dial;
extern SpriteElement needle;

constinit FailureEntry needleFailures[] = {
    {.key = 1, .action = 3},
    {},
};

constinit ElementHeader* dialChildren[] = {&needle.header, nullptr};

constinit StaticImageElement dial = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .children = dialChildren, .imageFlags = 3},
};

// The needle is a sprite over the whole dial: its texture (256 x 256) holds
// the needle pointing up from its pivot, texture pixel (208, 168), which the
// 80 x 80 window shows at its centre. The third axis turns it: 1.5 degrees,
// clockwise, for each unit of variable 61, so that 200 lies 300 degrees round.
constinit SpriteElement needle = {
    .header = {.kind = ElementKind::Sprite, .resourceId = 0x2000,
               .gauge = &gaugeHeader, .failures = needleFailures, .imageFlags = 7},
    .x = {.binding = {.token = 0}, .callback = identityValue, .scale = 1.0},
    .y = {.binding = {.token = 0}, .callback = identityValue, .scale = 1.0},
    .third = {.binding = {.token = 61}, .callback = identityValue, .scale = 1.5},
    .textureScale = {.x = 1.0f, .y = 1.0f},
    .texturePoint = {.x = 208, .y = 168},
};

constinit ElementList elementList = &dial;

struct NeedleGauge {
    static constexpr ElementList& elements = elementList;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "@NAME@",
    .elementList = &elementList,
    .routines = lifecycleOf<NeedleGauge>,
    .gaugeSize = 57,
};

}  // namespace panel
