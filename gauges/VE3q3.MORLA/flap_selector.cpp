// The flap selector: a 40 x 187 strip of seven boxed detent labels, RET to
// 50F, with a cyan handle that slides down it as variable 329 goes from 0 to
// 16383, and one clickable box per detent.
#include "flap_events.h"
#include "framework/lifecycle.h"

namespace panel {

namespace {

extern StaticImageElement overlay;
extern SliderElement handle;

constinit FailureEntry overlayFailures[] = {
    {.key = 1, .action = 3},
    {},
};

constinit ElementHeader* stripChildren[] = {&overlay.header, &handle.header, nullptr};

constinit StaticImageElement strip = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .children = stripChildren, .imageFlags = 1},
};

// The same picture as the strip, drawn over it.
constinit StaticImageElement overlay = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1500,
               .gauge = &gaugeHeader, .failures = overlayFailures, .imageFlags = 5},
};

// The handle's frame centre runs from the RET label's centre (row 22) at 0 to
// the 50F label's (row 158) at 16383: 136 rows over the variable's range.
constinit SliderElement handle = {
    .header = {.kind = ElementKind::Slider, .resourceId = 0x2000, .position = {2, 11},
               .gauge = &gaugeHeader, .imageFlags = 3},
    .x = {.binding = {.token = 0}, .callback = nullptr, .scale = 0.0},
    .y = {.binding = {.token = 329}, .callback = nullptr, .scale = 136.0 / 16383},
};

constinit ElementList elementList = &strip;

// One box per detent over the strip's full width, 22 rows apart, in the
// labels' order; the four rows between boxes answer nothing. A box is x, y,
// width, height.
constinit MouseRect detentRects[] = {
    {.kind = MouseRectKind::Parent, .box = {0, 0, 0, 0}, .cursor = -1},
    {.kind = MouseRectKind::Child, .box = {0, 31, 40, 18}, .cursor = 5, .flags = 0x20000000, .handler = onClickRET},
    {.kind = MouseRectKind::Child, .box = {0, 53, 40, 18}, .cursor = 5, .flags = 0x20000000, .handler = onClick5TO},
    {.kind = MouseRectKind::Child, .box = {0, 75, 40, 18}, .cursor = 5, .flags = 0x20000000, .handler = onClick10A},
    {.kind = MouseRectKind::Child, .box = {0, 97, 40, 18}, .cursor = 5, .flags = 0x20000000, .handler = onClick15A},
    {.kind = MouseRectKind::Child, .box = {0, 119, 40, 18}, .cursor = 5, .flags = 0x20000000, .handler = onClick25A},
    {.kind = MouseRectKind::Child, .box = {0, 141, 40, 18}, .cursor = 5, .flags = 0x20000000, .handler = onClick35A},
    {.kind = MouseRectKind::Child, .box = {0, 163, 40, 18}, .cursor = 5, .flags = 0x20000000, .handler = onClick50F},
    {.kind = MouseRectKind::End, .box = {0, 0, 0, 0}, .cursor = -1},
};

struct FlapSelectorGauge {
    static constexpr ElementList& elements = elementList;
    static constexpr auto& mouseTable = detentRects;
    static int afterInitialize() { return sendInitialEvent(); }
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "VE3q3.MORLA",
    .elementList = &elementList,
    .routines = lifecycleOf<FlapSelectorGauge>,
    .gaugeSize = 140,
};

}  // namespace panel
