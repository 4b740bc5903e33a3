// A command's arguments: positional words, options with a value ("--scale 3"
// or "--scale=3") and flags, each checked against the options the command
// takes; and the numbers they carry. "--" ends the options: every word
// after it is positional.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gaugehost {

// What follows an option's name.
enum class Takes {
    Nothing,    // a flag
    Text,
    Integer,    // a whole number within the option's limits
    Real,       // a finite number within the option's limits, when it has some
    Word,       // a variable token, event or flags word: 0..0xFFFFFFFF
};

// The numbers an option accepts: low..high, or above low and at most high.
struct Limits {
    double low, high;
    bool aboveLow = false;
};

// One option of a command: what the parser accepts and the help says of it.
struct Option {
    const char* name;                       // "--scale"
    Takes takes = Takes::Nothing;
    const char* value = "";                 // the value's word in the help and messages: "N", "FILE.png"
    const char* alias = nullptr;            // a second name: "--output" for "-o"
    bool repeatable = false;                // each time adds a value; otherwise a second time is refused
    bool required = false;
    std::optional<Limits> limits;           // for Integer and Real
    std::optional<double> initial;          // the number when the option is not given
    const char* initialMeans = nullptr;     // what not giving it means: "a free one", "the area's own"
    // What it does. "{limits}" stands for its limits, default or "(required)"
    // in words. Empty: the option is shown on the next option's line.
    std::string help;
};

// The option's limits and its default, or "(required)", as the help says
// them: "1..32 (default 1)", "above 0 and at most 600 (default 2)".
std::string limitsInWords(const Option& option);

class Arguments {
public:
    // Throws HostError on an option the command does not take (naming a
    // close one it does), one missing its value, a flag given a value, a
    // number that is not one or lies outside its limits, an option given
    // twice unless it is repeatable, and a required one left out.
    Arguments(const std::vector<std::string>& words, std::span<const Option> options);
    // Every word positional: for a command whose words are not options.
    explicit Arguments(const std::vector<std::string>& words) : positional(words) {}

    std::vector<std::string> positional;
    std::optional<std::string> value(const std::string& option) const;
    const std::vector<std::string>& values(const std::string& option) const;
    bool flag(const std::string& option) const { return flags_.count(option); }
    bool given(const std::string& option) const { return values_.count(option) || flags_.count(option); }
    // A number option's value, already checked, or its default; nothing when
    // neither, or when the command does not take the option. Asking for a
    // number of another kind than the option takes is a defect.
    std::optional<long long> integer(const std::string& option) const;
    std::optional<double> real(const std::string& option) const;
    std::optional<panel::u32> word(const std::string& option) const;

private:
    std::optional<double> number(const std::string& option, Takes takes) const;

    std::span<const Option> options_;
    std::map<std::string, std::vector<std::string>> values_;
    std::map<std::string, double> numbers_;
    std::set<std::string> flags_;
};

// The candidate closest to `word` in spelling, when it is close enough to be
// what was meant ("--hotspot" for "--hotspots"); empty otherwise.
std::string closest(const std::string& word, const std::vector<std::string>& candidates);

// Whole numbers in decimal, or hex after 0x ("061" is 61), and finite real
// numbers in decimal (readDecimal) or whole ones in hex after 0x; throw
// HostError naming `what` when the whole text is not one (a NUL byte,
// a blank or anything after the number included), it has more than
// mostSignificantDigits significant digits, or it lies outside its limits.
long long parseInteger(const std::string& text, const std::string& what);
long long parseInteger(const std::string& text, const std::string& what, long long low, long long high);
double parseReal(const std::string& text, const std::string& what);
// A variable token, event or flags word: a whole number 0..0xFFFFFFFF.
panel::u32 parseWord(const std::string& text, const std::string& what);
// Throws HostError naming `what` and its `text` when `value` lies outside `limits`.
void checkLimits(double value, const Limits& limits, const std::string& text, const std::string& what);

// The items between commas, empty ones kept: "a,,b" is {"a", "", "b"}.
std::vector<std::string> commaSeparated(const std::string& text);

// One word of a Windows command line, quoted so that the child sees it whole.
std::string quoted(const std::string& argument);

// "--set 73=304.8": a variable token and the value it reads.
std::pair<panel::u32, double> parseSetting(const std::string& text);

}  // namespace gaugehost
