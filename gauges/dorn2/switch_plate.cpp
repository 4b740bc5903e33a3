// The four-switch plate: a fixed 156 x 132 picture of four red guarded
// switches beside the word AUTO. The whole plate is one clickable box, whose
// click passes panel request 200 to the host.
#include "framework/lifecycle.h"

namespace panel {

namespace {

// Acts only when the host passes any flags at all; the point is never read,
// so every pixel of the plate is the same click.
int __stdcall onPlateClick(void*, u32 flags) {
    if (!flags) return 0;
    if (PanelServices* services = panelServices()) services->panelRequest(200);
    return 0;
}

// No failure condition: the terminator alone, not NULL.
constinit FailureEntry plateFailures[] = {
    {},
};

constinit StaticImageElement plate = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .failures = plateFailures, .imageFlags = 0x4001},
};

constinit ElementList elementList = &plate;

// Every entry carries the plate's full box (x, y, width, height), the End entry included.
constinit MouseRect plateRects[] = {
    {.kind = MouseRectKind::Parent, .box = {0, 0, 156, 132}, .cursor = -1},
    {.kind = MouseRectKind::Child, .box = {0, 0, 156, 132}, .cursor = 5, .flags = 0x20000000, .handler = onPlateClick},
    {.kind = MouseRectKind::End, .box = {0, 0, 156, 132}, .cursor = -1},
};

struct SwitchPlateGauge {
    static constexpr ElementList& elements = elementList;
    static constexpr auto& mouseTable = plateRects;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "tavrimosgandy",
    .elementList = &elementList,
    .routines = lifecycleOf<SwitchPlateGauge>,
    .gaugeSize = 158,
};

}  // namespace panel
