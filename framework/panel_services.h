// The host's table of panel services. Slot n is the code address at byte
// offset 4n; every service is __stdcall and answers a 32-bit integer that no
// caller but `onQuery` looks at.
#pragma once

#include <cstddef>

#include "elements.h"
#include "gauge_header.h"
#include "mouse_rect.h"

namespace panel {

struct PanelServices {
    void* unusedBeforeElements[24];
    int(__stdcall* queryElements)(ElementHeader* root);                          // 24
    int(__stdcall* installElements)(ElementHeader* root, u32 installArg);        // 25
    int(__stdcall* initializeElements)(ElementHeader* root);                     // 26
    int(__stdcall* updateElements)(ElementHeader* root);                         // 27
    int(__stdcall* generateElements)(ElementHeader* root, u32 pass);             // 28
    int(__stdcall* drawElements)(ElementHeader* root);                           // 29
    void* unusedSlot30;
    int(__stdcall* killElements)(ElementHeader* root);                           // 31
    // hostImage: the address in the root's first host slot, plus 4 bytes.
    int(__stdcall* installMouseRects)(MouseRect* table, GaugeHeader* gauge, u32 hostImage);  // 32
    int(__stdcall* registerMouseRects)(MouseRect* table, GaugeHeader* gauge);    // 33
    int(__stdcall* unregisterMouseRects)(MouseRect* table, GaugeHeader* gauge);  // 34
    int(__stdcall* panelRequest)(u32 request);                                   // 35
    int(__stdcall* sendEvent)(u32 event, u32 parameter);                         // 36
    void* unusedSlots37To39[3];
    // On return the binding's value holds its variable's current value.
    int(__stdcall* refreshVariable)(VariableBinding* binding);                   // 40
};
static_assert(offsetof(PanelServices, queryElements) == 4 * 24);
static_assert(offsetof(PanelServices, installElements) == 4 * 25);
static_assert(offsetof(PanelServices, initializeElements) == 4 * 26);
static_assert(offsetof(PanelServices, updateElements) == 4 * 27);
static_assert(offsetof(PanelServices, generateElements) == 4 * 28);
static_assert(offsetof(PanelServices, drawElements) == 4 * 29);
static_assert(offsetof(PanelServices, killElements) == 4 * 31);
static_assert(offsetof(PanelServices, installMouseRects) == 4 * 32);
static_assert(offsetof(PanelServices, registerMouseRects) == 4 * 33);
static_assert(offsetof(PanelServices, unregisterMouseRects) == 4 * 34);
static_assert(offsetof(PanelServices, panelRequest) == 4 * 35);
static_assert(offsetof(PanelServices, sendEvent) == 4 * 36);
static_assert(offsetof(PanelServices, refreshVariable) == 4 * 40);
static_assert(sizeof(PanelServices) == 4 * 41);

}  // namespace panel
