#include "options.h"

#include <windows.h>

#include <cstring>
#include <iterator>
#include <unordered_set>

#include "command_table.h"
#include "core/base/host_error.h"
#include "core/base/user_file.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/inputs/flight.h"

namespace gaugehost {

std::map<u32, double> startingVariables(const Arguments& arguments) {
    const auto flight = arguments.value("--flight");
    const auto at = arguments.real("--at");
    // Both options or neither: one without the other is an error.
    if (flight.has_value() != at.has_value()) throw HostError("--flight FILE.csv and --at SECONDS go together");
    std::map<u32, double> variables;
    if (flight) variables = Flight::read(*flight).at(*at);
    for (const std::string& setting : arguments.values("--set")) {
        auto [token, value] = parseSetting(setting);
        // Assignment rather than insertion, so a later --set of the same token wins.
        variables[token] = value;
    }
    return variables;
}

void applySettings(const Arguments& arguments, HostServices& services) {
    for (auto [token, value] : startingVariables(arguments)) services.variables[token] = value;
}

std::vector<VariableInfo> namedVariables(const Arguments& arguments) {
    std::vector<VariableInfo> all = knownVariables();
    for (const std::string& path : arguments.values("--variables")) {
        std::vector<VariableInfo> loaded = loadVariables(path);
        all.insert(all.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
    }
    std::unordered_set<u32> named;
    std::vector<VariableInfo> lastFirst;
    for (auto info = all.rbegin(); info != all.rend(); ++info)
        if (named.insert(info->token).second) lastFirst.push_back(std::move(*info));
    return {std::make_move_iterator(lastFirst.rbegin()), std::make_move_iterator(lastFirst.rend())};
}

std::string outputOption(const Arguments& arguments) {
    const auto path = arguments.value("-o");
    if (!path || path->empty()) throw HostError("-o FILE.png is required");
    if (*path == "-") return *path;
    // Refused before the work of drawing: a device's name can take any extension.
    refuseDevice(*path);
    const DWORD attributes = GetFileAttributesW(wideOf(*path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw HostError(userPath(*path) + " is a folder; give a file name ending in .png");
    const std::size_t dot = path->rfind('.');
    if (dot == std::string::npos || _stricmp(path->c_str() + dot, ".png"))
        throw HostError(userPath(*path) + ": the picture is a PNG; give a name ending in .png, or - for stdout");
    return *path;
}

std::string modulePath(const Arguments& arguments, std::size_t extraPositional) {
    const std::size_t given = arguments.positional.size();
    if (given == 0) throw UsageError("no module given");
    if (given != 1 + extraPositional)
        throw UsageError("wrong number of arguments: " + std::to_string(given) + " given, " +
                         std::to_string(1 + extraPositional) + " expected");
    return arguments.positional.front();
}

}  // namespace gaugehost
