#include "core/inputs/flight.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/inputs/arguments.h"

namespace gaugehost {

namespace {

std::string trimmed(const std::string& text) {
    // Carriage returns count as blanks here, and a text of blanks only becomes empty, which the
    // parser treats as a cell without a value.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    for (const std::string& cell : commaSeparated(line)) cells.push_back(trimmed(cell));
    return cells;
}

}  // namespace

// Any two finite keys: where their difference or span passes the largest
// double, the value is taken as the weighted sum of the two, which cannot.
double Flight::between(const Key& before, const Key& after, double time) {
    const double span = after.time - before.time;
    const double part = std::isfinite(span) ? (time - before.time) / span
                                            : (time / 2 - before.time / 2) / (after.time / 2 - before.time / 2);
    const double difference = after.value - before.value;
    return std::isfinite(difference) ? before.value + difference * part : before.value * (1 - part) + after.value * part;
}

Flight Flight::read(const std::string& path) { return parse(readWholeFile(path, largestFlightFile, "flight"), shownPath(path)); }

Flight Flight::parse(const std::string& text, const std::string& name) {
    Flight flight;
    std::vector<std::string> headings;      // "time", then each column's token in decimal
    bool anyRow = false;
    std::size_t next = textStart(text);
    std::string_view lineView;
    for (int number = 1; nextLine(text, next, lineView); ++number) {
        const std::string line(lineView);
        if (trimmed(line).empty()) continue;
        const std::string at = name + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> cells = cellsOf(line);
        const auto column = [&](std::size_t i) {
            return at + "column " + std::to_string(i + 1) + " (" + headings[i] + "):";
        };
        if (headings.empty()) {
            if (cells.front() != "time")
                throw HostError(at + "the header row starts with time, then variable numbers (time,61,73)");
            if (cells.size() < 2) throw HostError(at + "the header row names no variable after time");
            headings.push_back("time");
            std::unordered_set<panel::u32> tokens;
            for (std::size_t i = 1; i < cells.size(); ++i) {
                const panel::u32 token = parseWord(cells[i], at + "column " + std::to_string(i + 1) + ": variable");
                headings.push_back(std::to_string(token));
                if (!tokens.insert(token).second) throw HostError(column(i) + " variable " + headings[i] + " has a column already");
                flight.tracks_.push_back({.token = token});
            }
            continue;
        }
        if (cells.size() != headings.size())
            throw HostError(at + std::to_string(cells.size()) + " cells where the header has " +
                            std::to_string(headings.size()));
        if (cells.front().empty()) throw HostError(column(0) + " the row has no time");
        const double time = parseReal(cells.front(), column(0));
        if (anyRow && time <= flight.end_)
            throw HostError(column(0) + " " + userText(cells.front()) +
                            " does not come after the row before; times must increase");
        if (!anyRow) flight.start_ = time;
        flight.end_ = time;
        anyRow = true;
        for (std::size_t i = 1; i < cells.size(); ++i) {
            if (cells[i].empty()) continue;
            std::vector<Key>& keys = flight.tracks_[i - 1].keys;
            keys.push_back({time, parseReal(cells[i], column(i))});
        }
    }
    if (headings.empty()) throw HostError(name + ": empty; a flight starts with a header row such as time,61,73");
    if (!anyRow) throw HostError(name + ": no rows after the header");
    for (std::size_t i = 0; i < flight.tracks_.size(); ++i)
        if (flight.tracks_[i].keys.empty())
            throw HostError(name + ": column " + std::to_string(i + 2) + " (" + headings[i + 1] + ") has no value on any row");
    return flight;
}

std::map<panel::u32, double> Flight::at(double time) const {
    std::map<panel::u32, double> values;
    for (const Track& track : tracks_) {
        const auto after = std::upper_bound(track.keys.begin(), track.keys.end(), time,
                                            [](double t, const Key& key) { return t < key.time; });
        if (after == track.keys.begin()) {
            values[track.token] = after->value;
        } else if (after == track.keys.end()) {
            values[track.token] = track.keys.back().value;
        } else {
            const Key& before = *(after - 1);
            values[track.token] = between(before, *after, time);
        }
    }
    return values;
}

}  // namespace gaugehost
