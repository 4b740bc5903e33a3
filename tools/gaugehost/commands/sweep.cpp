// sweep: a contact sheet of renders across one variable's range.
#include "axes.h"
#include "commands.h"
#include "hotspots_option.h"
#include "core/base/host_error.h"
#include "core/draw/png_file.h"
#include "core/draw/sheet.h"
#include "core/session/gauge_session.h"
#include "options.h"

namespace gaugehost {

namespace {

// Renders one picture for each value of a single variable and writes them together as one PNG
// sheet. The values come from a list or from an evenly spaced range with both ends included, and
// giving both is an error. Labels and scaled scene size fix the sheet's layout before the session
// starts. Then each value is stored in the session's variables, onUpdate runs, and the enlarged
// frame goes to the cell with the value's index.
std::vector<double> sweptValues(const Arguments& arguments) {
    std::vector<double> values;
    if (auto list = arguments.value("--values")) {
        for (const char* range : {"--from", "--to", "--frames"})
            if (arguments.given(range))
                throw HostError(std::string("--values and ") + range + " contradict each other: give the values, or a range");
        const std::vector<std::string> entries = commaSeparated(*list);
        // Counted before any entry is parsed, so an overlong list is reported by its length even
        // if it also holds a bad number.
        if (entries.size() > largestSweep)
            throw HostError("--values gives " + std::to_string(entries.size()) + " values; a sweep has at most " +
                            std::to_string(largestSweep));
        for (const std::string& value : entries) values.push_back(parseReal(value, "--values entry"));
        return values;
    }
    const auto from = arguments.real("--from"), to = arguments.real("--to");
    const auto frames = arguments.integer("--frames");
    if (!from || !to || !frames) throw HostError("give --from A --to B --frames K, or --values A,B,...");
    const double a = *from, b = *to;
    const long long count = *frames;
    // From 0 to 10 in 5 frames, i = 1 gives 0 + 10 * 1 / 4 = 2.5 and i = 4 gives 10. A single
    // frame would divide by zero, so it takes --from alone.
    for (long long i = 0; i < count; ++i) values.push_back(count == 1 ? a : a + (b - a) * double(i) / double(count - 1));
    return values;
}

}  // namespace

int runSweep(const Arguments& arguments) {
    const std::string path = modulePath(arguments);
    const panel::u32 token = *arguments.word("--var");
    const std::vector<double> values = sweptValues(arguments);
    const int scale = int(*arguments.integer("--scale"));
    const long long columns = *arguments.integer("--columns");
    const std::string output = outputOption(arguments);
    const std::vector<VariableInfo> known = namedVariables(arguments);

    GaugeSession session(path);
    // The sheet is refused, when too large, before any of the module's code runs.
    std::vector<std::string> labels;
    for (double value : values) labels.push_back(std::to_string(token) + " = " + describeValue(token, value, known));
    const auto info = variableInfo(token, known);
    ContactSheet sheet("variable " + std::to_string(token) + (info ? ": " + info->name : ""), std::move(labels),
                       (long long)session.scene().width() * scale, (long long)session.scene().height() * scale, columns);
    applySettings(arguments, session.services());
    session.start();
    std::vector<panel::u32> tokens = settingTokens(arguments);
    tokens.push_back(token);
    warnUnread(session, tokens, known);
    const std::optional<Hotspots> hotspots = hotspotsOption(arguments, session);
    for (std::size_t i = 0; i < values.size(); ++i) {
        session.services().variables[token] = values[i];
        guarded("onUpdate", session.gauge().routines.onUpdate);
        Frame frame = enlarge(session.frame(), scale);
        if (hotspots) hotspots->draw(frame, scale);
        sheet.place(i, frame);
    }
    writePng(sheet.picture(), output);
    return 0;
}

}  // namespace gaugehost
