#include "core/inputs/arguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/inputs/decimal_reading.h"

namespace gaugehost {

Arguments::Arguments(const std::vector<std::string>& words, std::span<const Option> options) : options_(options) {
    std::vector<std::string> known;
    for (const Option& option : options) {
        known.push_back(option.name);
        if (option.alias) known.push_back(option.alias);
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" and words such as "-5" are positional, so a negative number needs no "--"
        // before it; "-.5" is still taken for an option.
        if (optionsEnded || word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) {
            positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first '=' splits the word: "--set=61=250" gives the option "--set" and the
        // value "61=250".
        const std::size_t equals = word.find('=');
        const std::string given = word.substr(0, equals);
        const auto option = std::find_if(options.begin(), options.end(), [&](const Option& option) {
            return given == option.name || (option.alias && given == option.alias);
        });
        if (option == options.end()) {
            const std::string suggestion = closest(given, known);
            throw HostError("unknown option " + userText(given) + (suggestion.empty() ? "" : "; did you mean " + suggestion + "?"));
        }
        // An alias is stored under the option's full name, so lookups must ask for the full name.
        const std::string name = option->name;
        if (option->takes == Takes::Nothing) {
            if (equals != std::string::npos) throw HostError(name + " takes no value");
            flags_.insert(name);
            continue;
        }
        // Both checks must come before the next line, which creates the entry and may step on to
        // the next word.
        if (values_.count(name) && !option->repeatable) throw HostError(name + " is given twice; give it once");
        if (equals == std::string::npos && i + 1 == words.size()) throw HostError(name + " needs a value");
        // The following word is taken as the value even when it starts with '-'.
        const std::string& text = values_[name].emplace_back(equals == std::string::npos ? words[++i] : word.substr(equals + 1));
        // When a repeatable option is given again its number is overwritten, so the last one
        // counts, as in value().
        if (option->takes == Takes::Integer)
            numbers_[name] = double(option->limits ? parseInteger(text, name, (long long)option->limits->low,
                                                                  (long long)option->limits->high)
                                                   : parseInteger(text, name));
        else if (option->takes == Takes::Word)
            numbers_[name] = parseWord(text, name);
        else if (option->takes == Takes::Real) {
            numbers_[name] = parseReal(text, name);
            if (option->limits) checkLimits(numbers_[name], *option->limits, text, name);
        }
    }
    // Checked after the last word, since a required option may stand anywhere.
    for (const Option& option : options)
        if (option.required && !given(option.name)) throw HostError(std::string(option.name) + " " + option.value + " is required");
}

std::string closest(const std::string& word, const std::vector<std::string>& candidates) {
    // Edit distance (insertions, deletions, substitutions), row by row.
    auto distance = [](const std::string& a, const std::string& b) {
        // While row i is filled, row[j] becomes the distance between the first i characters of a
        // and the first j of b. `diagonal` saves the previous row's value at j - 1, which has
        // already been overwritten.
        std::vector<std::size_t> row(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
                diagonal = above;
            }
        }
        return row[b.size()];
    };
    std::string best;
    std::size_t bestDistance = 3;   // two edits at most
    for (const std::string& candidate : candidates) {
        const std::size_t d = distance(word, candidate);
        // The first of equally close candidates wins. Short names allow fewer edits: for "-o" the
        // bound is 2 / 2 + 1 = 2, so only one edit is accepted.
        if (d < bestDistance && d < candidate.size() / 2 + 1) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<std::string> Arguments::value(const std::string& option) const {
    auto found = values_.find(option);
    if (found == values_.end()) return std::nullopt;
    // An entry is created together with its first value, so the list is not empty here.
    return found->second.back();
}

const std::vector<std::string>& Arguments::values(const std::string& option) const {
    // Gives the returned reference something lasting to refer to when the option was not given.
    static const std::vector<std::string> none;
    auto found = values_.find(option);
    return found == values_.end() ? none : found->second;
}

std::optional<double> Arguments::number(const std::string& name, Takes takes) const {
    const auto option = std::find_if(options_.begin(), options_.end(), [&](const Option& option) { return name == option.name; });
    if (option == options_.end()) return std::nullopt;
    // Tested before looking for a value, so a mismatched accessor throws even when the option was
    // not given.
    if (option->takes != takes) throw std::logic_error(name + " is not read as the kind of value it takes");
    const auto found = numbers_.find(name);
    // An option that was not given falls back on its declared initial value, which may be none.
    return found != numbers_.end() ? std::optional<double>(found->second) : option->initial;
}

std::optional<long long> Arguments::integer(const std::string& option) const {
    const auto value = number(option, Takes::Integer);
    return value ? std::optional<long long>((long long)*value) : std::nullopt;
}

std::optional<double> Arguments::real(const std::string& option) const { return number(option, Takes::Real); }

std::optional<panel::u32> Arguments::word(const std::string& option) const {
    const auto value = number(option, Takes::Word);
    // A double holds each 32-bit word exactly, so the word comes back unchanged.
    return value ? std::optional<panel::u32>(panel::u32(*value)) : std::nullopt;
}

namespace {

HostError tooManyDigits(const std::string& text, const std::string& what) {
    return HostError(what + " " + userText(text) + " has more than " + std::to_string(mostSignificantDigits) +
                     " significant digits");
}

}  // namespace

long long parseInteger(const std::string& text, const std::string& what) {
    const auto refused = [&] { return HostError(what + " " + userText(text) + " is not a whole number"); };
    // Decimal unless it starts with 0x: "061" is 61, never octal.
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+');
    const bool hexadecimal = text.size() > sign + 2 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X');
    const std::size_t digits = sign + (hexadecimal ? 2 : 0);
    if (text.size() == digits || !std::isxdigit(static_cast<unsigned char>(text[digits]))) throw refused();
    const std::size_t significant = text.find_first_not_of('0', digits);
    if (!hexadecimal && significant != std::string::npos && text.size() - significant > std::size_t(mostSignificantDigits))
        throw tooManyDigits(text, what);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, hexadecimal ? 16 : 10);
    // A NUL inside the text ends strtoll early: the whole text must be the number.
    if (end != text.c_str() + text.size() || errno) throw refused();
    return value;
}

namespace {

std::string limitText(double limit) {
    // Whole limits are printed in full, where %g would turn 4294967295 into 4.29497e+09. The 1e18
    // bound keeps the cast within long long.
    if (limit == std::floor(limit) && std::fabs(limit) < 1e18) return std::to_string((long long)limit);
    char text[32];
    std::snprintf(text, sizeof text, "%g", limit);
    return text;
}

HostError outOfRange(const Limits& limits, const std::string& text, const std::string& what) {
    return HostError(what + " " + userText(text) + " is out of range (" +
                     (limits.aboveLow ? "above " + limitText(limits.low) + " and at most " : limitText(limits.low) + " to ") +
                     limitText(limits.high) + ")");
}

}  // namespace

std::string limitsInWords(const Option& option) {
    std::string range;
    if (option.takes == Takes::Word) range = "0..0xFFFFFFFF";
    // Explicit limits replace the general range of a word.
    if (option.limits)
        range = option.limits->aboveLow
                    ? "above " + limitText(option.limits->low) + " and at most " + limitText(option.limits->high)
                    : limitText(option.limits->low) + ".." + limitText(option.limits->high);
    const std::string means = option.initialMeans ? std::string(": ") + option.initialMeans : "";
    // An initial value takes precedence over `required`. Limits 1 to 64 with initial 8 and no
    // initialMeans read "1..64 (default 8)".
    const std::string fallback = option.initial ? "(default " + limitText(*option.initial) + means + ")"
                                 : option.initialMeans ? "(default" + means + ")"
                                 : option.required     ? "(required)"
                                                       : "";
    return range + (range.empty() || fallback.empty() ? "" : " ") + fallback;
}

long long parseInteger(const std::string& text, const std::string& what, long long low, long long high) {
    const long long value = parseInteger(text, what);
    if (value < low || value > high) throw outOfRange({double(low), double(high)}, text, what);
    return value;
}

void checkLimits(double value, const Limits& limits, const std::string& text, const std::string& what) {
    // With aboveLow the low end itself is refused: for a low of 0, 0 fails and 0.5 passes.
    if (limits.aboveLow ? value <= limits.low : value < limits.low) throw outOfRange(limits, text, what);
    if (value > limits.high) throw outOfRange(limits, text, what);
}

panel::u32 parseWord(const std::string& text, const std::string& what) {
    const long long value = parseInteger(text, what);
    // Checked before the cast, which would turn -1 into 0xFFFFFFFF.
    if (value < 0 || value > 0xFFFFFFFFll) throw HostError(what + " " + userText(text) + " is not a 32-bit word (0 to 0xFFFFFFFF)");
    return panel::u32(value);
}

double parseReal(const std::string& text, const std::string& what) {
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+');
    if (text.compare(sign, 2, "0x") == 0 || text.compare(sign, 2, "0X") == 0) return double(parseInteger(text, what));
    double value = 0;
    switch (readDecimal(text, value)) {
        case DecimalReading::Number: return value;
        case DecimalReading::TooManyDigits: throw tooManyDigits(text, what);
        default: throw HostError(what + " " + userText(text) + " is not a number");
    }
}

std::pair<panel::u32, double> parseSetting(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw HostError("malformed --set " + userText(text) + ": expected VAR=VALUE, a variable number and a value (61=250)");
    const panel::u32 token = parseWord(text.substr(0, equals), "--set VAR");
    // Token 0 is what an axis without a variable reads: setting it moves those axes.
    if (token == 0) throw HostError("--set VAR " + userText(text.substr(0, equals)) + ": token 0 names no variable");
    return {token, parseReal(text.substr(equals + 1), "--set VALUE")};
}

std::vector<std::string> commaSeparated(const std::string& text) {
    std::vector<std::string> items;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // Empty items are kept: "a,,b" gives "a", "" and "b", and empty text gives one empty item.
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

std::string quoted(const std::string& argument) {
    std::string text = "\"";
    for (char c : argument) text += c == '"' ? std::string("\\\"") : std::string(1, c);
    return text + "\"";
}

}  // namespace gaugehost
