// The engine's side of the feed and of the recording: each frame the feed's
// newest line is taken and given to the gauges, so a flood of lines costs a
// frame no more than one; each frame the values the gauges are given go to
// the recording.
#include "engine.h"

#include <set>

namespace gaugehost {

namespace json = boost::json;

bool Engine::fed(panel::u32 token) const {
    if (!settings_.feed) return false;
    const std::vector<panel::u32>& tokens = settings_.feed->protocol.tokens;
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

void Engine::startFeed() {
    if (settings_.feed)
        feed_ = std::make_unique<Feed>(settings_.feed->port, settings_.feed->protocol);
    feedReportedAt_ = Clock::now();
    if (settings_.recordPath.empty()) return;
    // Every variable the gauges can be given by name, by --set, the flight or the feed.
    std::set<panel::u32> columns;
    for (const VariableInfo& info : settings_.known) columns.insert(info.token);
    for (const auto& [token, value] : store_.values()) columns.insert(token);
    recorder_ = std::make_unique<Recorder>(settings_.recordPath, std::vector<panel::u32>(columns.begin(), columns.end()),
                                           largestFlightFile);
}

// The newest line since the last frame, if any, goes to the gauges; the
// counts are kept for the report.
void Engine::takeFeed() {
    if (!feed_) return;
    feedTaken_ = feed_->take();
    if (feedTaken_.newest) applyFeed(*feedTaken_.newest);
}

// Every fed variable not held by hand takes the line's value.
void Engine::applyFeed(const FeedLine& line) {
    const std::vector<panel::u32>& tokens = settings_.feed->protocol.tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!playback_.taken.count(tokens[i])) set(tokens[i], line.values[i]);
    feedApplied_ = line;
}

// On the feed's clock (its time column) when there is a feed, which starts
// with its first line; else on the engine's own.
void Engine::record() {
    if (settings_.feed && !feedApplied_) return;
    const double time = settings_.feed ? feedApplied_->time : std::chrono::duration<double>(Clock::now() - started_).count();
    const bool wasStopped = recorder_->stopped();
    const std::string problem = recorder_->frame(time, store_.values());
    if (!problem.empty() && !wasStopped) log(-1, problem);
}

// The counts as taken at this frame.
void Engine::sendFeed() {
    const Clock::time_point now = Clock::now();
    const double span = std::chrono::duration<double>(now - feedReportedAt_).count();
    if (span > 0) feedRate_ = double(feedTaken_.counts.lines - feedCountsReported_.lines) / span;
    feedCountsReported_ = feedTaken_.counts;
    feedReportedAt_ = now;
    output_.text(feedMessage());
}

std::string Engine::feedMessage() const {
    json::object dropped;
    for (std::size_t i = 0; i < feedDropNames.size(); ++i) dropped[feedDropNames[i]] = feedTaken_.counts.dropped[i];
    dropped["unread"] = feedTaken_.counts.unread ? json::value(*feedTaken_.counts.unread) : json::value(nullptr);
    json::array columns;
    for (panel::u32 token : settings_.feed->protocol.tokens) columns.push_back(token);
    json::value age = nullptr, time = nullptr;
    if (feedTaken_.lastArrival) age = std::chrono::duration<double>(Clock::now() - *feedTaken_.lastArrival).count();
    if (feedApplied_) time = feedApplied_->time;
    return protocol::encode(protocol::PageReport::feed,
                            {{"source", settings_.feed->source},
                             {"columns", columns},
                             {"lines", feedTaken_.counts.lines},
                             {"linesPerSecond", feedRate_},
                             {"ageSeconds", age},
                             {"stale", !age.is_double() || age.as_double() > feedStaleSeconds},
                             {"time", time},
                             {"dropped", dropped}});
}

}  // namespace gaugehost
