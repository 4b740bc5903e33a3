// click: the host's hit test at one point, then the handler of the area hit;
// prints each service the handler asked for.
#include <climits>
#include <cstdio>

#include "axes.h"
#include "commands.h"
#include "core/base/host_error.h"
#include "core/session/gauge_session.h"
#include "options.h"

namespace gaugehost {

int runClick(const Arguments& arguments) {
    const std::string path = modulePath(arguments, 2);
    const int x = int(parseInteger(arguments.positional[1], "X", INT_MIN, INT_MAX));
    const int y = int(parseInteger(arguments.positional[2], "Y", INT_MIN, INT_MAX));
    const std::optional<panel::u32> flags = arguments.word("--flags");
    const std::vector<VariableInfo> known = namedVariables(arguments);

    GaugeSession session(path);
    applySettings(arguments, session.services());
    const int width = session.scene().width(), height = session.scene().height();
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw HostError("(" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the gauge's " +
                        std::to_string(width) + " x " + std::to_string(height) + " pixels");
    session.start();
    warnUnread(session, settingTokens(arguments), known);

    const MouseTable table = session.mouseTable();
    const MouseArea* area = hitTest(table, x, y);
    if (!area) {
        std::printf("no mouse area at (%d, %d)\n", x, y);
        return 0;
    }
    if (!area->rect->handler)
        throw HostError("mouse area " + std::to_string(area->entry) + " has no handler");

    HostServices& services = session.services();
    const std::size_t before = services.calls.size();
    panel::Point point{x, y};
    const panel::u32 passed = flags.value_or(area->rect->flags);
    session.click(*area, point, passed);
    for (std::size_t i = before; i < services.calls.size(); ++i)
        std::printf("mouse area %zu: %s\n", area->entry, describe(services.calls[i]).c_str());
    if (services.calls.size() == before)
        std::printf("mouse area %zu: the handler asked nothing of the host\n", area->entry);
    return 0;
}

}  // namespace gaugehost
