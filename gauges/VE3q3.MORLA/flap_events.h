// The events the flap selector sends: a detent's flap position when its box
// is clicked, and the set-up event each time the gauge is initialised. The
// detent table is plain constants, so that a host can name the positions
// without linking any of the module.
#pragma once

#include "framework/module_records.h"

namespace panel {

// The flap handle the selector draws and its event sets, on a 0..16383 scale.
inline constexpr u32 flapHandleToken = 329;
inline constexpr u32 flapPositionEvent = 0x100A2;

struct FlapDetent {
    const char* label;      // as the strip reads it
    u32 position;           // what a click on its box sends
};

// The detents from top to bottom. The steps differ (2729, then 2730 four
// times, then 2733) and the last stops short of 16383.
inline constexpr FlapDetent flapDetents[] = {
    {"RET", 0}, {"5TO", 2729}, {"10A", 5459}, {"15A", 8189}, {"25A", 10919}, {"35A", 13649}, {"50F", 16382},
};

// Sends the position of detent `detent`, whatever the click's point and flags.
template <int detent>
int __stdcall selectFlaps(void*, u32) {
    if (PanelServices* services = panelServices()) services->sendEvent(flapPositionEvent, flapDetents[detent].position);
    return 0;
}

inline constexpr MouseHandler onClickRET = selectFlaps<0>;
inline constexpr MouseHandler onClick5TO = selectFlaps<1>;
inline constexpr MouseHandler onClick10A = selectFlaps<2>;
inline constexpr MouseHandler onClick15A = selectFlaps<3>;
inline constexpr MouseHandler onClick25A = selectFlaps<4>;
inline constexpr MouseHandler onClick35A = selectFlaps<5>;
inline constexpr MouseHandler onClick50F = selectFlaps<6>;

// Sent after initializeElements on every initialisation; onInitialize calls
// it only once the services word is filled.
inline int sendInitialEvent() { return panelServices()->sendEvent(0x100E0, 7); }

}  // namespace panel
