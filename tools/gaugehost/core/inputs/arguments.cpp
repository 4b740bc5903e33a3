#include "core/inputs/arguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/base/host_error.h"
#include "core/base/user_text.h"

namespace gaugehost {

Arguments::Arguments(const std::vector<std::string>& words, const std::set<std::string>& valued,
                     const std::set<std::string>& flags, const std::set<std::string>& repeatable) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) {
            positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        std::string name = word.substr(0, equals);
        if (name == "--output" && valued.count("-o")) name = "-o";
        if (flags.count(name)) {
            if (equals != std::string::npos) throw HostError(name + " takes no value");
            flags_.insert(name);
        } else if (valued.count(name)) {
            if (values_.count(name) && !repeatable.count(name)) throw HostError(name + " is given twice; give it once");
            if (equals != std::string::npos)
                values_[name].push_back(word.substr(equals + 1));
            else if (i + 1 < words.size())
                values_[name].push_back(words[++i]);
            else
                throw HostError(name + " needs a value");
        } else {
            std::vector<std::string> known(valued.begin(), valued.end());
            known.insert(known.end(), flags.begin(), flags.end());
            if (valued.count("-o")) known.push_back("--output");
            const std::string suggestion = closest(name, known);
            throw HostError("unknown option " + userText(name) + (suggestion.empty() ? "" : "; did you mean " + suggestion + "?"));
        }
    }
}

std::string closest(const std::string& word, const std::vector<std::string>& candidates) {
    // Edit distance (insertions, deletions, substitutions), row by row.
    auto distance = [](const std::string& a, const std::string& b) {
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
    return found->second.back();
}

const std::vector<std::string>& Arguments::values(const std::string& option) const {
    static const std::vector<std::string> none;
    auto found = values_.find(option);
    return found == values_.end() ? none : found->second;
}

long long parseInteger(const std::string& text, const std::string& what) {
    const auto refused = [&] { return HostError(what + " " + userText(text) + " is not a whole number"); };
    // Decimal unless it starts with 0x: "061" is 61, never octal.
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+');
    const bool hexadecimal = text.size() > sign + 2 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X');
    const std::size_t digits = sign + (hexadecimal ? 2 : 0);
    if (text.size() == digits || !std::isxdigit(static_cast<unsigned char>(text[digits]))) throw refused();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, hexadecimal ? 16 : 10);
    // A NUL inside the text ends strtoll early: the whole text must be the number.
    if (end != text.c_str() + text.size() || errno) throw refused();
    return value;
}

long long parseInteger(const std::string& text, const std::string& what, long long low, long long high) {
    const long long value = parseInteger(text, what);
    if (value < low || value > high)
        throw HostError(what + " " + userText(text) + " is out of range (" + std::to_string(low) + " to " +
                        std::to_string(high) + ")");
    return value;
}

panel::u32 parseWord(const std::string& text, const std::string& what) {
    const long long value = parseInteger(text, what);
    if (value < 0 || value > 0xFFFFFFFFll) throw HostError(what + " " + userText(text) + " is not a 32-bit word (0 to 0xFFFFFFFF)");
    return panel::u32(value);
}

double parseReal(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        throw HostError(what + " " + userText(text) + " is not a number");
    return value;
}

std::pair<panel::u32, double> parseSetting(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw HostError("malformed --set " + userText(text) + ": expected VAR=VALUE, a variable number and a value (61=250)");
    return {parseWord(text.substr(0, equals), "--set VAR"), parseReal(text.substr(equals + 1), "--set VALUE")};
}

std::vector<std::string> commaSeparated(const std::string& text) {
    std::vector<std::string> items;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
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
