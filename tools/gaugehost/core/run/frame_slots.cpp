#include "core/run/frame_slots.h"

#include <cstring>

#include "core/base/host_error.h"

namespace gaugehost {

namespace {

constexpr LONG freshBit = 0x100;
constexpr LONG indexMask = 0xFF;
constexpr std::uint32_t magic = 0x53474846;      // "FHGS"

// Each slot starts on a 64-byte line, after its own header.
constexpr std::size_t slotHeaderBytes = 64;

constexpr std::size_t roundUp(std::size_t bytes) { return (bytes + 63) / 64 * 64; }

LONG load(volatile LONG& word) { return InterlockedCompareExchange(&word, 0, 0); }

}  // namespace

struct FrameSlots::Header {
    std::uint32_t magic, width, height, slots;
    volatile LONG middle;         // the slot between the two sides, | freshBit when not yet taken
    volatile LONG boardSequence;  // odd while the engine writes the board
    std::uint32_t boardCount;
};

struct FrameSlots::Entry {
    std::uint32_t token, unused;
    double value;
};

namespace {

constexpr std::size_t headerBytes = 64;
constexpr std::size_t boardBytes = roundUp(FrameSlots::boardCapacity * 16);

}  // namespace

std::size_t FrameSlots::bytesFor(int width, int height) {
    const std::size_t slotBytes = roundUp(slotHeaderBytes + std::size_t(width) * height * 4);
    return headerBytes + boardBytes + slots * slotBytes;
}

FrameSlots::FrameSlots(void* block, int width, int height, bool create)
    : block_(static_cast<std::uint8_t*>(block)), width_(width), height_(height) {
    static_assert(sizeof(Entry) == 16 && sizeof(Header) <= headerBytes);
    Header& shared = header();
    if (create) {
        std::memset(block_, 0, headerBytes + boardBytes);
        shared = {magic, std::uint32_t(width), std::uint32_t(height), slots, 1, 0, 0};
        for (int i = 0; i < slots; ++i) std::memset(slot(i) - slotHeaderBytes, 0, slotHeaderBytes);
    } else if (shared.magic != magic || shared.width != std::uint32_t(width) ||
               shared.height != std::uint32_t(height) || shared.slots != slots) {
        throw HostError("the module's process shared no frames of its size");
    }
}

FrameSlots::Header& FrameSlots::header() const { return *reinterpret_cast<Header*>(block_); }

FrameSlots::Entry* FrameSlots::entries() const { return reinterpret_cast<Entry*>(block_ + headerBytes); }

std::uint8_t* FrameSlots::slot(int index) const {
    const std::size_t slotBytes = roundUp(slotHeaderBytes + frameBytes());
    return block_ + headerBytes + boardBytes + std::size_t(index) * slotBytes + slotHeaderBytes;
}

namespace {

// A slot's number sits in the header before its pixels.
volatile LONG& sequenceOf(std::uint8_t* pixels) {
    return *reinterpret_cast<volatile LONG*>(pixels - slotHeaderBytes);
}

}  // namespace

std::uint8_t* FrameSlots::back() { return slot(back_); }

void FrameSlots::publish() {
    InterlockedExchange(&sequenceOf(slot(back_)), LONG(++published_));
    const LONG old = InterlockedExchange(&header().middle, back_ | freshBit);
    // What was there is the writer's now; a reader that broke the protocol
    // leaves an index out of range, and the writer takes another.
    back_ = (old & indexMask) < slots && (old & indexMask) != back_ ? old & indexMask : (back_ + 1) % slots;
}

bool FrameSlots::take() {
    if (!(load(header().middle) & freshBit)) return false;
    const LONG taken = InterlockedExchange(&header().middle, front_) & indexMask;
    if (taken >= slots) return false;
    front_ = int(taken);
    return true;
}

const std::uint8_t* FrameSlots::front() const { return slot(front_); }

std::uint32_t FrameSlots::frontSequence() const { return std::uint32_t(load(sequenceOf(slot(front_)))); }

bool FrameSlots::give(const std::map<std::uint32_t, double>& values) {
    Header& shared = header();
    InterlockedIncrement(&shared.boardSequence);
    std::size_t count = 0;
    for (auto at = values.begin(); at != values.end() && count < boardCapacity; ++at, ++count)
        entries()[count] = {at->first, 0, at->second};
    shared.boardCount = std::uint32_t(count);
    InterlockedIncrement(&shared.boardSequence);
    return count == values.size();
}

bool FrameSlots::read(std::map<std::uint32_t, double>& values) {
    Header& shared = header();
    // The engine writes the board once a frame at most, in microseconds:
    // a few tries see it whole, and a board still moving waits for the next frame.
    for (int tries = 0; tries < 64; ++tries) {
        const LONG before = load(shared.boardSequence);
        if (before == boardRead_) return false;
        if (before & 1) {
            YieldProcessor();
            continue;
        }
        const std::uint32_t count = std::min<std::uint32_t>(shared.boardCount, boardCapacity);
        std::map<std::uint32_t, double> copy;
        for (std::uint32_t i = 0; i < count; ++i) copy.emplace_hint(copy.end(), entries()[i].token, entries()[i].value);
        MemoryBarrier();
        if (load(shared.boardSequence) != before) continue;
        values = std::move(copy);
        boardRead_ = before;
        return true;
    }
    return false;
}

}  // namespace gaugehost
