// render: one frame of the gauge at the variables given, as a PNG; or, with
// --layout, the whole panel a layout describes.
#include <cstdio>

#include "axes.h"
#include "commands.h"
#include "hotspots_option.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/draw/png_file.h"
#include "core/draw/sheet.h"
#include "core/inputs/layout.h"
#include "core/session/gauge_session.h"
#include "core/session/panel_frame.h"
#include "options.h"

namespace gaugehost {

namespace {

// The gauges left undrawn that get a warning line each; one line counts the rest.
constexpr std::size_t shownFailures = 3;

// Writes the panel even when some gauges could not be drawn: each of those
// is a warning line, and the exit status 1.
int renderPanel(const Arguments& arguments, const std::string& layoutPath) {
    if (!arguments.positional.empty()) throw HostError("render takes a module or --layout, not both");
    const Layout layout = readLayout(layoutPath);
    if (layout.gauges.empty()) throw HostError(layoutName(layoutPath) + ": the layout names no gauges");
    const int scale = arguments.given("--scale") ? int(*arguments.integer("--scale")) : layout.zoom;
    const std::string output = outputOption(arguments);

    const PanelDrawing panel =
        drawPanel(layout, layoutPath, startingVariables(arguments), scale, arguments.flag("--hotspots"));
    writePng(panel.frame, output);
    const std::string shownLayout = layoutName(layoutPath);
    if (!panel.withoutAreas.empty())
        std::fprintf(stderr, "gaugehost: %s: gauge%s %s %s no mouse areas to outline\n", shownLayout.c_str(),
                     panel.withoutAreas.size() == 1 ? "" : "s", someOf(panel.withoutAreas).c_str(),
                     panel.withoutAreas.size() == 1 ? "has" : "have");
    for (std::size_t i = 0; i < panel.failures.size() && i < shownFailures; ++i)
        std::fprintf(stderr, "gaugehost: warning: %s: %s\n", shownLayout.c_str(), oneLine(panel.failures[i], 200).c_str());
    if (panel.failures.size() > shownFailures)
        std::fprintf(stderr, "gaugehost: warning: %s: and %zu more gauges not drawn\n", shownLayout.c_str(),
                     panel.failures.size() - shownFailures);
    return panel.failures.empty() ? 0 : 1;
}

}  // namespace

int runRender(const Arguments& arguments) {
    const std::vector<VariableInfo> known = namedVariables(arguments);
    if (auto layout = arguments.value("--layout")) return renderPanel(arguments, *layout);
    const std::string path = modulePath(arguments);
    const int scale = int(*arguments.integer("--scale"));
    const std::string output = outputOption(arguments);

    GaugeSession session(path);
    applySettings(arguments, session.services());
    session.start();
    warnUnread(session, settingTokens(arguments), known);
    Frame frame = enlarge(session.frame(), scale);
    if (const auto hotspots = hotspotsOption(arguments, session)) hotspots->draw(frame, scale);
    writePng(frame, output);
    return 0;
}

}  // namespace gaugehost
