// A command's arguments: positional words, options with a value ("--scale 3"
// or "--scale=3") and flags; and the numbers they carry. "--" ends the
// options: every word after it is positional.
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
    // Throws HostError on an option the command does not take (naming a
    // close one it does), one missing its value, a flag given a value, and a
    // valued option given twice unless it is `repeatable`. "--output" is
    // the long form of "-o".
    Arguments(const std::vector<std::string>& words, const std::set<std::string>& valued,
              const std::set<std::string>& flags, const std::set<std::string>& repeatable = {});

    std::vector<std::string> positional;
    std::optional<std::string> value(const std::string& option) const;
    const std::vector<std::string>& values(const std::string& option) const;
    bool flag(const std::string& option) const { return flags_.count(option); }
    bool given(const std::string& option) const { return values_.count(option) || flags_.count(option); }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::set<std::string> flags_;
};

// The candidate closest to `word` in spelling, when it is close enough to be
// what was meant ("--hotspot" for "--hotspots"); empty otherwise.
std::string closest(const std::string& word, const std::vector<std::string>& candidates);

// Whole numbers in decimal, or hex after 0x ("061" is 61), and finite real
// numbers; throw HostError naming `what` when the whole text is not one (a
// NUL byte or anything after the number included), or it lies outside
// low..high.
long long parseInteger(const std::string& text, const std::string& what);
long long parseInteger(const std::string& text, const std::string& what, long long low, long long high);
double parseReal(const std::string& text, const std::string& what);
// A variable token, event or flags word: a whole number 0..0xFFFFFFFF.
panel::u32 parseWord(const std::string& text, const std::string& what);

// The items between commas, empty ones kept: "a,,b" is {"a", "", "b"}.
std::vector<std::string> commaSeparated(const std::string& text);

// One word of a Windows command line, quoted so that the child sees it whole.
std::string quoted(const std::string& argument);

// "--set 73=304.8": a variable token and the value it reads.
std::pair<panel::u32, double> parseSetting(const std::string& text);

}  // namespace gaugehost
