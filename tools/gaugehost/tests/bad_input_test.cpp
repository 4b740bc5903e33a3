// Bad input meets one clear line on stderr and a non-zero exit: no crash
// dialog, no hang, no partial PNG.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

// The headers of a 64-bit DLL: what the Windows loader and the host look at first.
std::string sixtyFourBitDll() {
    std::string bytes(512, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;                                      // e_lfanew
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    bytes[0x44] = char(0x64);                                // Machine 0x8664
    bytes[0x45] = char(0x86);
    bytes[0x54] = char(0xF0);                                // SizeOfOptionalHeader 240
    bytes[0x56] = 0x22;                                      // Characteristics: executable, large address aware,
    bytes[0x57] = 0x20;                                      // DLL
    bytes[0x58] = 0x0B;                                      // Magic 0x20B: PE32+
    bytes[0x59] = 0x02;
    return bytes;
}

class BadInput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = scratchFolder();
        writeFile(folder + "\\not_a_dll.gau", "not a module, just text\n");
        writeFile(folder + "\\sixty_four.gau", sixtyFourBitDll());
        writeFile(folder + "\\bad.csv", "time,61\n0,100\n1,abc\n");
        writeFile(folder + "\\bad.json", "{\"gauges\": [],\n \"zom\": 2}\n");
    }
    static std::string folder;
};
std::string BadInput::folder;

TEST_F(BadInput, EachGetsOneLineAndANonZeroExitAndLeavesNoPng) {
    const std::string velmira = gauge_test::modulePath("velmira");
    const std::string png = folder + "\\out.png";
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"render", folder + "\\missing.gau", "-o", png}, "missing.gau: no such file"},
        {{"render", folder + "\\not_a_dll.gau", "-o", png}, "not_a_dll.gau: not a Windows DLL"},
        {{"render", folder + "\\sixty_four.gau", "-o", png}, "a 64-bit (x86-64) DLL; the host loads only 32-bit modules"},
        {{"inspect", fixturePath("no_exports")}, "does not export ImportTable and Linkage by name: not a gauge module"},
        {{"render", velmira, "--set", "61", "-o", png}, "malformed --set \"61\""},
        {{"render", velmira, "--set", "speed=250", "-o", png}, "--set VAR \"speed\" is not a whole number"},
        {{"render", velmira, "--set", "61=fast", "-o", png}, "--set VALUE \"fast\" is not a number"},
        {{"click", velmira, "25", "10"}, "(25, 10) lies outside the gauge's 25 x 50 pixels"},
        {{"click", velmira, "-1", "10"}, "(-1, 10) lies outside the gauge's 25 x 50 pixels"},
        {{"render", velmira, "-o", folder + "\\no such folder\\out.png"}, "out.png: cannot be written"},
        {{"render", fixturePath("crashing_update"), "-o", png}, "onUpdate crashed: access violation (0xC0000005)"},
        {{"render", fixturePath("jumps_to_null"), "-o", png},
         "onUpdate crashed: access violation (0xC0000005) at 0x0, outside every loaded image"},
        {{"render", fixturePath("wrecks_stack"), "-o", png}, "onUpdate ended the process without a report, exit status 0x"},
        {{"render", velmira}, "-o FILE.png is required"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"render", velmira, "--flight", folder + "\\bad.csv", "--at", "1", "-o", png},
         "bad.csv:3: column 2 (61): \"abc\" is not a number"},
        {{"render", velmira, "--at", "1", "-o", png}, "--flight FILE.csv and --at SECONDS go together"},
        {{"render", "--layout", folder + "\\bad.json", "-o", png}, "bad.json:2: unknown key \"zom\""},
        {{"render", "--layout", folder + "\\bad.json", velmira, "-o", png}, "a module or --layout, not both"},
    };
    for (const auto& c : cases) {
        std::remove(png.c_str());
        const ProgramRun run = runGaugehost(c.arguments, 30);
        const std::string what = c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
        ASSERT_TRUE(run.finished) << what;
        EXPECT_NE(run.exitCode, 0) << what;
        EXPECT_TRUE(run.out.empty()) << what << ": " << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
        EXPECT_EQ(run.err.rfind("gaugehost: ", 0), 0u) << what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ(GetFileAttributesA(png.c_str()), INVALID_FILE_ATTRIBUTES) << what << " left " << png;
    }
}

TEST_F(BadInput, CheckRefusesWhatIsNoPeFileAndReportsDamagedOnesAsFindings) {
    for (const char* file : {"missing.gau", "not_a_dll.gau"}) {
        const ProgramRun run = runGaugehost({"check", folder + "\\" + file, gauge_test::modulePath("velmira")});
        EXPECT_EQ(run.exitCode, 2) << file;
        EXPECT_TRUE(run.out.empty()) << file << ": " << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << file << ": " << run.err;
    }
    const ProgramRun run = runGaugehost({"check", folder + "\\sixty_four.gau", fixturePath("no_exports")});
    EXPECT_EQ(run.exitCode, 1);
    for (const char* line : {"sixty_four.gau: a 64-bit (x86-64) DLL; the host loads only 32-bit modules [file]",
                             "no_exports.gau: does not export ImportTable and Linkage by name: not a gauge module [exports]",
                             "checked 2 modules: 0 clean, 2 with findings (2 findings)"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

TEST_F(BadInput, TimeoutOutsideItsLimitsIsNamedWithItsValue) {
    const ProgramRun run = runGaugehost({"check", "--timeout", "700", gauge_test::modulePath("velmira")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "gaugehost: --timeout 700 must be more than 0 and at most 600 seconds\n");
}

}  // namespace
}  // namespace gaugehost_test
