// A test suite whose tests share one loaded module: loaded before the first
// test and freed after the last, so that a later suite loading the same
// module finds it as at load.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "gauge_module.h"

namespace gauge_test {

// A module's name as a template argument, as in ModuleSuite<"velmira">.
template <std::size_t size>
struct ModuleName {
    constexpr ModuleName(const char (&name)[size]) { std::copy_n(name, size, text); }
    char text[size];
};

template <ModuleName name>
class ModuleSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { module = new GaugeModule(name.text); }
    static void TearDownTestSuite() {
        delete module;
        module = nullptr;
    }

    static inline GaugeModule* module = nullptr;
};

}  // namespace gauge_test
