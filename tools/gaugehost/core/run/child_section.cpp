/*
 * Owns a shared memory mapping, its view and the FrameSlots laid over it. One constructor makes
 * the mapping and the other adopts a handle; both go through map(), which checks the size, maps
 * the view and either lays out the slots or checks the layout found there.
 */
#include "core/run/child_section.h"

#include "core/base/host_error.h"
#include "core/draw/sheet.h"

namespace gaugehost {

namespace {

// The largest mapping made or taken: three frames of the largest picture
// the host draws would not fit a 32-bit process beside everything else.
constexpr std::size_t largestSection = 512u << 20;

std::size_t checkedBytes(int width, int height) {
    // The pixel count is taken in 64 bits and tested before bytesFor is asked for a size.
    if (width <= 0 || height <= 0 || (long long)width * height > largestPicturePixels ||
        FrameSlots::bytesFor(width, height) > largestSection)
        throw HostError("a gauge of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is too large to show");
    return FrameSlots::bytesFor(width, height);
}

}  // namespace

ChildSection::ChildSection(int width, int height) {
    const std::size_t bytes = checkedBytes(width, height);
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(bytes), nullptr);
    if (!mapping_) throw HostError("cannot make room for the gauge's frames");
    map(width, height, true);
}

ChildSection::ChildSection(HANDLE mapping, int width, int height) : mapping_(mapping) {
    map(width, height, false);
}

void ChildSection::map(int width, int height, bool create) {
    try {
        const std::size_t bytes = checkedBytes(width, height);
        view_ = MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, bytes);
        if (!view_) throw HostError("cannot map the gauge's frames");
        slots_ = std::make_unique<FrameSlots>(view_, width, height, create);
    } catch (const HostError&) {
        // The destructor does not run when a constructor throws, so an adopted handle is closed
        // here too.
        release();
        throw;
    }
}

ChildSection::~ChildSection() { release(); }

void ChildSection::release() {
    // The slots point into the view, so they go before it is unmapped.
    slots_.reset();
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    view_ = mapping_ = nullptr;
}

std::uint32_t ChildSection::handleValue() const {
    // Windows handles have only 32 significant bits, so the value fits.
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(mapping_));
}

}  // namespace gaugehost
