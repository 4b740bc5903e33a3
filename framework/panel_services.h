// The host's table of panel services. Slot n is the code address at byte
// offset 4n; every service is __stdcall and answers a 32-bit integer that no
// caller but `onQuery` looks at.
#pragma once

#include <cstddef>

#include "elements.h"
#include "gauge_header.h"
#include "mouse_rect.h"

namespace panel {

// The slots the modules call, by number.
enum ServiceSlot : int {
    QueryElements = 24,
    InstallElements = 25,
    InitializeElements = 26,
    UpdateElements = 27,
    GenerateElements = 28,
    DrawElements = 29,
    KillElements = 31,
    InstallMouseRects = 32,
    RegisterMouseRects = 33,
    UnregisterMouseRects = 34,
    PanelRequest = 35,
    SendEvent = 36,
    RefreshVariable = 40,
};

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
static_assert(offsetof(PanelServices, queryElements) == 4 * QueryElements);
static_assert(offsetof(PanelServices, installElements) == 4 * InstallElements);
static_assert(offsetof(PanelServices, initializeElements) == 4 * InitializeElements);
static_assert(offsetof(PanelServices, updateElements) == 4 * UpdateElements);
static_assert(offsetof(PanelServices, generateElements) == 4 * GenerateElements);
static_assert(offsetof(PanelServices, drawElements) == 4 * DrawElements);
static_assert(offsetof(PanelServices, killElements) == 4 * KillElements);
static_assert(offsetof(PanelServices, installMouseRects) == 4 * InstallMouseRects);
static_assert(offsetof(PanelServices, registerMouseRects) == 4 * RegisterMouseRects);
static_assert(offsetof(PanelServices, unregisterMouseRects) == 4 * UnregisterMouseRects);
static_assert(offsetof(PanelServices, panelRequest) == 4 * PanelRequest);
static_assert(offsetof(PanelServices, sendEvent) == 4 * SendEvent);
static_assert(offsetof(PanelServices, refreshVariable) == 4 * RefreshVariable);
static_assert(sizeof(PanelServices) == 4 * (RefreshVariable + 1));

}  // namespace panel
