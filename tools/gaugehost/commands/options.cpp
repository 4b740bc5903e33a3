#include "options.h"

#include "core/flight.h"
#include "core/host_error.h"

namespace gaugehost {

std::map<u32, double> startingVariables(const Arguments& arguments) {
    auto flight = arguments.value("--flight"), at = arguments.value("--at");
    if (flight.has_value() != at.has_value()) throw HostError("--flight FILE.csv and --at SECONDS go together");
    std::map<u32, double> variables;
    if (flight) variables = Flight::read(*flight).at(parseReal(*at, "--at"));
    for (const std::string& setting : arguments.values("--set")) {
        auto [token, value] = parseSetting(setting);
        variables[token] = value;
    }
    return variables;
}

void applySettings(const Arguments& arguments, HostServices& services) {
    for (auto [token, value] : startingVariables(arguments)) services.variables[token] = value;
}

int scaleOption(const Arguments& arguments) {
    auto text = arguments.value("--scale");
    if (!text) return 1;
    const long long scale = parseInteger(*text, "--scale");
    if (scale < 1 || scale > 32) throw HostError("--scale " + *text + " lies outside 1..32");
    return int(scale);
}

std::string outputOption(const Arguments& arguments) {
    auto path = arguments.value("-o");
    if (!path || path->empty()) throw HostError("-o FILE.png is required");
    return *path;
}

std::string modulePath(const Arguments& arguments, std::size_t extraPositional) {
    if (arguments.positional.size() != 1 + extraPositional)
        throw HostError(arguments.positional.empty() ? "no module given" : "wrong number of arguments");
    return arguments.positional.front();
}

}  // namespace gaugehost
