#include "core/inputs/variables.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/inputs/arguments.h"
#include "gauges/VE3q3.MORLA/flap_events.h"

namespace gaugehost {

std::string formatValue(double value) {
    char text[64];
    // Large and tiny values in exponent form, so that the text stays short.
    const double size = std::fabs(value);
    // Three decimals would show 0.0004 as 0.000, so such sizes leave here with an exponent; zero
    // itself goes on to the fixed form.
    if (size >= 1e9 || (size > 0 && size < 5e-4)) {
        std::snprintf(text, sizeof text, "%.4g", value);
        return text;
    }
    std::snprintf(text, sizeof text, "%.3f", value);
    // The point that "%.3f" writes stops the loop below, so zeros before it survive: "304.800"
    // becomes "304.8", and "250.000" becomes "250." and then "250".
    std::string label = text;
    while (label.back() == '0') label.pop_back();
    if (label.back() == '.') label.pop_back();
    // Negative zero prints as "-0.000" and is cut down to "-0".
    return label == "-0" ? "0" : label;
}

namespace {

// The flap selector's detents, as its own header gives them.
std::vector<std::pair<double, std::string>> flapMarks() {
    std::vector<std::pair<double, std::string>> marks;
    for (const panel::FlapDetent& detent : panel::flapDetents) marks.emplace_back(detent.position, detent.label);
    return marks;
}

}  // namespace

const std::vector<VariableInfo>& knownVariables() {
    // Built on the first call and kept, so the returned reference stays valid. Ground height
    // counts in 1/256 m, so its top of 256000 is 1000 m.
    static const std::vector<VariableInfo> variables = {
        {.token = 2, .name = "ground height", .unit = "1/256 m", .otherFactor = 1.0 / 256, .otherUnit = "m",
         .low = 0, .high = 256000},
        {.token = 61, .name = "speed", .unit = "", .low = 0, .high = 3064},
        {.token = 73, .name = "height", .unit = "m", .otherFactor = 3.28084, .otherUnit = "ft", .low = 0, .high = 3000},
        {.token = panel::flapHandleToken, .name = "flap handle", .unit = "", .low = 0, .high = 16383,
         .marks = flapMarks()},
    };
    return variables;
}

namespace {

// The next word of `line` from `at`, moving `at` past it; words lie between spaces and tabs.
std::string_view nextWord(std::string_view line, std::size_t& at) {
    // Both searches are clamped to the line's length, so a line that has run out gives empty
    // words, however often it is asked.
    const std::size_t start = std::min(line.find_first_not_of(" \t", at), line.size());
    at = std::min(line.find_first_of(" \t", start), line.size());
    return line.substr(start, at - start);
}

}  // namespace

std::vector<VariableInfo> loadVariables(const std::string& path) {
    const std::string text = readWholeFile(path, largestVariablesFile, "variables");
    std::vector<VariableInfo> variables;
    std::size_t at = textStart(text);
    std::string_view lineView;
    for (int number = 1; nextLine(text, at, lineView); ++number) {
        const std::string where = shownPath(path) + ":" + std::to_string(number);
        // The name and unit reach the page as text: only UTF-8 without control bytes.
        const std::string line(lineView);
        if (!isUtf8(line)) throw HostError(where + ": not UTF-8 text: " + userText(line));
        if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }))
            throw HostError(where + ": holds a control byte: " + userText(line));
        std::size_t word = 0;
        const std::string token(nextWord(line, word));
        if (token.empty() || token.front() == '#') continue;
        const std::string low(nextWord(line, word)), high(nextWord(line, word)), unit(nextWord(line, word));
        const std::string name = line.substr(std::min(line.find_first_not_of(" \t", word), line.size()));
        if (name.empty()) throw HostError(where + ": expected TOKEN LOW HIGH UNIT NAME");
        variables.push_back({.token = parseWord(token, where + ": TOKEN"), .name = name, .unit = unit == "-" ? "" : unit,
                             .low = parseReal(low, where + ": LOW"), .high = parseReal(high, where + ": HIGH")});
    }
    return variables;
}

std::optional<VariableInfo> variableInfo(panel::u32 token, const std::vector<VariableInfo>& known) {
    for (const VariableInfo& info : known)
        if (info.token == token) return info;
    return std::nullopt;
}

std::optional<EventInfo> eventInfo(panel::u32 event) {
    static const EventInfo events[] = {{.event = panel::flapPositionEvent, .variable = panel::flapHandleToken}};
    for (const EventInfo& info : events)
        if (info.event == event) return info;
    return std::nullopt;
}

std::string markOf(panel::u32 token, double value) {
    // The comparison is exact: a value between two detents has no name.
    if (const auto info = variableInfo(token))
        for (const auto& [marked, name] : info->marks)
            if (marked == value) return name;
    return "";
}

std::string describeValue(panel::u32 token, double value, const std::vector<VariableInfo>& known) {
    const auto info = variableInfo(token, known);
    if (!info || info->unit.empty()) return formatValue(value);
    std::string text = formatValue(value) + " " + info->unit;
    if (info->otherFactor) text += " (" + formatValue(value * info->otherFactor) + " " + info->otherUnit + ")";
    return text;
}

}  // namespace gaugehost
