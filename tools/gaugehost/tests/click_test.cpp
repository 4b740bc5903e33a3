// `gaugehost click` as a user runs it: what each gauge asks of the host.
#include <gtest/gtest.h>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

// Each row becomes one run of the click command, whose exit status must be 0 and whose output must
// equal the row's text exactly, newline included.
struct ClickCase {
    const char* module;
    // The x and y as typed, then any options such as --flags; the failure messages index the first
    // two, so a row needs both.
    std::vector<std::string> where;
    const char* printed;
};

TEST(Click, PrintsWhatTheHandlerAsksOfTheHost) {
    const ClickCase cases[] = {
        {"VE3q3.MORLA", {"20", "80"}, "mouse area 3: sendEvent 0x100A2 5459\n"},
        {"VE3q3.MORLA", {"20", "50"}, "no mouse area at (20, 50)\n"},
        {"dorn2", {"150", "120"}, "mouse area 1: panelRequest 200\n"},
        {"dorn2", {"5", "5", "--flags", "0"}, "mouse area 1: the handler asked nothing of the host\n"},
        {"dorn2", {"5", "5", "--flags", "1"}, "mouse area 1: panelRequest 200\n"},
        {"dorn", {"100", "30"}, "no mouse area at (100, 30)\n"},
    };
    for (const ClickCase& c : cases) {
        std::vector<std::string> arguments = {"click", gauge_test::modulePath(c.module)};
        arguments.insert(arguments.end(), c.where.begin(), c.where.end());
        const ProgramRun run = runGaugehost(arguments);
        // A click that hits no mouse area is still a success: the (20, 50) row expects status 0
        // too.
        EXPECT_EQ(run.exitCode, 0) << c.module << " " << c.where[0] << ": " << run.err;
        EXPECT_EQ(run.out, c.printed) << c.module << " " << c.where[0] << " " << c.where[1];
    }
}

}  // namespace
}  // namespace gaugehost_test
