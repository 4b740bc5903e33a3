// `gaugehost check` as a user runs it: clean on every shipped module, and
// each fault of the fixture modules reported by its own line.
#include <gtest/gtest.h>
#include <windows.h>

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
        std::vector<std::string> lines;   // the findings and notes ("note: ..."), in order
    } cases[] = {
        {"read_only_records",
         {"element 0x1000 (StaticImage) lies in read-only memory; the host writes into its records [memory]",
          "children list of element 0x1000 (StaticImage) lies in read-only memory; the host writes into its records [memory]",
          "element 0x1500 (StaticImage) lies in read-only memory; the host writes into its records [memory]"}},
        {"unterminated_children", {"children list of element 0x1000 (StaticImage) has no terminator within its section [tree]"}},
        // What render draws and the module-wide tests refuse, check refuses too.
        {"stray_fields",
         {"element 0x1000 (StaticImage) has imageFlags 0x0; the host expects bit 0 set in every element [fields]",
          "element 0x1500 (StaticImage): previousElement, instrumentFlags and reserved are not all zero [fields]"}},
        {"wrong_ordinals",
         {"ImportTable is exported as ordinal 2; the host expects ordinal 1 [exports]",
          "Linkage is exported as ordinal 1; the host expects ordinal 2 [exports]"}},
        {"wrong_depth", {"bitmap 0x1000 (4096) has 4 bits per pixel; the host draws 8-bit bitmaps [bitmap]"}},
        {"crashing_update", {"onUpdate crashed: access violation (0xC0000005) at crashing_update.gau+0x"}},
        {"hanging_draw", {"onDraw did not return within 0.5 s [hang]"}},
        {"misordered_routines",
         {"onDraw calls updateElements; the host expects only drawElements [lifecycle]",
          "onDraw calls drawElements 0 times; the host expects it once [lifecycle]",
          "onKill calls unregisterMouseRects after killElements; the host expects it before [lifecycle]"}},
        {"unserved_slot", {"onUpdate calls service slot 30, which the host does not serve [lifecycle]"}},
        {"pops_too_much", {"onInitialize popped 12 bytes; a stdcall routine of this form pops 0 [convention]"}},
        {"clobbers_ebx", {"onUpdate clobbered ebx [convention]"}},
        {"leaves_x87_value", {"onUpdate left 1 value on the x87 stack [convention]"}},
        {"jumps_to_null", {"onUpdate crashed: access violation (0xC0000005) at 0x0, outside every loaded image [crash]"}},
        {"wrecks_stack", {"onUpdate ended the process without a report, exit status 0x"}},
        {"misplaced_version", {"a version block lies under resource 2; the host reads the one under id 1 [version]"}},
        // {0x10, 0} where the zero pair belongs: the host reads on into Linkage.
        {"overrun_imports",
         {"note: ImportTable entry 1 (service 0x10), entry 2 (service 0x13), entry 3 (service 0x",
          "ImportTable entry 2 (service 0x13) has a services word that is not zero at load, where the host expects zero "
          "(is the zero pair that ends the table missing?) [imports]"}},
        // The same table alone in a section: the section ends before any zero pair.
        {"unended_imports",
         {"ImportTable has no zero pair ending it within its section [imports]",
          "the routines were not run: the host cannot write its services address [lifecycle]"}},
    };
    std::vector<std::string> arguments = {"check", "--timeout", "0.5"};
    for (const auto& c : cases) arguments.push_back(fixturePath(c.fixture));
    arguments.push_back(gauge_test::modulePath(shippedModules[0]));
    const ProgramRun run = runGaugehost(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);

    std::size_t findings = 0, notes = 0;
    for (const auto& c : cases)
        for (const std::string& line : c.lines) {
            const std::string start = fixturePath(c.fixture) + ": " + line;
            EXPECT_NE(run.out.find(start), std::string::npos) << "missing: " << start << "\nin:\n" << run.out;
            ++(line.rfind("note: ", 0) == 0 ? notes : findings);
        }
    const std::string noted = notes ? ", " + std::to_string(notes) + (notes == 1 ? " note" : " notes") : "";
    EXPECT_NE(run.out.find("checked " + std::to_string(std::size(cases) + 1) + " modules: 1 clean, " +
                               std::to_string(std::size(cases)) + " with findings (" + std::to_string(findings) +
                               " findings" + noted + ")\n"),
              std::string::npos)
        << run.out;
}

// The speed tape's failure list with its all-zero entry made {1, 3, 0}: the
// walk runs on through the children list after it to some twelve zero
// bytes within the section, which check and render must not take for its end.
TEST(Check, AFailureListThatRunsIntoTheNextRecordIsCaught) {
    std::string bytes = readFile(gauge_test::modulePath("velmira"));
    const std::string entry("\x01\0\0\0\x03\0\0\0\0\0\0\0", 12), list = entry + std::string(12, '\0');
    const std::size_t at = bytes.find(list);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(list, at + 1), std::string::npos) << "the tape's failure list is not the only one of its bytes";
    bytes.replace(at + entry.size(), entry.size(), entry);
    const std::string mutant = scratchFolder() + "\\velmira.gau";
    writeFile(mutant, bytes);
    const std::string finding = "failure list of element 0x2000 (MovingImage) runs into the children list of element "
                                "0x1000 (StaticImage) before its all-zero entry";
    const ProgramRun check = runGaugehost({"check", mutant});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find(mutant + ": " + finding + " [tree]\n"), std::string::npos) << check.out;
    const ProgramRun render = runGaugehost({"render", mutant, "-o", scratchFolder() + "\\mutant.png"});
    EXPECT_EQ(render.exitCode, 2);
    EXPECT_NE(render.err.find(finding), std::string::npos) << render.err;
}

TEST(Check, JsonGivesEachFindingItsRuleSeverityAndLocation) {
    const ProgramRun run = runGaugehost({"check", "--json", fixturePath("wrong_depth"), gauge_test::modulePath(shippedModules[0])});
    EXPECT_EQ(run.exitCode, 1);
    for (const std::string part : {
             "{\"schema\": 2, \"version\": ",
             "{\"rule\": \"bitmap\", \"severity\": \"fault\", \"message\": \"bitmap 0x1000 (4096) has 4 bits per pixel; the host draws "
             "8-bit bitmaps\", \"location\": {\"module\": ",
             "wrong_depth.gau\", \"record\": \"element 0x1000 (StaticImage)\", \"offset\": ",
             "\"clean\": true, \"faultCount\": 0, \"noteCount\": 0, \"findings\": []}",
             "\"moduleCount\": 2, \"cleanCount\": 1, \"faultCount\": 1, \"noteCount\": 0}\n",
         })
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nin:\n" << run.out;
}

// A note points at something that still loads and runs: the module stays clean.
TEST(Check, NotesLeaveAModuleClean) {
    const std::string renamed = scratchFolder() + "\\renamed.gau";
    ASSERT_TRUE(CopyFileA(gauge_test::modulePath("velmira").c_str(), renamed.c_str(), FALSE));
    const ProgramRun run = runGaugehost({"check", renamed, fixturePath("overlapping_boxes")});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const std::string line : {
             "renamed.gau: note: the export directory names the module \"velmira.gau\", not \"renamed.gau\" as its file "
             "does [export-name]\n",
             "overlapping_boxes.gau: note: mouse area 2 overlaps mouse area 1, which is hit first there [mouse-overlap]\n",
             "checked 2 modules: 2 clean, 0 with findings (0 findings, 2 notes)\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

TEST(Check, RulesAreListedAndSelectedById) {
    const ProgramRun list = runGaugehost({"check", "--list-rules"});
    EXPECT_EQ(list.exitCode, 0);
    for (const char* line : {"\nconvention      fault ", "\nmouse-overlap   note  ", "\nimport-service  note  "})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << "\nin:\n" << list.out;

    const ProgramRun only = runGaugehost({"check", "--rules", "exports", fixturePath("wrong_depth"), fixturePath("wrong_ordinals")});
    EXPECT_EQ(only.exitCode, 1);
    EXPECT_EQ(only.out.find("[bitmap]"), std::string::npos) << only.out;
    EXPECT_NE(only.out.find("checked 2 modules: 1 clean, 1 with findings (2 findings)\n"), std::string::npos) << only.out;

    const ProgramRun unknown = runGaugehost({"check", "--rules", "exports,frobs", fixturePath("wrong_depth")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "gaugehost: --rules: unknown rule \"frobs\" (check --list-rules lists them)\n");
}

}  // namespace
}  // namespace gaugehost_test
