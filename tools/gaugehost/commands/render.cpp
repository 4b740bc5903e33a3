// render: one frame of the gauge at the variables given, as a PNG.
#include "axes.h"
#include "commands.h"
#include "hotspots.h"
#include "core/gauge_session.h"
#include "core/png_file.h"
#include "core/sheet.h"
#include "options.h"

namespace gaugehost {

int runRender(const Words& words) {
    Arguments arguments(words, {"--set", "--scale", "-o"}, {"--hotspots"}, {"--set"});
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
