// The stand-in simulator's variables as the engine holds them: each value,
// which are pinned, which event sets which variable, and which gauge reads
// which. The pages are given the records that changed since they were last
// sent them; the children, the values.
#pragma once

#include <boost/json.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "framework/host_types.h"

namespace gaugehost {

class VariableStore {
public:
    // `starting`: the values --set gives, which a restart goes back to;
    // `named`: the tokens the page may name without making a variable;
    // `links`: the events --link gives, by event.
    VariableStore(std::map<panel::u32, double> starting, std::set<panel::u32> named,
                  std::map<panel::u32, panel::u32> links);

    // Variables the page may make beyond those the gauges read, the flight
    // plays, --set gives and --variables names; and events it may link.
    static constexpr std::size_t variablesMadeByPage = 256;
    static constexpr std::size_t linksKept = 256;

    bool has(panel::u32 token) const { return values_.count(token) > 0; }
    double value(panel::u32 token) const;
    const std::map<panel::u32, double>& values() const { return values_; }
    // A finite value, to be given to the children; false, and nothing
    // changed, for one that is not (JSON has no infinity).
    bool set(panel::u32 token, double value);
    // A variable at 0 unless it has a value already.
    void add(panel::u32 token) { values_.emplace(token, 0.0); }
    // Throws HostError, refusing `kind`, when `token` would be one more than
    // the page may make.
    void admit(panel::u32 token, const std::string& kind);

    // Watched, the variable is made at 0 unless it has a value; unwatched, it stays.
    void watch(panel::u32 token, bool watched);

    bool pinned(panel::u32 token) const { return pinned_.count(token) > 0; }
    // Throws HostError when there is no such variable.
    void pin(panel::u32 token, bool pinned);

    // Throws HostError when `event` would be one more than linksKept linked.
    void checkLink(panel::u32 event) const;
    void link(panel::u32 event, panel::u32 token);
    void unlink(panel::u32 event) { links_.erase(event); }
    std::optional<panel::u32> linked(panel::u32 event) const;
    const std::map<panel::u32, panel::u32>& links() const { return links_; }

    // What `gauge` read in its last frame and in all, by token; its variables are made.
    void read(int gauge, std::map<panel::u32, long long> lastFrame, std::map<panel::u32, long long> total);
    void forget(int gauge) { readers_.erase(gauge); }
    // Whether `gauge` has read a variable changed since takeChanged; one that
    // has reported nothing yet may read any.
    bool readsChanged(int gauge) const;
    bool changed() const { return !changed_.empty(); }
    void takeChanged() { changed_.clear(); }
    // The variables `gauge` has read back at their starting values; the tokens.
    std::set<panel::u32> reset(int gauge);

    // VARIABLE records, every one; those that changed since this was last asked.
    boost::json::array records() const;
    boost::json::array changedRecords();
    boost::json::array linkRecords() const;

private:
    struct Reads {
        std::map<panel::u32, long long> lastFrame, total;
    };

    std::map<panel::u32, double> starting_, values_;
    std::set<panel::u32> named_, madeByPage_, pinned_, watched_, changed_;
    std::map<panel::u32, panel::u32> links_;
    std::map<int, Reads> readers_;
    std::map<panel::u32, boost::json::object> shown_;   // each record as last sent
};

}  // namespace gaugehost
