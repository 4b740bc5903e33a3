// The page's requests: each read whole, then handed to its handler. A
// request that is not what engine/protocol.h says changes nothing: the page
// is told why in the log.
#include <climits>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "engine.h"
#include "replace_file.h"
#include "request.h"
#include "shell_word.h"

namespace gaugehost {

namespace json = boost::json;
using protocol::PageRequest;

const std::map<PageRequest, Engine::Handler> Engine::handlers{
    {PageRequest::set, &Engine::setValue},       {PageRequest::pin, &Engine::pin},
    {PageRequest::click, &Engine::click},        {PageRequest::link, &Engine::link},
    {PageRequest::unlink, &Engine::unlink},      {PageRequest::restart, &Engine::restart},
    {PageRequest::reload, &Engine::reloadByHand}, {PageRequest::stop, &Engine::stopByHand},
    {PageRequest::playback, &Engine::playback},  {PageRequest::take, &Engine::take},
    {PageRequest::save, &Engine::save},          {PageRequest::inspect, &Engine::inspect},
    {PageRequest::watch, &Engine::watchVariable},
};

void Engine::handle(const std::string& text) {
    if (stopping_) return;
    try {
        const Request request(text);
        const std::optional<PageRequest> kind = protocol::named<PageRequest>(request.kind());
        if (!kind) throw HostError("refused " + userText(request.kind()) + ": no such request");
        (this->*handlers.at(*kind))(request);
    } catch (const HostError& error) {
        refuse(error.what());
    } catch (const std::exception& error) {
        // A fault of the engine's own: the page is told, and the engine goes on.
        log(-1, "gaugehost defect: the request " + userText(text) + " failed: " + oneLine(error.what()));
    }
    flush();
}

// A flood of refusals is logged in part, and counted.
void Engine::refuse(const std::string& why) {
    if (refusalsLogged_ < refusalsLoggedPerReport) {
        ++refusalsLogged_;
        log(-1, why);
    } else {
        ++refusalsUnlogged_;
    }
}

int Engine::gaugeIndex(const Request& request) const {
    return int(request.integer("gauge", 0, std::int64_t(runs_.size()) - 1));
}

namespace {

// The request's "token": a variable's, for token 0 names none.
panel::u32 variableToken(const Request& request) {
    const panel::u32 token = request.word("token");
    if (token == 0) throw HostError("refused \"" + request.kind() + "\": token 0 names no variable");
    return token;
}

}  // namespace

void Engine::setValue(const Request& request) {
    const panel::u32 token = variableToken(request);
    const double value = request.real("value");
    store_.admit(token, request.kind());
    // Setting a played variable by hand takes it over from the flight.
    if (played(token) && playback_.taken.insert(token).second) sendPlayback();
    set(token, value);
}

void Engine::pin(const Request& request) {
    const panel::u32 token = request.word("token");
    store_.pin(token, request.flag("pinned"));
}

void Engine::click(const Request& request) {
    const int index = gaugeIndex(request);
    const long long x = request.integer("x", INT_MIN, INT_MAX), y = request.integer("y", INT_MIN, INT_MAX);
    json::value flags = nullptr;
    if (request.has("flags") && !request.isNull("flags")) flags = request.word("flags");
    const GaugeRun& run = runs_[index];
    if (run.status() != protocol::GaugeStatus::running)
        throw HostError("refused \"click\": gauge " + std::to_string(index) + " is " +
                        std::string(protocol::name(run.status())));
    runs_[index].send(protocol::message(protocol::ChildRequest::click, {{"x", x}, {"y", y}, {"flags", flags}}));
}

void Engine::link(const Request& request) {
    const panel::u32 event = request.word("event"), token = request.word("token");
    store_.checkLink(event);
    store_.admit(token, request.kind());
    store_.link(event, token);
    sendLinks();
}

void Engine::unlink(const Request& request) {
    store_.unlink(request.word("event"));
    sendLinks();
}

void Engine::restart(const Request& request) {
    const int index = gaugeIndex(request);
    log(index, "restart");
    resetValues(index);
    runs_[index].notReloading();
    launch(index);
}

void Engine::reloadByHand(const Request& request) {
    const int index = gaugeIndex(request);
    log(index, "reload");
    runs_[index].forgetFailedLoads();
    reload(index);
}

void Engine::stopByHand(const Request&) { stop(); }

// A watched variable is one of those the pages are given before any gauge
// reads it, at 0 until something sets it. Unwatched, it stays, as a
// variable the page set does.
void Engine::watchVariable(const Request& request) {
    const panel::u32 token = variableToken(request);
    const bool watched = request.flag("watched");
    if (watched) store_.admit(token, request.kind());
    store_.watch(token, watched);
    sendVariables();
}

// A restart is a fresh start: the variables the gauge has read go back to
// the values they started with.
void Engine::resetValues(int index) {
    std::string reset;
    for (panel::u32 token : store_.reset(index)) reset += (reset.empty() ? "" : ", ") + std::to_string(token);
    if (reset.empty()) return;
    log(index, "variables " + reset + " back to their starting values");
    sendVariables();
}

void Engine::take(const Request& request) {
    const panel::u32 token = request.word("token");
    const bool taken = request.flag("taken");
    if (!played(token))
        throw HostError("refused \"take\": variable " + std::to_string(token) +
                        " is played by neither the flight nor the feed");
    if (taken)
        playback_.taken.insert(token);
    else
        playback_.taken.erase(token);
    if (settings_.flight) applyFlight();
    if (feedApplied_) applyFeed(*feedApplied_);
    sendPlayback();
}

// The page's Save: the places it shows and its zoom, written over the layout
// file given on the command line, the modules named as that file named them.
void Engine::save(const Request& request) {
    using Limits = protocol::Limits;
    if (!settings_.layout) throw HostError("refused \"save\": no layout file is open (--layout)");
    const std::size_t count = settings_.layout->gauges.size();
    const json::array& places = request.objects("places", count);
    if (places.size() != count)
        throw HostError("refused \"save\": \"places\" must hold one place for each of the " + std::to_string(count) +
                        " gauges");
    Layout layout = *settings_.layout;
    layout.zoom = int(request.integer("zoom", Limits::zoomLow, Limits::zoomHigh));
    for (std::size_t i = 0; i < places.size(); ++i) {
        layout.gauges[i].x = int(request.integerIn(places[i], "places", i, "x", 0, Limits::place));
        layout.gauges[i].y = int(request.integerIn(places[i], "places", i, "y", 0, Limits::place));
    }
    try {
        replaceFile(settings_.layoutPath, layoutText(layout), "layout");
    } catch (const HostError& error) {
        log(-1, error.what());
        return;
    }
    settings_.layout = layout;
    log(-1, "saved " + settings_.layoutPath);
    output_.text(layoutMessage());
}

std::string Engine::layoutMessage() const {
    json::object fields{{"file", nullptr}, {"zoom", nullptr}, {"places", json::array()}};
    if (settings_.layout) {
        json::array places;
        for (const PlacedModule& gauge : settings_.layout->gauges)
            places.push_back(json::object{{"x", gauge.x}, {"y", gauge.y}});
        fields["file"] = settings_.layoutPath;
        fields["path"] = shellPath(settings_.layoutPath);
        fields["zoom"] = settings_.layout->zoom;
        fields["places"] = places;
    }
    return protocol::encode(protocol::PageReport::layout, fields);
}

}  // namespace gaugehost
