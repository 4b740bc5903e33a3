/*
 * Holds one value per token and, beside it, sets and maps of tokens for pins, watches, links and
 * reads, so each can change without the others. set stores a value and marks it in changed_, which
 * readsChanged compares with a gauge's reads until takeChanged clears it. Pages take a separate
 * path: changedRecords compares whole records with those last shown. set does not look at pins and
 * admit makes no value, so a caller has to ask pinned itself and set or watch after admitting.
 */
#include "variable_store.h"

#include <algorithm>
#include <cmath>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "protocol.h"

namespace gaugehost {

namespace json = boost::json;

// starting_ is declared before values_, so it is copied before the parameter is moved from;
// swapping the members would leave it empty.
VariableStore::VariableStore(std::map<panel::u32, double> starting, std::set<panel::u32> named,
                             std::map<panel::u32, panel::u32> links)
    : starting_(starting), values_(std::move(starting)), named_(std::move(named)), links_(std::move(links)) {}

double VariableStore::value(panel::u32 token) const {
    const auto found = values_.find(token);
    return found == values_.end() ? 0.0 : found->second;
}

bool VariableStore::set(panel::u32 token, double value) {
    // Marked as changed even when the value equals the old one. add, by contrast, makes a variable
    // at 0 without marking it.
    if (!std::isfinite(value)) return false;
    values_[token] = value;
    changed_.insert(token);
    return true;
}

// Every variable goes to each page with the variables: those the page names
// and nothing else gives are kept to variablesMadeByPage.
void VariableStore::admit(panel::u32 token, const std::string& kind) {
    // A token already known in some way costs nothing, so the page can name its own variables
    // again when all 256 places are used.
    if (values_.count(token) || madeByPage_.count(token) || named_.count(token)) return;
    if (madeByPage_.size() >= variablesMadeByPage)
        throw HostError("refused " + userText(kind) + ": variable " + std::to_string(token) + " would be one more than the " +
                        std::to_string(variablesMadeByPage) + " the page may make");
    madeByPage_.insert(token);
}

void VariableStore::watch(panel::u32 token, bool watched) {
    if (watched) {
        add(token);
        watched_.insert(token);
    } else {
        watched_.erase(token);
    }
}

void VariableStore::pin(panel::u32 token, bool pinned) {
    if (!values_.count(token)) throw HostError("refused \"pin\": there is no variable " + std::to_string(token));
    if (pinned)
        pinned_.insert(token);
    else
        pinned_.erase(token);
}

void VariableStore::checkLink(panel::u32 event) const {
    // An event already linked may be given another variable even when the table is full, since
    // that adds no entry.
    if (!links_.count(event) && links_.size() >= linksKept)
        throw HostError("refused \"link\": " + std::to_string(linksKept) + " events are linked already");
}

void VariableStore::link(panel::u32 event, panel::u32 token) {
    checkLink(event);
    links_[event] = token;
}

std::optional<panel::u32> VariableStore::linked(panel::u32 event) const {
    const auto found = links_.find(event);
    if (found == links_.end()) return std::nullopt;
    return found->second;
}

void VariableStore::read(int gauge, std::map<panel::u32, long long> lastFrame, std::map<panel::u32, long long> total) {
    // Must come before the move below, which empties lastFrame.
    for (const auto& [token, count] : lastFrame) add(token);
    readers_[gauge] = {std::move(lastFrame), std::move(total)};
}

bool VariableStore::readsChanged(int gauge) const {
    const auto found = readers_.find(gauge);
    if (found == readers_.end()) return true;
    const std::map<panel::u32, long long>& total = found->second.total;
    // Uses the total and not the last frame, so a variable the gauge read once but not lately
    // still counts.
    return std::any_of(changed_.begin(), changed_.end(), [&](panel::u32 token) { return total.count(token); });
}

std::set<panel::u32> VariableStore::reset(int gauge) {
    std::set<panel::u32> tokens;
    const auto found = readers_.find(gauge);
    if (found == readers_.end()) return tokens;
    for (const auto& [token, count] : found->second.total) {
        const auto given = starting_.find(token);
        set(token, given == starting_.end() ? 0.0 : given->second);
        tokens.insert(token);
    }
    return tokens;
}

json::array VariableStore::records() const {
    json::array records;
    for (const auto& [token, value] : values_) {
        json::object readers;
        long long total = 0;
        for (const auto& [gauge, reads] : readers_) {
            // A gauge is listed as a reader only if its last frame read the token, while reads
            // sums the totals of all gauges.
            if (auto found = reads.lastFrame.find(token); found != reads.lastFrame.end())
                readers[std::to_string(gauge)] = found->second;
            if (auto found = reads.total.find(token); found != reads.total.end()) total += found->second;
        }
        records.push_back(json::object{{"token", token},   {"value", value},     {"pinned", pinned_.count(token) > 0},
                                       {"watched", watched_.count(token) > 0}, {"readers", readers}, {"reads", total}});
    }
    return records;
}

// Each record is whole, so a page applies these over what it holds.
json::array VariableStore::changedRecords() {
    json::array changed;
    for (json::value& record : records()) {
        // A token not shown before gets an empty object here, which differs from any record, so it
        // is sent. As the read counts are part of the record, a variable is also sent again when
        // only they have moved.
        json::object& shown = shown_[panel::u32(record.at("token").to_number<std::int64_t>())];
        if (shown == record.as_object()) continue;
        shown = record.as_object();
        changed.push_back(std::move(record));
    }
    return changed;
}

json::array VariableStore::linkRecords() const {
    json::array links;
    for (const auto& [event, token] : links_) links.push_back(json::object{{"event", event}, {"token", token}});
    return links;
}

}  // namespace gaugehost
