// The two records a module exports by name. The host reads `Linkage` to find
// the module's gauge and writes the address of its panel services into
// `ImportTable` before any routine, handler or callback runs.
#pragma once

#include <cstddef>

#include "gauge_header.h"
#include "panel_services.h"

#pragma pack(push, 4)

namespace panel {

inline constexpr u32 moduleIdentifier = 0x13;
inline constexpr u32 panelServicesId = 0x0F;

struct ImportEntry {
    u32 serviceId;
    PanelServices* services;    // zero at load; written by the host
};
static_assert(sizeof(ImportEntry) == 8);

// The one service the modules import, then the all-zero terminator.
struct ImportTable {
    ImportEntry panel;
    ImportEntry end;
};
static_assert(sizeof(ImportTable) == 16);
static_assert(offsetof(ImportTable, panel.services) == 4);
static_assert(offsetof(ImportTable, end) == 8);

struct Linkage {
    u32 moduleId;
    void(__stdcall* onModuleInit)();
    void(__stdcall* onModuleDeinit)();
    u32 reserved[3];
    GaugeHeader* gauges[2];     // the module's one gauge, then a zero word
};
static_assert(sizeof(Linkage) == 32);
static_assert(offsetof(Linkage, onModuleInit) == 4);
static_assert(offsetof(Linkage, onModuleDeinit) == 8);
static_assert(offsetof(Linkage, reserved) == 12);
static_assert(offsetof(Linkage, gauges) == 24);

}  // namespace panel

#pragma pack(pop)
