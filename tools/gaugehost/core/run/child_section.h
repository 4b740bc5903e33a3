// The file mapping a module child shares with the engine: the child makes it
// once it knows its gauge's size, and names it in its "ready" message by its
// handle's value in the child; the engine takes a handle of its own to it
// from the child's process and maps it. FrameSlots lays out what is in it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "core/run/frame_slots.h"

namespace gaugehost {

class ChildSection {
public:
    // The child's side: a new mapping for frames of `width` x `height`.
    // Throws HostError when there is no room for it.
    ChildSection(int width, int height);
    // The engine's side: `mapping`, a handle this process owns from now on,
    // must hold frames of `width` x `height` laid out by the child; HostError otherwise.
    ChildSection(HANDLE mapping, int width, int height);
    ~ChildSection();
    ChildSection(const ChildSection&) = delete;
    ChildSection& operator=(const ChildSection&) = delete;

    // The mapping's handle, as the child names it in its message.
    std::uint32_t handleValue() const;
    FrameSlots& slots() { return *slots_; }

private:
    void map(int width, int height, bool create);
    void release();

    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
    std::unique_ptr<FrameSlots> slots_;
};

}  // namespace gaugehost
