// Bad input meets one clear line on stderr and a non-zero exit: no crash
// dialog, no hang, no partial PNG.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

// The headers of a 64-bit DLL: what the Windows loader and the host look at first.
std::string sixtyFourBitDll() {
    // Built by count, so the string holds 512 zero bytes, and each header field not written below
    // reads as zero.
    std::string bytes(512, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The field is four bytes, little-endian. Only its low byte is set and the other three stay
    // zero, which gives offset 0x40, just past the 64-byte DOS header.
    bytes[0x3C] = 0x40;                                      // e_lfanew
    // The explicit length 4 keeps both NULs of the signature. Without it the string would end at
    // the first NUL, and replacing four bytes with two would shorten the buffer.
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    // The file header starts right after the signature, at 0x40 + 4 = 0x44, and its fields are
    // counted from there: SizeOfOptionalHeader at +16 is 0x54 and Characteristics at +18 is 0x56.
    // The low byte comes first, so 0x64 then 0x86 reads as 0x8664.
    bytes[0x44] = char(0x64);                                // Machine 0x8664
    bytes[0x45] = char(0x86);
    bytes[0x54] = char(0xF0);                                // SizeOfOptionalHeader 240
    // The low byte 0x22 joins the flags 0x02 and 0x20, and with the next byte 0x20 the word reads
    // 0x2022.
    bytes[0x56] = 0x22;                                      // Characteristics: executable, large address aware,
    bytes[0x57] = 0x20;                                      // DLL
    // The optional header follows the 20-byte file header, at 0x44 + 20 = 0x58. Its magic must
    // agree with the machine type above for the file to read as a consistent 64-bit image.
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
        // A cell of a million significant digits, within a flight's size.
        writeFile(folder + "\\long.csv", "time,73\n1,0." + std::string(1000000, '1') + "\n");
        // A real file whose name a device takes in every folder, whatever its extension.
        CreateDirectoryA((folder + "\\devices").c_str(), nullptr);
        writeFile(folder + "\\devices\\com1.json", "{\"gauges\": []}\n");
        writeFile(folder + "\\read-only.json", "{}\n");
        SetFileAttributesA((folder + "\\read-only.json").c_str(), FILE_ATTRIBUTE_READONLY);
        // Thirty speed tapes, six a row, each 700 gauge pixels from the next:
        // a panel of 3525 x 2850 gauge pixels.
        std::string velmira;
        for (char c : gauge_test::modulePath("velmira")) velmira += c == '\\' ? "\\\\" : std::string(1, c);
        std::string thirty = "{\"gauges\": [";
        for (int i = 0; i < 30; ++i)
            thirty += std::string(i ? ", " : "") + "{\"module\": \"" + velmira + "\", \"x\": " + std::to_string(i % 6 * 700) +
                      ", \"y\": " + std::to_string(i / 6 * 700) + "}";
        writeFile(folder + "\\thirty.json", thirty + "]}\n");
    }
    // Writable again, so that the scratch folder goes with the test program.
    static void TearDownTestSuite() { SetFileAttributesA((folder + "\\read-only.json").c_str(), FILE_ATTRIBUTE_NORMAL); }
    static std::string folder;
};
// The static member needs this definition outside the class. It stays empty until SetUpTestSuite
// fills it.
std::string BadInput::folder;

// The longest value a Windows command line can carry beside the rest of it.
constexpr std::size_t longValue = 30000;
// A line a terminal shows whole.
constexpr std::size_t longestLine = 300;

// The cases are run in GAUGEHOST_BAD_INPUT_PARTS tests of their own,
// Parts/BadInputCases.*/<part>, so that they can run side by side.
class BadInputCases : public BadInput, public testing::WithParamInterface<unsigned long> {};

TEST_P(BadInputCases, EachGetsOneShortLineItsExitStatusAndLeavesNoPng) {
    const std::string velmira = gauge_test::modulePath("velmira"), flaps = gauge_test::modulePath("VE3q3.MORLA");
    const std::string png = folder + "\\out.png";
    std::string manyRules = "r0";
    for (int i = 1; i < 3000; ++i) manyRules += ",r" + std::to_string(i);
    std::string manyValues = "0";
    for (int i = 1; i < 401; ++i) manyValues += ",0";
    const std::string clearScreen = "\x1B[2J";
    // The same as a C1 control: U+009B, which many terminals obey as ESC [.
    const std::string controlSequence = "\xC2\x9B" "2J";
    // A path of a thousand "./" shows its start and the end that names the file.
    const auto steps = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "./";
        return text;
    };
    const std::string longPath = folder + "\\" + steps(1000);
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        // files that are no gauge module
        {{"render", folder + "\\missing.gau", "-o", png}, 2, "missing.gau: no such file"},
        {{"render", folder + "\\not_a_dll.gau", "-o", png}, 2, "not_a_dll.gau: not a Windows DLL"},
        {{"render", folder + "\\sixty_four.gau", "-o", png}, 2, "a 64-bit (x86-64) DLL; the host loads only 32-bit modules"},
        {{"inspect", fixturePath("no_exports")}, 2, "does not export ImportTable and Linkage by name: not a gauge module"},
        {{"render", "vel" + clearScreen + ".gau", "-o", png}, 2, "vel\\x1B[2J.gau: no such file"},
        {{"render", "vel" + controlSequence + ".gau", "-o", png}, 2, "vel\\xC2\\x9B2J.gau: no such file"},
        {{"render", longPath + "velmira.gau", "-o", png}, 2, "…" + steps(24) + "velmira.gau: no such file"},
        {{"render", folder, "-o", png}, 2, "a folder, not a module file"},
        // devices, by their names in any folder and with any extension, by \\.\ and by what they are
        {{"render", "Z:\\dev\\zero", "-o", png}, 2, "Z:\\dev\\zero: is a device, not a file"},
        {{"render", "\\\\.\\nul", "-o", png}, 2, "\\\\.\\nul: is a device, not a file"},
        {{"render", velmira, "--flight", "com1", "--at", "1", "-o", png}, 2,
         "com1: is a device, not a file (COM1 names a device in every folder)"},
        {{"render", velmira, "--flight", folder + "\\devices\\Aux.flight.csv", "--at", "1", "-o", png}, 2,
         "Aux.flight.csv: is a device, not a file (AUX names a device in every folder)"},
        {{"render", "--layout", folder + "\\devices\\com1.json", "-o", png}, 2, "com1.json: is a device, not a file"},
        {{"serve", "--layout", folder + "\\devices\\com1.json"}, 2, "com1.json: is a device, not a file"},
        {{"render", velmira, "-o", "com1.png"}, 2, "com1.png: is a device, not a file (COM1 names a device in every folder)"},
        {{"render", velmira, "-o", folder + "\\nul.png"}, 2, "nul.png: is a device, not a file"},
        {{"render", velmira, "-o", "Z:\\dev\\full"}, 2, "Z:\\dev\\full: is a device, not a file"},
        {{"serve", velmira, "--report-on-exit", "aux.json"}, 2, "--report-on-exit \"aux.json\": is a device, not a file"},
        {{"serve", velmira, "--report-on-exit", folder + "\\read-only.json"}, 2, "read-only.json\": read-only; it is left as it is"},
        {{"serve", velmira, "--report-on-exit", ""}, 2, "--report-on-exit needs a file name"},
        // variables and their values
        {{"render", velmira, "--set", "61", "-o", png}, 2, "malformed --set \"61\""},
        {{"render", velmira, "--set", "speed=250", "-o", png}, 2, "--set VAR \"speed\" is not a whole number"},
        {{"render", velmira, "--set", "61=fast", "-o", png}, 2, "--set VALUE \"fast\" is not a number"},
        {{"render", velmira, "--set", "61=100" + clearScreen, "-o", png}, 2, "--set VALUE \"100\\x1B[2J\" is not a number"},
        {{"render", velmira, "--set", "61=" + std::string(longValue, '9'), "-o", png}, 2,
         "--set VALUE \"" + std::string(30, '9') + "…" + std::string(31, '9') + "\" has more than 40 significant digits"},
        {{"render", velmira, "--flight", folder + "\\long.csv", "--at", "1", "-o", png}, 2,
         "long.csv:2: column 2 (73): \"0." + std::string(28, '1') + "…" + std::string(31, '1') +
             "\" has more than 40 significant digits"},
        {{"render", velmira, "--set", "0=30000", "-o", png}, 2, "--set VAR \"0\": token 0 names no variable"},
        {{"render", velmira, "--set", "4294967296=1", "-o", png}, 2,
         "--set VAR \"4294967296\" is not a 32-bit word (0 to 0xFFFFFFFF)"},
        {{"sweep", velmira, "--var", "4294967296", "--values", "1", "-o", png}, 2,
         "--var \"4294967296\" is not a 32-bit word"},
        {{"sweep", velmira, "--var", "61", "--values", "1,2" + clearScreen, "-o", png}, 2,
         "--values entry \"2\\x1B[2J\" is not a number"},
        {{"sweep", velmira, "--var", "61", "--values", "1", "--columns", "99999999999", "-o", png}, 2,
         "--columns \"99999999999\" is out of range (1 to 400)"},
        {{"sweep", velmira, "--var", "61", "--from", "0", "--to", "1", "--frames", "401", "-o", png}, 2,
         "--frames \"401\" is out of range (1 to 400)"},
        {{"sweep", velmira, "--var", "61", "--values", manyValues, "-o", png}, 2,
         "--values gives 401 values; a sweep has at most 400"},
        // sizes within each option's range whose picture is too large to hold
        {{"sweep", velmira, "--var", "61", "--from", "0", "--to", "100", "--frames", "400", "--scale", "32", "--set",
          "62=1", "-o", png},
         2,
         "the sheet of 400 cells of 800 x 1600 pixels would be 6472 x 81228 pixels, more than the 64 M pixels"},
        {{"render", "--layout", folder + "\\thirty.json", "--scale", "32", "-o", png}, 2,
         "the panel at scale 32 would be 112800 x 91200 pixels, more than the 64 M pixels"},
        {{"render", velmira, "--scale", "33", "-o", png}, 2, "--scale \"33\" is out of range (1 to 32)"},
        // clicks
        {{"click", velmira, "25", "10"}, 2, "(25, 10) lies outside the gauge's 25 x 50 pixels"},
        {{"click", velmira, "-1", "10"}, 2, "(-1, 10) lies outside the gauge's 25 x 50 pixels"},
        {{"click", flaps, "4294967316", "80"}, 2, "X \"4294967316\" is out of range (-2147483648 to 2147483647)"},
        {{"click", flaps, "20", "80", "--flags", "4294967296"}, 2, "--flags \"4294967296\" is not a 32-bit word"},
        {{"click", flaps, "20", "80", "--flags", "1" + clearScreen}, 2, "--flags \"1\\x1B[2J\" is not a whole number"},
        // options and commands
        {{"render", velmira, "--" + std::string(longValue, 'x'), "-o", png}, 2,
         "unknown option \"--" + std::string(28, 'x') + "…" + std::string(31, 'x') + "\""},
        {{"render", velmira, "--sc" + clearScreen + "ale", "3", "-o", png}, 2, "unknown option \"--sc\\x1B[2Jale\""},
        {{"render", velmira, "--sc" + controlSequence + "ale", "3", "-o", png}, 2, "unknown option \"--sc\\xC2\\x9B2Jale\""},
        {{"rend" + clearScreen + "er"}, 2, "unknown command \"rend\\x1B[2Jer\""},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"check", velmira, "--rules", "crash" + clearScreen}, 2, "--rules: unknown rule \"crash\\x1B[2J\""},
        {{"check", velmira, "--rules", manyRules}, 2, "--rules: unknown rules \"r0\", \"r1\", \"r2\" and 2997 more"},
        {{"check", velmira, "--timeout", "1" + clearScreen}, 2, "--timeout \"1\\x1B[2J\" is not a number"},
        {{"bench", velmira, "--calls", "99999999999999999999"}, 2, "--calls \"99999999999999999999\" is not a whole number"},
        {{"render", velmira, "-o", folder + "\\no such folder\\out.png"}, 2, "out.png: cannot be written"},
        {{"render", velmira, "-o", "out" + clearScreen + ".jpg"}, 2, "\"out\\x1B[2J.jpg\": the picture is a PNG"},
        {{"render", velmira}, 2, "-o FILE.png is required"},
        // module code that fails
        {{"render", fixturePath("crashing_update"), "-o", png}, 3, "onUpdate crashed: access violation (0xC0000005)"},
        {{"render", fixturePath("jumps_to_null"), "-o", png}, 3,
         "onUpdate crashed: access violation (0xC0000005) at 0x0, outside every loaded image"},
        {{"render", fixturePath("wrecks_stack"), "-o", png}, 3, "onUpdate ended the process without a report, exit status 0x"},
        // files the command reads
        {{"render", velmira, "--flight", folder + "\\bad.csv", "--at", "1", "-o", png}, 2,
         "bad.csv:3: column 2 (61): \"abc\" is not a number"},
        {{"render", velmira, "--flight", longPath + "bad.csv", "--at", "1", "-o", png}, 2,
         "…" + steps(26) + "bad.csv:3: column 2 (61): \"abc\" is not a number"},
        {{"render", velmira, "--at", "1", "-o", png}, 2, "--flight FILE.csv and --at SECONDS go together"},
        {{"render", "--layout", folder + "\\bad.json", "-o", png}, 2, "bad.json:2: unknown key \"zom\""},
        {{"render", "--layout", folder + "\\bad.json", velmira, "-o", png}, 2, "a module or --layout, not both"},
    };
    for (std::size_t i = GetParam(); i < std::size(cases); i += GAUGEHOST_BAD_INPUT_PARTS) {
        const auto& c = cases[i];
        std::remove(png.c_str());
        const ProgramRun run = runGaugehost(c.arguments, 30);
        std::string what;
        for (const std::string& argument : c.arguments) what += " " + argument.substr(0, 60);
        ASSERT_TRUE(run.finished) << what;
        EXPECT_EQ(run.exitCode, c.exitCode) << what << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << what << ": " << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
        EXPECT_LT(run.err.size(), longestLine) << what << ": " << run.err;
        EXPECT_TRUE(std::none_of(run.err.begin(), run.err.end() - !run.err.empty(),
                                 [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            << what << ": " << run.err;
        EXPECT_EQ(run.err.rfind("gaugehost: ", 0), 0u) << what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ(GetFileAttributesA(png.c_str()), INVALID_FILE_ATTRIBUTES) << what << " left " << png;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, BadInputCases, testing::Range(0ul, (unsigned long)GAUGEHOST_BAD_INPUT_PARTS));

// Draws the line between two outcomes of check. A path that is missing or holds no PE file stops
// the command with status 2, while a PE file that is no usable gauge is an ordinary finding with
// status 1.
TEST_F(BadInput, CheckRefusesWhatIsNoPeFileAndReportsDamagedOnesAsFindings) {
    for (const char* file : {"missing.gau", "not_a_dll.gau"}) {
        // A good module follows the bad path, so the empty stdout checked below shows that nothing
        // is reported for it either.
        const ProgramRun run = runGaugehost({"check", folder + "\\" + file, gauge_test::modulePath("velmira")});
        EXPECT_EQ(run.exitCode, 2) << file;
        EXPECT_TRUE(run.out.empty()) << file << ": " << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << file << ": " << run.err;
    }
    // Both files are bad, so the run also shows that the first finding does not keep the second
    // module from being checked.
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
    // Compares the whole of stderr, so the value, both bounds and the single line feed are all
    // fixed here.
    EXPECT_EQ(run.err, "gaugehost: --timeout \"700\" is out of range (above 0 and at most 600)\n");
}

}  // namespace
}  // namespace gaugehost_test
