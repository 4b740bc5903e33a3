// serve: the live panel in a browser. Each module runs in a child of its own;
// the engine drives them at the host's frame rate and serves the page.
#include <cstdio>

#include "command_table.h"
#include "commands.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/inputs/feed_protocol.h"
#include "core/inputs/flight.h"
#include "core/inputs/layout.h"
#include "engine/gauge_child.h"
#include "engine/replace_file.h"
#include "engine/server.h"
#include "options.h"

namespace gaugehost {

int runServe(const Arguments& arguments) {
    EngineSettings settings{.modules = arguments.positional};
    settings.rate = *arguments.real("--rate");
    settings.timeout = *arguments.real("--timeout");
    if (auto layout = arguments.value("--layout")) {
        if (!arguments.positional.empty()) throw HostError("serve takes modules or --layout, not both");
        if (*layout == "-") throw HostError("serve --layout takes a file, which Save writes, not standard input");
        settings.layout = readLayout(*layout);
        settings.layoutPath = *layout;
        for (const PlacedModule& gauge : settings.layout->gauges)
            settings.modules.push_back(moduleNamedFrom(*layout, gauge.module));
        if (settings.modules.empty()) throw HostError(shownPath(*layout) + ": the layout names no gauges");
    }
    if (settings.modules.empty()) throw UsageError("no module given");
    if (auto flight = arguments.value("--flight")) {
        settings.flight = Flight::read(*flight);
        settings.flightPath = *flight;
    }
    settings.known = namedVariables(arguments);
    for (const std::string& setting : arguments.values("--set")) {
        auto [token, value] = parseSetting(setting);
        settings.variables[token] = value;
    }
    for (const std::string& link : arguments.values("--link")) {
        const std::size_t equals = link.find('=');
        if (equals == std::string::npos) throw HostError("--link " + userText(link) + " is not EVENT=VAR");
        settings.links[parseWord(link.substr(0, equals), "--link EVENT")] = parseWord(link.substr(equals + 1), "--link VAR");
    }
    if (auto report = arguments.value("--report-on-exit")) {
        if (report->empty()) throw HostError("--report-on-exit needs a file name");
        // Refused now rather than at the end of the run; an existing file keeps its content until then.
        checkReplaceable(*report, "--report-on-exit");
        settings.reportOnExit = *report;
    }
    if (auto feed = arguments.value("--feed")) {
        if (!feed->starts_with("udp:")) throw HostError("--feed " + userText(*feed) + " is not udp:PORT");
        const long long feedPort = parseInteger(feed->substr(4), "--feed PORT", 1, 65535);
        settings.feed = FeedSettings{.port = int(feedPort),
                                     .protocol = readFeedProtocol(shippedFeedProtocol()),
                                     .source = "udp:" + std::to_string(feedPort)};
    }
    if (auto record = arguments.value("--record")) {
        if (record->empty()) throw HostError("--record needs a file name");
        settings.recordPath = *record;
    }
    const ServerLimits limits{.tokenSeconds = *arguments.real("--token-time"),
                              .requestSeconds = *arguments.real("--request-time"),
                              .behindSeconds = *arguments.real("--behind-time"),
                              .queueBytes = std::size_t(*arguments.real("--page-queue") * (1 << 20)),
                              .closeSeconds = *arguments.real("--close-time")};
    serve(std::move(settings), limits, int(*arguments.integer("--port")), [](const std::string& address) {
        std::printf("%s\n", address.c_str());
        std::fflush(stdout);
    });
    return 0;
}

// The words are told apart by position alone: the third is the timeout and the fourth the rate.
// Whoever starts the child must keep that order, since swapping them would still parse as two real
// numbers.
int runServeChild(const Arguments& arguments) {
    const std::vector<std::string>& words = arguments.positional;
    if (words.size() != 4) throw HostError("wrong number of arguments");
    return serveModuleChild(words[0], words[1], parseReal(words[2], "timeout"), parseReal(words[3], "rate"));
}

}  // namespace gaugehost
