// A command's arguments: positional words, options with a value ("--scale 3"
// or "--scale=3"), repeatable, and flags; and the numbers they carry.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gaugehost {

class Arguments {
public:
    // Throws HostError on an option the command does not take or one missing its value.
    Arguments(const std::vector<std::string>& words, const std::set<std::string>& valued,
              const std::set<std::string>& flags);

    std::vector<std::string> positional;
    std::optional<std::string> value(const std::string& option) const;
    const std::vector<std::string>& values(const std::string& option) const;
    bool flag(const std::string& option) const { return flags_.count(option); }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::set<std::string> flags_;
};

// Whole numbers in decimal or 0x hex, and real numbers; throw HostError
// naming `what` when the text is not one.
long long parseInteger(const std::string& text, const std::string& what);
double parseReal(const std::string& text, const std::string& what);

// One word of a Windows command line, quoted so that the child sees it whole.
std::string quoted(const std::string& argument);

// "--set 73=304.8": a variable token and the value it reads.
std::pair<panel::u32, double> parseSetting(const std::string& text);

}  // namespace gaugehost
