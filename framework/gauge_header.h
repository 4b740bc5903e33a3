// The gauge header: names a gauge, leads to its element tree and hands the
// host the gauge's seven lifecycle routines.
#pragma once

#include <cstddef>

#include "elements.h"

#pragma pack(push, 4)

namespace panel {

// The gauge's element list: one word holding the root, a static image. No
// terminator follows it.
using ElementList = StaticImageElement*;

// Each routine forwards its phase to the matching element service with the
// root, and answers what the last service it called answered.
struct GaugeRoutines {
    int(__stdcall* onQuery)();
    int(__stdcall* onInstall)(u32 installArg);
    int(__stdcall* onInitialize)();
    int(__stdcall* onUpdate)();
    int(__stdcall* onGenerate)(u32 pass);
    int(__stdcall* onDraw)();
    int(__stdcall* onKill)();
};
static_assert(sizeof(GaugeRoutines) == 28);

struct GaugeHeader {
    u32 version;                // 610 in every gauge
    const char* name;
    ElementList* elementList;
    GaugeRoutines routines;
    u32 reserved;
    u32 gaugeSize;
    u32 hostWords[10];          // the host's; zero at load
};
static_assert(sizeof(GaugeHeader) == 88);
static_assert(offsetof(GaugeHeader, name) == 4);
static_assert(offsetof(GaugeHeader, elementList) == 8);
static_assert(offsetof(GaugeHeader, routines.onQuery) == 12);
static_assert(offsetof(GaugeHeader, routines.onInstall) == 16);
static_assert(offsetof(GaugeHeader, routines.onInitialize) == 20);
static_assert(offsetof(GaugeHeader, routines.onUpdate) == 24);
static_assert(offsetof(GaugeHeader, routines.onGenerate) == 28);
static_assert(offsetof(GaugeHeader, routines.onDraw) == 32);
static_assert(offsetof(GaugeHeader, routines.onKill) == 36);
static_assert(offsetof(GaugeHeader, reserved) == 40);
static_assert(offsetof(GaugeHeader, gaugeSize) == 44);
static_assert(offsetof(GaugeHeader, hostWords) == 48);

inline constexpr u32 gaugeHeaderVersion = 610;

}  // namespace panel

#pragma pack(pop)
