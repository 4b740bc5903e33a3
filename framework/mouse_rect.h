// Mouse rectangle tables: a gauge's clickable areas, handed to the host by
// address from `onInstall` and withdrawn in `onKill`.
#pragma once

#include <cstddef>

#include "host_types.h"

#pragma pack(push, 4)

namespace panel {

// Called by the host when the pilot clicks inside a Child entry's box.
using MouseHandler = int(__stdcall*)(void* point, u32 flags);

enum class MouseRectKind : u32 {
    Parent = 1,                 // opens the table
    Child = 2,                  // one clickable area
    End = 3,                    // ends the table; nothing counts the entries
};

struct MouseRect {
    MouseRectKind kind;
    Box box;                    // in the pixels of the gauge's background
    i32 cursor;                 // host cursor code
    u32 textId;
    u32 flags;                  // host mouse flags
    u32 eventId;
    MouseHandler handler;       // Child entries only
    u32 hostData;
};
static_assert(sizeof(MouseRect) == 44);
static_assert(offsetof(MouseRect, box) == 4);
static_assert(offsetof(MouseRect, cursor) == 20);
static_assert(offsetof(MouseRect, textId) == 24);
static_assert(offsetof(MouseRect, flags) == 28);
static_assert(offsetof(MouseRect, eventId) == 32);
static_assert(offsetof(MouseRect, handler) == 36);
static_assert(offsetof(MouseRect, hostData) == 40);

}  // namespace panel

#pragma pack(pop)
