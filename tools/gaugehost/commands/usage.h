// What gaugehost says about itself: each command's usage line and options
// with their defaults and limits, and the tool's version.
#pragma once

#include <string>
#include <vector>

#include "core/base/host_error.h"

namespace gaugehost {

inline constexpr const char* toolVersion = "1.0.0";

struct OptionHelp {
    const char* form;       // "--scale N"
    const char* text;       // what it does, its default and its limits
};

struct CommandHelp {
    const char* name;
    const char* synopsis;   // the words after the command's name
    const char* summary;    // a paragraph, lines indented by six spaces
    std::vector<OptionHelp> options;
};

// The commands in the order the full help lists them.
const std::vector<CommandHelp>& commandHelps();
const CommandHelp* commandHelp(const std::string& name);

// "usage: gaugehost click MODULE.gau X Y [--flags F] [--set VAR=VALUE]..."
std::string usageLine(const CommandHelp& help);
// The usage line, the summary and every option.
std::string commandPage(const CommandHelp& help);

// Bad input in the shape of a command line (a wrong number of arguments):
// reported with the command's usage line.
class UsageError : public HostError {
public:
    using HostError::HostError;
};

}  // namespace gaugehost
