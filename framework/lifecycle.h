// The seven lifecycle routines, written once and made for a gauge from its
// declaration:
//
//   struct SpeedTapeGauge {
//       static constexpr ElementList& elements = elementList;   // required
//       static constexpr MouseRect* mouseTable = tapeRects;     // if it has mouse areas
//       static int afterInitialize();                           // if it does more there
//   };
//   ... .routines = lifecycleOf<SpeedTapeGauge>, ...
//
// Every routine reads the services word and the root at the moment it runs;
// while the host has not yet written the services word, it returns 0 and
// calls nothing.
#pragma once

#include "module_records.h"

namespace panel {

// Declared, not merely well-typed: a table or step of the wrong type is a
// build error where the routines use it, never a gauge silently without it.
template <class Gauge>
concept HasMouseTable = requires { Gauge::mouseTable; };

template <class Gauge>
concept HasInitializeStep = requires { &Gauge::afterInitialize; };

template <class Gauge>
struct Lifecycle {
    static ElementHeader* root() { return &Gauge::elements->header; }

    // The one routine that reaches the root through the gauge header.
    static int __stdcall onQuery() {
        if (!panelServices()) return 0;
        return panelServices()->queryElements(&(*gaugeHeader.elementList)->header);
    }

    // With mouse areas: once the host has filled the root's first host slot
    // during installElements, hand it the table and register it.
    static int __stdcall onInstall(u32 installArg) {
        if (!panelServices()) return 0;
        int result = panelServices()->installElements(root(), installArg);
        if constexpr (HasMouseTable<Gauge>) {
            panelServices()->installMouseRects(Gauge::mouseTable, &gaugeHeader,
                                               Gauge::elements->hostSlots[0] + 4);
            result = panelServices()->registerMouseRects(Gauge::mouseTable, &gaugeHeader);
        }
        return result;
    }

    static int __stdcall onInitialize() {
        if (!panelServices()) return 0;
        int result = panelServices()->initializeElements(root());
        if constexpr (HasInitializeStep<Gauge>) result = Gauge::afterInitialize();
        return result;
    }

    static int __stdcall onUpdate() {
        if (!panelServices()) return 0;
        return panelServices()->updateElements(root());
    }

    static int __stdcall onGenerate(u32 pass) {
        if (!panelServices()) return 0;
        return panelServices()->generateElements(root(), pass);
    }

    static int __stdcall onDraw() {
        if (!panelServices()) return 0;
        return panelServices()->drawElements(root());
    }

    // With mouse areas: withdraw the table before the elements go.
    static int __stdcall onKill() {
        if (!panelServices()) return 0;
        if constexpr (HasMouseTable<Gauge>)
            panelServices()->unregisterMouseRects(Gauge::mouseTable, &gaugeHeader);
        return panelServices()->killElements(root());
    }
};

template <class Gauge>
inline constexpr GaugeRoutines lifecycleOf = {
    .onQuery = Lifecycle<Gauge>::onQuery,
    .onInstall = Lifecycle<Gauge>::onInstall,
    .onInitialize = Lifecycle<Gauge>::onInitialize,
    .onUpdate = Lifecycle<Gauge>::onUpdate,
    .onGenerate = Lifecycle<Gauge>::onGenerate,
    .onDraw = Lifecycle<Gauge>::onDraw,
    .onKill = Lifecycle<Gauge>::onKill,
};

}  // namespace panel
