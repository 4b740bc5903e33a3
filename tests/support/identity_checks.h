// The check of an identity value callback, the one of every axis that takes
// its variable as it is.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <span>

#include "framework/elements.h"
#include "gauge_module.h"
#include "recording_services.h"

namespace gauge_test {

// Calls `identity` with `binding` carrying each of `tokens` and each of
// `values`: the result must be the value bit for bit, the binding must stay as
// it was, and the module must ask nothing of the host meanwhile.
inline void expectIdentityValue(const GaugeModule& module, panel::ValueCallback identity, panel::VariableBinding binding,
                                std::initializer_list<panel::u32> tokens, std::span<const double> values) {
    RecordingServices services;
    module.bind(&services.table);
    for (panel::u32 token : tokens) {
        for (double value : values) {
            binding.token = token;
            binding.value = value;
            const panel::VariableBinding before = binding;
            const double result = identity(&binding);
            EXPECT_EQ(std::memcmp(&result, &value, sizeof value), 0) << value << " token " << token;
            EXPECT_EQ(std::memcmp(&binding, &before, sizeof binding), 0);
        }
    }
    EXPECT_TRUE(services.calls.empty());
    module.bind(nullptr);
}

}  // namespace gauge_test
