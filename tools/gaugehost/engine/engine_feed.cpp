// The engine's side of the feed and of the recording: each frame the feed
// is read and its newest line given to the gauges, so a flood of lines costs
// a frame no more than one; each frame the values the gauges are given go to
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

// What came since the last frame: its newest line goes to the gauges now.
void Engine::takeFeed() {
    if (!feed_) return;
    FeedBatch batch = feed_->take();
    if (batch.newest) applyFeed(*batch.newest);
    feedTaken_ = std::move(batch);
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

// The counts as this frame's take left them.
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
