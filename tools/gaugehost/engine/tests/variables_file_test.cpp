// The page's names for more variables, read from a --variables file.
#include <gtest/gtest.h>

#include "core/host_error.h"
#include "core/variables.h"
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
    const std::string path = scratchFile("variables.txt", "# token low high unit name\n\n329 0 16383 - flap handle\r\n"
                                                          "0x100 -5 5.5 m/s climb rate\n");
    const std::vector<gaugehost::VariableInfo> variables = gaugehost::loadVariables(path);
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].token, 329u);
    EXPECT_EQ(variables[0].name, "flap handle");
    EXPECT_EQ(variables[0].unit, "");
    EXPECT_EQ(variables[0].high, 16383);
    EXPECT_EQ(variables[1].token, 0x100u);
    EXPECT_EQ(variables[1].name, "climb rate");
    EXPECT_EQ(variables[1].unit, "m/s");
    EXPECT_EQ(variables[1].low, -5);
    EXPECT_EQ(variables[1].high, 5.5);
}

TEST(VariablesFile, NamesTheLineItCannotRead) {
    for (const char* line : {"329 0 16383 -", "speed 0 1 - speed", "61 low 1 - speed", "61 0 high - speed",
                             "0x1FFFFFFFF 0 1 - wide"}) {
        const std::string path = scratchFile("bad.txt", std::string("# first\n") + line + "\n");
        try {
            gaugehost::loadVariables(path);
            ADD_FAILURE() << line << " was read";
        } catch (const gaugehost::HostError& error) {
            EXPECT_NE(std::string(error.what()).find(path + ":2: "), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(gaugehost::loadVariables(scratchFolder() + "\\missing.txt"), gaugehost::HostError);
}

}  // namespace
}  // namespace gaugehost_test
