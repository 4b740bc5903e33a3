// The engine-start placard: a fixed 278 x 66 plate reading ENGINE STARTER
// over two numbered engine discs and their OFF, GEN, ON labels. It moves
// nothing and answers no click, yet hands the host a mouse table with no
// clickable entry, installed and withdrawn like any other.
#include "framework/lifecycle.h"

namespace panel {

namespace {

// No failure condition: the terminator alone, not NULL.
constinit FailureEntry plateFailures[] = {
    {},
};

constinit StaticImageElement plate = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .failures = plateFailures, .imageFlags = 1},
};

constinit ElementList elementList = &plate;

// A box is x, y, width, height.
constinit MouseRect plateRects[] = {
    {.kind = MouseRectKind::Parent, .box = {0, 0, 0, 0}, .cursor = -1},
    {.kind = MouseRectKind::End, .box = {0, 0, 0, 0}, .cursor = -1},
};

struct PlacardGauge {
    static constexpr ElementList& elements = elementList;
    static constexpr auto& mouseTable = plateRects;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "tavrimosgandy",
    .elementList = &elementList,
    .routines = lifecycleOf<PlacardGauge>,
    .gaugeSize = 158,
};

}  // namespace panel
