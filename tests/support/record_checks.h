// Checks of the fields that every record of the system leaves zero: the
// gauge tests compare the values their gauge sets, and these the rest.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "framework/elements.h"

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
