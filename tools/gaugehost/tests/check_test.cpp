// `gaugehost check` as a user runs it: clean on every shipped module, and
// each fault of the fixture modules reported by its own line.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "framework/linkage.h"
#include "gauge_module.h"
#include "module_rules.h"
#include "program_run.h"
#include "recording_services.h"
#include "version_info.h"

namespace gaugehost_test {
namespace {

// The macro supplies the initializers of this array. Element 0 doubles as the known good module in
// tests below, so the list must not be empty and its first module must pass check without a note.
const char* const shippedModules[] = {GAUGEHOST_SHIPPED_MODULES};

// Checks all the modules in one run and compares the whole output. A finding or a note on any of
// them adds text and fails the test, and the output in the failure message names the module.
TEST(Check, EveryShippedModuleIsClean) {
    std::vector<std::string> arguments = {"check"};
    for (const char* module : shippedModules) arguments.push_back(gauge_test::modulePath(module));
    const ProgramRun run = runGaugehost(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The expected text follows the length of the list, including the singular "module" when there
    // is just one.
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
          "onKill calls unregisterMouseRects after killElements; the host expects it before [lifecycle]",
          "onDraw with the services word empty crashed: access violation (0xC0000005) at misordered_routines.gau+0x"}},
        {"unserved_slot", {"onUpdate calls service slot 30, which the host does not serve [lifecycle]"}},
        {"pops_too_much",
         {"onInitialize popped 12 bytes; a stdcall routine of this form pops 0 [convention]",
          "onInitialize, again popped 12 bytes; a stdcall routine of this form pops 0 [convention]",
          "onInitialize with the services word empty popped 12 bytes; a stdcall routine of this form pops 0 [convention]"}},
        {"clobbers_ebx",
         {"onUpdate clobbered ebx [convention]",
          "onUpdate after the host replaced its services address clobbered ebx [convention]",
          "onUpdate with the services word empty clobbered ebx [convention]"}},
        {"leaves_x87_value",
         {"onUpdate left 1 value on the x87 stack [convention]",
          "onUpdate after the host replaced its services address left 1 value on the x87 stack [convention]",
          "onUpdate with the services word empty left 1 value on the x87 stack [convention]"}},
        {"jumps_to_null", {"onUpdate crashed: access violation (0xC0000005) at 0x0, outside every loaded image [crash]"}},
        {"wrecks_stack", {"onUpdate ended the process without a report, exit status 0x"}},
        {"misplaced_version", {"a version block lies under resource 2; the host reads the one under id 1 [version]"}},
        // {0x10, 0} where the zero pair belongs: the host reads on into Linkage.
        {"overrun_imports",
         {"ImportTable entry 1 (service 0x10), entry 2 (service 0x13), entry 3 (service 0x",
          "ImportTable entry 2 (service 0x13) has a services word that is not zero at load, where the host expects zero "
          "(is the zero pair that ends the table missing?) [imports]"}},
        // The same table alone in a section: the section ends before any zero pair.
        {"unended_imports",
         {"ImportTable has no zero pair ending it within its section [imports]",
          "the routines were not run: the host cannot write its services address [lifecycle]"}},
        // What the module-wide tests hold every module to, check holds it to too.
        {"two_gauges", {"Linkage lists 2 gauge headers; a module carries one gauge [linkage]"}},
        {"refuses_thread_attach",
         {"DllMain for reason 2 (thread attach) answers 0; a module answers TRUE (1) for every reason [load]"}},
        {"no_version", {"the module has no version block under resource id 1 [version]"}},
        {"odd_version",
         {"the version block's file version is not its product version [version]",
          "the version block's flags is 0x1, not 0x0 [version]", "the version block has no LegalCopyright [version]"}},
        {"unsized_plate", {"bitmap 0x1500 (5376) gives image size 0; the conventions want row stride x height, 16 [bitmap]"}},
        {"important_plate", {"bitmap 0x1500 (5376) gives 16 important colours, not 256 or 0 [bitmap]"}},
        {"trailing_plate", {"bitmap 0x1500 (5376) holds 4 bytes after its rows [bitmap]"}},
        {"palette_plate", {"bitmap 0x1500 (5376) has palette entry 0 with fourth byte 1, not 0 [bitmap]"}},
        {"language_plate",
         {"the module files its resources under languages 1033 and 1036; a module files them under one [bitmap]"}},
        {"answers_zero", {"onUpdate answers 0, not what its last call, updateElements, answered (4123) [lifecycle]"}},
        {"event_in_update",
         {"onUpdate calls sendEvent; the host expects events of a routine only in onInitialize, after initializeElements "
          "[lifecycle]"}},
        {"initializes_once",
         {"onInitialize makes other calls the second time; the host expects the same calls every time [lifecycle]"}},
        {"busy_module_init",
         {"onModuleInit or onModuleDeinit changes Linkage or the ImportTable; both do nothing [lifecycle]"}},
        {"answers_unbound", {"onUpdate answers 1 with the services word empty; the host expects 0 [lifecycle]"}},
        {"keeps_services",
         {"onUpdate after the host replaced its services address crashed: access violation (0xC0000005) at 0x0"}},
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

// The fixtures that break a rule of the module-wide tests, loaded as those
// tests load a module and read by the same rules: each breaks what check
// reports of it above.
TEST(Check, TheModuleWideRulesRefuseWhatCheckRefuses) {
    using gauge_test::BitmapResource;
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    auto plate = [&](HMODULE module) { return gauge_test::bitmapBreaches(*BitmapResource::find(module, 0x1500, english)); };
    using Breaches = std::vector<std::string>;
    const struct {
        const char* fixture;
        std::function<void(HMODULE, const std::string&)> refused;
    } cases[] = {
        {"two_gauges",
         [](HMODULE module, const std::string&) {
             EXPECT_FALSE(gauge_test::listsOneGauge(*reinterpret_cast<panel::Linkage*>(GetProcAddress(module, "Linkage"))));
         }},
        {"refuses_thread_attach",
         [](HMODULE module, const std::string&) {
             EXPECT_EQ(gauge_test::reasonsRefused(module), std::vector<DWORD>{DLL_THREAD_ATTACH});
         }},
        {"no_version", [&](HMODULE module, const std::string&) {
             EXPECT_EQ(FindResourceExA(module, RT_VERSION, MAKEINTRESOURCEA(1), english), nullptr);
         }},
        {"odd_version",
         [](HMODULE, const std::string& path) {
             const gauge_test::VersionInfo version(path);
             ASSERT_TRUE(version.present());
             EXPECT_NE(version.fixed().dwProductVersionLS, version.fixed().dwFileVersionLS);
             EXPECT_EQ(version.fixed().dwFileFlags, 1u);
             EXPECT_FALSE(version.string("LegalCopyright"));
         }},
        {"unsized_plate", [&](HMODULE module, const std::string&) { 
             EXPECT_EQ(plate(module), (Breaches{"image size stride x height", "palette and rows, nothing after them"}));
         }},
        {"important_plate", [&](HMODULE module, const std::string&) { EXPECT_EQ(plate(module), Breaches{"256 or 0 important colours"}); }},
        {"trailing_plate", [&](HMODULE module, const std::string&) { EXPECT_EQ(plate(module), Breaches{"palette and rows, nothing after them"}); }},
        {"palette_plate", [&](HMODULE module, const std::string&) { EXPECT_EQ(plate(module), Breaches{"palette entries ending in 0"}); }},
        {"language_plate",
         [&](HMODULE module, const std::string&) { EXPECT_FALSE(BitmapResource::find(module, 0x1500, english)); }},
    };
    // The routines as the lifecycle tests drive them, against a table that records their calls.
    using gauge_test::RecordingServices;
    auto routines = [](HMODULE module, RecordingServices& services) -> const panel::GaugeRoutines& {
        reinterpret_cast<panel::ImportTable*>(GetProcAddress(module, "ImportTable"))->panel.services = &services.table;
        return reinterpret_cast<panel::Linkage*>(GetProcAddress(module, "Linkage"))->gauges[0]->routines;
    };
    const struct {
        const char* fixture;
        std::function<void(HMODULE, RecordingServices&)> refused;
    } driven[] = {
        {"answers_zero",
         [&](HMODULE module, RecordingServices& services) {
             services.results[gauge_test::UpdateElements] = 1027;
             EXPECT_NE(routines(module, services).onUpdate(), 1027);
         }},
        {"event_in_update",
         [&](HMODULE module, RecordingServices& services) {
             routines(module, services).onUpdate();
             ASSERT_EQ(services.calls.size(), 2u);
             EXPECT_EQ(services.calls[1].slot, gauge_test::SendEvent);
         }},
        {"initializes_once",
         [&](HMODULE module, RecordingServices& services) {
             routines(module, services).onInitialize();
             const auto once = services.calls;
             services.clear();
             routines(module, services).onInitialize();
             EXPECT_NE(services.calls, once);
         }},
        {"answers_unbound",
         [&](HMODULE module, RecordingServices& services) {
             const panel::GaugeRoutines& r = routines(module, services);
             reinterpret_cast<panel::ImportTable*>(GetProcAddress(module, "ImportTable"))->panel.services = nullptr;
             EXPECT_NE(r.onUpdate(), 0);
         }},
        {"keeps_services",
         [&](HMODULE module, RecordingServices& services) {
             const panel::GaugeRoutines& r = routines(module, services);
             r.onUpdate();
             static int otherCalls;
             otherCalls = 0;
             panel::PanelServices other = services.table;
             other.updateElements = [](panel::ElementHeader*) __attribute__((stdcall)) { return ++otherCalls; };
             reinterpret_cast<panel::ImportTable*>(GetProcAddress(module, "ImportTable"))->panel.services = &other;
             r.onUpdate();
             EXPECT_EQ(otherCalls, 0);
             EXPECT_EQ(services.calls.size(), 2u);
         }},
        {"busy_module_init",
         [](HMODULE module, RecordingServices&) {
             auto& linkage = *reinterpret_cast<panel::Linkage*>(GetProcAddress(module, "Linkage"));
             linkage.onModuleInit();
             EXPECT_NE(linkage.reserved[0], 0u);
         }},
    };
    for (const auto& c : driven) {
        SCOPED_TRACE(c.fixture);
        HMODULE module = LoadLibraryA(fixturePath(c.fixture).c_str());
        ASSERT_NE(module, nullptr);
        {
            RecordingServices services;
            c.refused(module, services);
            reinterpret_cast<panel::ImportTable*>(GetProcAddress(module, "ImportTable"))->panel.services = nullptr;
        }
        FreeLibrary(module);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = fixturePath(c.fixture);
        HMODULE module = LoadLibraryA(path.c_str());
        ASSERT_NE(module, nullptr);
        c.refused(module, path);
        FreeLibrary(module);
    }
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
    // The pieces break off where a value depends on the build or the machine: the version, the
    // folder of the module and the offset. They cover the faulty module, the clean one and the
    // closing totals.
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
    const ProgramRun run = runGaugehost({"check", fixturePath("overlapping_boxes")});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const std::string line : {
             "overlapping_boxes.gau: note: mouse area 2 overlaps mouse area 1, which is hit first there [mouse-overlap]\n",
             "checked 1 module: 1 clean, 0 with findings (0 findings, 1 note)\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

// The export directory carries the file's name letter for letter, as the
// module-wide tests hold it: a renamed copy, or one whose name differs in
// case alone, is refused.
TEST(Check, ARenamedModuleIsRefused) {
    // A folder of their own: the scratch folder may hold a velmira.gau already.
    const std::string folder = scratchFolder() + "\\renamed";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::vector<std::string> arguments = {"check"};
    for (const char* name : {"renamed", "Velmira"}) {
        arguments.push_back(folder + "\\" + name + ".gau");
        ASSERT_TRUE(CopyFileA(gauge_test::modulePath("velmira").c_str(), arguments.back().c_str(), FALSE));
    }
    const ProgramRun run = runGaugehost(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    for (const std::string line : {
             "renamed.gau: the export directory names the module \"velmira.gau\", not \"renamed.gau\" as its file does "
             "[export-name]\n",
             "Velmira.gau: the export directory names the module \"velmira.gau\", not \"Velmira.gau\" as its file does "
             "[export-name]\n",
             "checked 2 modules: 0 clean, 2 with findings (2 findings)\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

TEST(Check, RulesAreListedAndSelectedById) {
    const ProgramRun list = runGaugehost({"check", "--list-rules"});
    EXPECT_EQ(list.exitCode, 0);
    for (const char* line : {"\nconvention      fault ", "\nmouse-overlap   note  ", "\nimport-service  fault "})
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
