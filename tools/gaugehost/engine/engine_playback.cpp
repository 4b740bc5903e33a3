// The engine's side of flight playback: the page's play, pause, seek, speed
// and loop, the position moved on by the clock, and the played variables
// given the flight's values at the position.
#include "core/base/host_error.h"
#include "engine.h"
#include "request.h"
#include "shell_word.h"

namespace gaugehost {

namespace json = boost::json;

bool Engine::played(panel::u32 token) const {
    return (settings_.flight && settings_.flight->at(0).count(token)) || fed(token);
}

// Every field is read before any is applied, so that a refused one changes nothing.
void Engine::playback(const Request& request) {
    if (!settings_.flight) throw HostError("refused \"playback\": no flight is open (--flight)");
    const Flight& flight = *settings_.flight;
    const std::optional<double> position = request.has("position") ? std::optional(request.real("position")) : std::nullopt;
    const std::optional<double> speed = request.has("speed") ? std::optional(request.real("speed")) : std::nullopt;
    const std::optional<bool> loop = request.has("loop") ? std::optional(request.flag("loop")) : std::nullopt;
    const std::optional<bool> playing = request.has("playing") ? std::optional(request.flag("playing")) : std::nullopt;
    if (speed && (*speed < Playback::slowest || *speed > Playback::fastest))
        throw HostError("refused \"playback\": \"speed\" must lie between " + formatValue(Playback::slowest) + " and " +
                        formatValue(Playback::fastest));
    if (position) playback_.seek(std::clamp(*position, flight.start(), flight.end()));
    if (speed) playback_.speed = *speed;
    if (loop) playback_.loop = *loop;
    if (playing) {
        if (*playing && !playback_.playing) {
            if (playback_.position >= flight.end()) playback_.seek(flight.start());
            ticked_ = Clock::now();
        }
        playback_.playing = *playing;
    }
    applyFlight();
}

// One step of playing, by the wall time since the last.
void Engine::play() {
    const Clock::time_point now = Clock::now();
    playback_.advance(std::chrono::duration<double>(now - ticked_).count(), *settings_.flight);
    ticked_ = now;
    applyFlight();
}

// Every played variable not taken over reads the flight's value at the
// position. The pages are given the values before the position, so that a
// command shown for the position names the values of that position.
void Engine::applyFlight() {
    for (const auto& [token, value] : settings_.flight->at(playback_.position))
        if (!playback_.taken.count(token)) set(token, value);
    sendVariables();
    sendPlayback();
}

void Engine::sendPlayback() { output_.text(playbackMessage()); }

std::string Engine::playbackMessage() const {
    json::array played, taken, fed;
    for (panel::u32 token : playback_.taken) taken.push_back(token);
    if (settings_.feed)
        for (panel::u32 token : settings_.feed->protocol.tokens) fed.push_back(token);
    using protocol::PageReport;
    if (!settings_.flight) return protocol::encode(PageReport::playback, {{"file", nullptr}, {"fed", fed}, {"taken", taken}});
    for (const auto& [token, value] : settings_.flight->at(0)) played.push_back(token);
    return protocol::encode(PageReport::playback, {{"file", settings_.flightPath},
                                                   {"path", shellPath(settings_.flightPath)},
                                                   {"start", settings_.flight->start()},
                                                   {"end", settings_.flight->end()},
                                                   {"position", playback_.position},
                                                   {"playing", playback_.playing},
                                                   {"speed", playback_.speed},
                                                   {"loop", playback_.loop},
                                                   {"played", played},
                                                   {"fed", fed},
                                                   {"taken", taken}});
}

}  // namespace gaugehost
