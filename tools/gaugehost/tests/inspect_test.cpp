// `gaugehost inspect` as a user runs it: the flap selector as a data sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

TEST(Inspect, ShowsTheTreeTheMouseTableAsInstalledTheResourcesAndTheVersionBlock) {
    const ProgramRun run = runGaugehost({"inspect", gauge_test::modulePath("VE3q3.MORLA")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {
             "GaugeHeader at module+0x", ": \"VE3q3.MORLA\"\n  version 610  elementList module+0x",
             "\n    element 0x1500 (StaticImage) at module+0x",
             "\n      failures at module+0x", ": {key 1, action 3} then the all-zero entry\n",
             "\n    element 0x2000 (Slider) at module+0x",
             "\n      position (2, 11)  gauge module+0x",
             "\n      x axis: (all zero)\n      y axis: token 329  scale 0.008301287920405298\n",
             ", as onInstall installed it: 9 entries\n  0 Parent box (0, 0, 0, 0)  cursor -1 (none)\n",
             "\n  7 Child  box (0, 163, 40, 18)  cursor 5 (pointer)  flags 0x20000000 (click)  handler module+0x",
             // Each box answers for the detent its handler sends, one below the label drawn beside it.
             "\n  area 1 box (0, 31, 40, 18) sends sendEvent 0x100A2 0 (RET)\n",
             "\n  area 3 box (0, 75, 40, 18) sends sendEvent 0x100A2 5459 (10A)\n",
             "\n  bitmap   0x2000 (8192)   language 0x40C, 1984 bytes: 38 x 23, 8 bpp, compression 0, 256 colours\n",
             "\nversion block: file 1.1.0.0, product 1.1.0.0, flags 0x0 of mask 0x3F, os 0x10004, type 0x1, subtype 0x0\n",
             "\n    ProductName      \"VE3q3.MORLA\"\n",
             "\n    (note: these strings are in language 0x409, the bitmaps in 0x40C)\n",
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

// Every entry up to the zero pair, as the words read: here {0x10, 0} where
// the zero pair belongs, then Linkage's first words, read as entries.
TEST(Inspect, ShowsImportTableUpToItsZeroPair) {
    const struct {
        std::string module;
        std::vector<std::string> parts;     // of the ImportTable line, in order
    } cases[] = {
        {gauge_test::modulePath("VE3q3.MORLA"), {"\nImportTable at module+0x", ": {serviceId 0xF, services (the host's)} then {0x0, 0x0} at module+0x"}},
        {fixturePath("overrun_imports"),
         {"\nImportTable at module+0x", ": {serviceId 0xF, services (the host's)} {serviceId 0x10, services 0x0} "
          "{serviceId 0x13, services module+0x", "} {serviceId 0x", ", services 0x0} then {0x0, 0x0} at module+0x"}},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runGaugehost({"inspect", c.module});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::size_t at = 0;
        for (const std::string& part : c.parts) {
            at = run.out.find(part, at);
            ASSERT_NE(at, std::string::npos) << c.module << ": " << part << "\nin:\n" << run.out;
            at += part.size();
        }
        EXPECT_EQ(run.out.find('\n', at), run.out.find("\nGaugeHeader at ")) << c.module << ": the line ends there\n" << run.out;
    }
}

TEST(Inspect, ShowsAModulesTextEscaped) {
    const ProgramRun run = runGaugehost({"inspect", fixturePath("overlapping_boxes")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(": \"boxes\\x1B[2J\"\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
}

}  // namespace
}  // namespace gaugehost_test
