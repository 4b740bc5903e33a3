#include "options.h"

#include "core/host_error.h"

namespace gaugehost {

void applySettings(const Arguments& arguments, HostServices& services) {
    for (const std::string& setting : arguments.values("--set")) {
        auto [token, value] = parseSetting(setting);
        services.variables[token] = value;
    }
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
