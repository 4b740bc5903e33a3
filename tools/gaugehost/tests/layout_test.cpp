// Panel layouts: read, written and read again alike, refused with the line
// of their first fault, and their module files found beside them.
#include <gtest/gtest.h>

#include "core/base/host_error.h"
#include <windows.h>

#include <algorithm>

#include "core/base/whole_file.h"
#include "core/inputs/layout.h"
#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

using gaugehost::Layout;

// Each layout goes round twice, through parseLayout in memory and through readLayout from disk,
// and must compare equal both times. The first holds backslashes and quotes, which layoutText has
// to escape, and the largest values accepted, 4096 for a position and 8 for zoom. The second has
// an empty list and the smallest zoom.
TEST(Layout, WrittenAndReadBackIsTheSameLayout) {
    const std::string file = scratchFolder() + "\\panel.json";
    const Layout layouts[] = {
        {.gauges = {{.module = "velmira.gau", .x = 0, .y = 0},
                    {.module = "..\\gauges\\a \"quoted\" name.gau", .x = 4096, .y = 17}},
         .zoom = 8},
        {.gauges = {}, .zoom = 1},
    };
    for (const Layout& layout : layouts) {
        EXPECT_EQ(gaugehost::parseLayout(gaugehost::layoutText(layout), "p.json"), layout) << gaugehost::layoutText(layout);
        writeFile(file, gaugehost::layoutText(layout));
        EXPECT_EQ(gaugehost::readLayout(file), layout);
    }
    // Written by hand, in any order and spacing, after a byte order mark; zoom left out is 1.
    EXPECT_EQ(gaugehost::parseLayout("\xEF\xBB\xBF" R"({"gauges":[{"y":5,"module":"dorn.gau","x":7}, {"module":"dorn2.gau"}]})", "p.json"),
              (Layout{.gauges = {{.module = "dorn.gau", .x = 7, .y = 5}, {.module = "dorn2.gau"}}, .zoom = 1}));
}

TEST(Layout, BadFilesAreRefusedWithTheLineOfTheirFault) {
    const struct {
        std::string text, message;
    } cases[] = {
        {"", "p.json:1: not JSON"},
        {"{\"gauges\": [\n  {\"module\": \"a.gau\",}\n]}", "p.json:2: not JSON"},
        {"{\"gauges\": []}\n,", "p.json:2: not JSON"},
        {"[\n]", "p.json:1: a layout is a JSON object"},
        {"{\n  \"gauges\": [\n    {\"module\": \"a.gau\", \"x\": 0},\n    {\"module\": \"b.gau\", \"X\": 1}\n  ]\n}",
         "p.json:4: unknown key \"X\" (a gauge has \"module\", \"x\" and \"y\")"},
        {"{\"gauges\": [],\n \"scale\": 2}", "p.json:2: unknown key \"scale\" (a layout has \"gauges\" and \"zoom\")"},
        {"{\"gauges\": [],\n \"gauges\": []}", "p.json:2: \"gauges\" is given twice"},
        {"{\"gauges\": {}}", "p.json:1: \"gauges\" is a list"},
        {"{\"gauges\": [\n 1]}", "p.json:2: each gauge is an object"},
        {"{\"gauges\": [\n {\"x\": 1}\n]}", "p.json:2: gauge 0 names no \"module\""},
        {"{\"gauges\": [\r\n{\"module\": \"a.gau\"},\r {\"x\": 1}\r]}", "p.json:3: gauge 1 names no \"module\""},
        {"{\"gauges\": [\n {\"module\": \"velmira.gau\\u0000.txt\"}]}",
         "p.json:2: \"module\" \"velmira.gau\\x00.txt\" holds a control byte"},
        {"{\"gauges\": [{\"module\": \"a\\u001B[2J.gau\"}]}", "p.json:1: \"module\" \"a\\x1B[2J.gau\" holds a control byte"},
        {"{\"gauges\": [{\"module\": \"" + std::string(2000, 'm') + "\"}]}",
         "p.json:1: \"module\" \"" + std::string(30, 'm') + "…" + std::string(31, 'm') +
             "\" is longer than a file name may be (1024 bytes)"},
        {"{\"gauges\": [{\"" + std::string(200000, 'k') + "\": 1}]}",
         "p.json:1: unknown key \"" + std::string(30, 'k') + "…" + std::string(31, 'k') + "\" ("},
        {"{\"gauges\": [{\"module\": \"\xC3\"}]}", "p.json:1: not JSON"},
        {"{\"gauges\": [\n {\"module\": 5}]}", "p.json:2: \"module\" is a file name in quotes"},
        {"{\"gauges\": [\n {\"module\": \"\"}]}", "p.json:2: \"module\" is empty"},
        {"{\"gauges\": [\n {\"module\": \"a.gau\",\n  \"x\": -3}]}",
         "p.json:3: \"x\" is a whole number of gauge pixels from 0 to 4096, not -3"},
        {"{\"gauges\": [{\"module\": \"a.gau\", \"y\": 1.5}]}", "p.json:1: \"y\" is a whole number of gauge pixels"},
        {"{\"gauges\": [],\n\n \"zoom\": 9}", "p.json:3: \"zoom\" is a whole number from 1 to 8, not 9"},
        {"{\"gauges\": [], \"zoom\": \"3\"}", "p.json:1: \"zoom\" is a whole number from 1 to 8"},
        {"{\"zoom\": 2\n}", "p.json:2: the layout has no \"gauges\""},
    };
    for (const auto& c : cases) {
        try {
            gaugehost::parseLayout(c.text, "p.json");
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const gaugehost::HostError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

// A layout names its modules in UTF-8, and they are found by that name
// whatever the system's code page; a device is refused before it is read,
// and a file past the layout's size limit at that limit.
TEST(Layout, ModulesNamedOutsideAsciiAreFoundDrawnAndChecked) {
    const std::string folder = scratchFolder() + "\\p\xC3\xA4nel", layout = folder + "\\\xC3\xBC.json";
    const std::string module = "\xC3\xBCn\xC3\xAF\xE2\x82\xAC.gau", png = folder + "\\\xC3\xB6.png";
    CreateDirectoryW(gaugehost::wideOf(folder).c_str(), nullptr);
    writeFile(folder + "\\" + module, readFile(gauge_test::modulePath("velmira")));
    writeFile(layout, gaugehost::layoutText({.gauges = {{.module = module}}}));
    EXPECT_EQ(gaugehost::readLayout(layout).gauges.at(0).module, module);
    const ProgramRun run = runGaugehost({"render", "--layout", layout, "-o", png});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(readFile(png).empty());
    // check drives the module in a child of its own, started by the same name,
    // and finds nothing but the name its export directory gives the copy.
    const ProgramRun check = runGaugehost({"check", folder + "\\" + module});
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_NE(check.out.find(": the export directory names the module \"velmira.gau\", not \"\\xC3\\xBCn\\xC3\\xAF\\xE2\\x82\\xAC.gau\" "
                             "as its file does [export-name]\nchecked 1 module: 0 clean, 1 with findings (1 finding)\n"),
              std::string::npos)
        << check.out;
    try {
        gaugehost::readLayout("Z:\\dev\\zero");
        ADD_FAILURE() << "/dev/zero was read";
    } catch (const gaugehost::HostError& error) {
        EXPECT_STREQ(error.what(), "Z:\\dev\\zero: is a device, not a file");
    }
    const std::string large = folder + "\\large.json";
    writeFile(large, std::string((1 << 20) + 1, ' '));
    try {
        gaugehost::readLayout(large);
        ADD_FAILURE() << "a file past the limit was read";
    } catch (const gaugehost::HostError& error) {
        EXPECT_NE(std::string(error.what()).find("large.json: larger than a layout file may be (1 MB)"), std::string::npos)
            << error.what();
    }
}

// However many gauges cannot be drawn, a few warnings say why and one line
// counts the rest, and hundreds of them at a high zoom are still drawn.
TEST(Layout, ManyMissingModulesGiveAFewWarnings) {
    const std::string layout = scratchFolder() + "\\missing.json", png = scratchFolder() + "\\missing.png";
    gaugehost::Layout missing;
    // Only the module is set, so the gauges share one default position.
    for (int i = 0; i < 300; ++i) missing.gauges.push_back({.module = "missing" + std::to_string(i) + ".gau"});
    writeFile(layout, gaugehost::layoutText(missing));
    const ProgramRun run = runGaugehost({"render", "--layout", layout, "-o", png});
    EXPECT_EQ(run.exitCode, 1);
    // Three warnings and one line of count: 300 gauges less the 3 named leaves the 297 looked for
    // below.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 4) << run.err;
    EXPECT_NE(run.err.find("gauge 0 not drawn: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("and 297 more gauges not drawn"), std::string::npos) << run.err;
    // With the first picture gone, a PNG found at the end must come from the second run.
    std::remove(png.c_str());

    // 700 crossed boxes of 320 x 320 pixels, one over the other.
    missing.gauges.resize(700, missing.gauges.front());
    // The 400 gauges added are copies of gauge 0 and lie where it does. At zoom 8, a box 40 gauge
    // pixels wide becomes 320.
    missing.zoom = 8;
    writeFile(layout, gaugehost::layoutText(missing));
    const ProgramRun many = runGaugehost({"render", "--layout", layout, "-o", png});
    // Status 1 goes together with a picture here: gauges that cannot be drawn are reported, but do
    // not stop the PNG from being written.
    EXPECT_EQ(many.exitCode, 1) << many.err;
    EXPECT_NE(many.err.find("and 697 more gauges not drawn"), std::string::npos) << many.err;
    EXPECT_FALSE(readFile(png).empty());
}

// A module named by an absolute Windows path, drive, device or system DLL,
// is taken as it is written: a crossed box and a warning that names it as
// the layout does, never a loop rewriting the message with the same text.
TEST(Layout, ModulesNamedByAbsoluteWindowsPathsAreWarnedOfAndCrossed) {
    const std::string layout = scratchFolder() + "\\absolute.json", png = scratchFolder() + "\\absolute.png";
    const struct {
        const char* module;
        const char* warning;
    } cases[] = {
        {"C:\\nope.gau", "C:\\nope.gau: no such file"},
        {"\\\\.\\nul", "\\\\.\\nul: is a device, not a file"},
        {"Z:\\dev\\zero", "Z:\\dev\\zero: is a device, not a file"},
        {"C:\\windows\\system32\\kernel32.dll", "C:\\windows\\system32\\kernel32.dll: "},
        {"com1", "com1: is a device, not a file"},
    };
    for (const auto& c : cases) {
        writeFile(layout, gaugehost::layoutText({.gauges = {{.module = c.module}}}));
        const ProgramRun run = runGaugehost({"render", "--layout", layout, "-o", png}, 20);
        ASSERT_TRUE(run.finished) << c.module;
        EXPECT_EQ(run.exitCode, 1) << c.module << ": " << run.err;
        EXPECT_NE(run.err.find("gauge 0 not drawn: " + std::string(c.warning)), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(readFile(png).empty()) << c.module;
        std::remove(png.c_str());
    }
}

// A relative name starts at the layout's folder, not the working one. From Z:\panels,
// "../dist/velmira.gau" steps up out of panels into Z:\dist, with its slashes turned to
// backslashes, while a name with a drive of its own is kept as it is.
TEST(Layout, ModuleFilesAreFoundFromTheLayoutsFolder) {
    const struct {
        const char* module;
        const char* path;
    } cases[] = {
        {"velmira.gau", "Z:\\panels\\velmira.gau"},
        {"../dist/velmira.gau", "Z:\\dist\\velmira.gau"},
        {"C:\\gauges\\velmira.gau", "C:\\gauges\\velmira.gau"},
    };
    for (const auto& c : cases) EXPECT_EQ(gaugehost::modulePathIn("Z:\\panels\\panel.json", c.module), c.path);
}

// As serve shows them: from the working folder as the layout was named, or absolute as given.
TEST(Layout, ModuleFilesAreNamedFromTheWorkingFolderAsTheLayoutIs) {
    const struct {
        const char *layout, *module, *named;
    } cases[] = {
        {"dist/panel.json", "velmira.gau", "dist/velmira.gau"},
        {"dist\\panel.json", "../gauges/./velmira.gau", "gauges/velmira.gau"},
        {"panel.json", "velmira.gau", "velmira.gau"},
        {"/panels/panel.json", "velmira.gau", "/panels/velmira.gau"},
        {"dist/panel.json", "/work/velmira.gau", "/work/velmira.gau"},
        {"-", "dist/velmira.gau", "dist/velmira.gau"},
    };
    for (const auto& c : cases) EXPECT_EQ(gaugehost::moduleNamedFrom(c.layout, c.module), c.named) << c.layout << " " << c.module;
}

}  // namespace
}  // namespace gaugehost_test
