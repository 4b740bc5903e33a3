// The frames and variables a module child and the engine share: a reader
// never sees a frame or a board half written, takes the newest frame and
// keeps the last, and a block laid out for another size is refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/base/host_error.h"
#include "core/run/child_section.h"
#include "core/run/frame_slots.h"

namespace gaugehost_test {
namespace {

using gaugehost::ChildSection;
using gaugehost::FrameSlots;

// A block for frames of `width` x `height`, as a mapping would give it.
struct Block {
    Block(int width, int height) : words(FrameSlots::bytesFor(width, height) / 8 + 1) {}
    void* data() { return words.data(); }
    std::vector<std::uint64_t> words;
};

// Every 32-bit word of a frame holds the same number.
void fill(std::uint8_t* pixels, std::size_t bytes, std::uint32_t value) {
    for (std::size_t at = 0; at + 4 <= bytes; at += 4) std::memcpy(pixels + at, &value, 4);
}

std::uint32_t firstWord(const std::uint8_t* pixels) {
    std::uint32_t value;
    std::memcpy(&value, pixels, 4);
    return value;
}

bool allWords(const std::uint8_t* pixels, std::size_t bytes, std::uint32_t value) {
    for (std::size_t at = 0; at + 4 <= bytes; at += 4)
        if (std::memcmp(pixels + at, &value, 4) != 0) return false;
    return true;
}

TEST(FrameSlots, TheReaderTakesTheNewestFrameAndKeepsTheLast) {
    Block block(7, 5);
    FrameSlots writer(block.data(), 7, 5, true);
    FrameSlots reader(block.data(), 7, 5, false);
    EXPECT_FALSE(reader.take());

    fill(writer.back(), writer.frameBytes(), 11);
    writer.publish();
    ASSERT_TRUE(reader.take());
    EXPECT_TRUE(allWords(reader.front(), reader.frameBytes(), 11));
    EXPECT_EQ(reader.frontSequence(), 1u);
    EXPECT_FALSE(reader.take());
    EXPECT_TRUE(allWords(reader.front(), reader.frameBytes(), 11));

    // Two frames published before a take: only the newest is taken, and the
    // writer never fills the slot the reader holds.
    for (std::uint32_t value : {22u, 33u}) {
        fill(writer.back(), writer.frameBytes(), value);
        writer.publish();
        EXPECT_TRUE(allWords(reader.front(), reader.frameBytes(), 11));
    }
    ASSERT_TRUE(reader.take());
    EXPECT_TRUE(allWords(reader.front(), reader.frameBytes(), 33));
    EXPECT_EQ(reader.frontSequence(), 3u);
}

TEST(FrameSlots, AReaderBesideAWriterNeverSeesATornFrame) {
    const int width = 64, height = 48;
    Block block(width, height);
    FrameSlots writer(block.data(), width, height, true);
    FrameSlots reader(block.data(), width, height, false);
    constexpr std::uint32_t frames = 20000;
    std::atomic<bool> done{false};
    std::thread writing([&] {
        for (std::uint32_t value = 1; value <= frames; ++value) {
            fill(writer.back(), writer.frameBytes(), value);
            writer.publish();
        }
        done = true;
    });
    std::uint32_t taken = 0, last = 0, torn = 0, backwards = 0;
    // Once the writer is done, one more take gets its last frame.
    for (bool finished = false; !finished;) {
        finished = done;
        if (!reader.take()) continue;
        ++taken;
        const std::uint32_t value = firstWord(reader.front());
        if (!allWords(reader.front(), reader.frameBytes(), value) || value != reader.frontSequence()) ++torn;
        if (value <= last) ++backwards;
        last = value;
    }
    writing.join();
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u);
    EXPECT_EQ(last, frames);
}

TEST(FrameSlots, TheBoardIsReadWholeOrNotAtAll) {
    Block block(1, 1);
    FrameSlots engine(block.data(), 1, 1, true);
    FrameSlots child(block.data(), 1, 1, false);
    std::map<std::uint32_t, double> seen;
    EXPECT_FALSE(child.read(seen));
    EXPECT_TRUE(engine.give({{61, 1234}, {73, 304.8}}));
    ASSERT_TRUE(child.read(seen));
    EXPECT_EQ(seen, (std::map<std::uint32_t, double>{{61, 1234}, {73, 304.8}}));
    EXPECT_FALSE(child.read(seen));

    // Each board given holds 1..n with every value n: one read half of one
    // and half of another would show two values or a count that is not n.
    std::atomic<bool> done{false};
    std::thread giving([&] {
        for (int n = 1; n <= 5000; ++n) {
            std::map<std::uint32_t, double> values;
            for (int token = 1; token <= n % 300 + 1; ++token) values[token] = n;
            engine.give(values);
        }
        done = true;
    });
    int reads = 0, torn = 0;
    while (!done) {
        if (!child.read(seen)) continue;
        ++reads;
        const double n = seen.begin()->second;
        if (seen.size() != std::size_t(int(n) % 300 + 1)) ++torn;
        for (const auto& [token, value] : seen)
            if (value != n) ++torn;
    }
    giving.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);

    // Beyond its capacity the board gives the lowest tokens and says so.
    std::map<std::uint32_t, double> many;
    for (std::uint32_t token = 0; token < FrameSlots::boardCapacity + 5; ++token) many[token] = token;
    EXPECT_FALSE(engine.give(many));
    ASSERT_TRUE(child.read(seen));
    EXPECT_EQ(seen.size(), FrameSlots::boardCapacity);
    EXPECT_EQ(seen.rbegin()->first, FrameSlots::boardCapacity - 1);
}

TEST(FrameSlots, ASectionIsTakenOnlyAtItsOwnSize) {
    ChildSection child(30, 20);
    auto adopt = [&] {
        HANDLE own = nullptr;
        EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(std::uintptr_t(child.handleValue())),
                                    GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS));
        return own;
    };
    fill(child.slots().back(), child.slots().frameBytes(), 7);
    child.slots().publish();
    ChildSection engine(adopt(), 30, 20);
    ASSERT_TRUE(engine.slots().take());
    EXPECT_TRUE(allWords(engine.slots().front(), engine.slots().frameBytes(), 7));

    // Another size: a header that does not match, or a view larger than the mapping.
    EXPECT_THROW(ChildSection(adopt(), 20, 30), gaugehost::HostError);
    EXPECT_THROW(ChildSection(adopt(), 300, 200), gaugehost::HostError);
    EXPECT_THROW(ChildSection(0, 10), gaugehost::HostError);
}

}  // namespace
}  // namespace gaugehost_test
