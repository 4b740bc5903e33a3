// `gaugehost check` as a user runs it: clean on every shipped module, and
// each fault of the fixture modules reported by its own line.
#include <gtest/gtest.h>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

const char* const shippedModules[] = {GAUGEHOST_SHIPPED_MODULES};

TEST(Check, EveryShippedModuleIsClean) {
    std::vector<std::string> arguments = {"check"};
    for (const char* module : shippedModules) arguments.push_back(gauge_test::modulePath(module));
    const ProgramRun run = runGaugehost(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::size_t count = std::size(shippedModules);
    EXPECT_EQ(run.out, "checked " + std::to_string(count) + " module" + (count == 1 ? "" : "s") + ": " +
                           std::to_string(count) + " clean, 0 with findings (0 findings)\n");
}

TEST(Check, ReportsEachBrokenModuleAndGoesOn) {
    const struct {
        const char* fixture;
        std::vector<std::string> lines;   // the findings, in order
    } cases[] = {
        {"read_only_records",
         {"element 0x1000 (StaticImage) lies in read-only memory; the host writes into its records [memory]",
          "children list of element 0x1000 (StaticImage) lies in read-only memory; the host writes into its records [memory]",
          "element 0x1500 (StaticImage) lies in read-only memory; the host writes into its records [memory]"}},
        {"unterminated_children", {"children list of element 0x1000 (StaticImage) has no terminator within its section [tree]"}},
        {"wrong_ordinals",
         {"ImportTable is exported as ordinal 2; the host expects ordinal 1 [exports]",
          "Linkage is exported as ordinal 1; the host expects ordinal 2 [exports]"}},
        {"wrong_depth", {"bitmap 4096 has 4 bits per pixel; the host draws 8-bit bitmaps [bitmap]"}},
        {"crashing_update", {"onUpdate crashed: access violation (0xC0000005) at crashing_update.gau+0x"}},
        {"hanging_draw", {"onDraw did not return within 1 s [hang]"}},
        {"misordered_routines",
         {"onDraw calls updateElements; the host expects only drawElements [lifecycle]",
          "onDraw calls drawElements 0 times; the host expects it once [lifecycle]",
          "onKill calls unregisterMouseRects after killElements; the host expects it before [lifecycle]"}},
        {"unserved_slot", {"onUpdate calls service slot 30, which the host does not serve [lifecycle]"}},
    };
    std::vector<std::string> arguments = {"check", "--timeout", "1"};
    for (const auto& c : cases) arguments.push_back(fixturePath(c.fixture));
    arguments.push_back(gauge_test::modulePath(shippedModules[0]));
    const ProgramRun run = runGaugehost(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);

    std::string expected;
    std::size_t findings = 0;
    for (const auto& c : cases)
        for (const std::string& line : c.lines) {
            const std::string start = fixturePath(c.fixture) + ": " + line;
            const std::size_t at = run.out.find(start);
            EXPECT_NE(at, std::string::npos) << "missing: " << start << "\nin:\n" << run.out;
            ++findings;
        }
    EXPECT_NE(run.out.find("checked 9 modules: 1 clean, 8 with findings (" + std::to_string(findings) + " findings)\n"),
              std::string::npos)
        << run.out;
}

TEST(Check, JsonListsEveryModuleWithItsFindings) {
    const ProgramRun run = runGaugehost({"check", "--json", fixturePath("wrong_depth"), gauge_test::modulePath(shippedModules[0])});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("{\"check\": \"bitmap\", \"message\": \"bitmap 4096 has 4 bits per pixel; the host draws 8-bit bitmaps\"}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"clean\": true, \"findings\": []}"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"checked\": 2, \"clean\": 1, \"findings\": 1}"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace gaugehost_test
