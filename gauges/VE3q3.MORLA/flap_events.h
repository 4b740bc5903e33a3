// The events the flap selector sends: a detent's flap position when its box
// is clicked, and the set-up event each time the gauge is initialised.
#pragma once

#include "framework/module_records.h"

namespace panel {

inline constexpr u32 flapPositionEvent = 0x100A2;

// Sends one detent's position on variable 329's 0..16383 scale, whatever the
// click's point and flags.
template <u32 position>
int __stdcall selectFlaps(void*, u32) {
    if (PanelServices* services = panelServices()) services->sendEvent(flapPositionEvent, position);
    return 0;
}

// The detents from top to bottom. The steps differ (2729, then 2730 four
// times, then 2733) and the last stops short of 16383.
inline constexpr MouseHandler onClickRET = selectFlaps<0>;
inline constexpr MouseHandler onClick5TO = selectFlaps<2729>;
inline constexpr MouseHandler onClick10A = selectFlaps<5459>;
inline constexpr MouseHandler onClick15A = selectFlaps<8189>;
inline constexpr MouseHandler onClick25A = selectFlaps<10919>;
inline constexpr MouseHandler onClick35A = selectFlaps<13649>;
inline constexpr MouseHandler onClick50F = selectFlaps<16382>;

// Sent after initializeElements on every initialisation; onInitialize calls
// it only once the services word is filled.
inline int sendInitialEvent() { return panelServices()->sendEvent(0x100E0, 7); }

}  // namespace panel
