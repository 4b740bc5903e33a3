// sweep: a contact sheet of renders across one variable's range.
#include "axes.h"
#include "commands.h"
#include "core/hotspots.h"
#include "core/gauge_session.h"
#include "core/host_error.h"
#include "core/png_file.h"
#include "core/sheet.h"
#include "options.h"

namespace gaugehost {

namespace {

std::vector<double> sweptValues(const Arguments& arguments) {
    std::vector<double> values;
    if (auto list = arguments.value("--values")) {
        for (const char* range : {"--from", "--to", "--frames"})
            if (arguments.given(range))
                throw HostError(std::string("--values and ") + range + " contradict each other: give the values, or a range");
        for (const std::string& value : commaSeparated(*list)) values.push_back(parseReal(value, "--values entry"));
        return values;
    }
    auto from = arguments.value("--from"), to = arguments.value("--to"), frames = arguments.value("--frames");
    if (!from || !to || !frames) throw HostError("give --from A --to B --frames K, or --values A,B,...");
    const double a = parseReal(*from, "--from"), b = parseReal(*to, "--to");
    const long long count = parseInteger(*frames, "--frames");
    if (count < 1 || count > 400) throw HostError("--frames " + *frames + " lies outside 1..400");
    for (long long i = 0; i < count; ++i) values.push_back(count == 1 ? a : a + (b - a) * double(i) / double(count - 1));
    return values;
}

}  // namespace

int runSweep(const Words& words) {
    Arguments arguments(words, {"--var", "--from", "--to", "--frames", "--values", "--set", "--flight", "--at", "--scale",
                                "--columns", "-o"},
                        {"--hotspots"}, {"--set"});
    const std::string path = modulePath(arguments);
    auto var = arguments.value("--var");
    if (!var) throw HostError("--var N is required");
    const panel::u32 token = parseWord(*var, "--var");
    const std::vector<double> values = sweptValues(arguments);
    const int scale = scaleOption(arguments);
    const long long columns = arguments.value("--columns") ? parseInteger(*arguments.value("--columns"), "--columns") : 8;
    if (columns < 1) throw HostError("--columns must be at least 1");
    const std::string output = outputOption(arguments);

    GaugeSession session(path);
    applySettings(arguments, session.services());
    session.start();
    std::vector<panel::u32> tokens = settingTokens(arguments);
    tokens.push_back(token);
    warnUnread(session, tokens);
    const std::optional<Hotspots> hotspots =
        arguments.flag("--hotspots") ? std::optional<Hotspots>(session) : std::nullopt;
    std::vector<SheetCell> cells;
    for (double value : values) {
        session.services().variables[token] = value;
        guarded("onUpdate", session.gauge().routines.onUpdate);
        Frame frame = enlarge(session.frame(), scale);
        if (hotspots) hotspots->draw(frame, scale);
        cells.push_back({std::move(frame), std::to_string(token) + " = " + describeValue(token, value)});
    }
    const auto info = variableInfo(token);
    writePng(contactSheet("variable " + std::to_string(token) + (info ? ": " + info->name : ""), cells, int(columns)), output);
    return 0;
}

}  // namespace gaugehost
