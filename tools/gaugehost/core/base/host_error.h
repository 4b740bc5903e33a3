// The one error a user can meet: a one-line message, shown as it is. One
// that says a module breaks a rule of the host interface names the rule.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "core/base/rule_id.h"

namespace gaugehost {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    HostError(const std::string& message, RuleId rule) : std::runtime_error(message), rule_(rule) {}

    // The rule the module breaks, when the error is a breach of one.
    std::optional<RuleId> rule() const { return rule_; }

private:
    std::optional<RuleId> rule_;
};

std::string hex(unsigned long value);

}  // namespace gaugehost
