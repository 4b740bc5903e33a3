// A flight at a given time draws what --set with the flight's values at that
// time draws, and --set still overrides it.
#include <gtest/gtest.h>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

TEST(FlightRender, AFlightAtATimeDrawsAsItsInterpolatedValues) {
    const std::string folder = scratchFolder(), flight = folder + "\\climb.csv";
    // Height 73 in metres over ground 2 in 1/256 m: at 5 s 300 m over 125 m; at
    // 15 s 500 m, its last value held, over 175 m.
    writeFile(flight, "time,73,2\n0,100,25600\n10,500,\n20,,51200\n");
    const std::string readout = gauge_test::modulePath("tornsey");
    const struct {
        std::vector<std::string> withFlight, withSettings;
    } cases[] = {
        {{"render", readout, "--flight", flight, "--at", "5", "--scale", "2"},
         {"render", readout, "--set", "73=300", "--set", "2=32000", "--scale", "2"}},
        {{"render", readout, "--flight", flight, "--at", "15", "--set", "73=800"},
         {"render", readout, "--set", "73=800", "--set", "2=44800"}},
        {{"sweep", readout, "--var", "73", "--values", "200,700", "--flight", flight, "--at", "15"},
         {"sweep", readout, "--var", "73", "--values", "200,700", "--set", "2=44800"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pictures;
        for (std::vector<std::string> arguments : {c.withFlight, c.withSettings}) {
            const std::string png = folder + "\\flight" + std::to_string(pictures.size()) + ".png";
            arguments.insert(arguments.end(), {"-o", png});
            const ProgramRun run = runGaugehost(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            pictures.push_back(readFile(png));
        }
        EXPECT_FALSE(pictures[0].empty());
        EXPECT_TRUE(pictures[0] == pictures[1]) << "case " << &c - cases;
    }
}

}  // namespace
}  // namespace gaugehost_test
