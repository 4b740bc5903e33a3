// Checks of the fields that every record of the system leaves zero: the
// gauge tests compare the values their gauge sets, and these the rest.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "framework/elements.h"
#include "framework/gauge_header.h"

namespace gauge_test {

template <class Words>
bool allZero(const Words& words) {
    return std::all_of(std::begin(words), std::end(words), [](auto word) { return word == 0; });
}

inline void expectZeroHeaderFields(const panel::ElementHeader& header) {
    EXPECT_EQ(header.previousPosition.x, 0);
    EXPECT_EQ(header.previousPosition.y, 0);
    EXPECT_EQ(header.offset.x, 0);
    EXPECT_EQ(header.offset.y, 0);
    EXPECT_EQ(header.previousElement, nullptr);
    EXPECT_EQ(header.instrumentFlags, 0u);
    EXPECT_EQ(header.reserved, 0u);
}

// An element's header as its gauge sets it: what it is, its bitmap, where it
// stands, how it is drawn and whose tree holds it; zero in the rest. Its
// children and failures are the caller's to check.
inline void expectElementHeader(const panel::ElementHeader& header, const panel::GaugeHeader& gauge,
                                panel::ElementKind kind, panel::u32 resourceId, panel::Point position,
                                panel::u32 imageFlags) {
    EXPECT_EQ(header.kind, kind);
    EXPECT_EQ(header.resourceId, resourceId);
    EXPECT_EQ(header.position.x, position.x);
    EXPECT_EQ(header.position.y, position.y);
    EXPECT_EQ(header.imageFlags, imageFlags);
    EXPECT_EQ(header.gauge, &gauge);
    expectZeroHeaderFields(header);
}

// A binding as the module leaves it: its token, and nothing in the host's words.
inline void expectBinding(const panel::VariableBinding& binding, panel::u32 token) {
    EXPECT_EQ(binding.token, token);
    EXPECT_EQ(binding.hostData, 0u);
    EXPECT_EQ(binding.valueType, 0u);
    EXPECT_EQ(binding.value, 0.0);
    EXPECT_EQ(binding.previousValue, 0.0);
}

// The failure list {key 1, action 3} and its terminator, or the terminator alone.
inline void expectFailures(const panel::FailureEntry* list, bool keyOneActionThree) {
    ASSERT_NE(list, nullptr);
    if (keyOneActionThree) {
        EXPECT_EQ(list->key, 1u);
        EXPECT_EQ(list->action, 3u);
        EXPECT_EQ(list->reserved, 0u);
        ++list;
    }
    EXPECT_EQ(list->key | list->action | list->reserved, 0u);
}

}  // namespace gauge_test
