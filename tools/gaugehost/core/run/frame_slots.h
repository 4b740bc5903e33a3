// What a module child and the engine share, without a text encoding: the
// gauge's frames, written by the child and read by the engine, and the
// variables, written by the engine and read by the child. Both live in one
// block of memory (a file mapping the two processes map; see child_section.h)
// laid out as a header, the variables board, then three pixel slots.
//
// The slots form a triple buffer. The writer owns one slot, the reader
// another, and the third sits between them in one shared word with a bit
// saying it holds a frame the reader has not taken. Publishing swaps the
// writer's filled slot into that word and takes the one there back;
// taking swaps the reader's slot in and takes the newest out. Each side only
// ever touches its own slot, so a reader never sees a frame half written,
// and the writer never waits.
//
// The board is a sequence lock: the one writer makes the sequence odd, writes,
// and makes it even again; a reader copies and keeps the copy only when the
// sequence was even and the same before and after.
//
// The other side is another process and may be anything: every index and
// count read from the block is bounded before it is used.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>

namespace gaugehost {

class FrameSlots {
public:
    static constexpr int slots = 3;
    // Variables the board holds; beyond that, the lowest tokens are given.
    static constexpr std::size_t boardCapacity = 8192;

    // The bytes the block needs for frames of `width` x `height` RGBA pixels.
    static std::size_t bytesFor(int width, int height);

    // Over a block of bytesFor(width, height) bytes. `create`: lay it out
    // afresh (the side that makes the block); otherwise it must already hold
    // that layout, or HostError says it does not.
    FrameSlots(void* block, int width, int height, bool create);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t frameBytes() const { return std::size_t(width_) * height_ * 4; }

    // The writer's side: the slot to fill, then publish it as the newest frame.
    std::uint8_t* back();
    void publish();

    // The reader's side: takes the newest frame when one has been published
    // since the last take; false (and front() as it was) otherwise.
    bool take();
    const std::uint8_t* front() const;
    // The taken frame's number: 1 for the first frame published, and so on.
    std::uint32_t frontSequence() const;

    // The engine's side of the board: every value, in token order. False
    // when there were more than boardCapacity, and only the first were given.
    bool give(const std::map<std::uint32_t, double>& values);
    // The child's side: true when the board holds values newer than those
    // last read, which are then in `values`.
    bool read(std::map<std::uint32_t, double>& values);

private:
    struct Header;
    struct Entry;
    Header& header() const;
    Entry* entries() const;
    std::uint8_t* slot(int index) const;

    std::uint8_t* block_;
    int width_, height_;
    int back_ = 0, front_ = 2;      // this side's own slot; the third starts in the shared word
    std::uint32_t published_ = 0;
    LONG boardRead_ = 0;            // the board's sequence at the last read
};

}  // namespace gaugehost
