// render: one frame of the gauge at the variables given, as a PNG; or, with
// --layout, the whole panel a layout describes.
#include <cstdio>

#include "axes.h"
#include "commands.h"
#include "core/hotspots.h"
#include "core/gauge_session.h"
#include "core/host_error.h"
#include "core/layout.h"
#include "core/panel_frame.h"
#include "core/png_file.h"
#include "core/sheet.h"
#include "core/user_text.h"
#include "options.h"

namespace gaugehost {

namespace {

// Writes the panel even when some gauges could not be drawn: the first few
// of those are a warning line each, and the exit status 1.
int renderPanel(const Arguments& arguments, const std::string& layoutPath) {
    if (!arguments.positional.empty()) throw HostError("render takes a module or --layout, not both");
    const Layout layout = readLayout(layoutPath);
    if (layout.gauges.empty()) throw HostError(layoutPath + ": the layout names no gauges");
    const int scale = arguments.value("--scale") ? scaleOption(arguments) : layout.zoom;
    const std::string output = outputOption(arguments);

    const PanelDrawing panel =
        drawPanel(layout, layoutPath, startingVariables(arguments), scale, arguments.flag("--hotspots"));
    writePng(panel.frame, output);
    // A few warnings tell what is wrong; the rest are counted.
    constexpr std::size_t shownFailures = 5;
    for (std::size_t i = 0; i < panel.failures.size() && i < shownFailures; ++i)
        std::fprintf(stderr, "gaugehost: warning: %s\n", oneLine(layoutPath + ": " + panel.failures[i], 300).c_str());
    if (panel.failures.size() > shownFailures)
        std::fprintf(stderr, "gaugehost: warning: %s: and %zu more gauges not drawn\n", oneLine(layoutPath, 200).c_str(),
                     panel.failures.size() - shownFailures);
    return panel.failures.empty() ? 0 : 1;
}

}  // namespace

int runRender(const Words& words) {
    Arguments arguments(words, {"--set", "--flight", "--at", "--layout", "--scale", "-o"}, {"--hotspots"}, {"--set"});
    if (auto layout = arguments.value("--layout")) return renderPanel(arguments, *layout);
    const std::string path = modulePath(arguments);
    const int scale = scaleOption(arguments);
    const std::string output = outputOption(arguments);

    GaugeSession session(path);
    applySettings(arguments, session.services());
    session.start();
    warnUnread(session, settingTokens(arguments));
    Frame frame = enlarge(session.frame(), scale);
    if (arguments.flag("--hotspots")) Hotspots(session).draw(frame, scale);
    writePng(frame, output);
    return 0;
}

}  // namespace gaugehost
