// @NAME@: a 96 x 48 plate with one button, RET, whose click sends the flap
// event 0x100A2 with 0, the flaps' retracted position.
#include "framework/lifecycle.h"

namespace panel {

namespace {

constexpr u32 flapPositionEvent = 0x100A2;
constexpr u32 flapsRetracted = 0;

// Sends the event whenever the host passes any flags; the point is not read.
int __stdcall onButtonClick(void*, u32 flags) {
    if (!flags) return 0;
    if (PanelServices* services = panelServices()) services->sendEvent(flapPositionEvent, flapsRetracted);
    return 0;
}

constinit StaticImageElement plate = {
    .header = {.kind = ElementKind::StaticImage, .resourceId = 0x1000,
               .gauge = &gaugeHeader, .imageFlags = 1},
};

constinit ElementList elementList = &plate;

// Boxes are x, y, width, height in the plate's pixels; the button is the one
// clickable box (artwork.cpp draws it at the same place).
constinit MouseRect plateRects[] = {
    {.kind = MouseRectKind::Parent, .box = {0, 0, 96, 48}, .cursor = -1},
    {.kind = MouseRectKind::Child, .box = {24, 12, 48, 24}, .cursor = 5, .flags = 0x20000000, .handler = onButtonClick},
    {.kind = MouseRectKind::End, .box = {0, 0, 96, 48}, .cursor = -1},
};

struct PlateGauge {
    static constexpr ElementList& elements = elementList;
    static constexpr auto& mouseTable = plateRects;
};

}  // namespace

constinit GaugeHeader gaugeHeader = {
    .version = gaugeHeaderVersion,
    .name = "@NAME@",
    .elementList = &elementList,
    .routines = lifecycleOf<PlateGauge>,
    .gaugeSize = 158,
};

}  // namespace panel
