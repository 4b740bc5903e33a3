// The page's names for more variables, read from a --variables file.
#include <gtest/gtest.h>

#include "core/base/host_error.h"
#include "core/inputs/variables.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

// A file of `text` in the scratch folder, by its path.
std::string scratchFile(const std::string& name, const std::string& text) {
    const std::string path = scratchFolder() + "\\" + name;
    writeFile(path, text);
    return path;
}

TEST(VariablesFile, ReadsEachLineSkippingCommentsAndBlanks) {
    // Mixes a byte order mark before the comment, a blank line, and lines ended by \n, \r\n and a
    // lone \r, with no line end after the last.
    const std::string path = scratchFile("variables.txt", "\xEF\xBB\xBF# token low high unit name\n\n329 0 16383 - flap handle\r\n"
                                                          "0x100 -5 5.5 m/s climb rate\r0500 0 1 °C temp\xC3\xA9rature");
    const std::vector<gaugehost::VariableInfo> variables = gaugehost::loadVariables(path);
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables[0].token, 329u);
    EXPECT_EQ(variables[0].name, "flap handle");
    // A unit of "-" means none and is read as empty; the name is the rest of the line, spaces
    // included.
    EXPECT_EQ(variables[0].unit, "");
    EXPECT_EQ(variables[0].high, 16383);
    EXPECT_EQ(variables[1].token, 0x100u);
    EXPECT_EQ(variables[1].name, "climb rate");
    EXPECT_EQ(variables[1].unit, "m/s");
    EXPECT_EQ(variables[1].low, -5);
    EXPECT_EQ(variables[1].high, 5.5);
    // A leading zero does not make the token octal: 0500 is 500, not 320. Only 0x changes the
    // base.
    EXPECT_EQ(variables[2].token, 500u);
    EXPECT_EQ(variables[2].unit, "°C");
    EXPECT_EQ(variables[2].name, "temp\xC3\xA9rature");
}

// Only UTF-8 text without control bytes reaches the page; a Ctrl-Z is a
// byte like any other, not the end of the file; a low of a million digits
// is refused at once.
TEST(VariablesFile, NamesTheLineItCannotRead) {
    using namespace std::string_view_literals;
    const std::string millionDigits = "61 0." + std::string(1000000, '1') + " 1 - speed";
    for (const std::string_view line : {"329 0 16383 -"sv, "speed 0 1 - speed"sv, "61 low 1 - speed"sv, "61 0 high - speed"sv,
                                        "0x1FFFFFFFF 0 1 - wide"sv, "61 0 1 - temp\xE9rature"sv, "61 0 1 \xC0\xAF speed"sv,
                                        "61 0 1 - speed\x1A"sv, "\x1A"sv, "61 0 1 - sp\0eed"sv, "61\0 0 1 - speed"sv,
                                        "61 0 1 - \x1B[2Jspeed"sv, std::string_view(millionDigits)}) {
        const std::string path = scratchFile("bad.txt", "# first\n" + std::string(line) + "\n62 0 1 - more\n");
        try {
            gaugehost::loadVariables(path);
            ADD_FAILURE() << line << " was read";
        } catch (const gaugehost::HostError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(path + ":2: ", 0), 0u) << error.what();
            EXPECT_LT(std::string(error.what()).size(), path.size() + 120) << error.what();
        }
    }
    EXPECT_THROW(gaugehost::loadVariables(scratchFolder() + "\\missing.txt"), gaugehost::HostError);
    try {
        gaugehost::loadVariables("Z:\\dev\\zero");
        ADD_FAILURE() << "/dev/zero was read";
    } catch (const gaugehost::HostError& error) {
        EXPECT_STREQ(error.what(), "Z:\\dev\\zero: is a device, not a file");
    }
    const std::string large = scratchFolder() + "\\large.txt";
    writeFile(large, std::string((1 << 20) + 1, ' '));
    try {
        gaugehost::loadVariables(large);
        ADD_FAILURE() << "a file past the limit was read";
    } catch (const gaugehost::HostError& error) {
        EXPECT_EQ(std::string(error.what()), large + ": larger than a variables file may be (1 MB)");
    }
}

}  // namespace
}  // namespace gaugehost_test
