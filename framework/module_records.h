// What the framework defines once in every module and what every gauge folder
// must define for it.
#pragma once

#include "linkage.h"

namespace panel {

// Exported as "ImportTable" and "Linkage".
extern "C" ImportTable importTable;
extern "C" Linkage linkage;

// Each module defines its one gauge under this name; `Linkage` lists it.
extern GaugeHeader gaugeHeader;

// The host's table as it stands in the services word now, or null before the
// host has written it. Read at every call, never kept.
inline PanelServices* panelServices() { return importTable.panel.services; }

}  // namespace panel
