// gaugehost as a command-line tool: for each command line, the exit status,
// the stream that answers, its first line, and what is left on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

enum class Stream { Out, Err };

// One row of the table. The members with defaults come last, so a row can leave them off; their
// order matters because rows are filled by position.
struct CommandLine {
    std::vector<std::string> arguments;     // "OUT" stands for a file in the scratch folder
    int exitCode;
    Stream stream;                          // the one that answers; the other stays empty unless `alsoErr`
    // Compared as a prefix of the first line, so a row can stop before text that it does not want
    // to fix.
    std::string firstLine;                  // what the answer's first line starts with
    std::string contains = "";              // and somewhere in the answer
    std::string left = "";                  // the one file left in the scratch folder, or none
    std::string alsoErr = "";               // the first line of a warning beside a picture
};

// Lists names without their folder and does not descend into subfolders. A set is used because the
// iterator gives no particular order. The folder must exist, or the iterator throws.
std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The lines are run in GAUGEHOST_COMMAND_LINE_PARTS tests of their own,
// Parts/CommandLine.*/<part>, so that they can run side by side.
class CommandLines : public testing::TestWithParam<unsigned long> {};

TEST_P(CommandLines, EachLineGetsItsAnswer) {
    const std::filesystem::path folder = std::filesystem::path(scratchFolder()) / "cli";
    const auto out = [&](const std::string& name) { return (folder / name).string(); };
    const std::string velmira = gauge_test::modulePath("velmira"), tornsey = gauge_test::modulePath("tornsey");
    const std::string dorn = gauge_test::modulePath("dorn"), flaps = gauge_test::modulePath("VE3q3.MORLA");
    const std::string png = out("out.png");
    const std::string needle = fixturePath("needle");
    // Outside the scratch folder, which each line empties.
    const std::string variables = scratchFolder() + "\\variables.txt", badVariables = scratchFolder() + "\\bad.txt";
    writeFile(variables, "7 0 10 - spare dial\n");
    writeFile(badVariables, "7 0 10 -\n");

    const CommandLine lines[] = {
        // help, version, usage
        {{}, 2, Stream::Err, "usage: gaugehost COMMAND", "gaugehost help COMMAND"},
        {{"help"}, 0, Stream::Out, "usage: gaugehost COMMAND", "How frames are composed"},
        {{"help", "render"}, 0, Stream::Out,
         "usage: gaugehost render (MODULE.gau | --layout PANEL.json) [--flight F.csv --at T]", "1..32"},
        {{"render", "--help"}, 0, Stream::Out, "usage: gaugehost render (MODULE.gau", "-o, --output FILE.png"},
        {{"sweep", velmira, "-h"}, 0, Stream::Out, "usage: gaugehost sweep MODULE.gau --var N", "K 1..400"},
        {{"help", "bench"}, 0, Stream::Out, "usage: gaugehost bench MODULE.gau", "1000..100000000"},
        {{"help", "nosuch"}, 2, Stream::Err, "gaugehost: unknown command \"nosuch\""},
        {{"help", "__check-module"}, 2, Stream::Err, "gaugehost: unknown command \"__check-module\""},
        {{"help", "help"}, 0, Stream::Out, "usage: gaugehost help [COMMAND]"},
        // each option's limits and default, as the parser holds them
        {{"help", "click"}, 0, Stream::Out, "usage: gaugehost click", "0..0xFFFFFFFF (default: the area's own)"},
        {{"help", "serve"}, 0, Stream::Out, "usage: gaugehost serve", "frames a second, 1..240 (default 30)\n"},
        {{"serve", velmira, "--timeout", "0"}, 2, Stream::Err,
         "gaugehost: --timeout \"0\" is out of range (above 0 and at most 600)"},
        {{"serve", velmira, "--rate", "0x10", "--port", "65536"}, 2, Stream::Err,
         "gaugehost: --port \"65536\" is out of range (0 to 65535)"},
        {{"version", "1"}, 2, Stream::Err, "gaugehost: version takes no arguments; usage: gaugehost version"},
        {{"--version"}, 0, Stream::Out, "gaugehost 1.0.0"},
        {{"version"}, 0, Stream::Out, "gaugehost 1.0.0"},
        {{"click", velmira, "3"}, 2, Stream::Err,
         "gaugehost: wrong number of arguments: 2 given, 3 expected; usage: gaugehost click MODULE.gau X Y [--flags F]"},
        {{"rendr", velmira}, 2, Stream::Err, "gaugehost: unknown command \"rendr\"; did you mean render?"},
        {{"render", velmira, "--hotspot", "-o", png}, 2, Stream::Err,
         "gaugehost: unknown option \"--hotspot\"; did you mean --hotspots?"},
        {{"render", velmira, "--hotspots=yes", "-o", png}, 2, Stream::Err, "gaugehost: --hotspots takes no value"},
        {{"render", velmira, "--scale", "2", "--scale=3", "-o", png}, 2, Stream::Err, "gaugehost: --scale is given twice"},
        {{"render", velmira, "-o", png, "--output", png}, 2, Stream::Err, "gaugehost: -o is given twice"},
        {{"sweep", velmira, "--var", "61", "--values", "1,2", "--from", "0", "-o", png}, 2, Stream::Err,
         "gaugehost: --values and --from contradict each other"},
        {{"render", "-o", png, "--", "--set"}, 2, Stream::Err, "gaugehost: --set: no such file"},
        // output paths
        {{"render", velmira, "--output", png}, 0, Stream::Out, "", "", "out.png"},
        {{"render", velmira, "-o", folder.string()}, 2, Stream::Err, "gaugehost: \"" + folder.string() + "\" is a folder"},
        {{"render", velmira, "-o", out("out.jpg")}, 2, Stream::Err, "gaugehost: \"" + out("out.jpg") + "\": the picture is a PNG"},
        {{"render", velmira, "-o", "-"}, 0, Stream::Out, "\x89PNG\r"},
        // variables nothing reads; hotspots on a module without mouse areas
        {{"render", velmira, "--set", "62=1", "-o", png}, 0, Stream::Out, "", "", "out.png",
         "gaugehost: no element of \"" + velmira + "\" reads variable 62"},
        {{"render", tornsey, "--set", "061=1", "-o", png}, 0, Stream::Out, "", "", "out.png",
         "gaugehost: no element of \"" + tornsey + "\" reads variable 61 (speed)"},
        {{"render", velmira, "--set", "62=1", "--set", "63=1", "--set", "0x40=1", "--set", "62=2", "--set", "65=1",
          "--set", "66=1", "-o", png},
         0, Stream::Out, "", "", "out.png",
         "gaugehost: no element of \"" + velmira + "\" reads variables 62, 63, 64 and 2 more"},
        {{"render", tornsey, "--set", "2=2560", "--set", "73=304.8", "-o", png}, 0, Stream::Out, "", "", "out.png"},
        {{"sweep", velmira, "--var", "0x3E", "--values", "1,2", "-o", png}, 0, Stream::Out, "", "", "out.png",
         "gaugehost: no element of \"" + velmira + "\" reads variable 62"},
        // names from --variables in every command's warning; a bad file refused before any module code runs
        {{"render", needle, "--set", "7=1", "--set", "61=1", "--set", "8=1", "--variables", variables, "-o", png}, 0,
         Stream::Out, "", "", "out.png",
         "gaugehost: no element of \"" + needle + "\" reads variables 7 (spare dial), 61 (speed), 8"},
        {{"click", needle, "1", "1", "--set", "7=1", "--variables", variables}, 0, Stream::Out,
         "no mouse area at (1, 1)", "", "", "gaugehost: no element of \"" + needle + "\" reads variable 7 (spare dial)"},
        {{"bench", needle, "--calls", "1000", "--set", "7=1", "--variables", variables}, 0, Stream::Out, "bench ", "", "",
         "gaugehost: no element of \"" + needle + "\" reads variable 7 (spare dial)"},
        {{"sweep", needle, "--var", "7", "--values", "1", "--variables", variables, "-o", png}, 0, Stream::Out, "", "",
         "out.png", "gaugehost: no element of \"" + needle + "\" reads variable 7 (spare dial)"},
        {{"render", needle, "--variables", out("none.txt"), "-o", png}, 2, Stream::Err,
         "gaugehost: " + out("none.txt") + ": no such file"},
        {{"bench", needle, "--variables", badVariables}, 2, Stream::Err,
         "gaugehost: " + badVariables + ":1: expected TOKEN LOW HIGH UNIT NAME"},
        {{"render", dorn, "--hotspots", "-o", png}, 0, Stream::Out, "", "", "out.png",
         "gaugehost: \"" + dorn + "\" has no mouse areas to outline"},
        // click answers alike whatever the flags
        {{"click", flaps, "20", "35", "--flags", "0"}, 0, Stream::Out, "mouse area 1: sendEvent 0x100A2 0"},
        // machine-readable answers carry the tool's version
        {{"check", "--json", dorn}, 0, Stream::Out, "{\"schema\": 2, \"version\": \"1.0.0\", \"modules\": ["},
        {{"bench", tornsey, "--calls", "1000", "--json"}, 0, Stream::Out, "{\"version\": \"1.0.0\", \"module\": ",
         "(0x2000 third)\", \"perCallNs\": "},
        {{"bench", tornsey, "--calls", "1000"}, 0, Stream::Out, "bench ", "per call (ns) baseline (ns)"},
    };
    for (std::size_t i = GetParam(); i < std::size(lines); i += GAUGEHOST_COMMAND_LINE_PARTS) {
        const CommandLine& line = lines[i];
        std::string what = "gaugehost";
        for (const std::string& argument : line.arguments) what += " " + argument;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);

        const ProgramRun run = runGaugehost(line.arguments, 30);
        ASSERT_TRUE(run.finished) << what;
        EXPECT_EQ(run.exitCode, line.exitCode) << what << "\n" << run.err;
        const std::string& answer = line.stream == Stream::Out ? run.out : run.err;
        const std::string& other = line.stream == Stream::Out ? run.err : run.out;
        EXPECT_EQ(answer.substr(0, answer.find('\n')).rfind(line.firstLine, 0), 0u) << what << ":\n" << answer;
        EXPECT_NE(answer.find(line.contains), std::string::npos) << what << ": no \"" << line.contains << "\" in\n" << answer;
        if (line.alsoErr.empty()) {
            EXPECT_EQ(other, "") << what;
        } else {
            EXPECT_EQ(other.rfind(line.alsoErr + "\n", 0), 0u) << what << ":\n" << other;
        }
        // Text lines end in LF alone; only a PNG on stdout holds CR bytes.
        if (answer.rfind("\x89PNG", 0) != 0) {
            EXPECT_EQ(answer.find('\r'), std::string::npos) << what;
        }
        EXPECT_EQ(other.find('\r'), std::string::npos) << what;
        EXPECT_EQ(filesIn(folder), line.left.empty() ? std::set<std::string>{} : std::set<std::string>{line.left})
            << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, CommandLines, testing::Range(0ul, (unsigned long)GAUGEHOST_COMMAND_LINE_PARTS));

}  // namespace
}  // namespace gaugehost_test
