// The feed's column order read from the protocol file shipped beside the
// program, protocol files that name no usable columns, the line endings a
// sender may use, and the recording: rows that play back to the values
// given, values that held still kept still between rows, a file that exists
// refused, and a clear stop at its size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/host_error.h"
#include "core/inputs/feed_protocol.h"
#include "core/inputs/flight.h"
#include "engine/feed.h"
#include "engine/recorder.h"
#include "engine/socket_drops.h"

namespace gaugehost_test {
namespace {

using gaugehost::FeedProtocol;

TEST(FeedProtocol, TheShippedFileBesideTheProgramGivesTheColumns) {
    const char* program = std::getenv("GAUGEHOST_PROGRAM");
    // An assertion that ends the test here, since building a path from a null pointer is
    // undefined.
    ASSERT_NE(program, nullptr);
    const std::filesystem::path beside = std::filesystem::path(program).parent_path() / "Protocol" / "gaugehost.xml";
    const FeedProtocol protocol = gaugehost::readFeedProtocol(beside.string());
    // The order counts as well as the members: values in a line carry no names and are matched to
    // these tokens by position after the time.
    EXPECT_EQ(protocol.tokens, (std::vector<panel::u32>{61, 73, 2, 329}));
    EXPECT_EQ(protocol.separator, ',');
}

// Messages are compared whole, so their wording is fixed here. Chunks are counted from 1 with
// "time" as the first. Variables are compared as numbers, not as text: 0x3D is 61, so it repeats
// the chunk before it.
TEST(FeedProtocol, FilesWithoutUsableColumnsAreRefused) {
    const auto chunk = [](const std::string& name) { return "<chunk><name>" + name + "</name></chunk>"; };
    const struct {
        std::string text, message;
    } cases[] = {
        {"<PropertyList/>", "p.xml: no <output> in the protocol"},
        {"<output></output>", "p.xml: <output> has no <chunk>"},
        {"<output>" + chunk("61") + "</output>", "p.xml: chunk 1 is named \"61\", not \"time\""},
        {"<output>" + chunk("time") + "</output>", "p.xml: the protocol names no variable after \"time\""},
        {"<output>" + chunk("time") + chunk("speed") + "</output>", "p.xml: chunk 2 <name> \"speed\" is not a whole number"},
        {"<output>" + chunk("time") + chunk("61") + chunk("0x3D") + "</output>", "p.xml: chunk 3 names variable 61 again"},
        {"<output>" + chunk("time") + "<chunk><node>/a</node></chunk></output>", "p.xml: chunk 2 has no <name>"},
        {"<output><var_separator>;;</var_separator>" + chunk("time") + chunk("61") + "</output>",
         "p.xml: <var_separator> \";;\" is not one character"},
        {"<output>" + chunk("time") + "<!-- " + chunk("61") + " --></output>",
         "p.xml: the protocol names no variable after \"time\""},
    };
    for (const auto& c : cases) {
        try {
            gaugehost::parseFeedProtocol(c.text, "p.xml");
            // Reached only when the parser did not throw; the row is marked as failed and the
            // remaining rows still run.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const gaugehost::HostError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.text;
        }
    }
}

TEST(FeedLine, EndsOfLineAreTheSendersAndValuesAreKeptExactly) {
    const FeedProtocol protocol{.tokens = {61, 73}};
    for (const char* packet : {"12.5,0.1,-3", "12.5,0.1,-3\n", "12.5,0.1,-3\r\n"}) {
        gaugehost::FeedLine line;
        EXPECT_FALSE(gaugehost::parseFeedLine(packet, protocol, line).has_value()) << packet;
        EXPECT_EQ(line.time, 12.5);
        // Exact equality holds because 0.1 read from the text must be the same double as the
        // literal 0.1; a value passed through a float would fail.
        EXPECT_EQ(line.values, (std::vector<double>{0.1, -3}));
    }
    gaugehost::FeedLine line;
    // Just one line end is taken off, so the second one is left in the last value and the packet
    // is dropped.
    EXPECT_EQ(gaugehost::parseFeedLine("1,2,3\n\n", protocol, line), gaugehost::FeedDrop::Garbled);
}

// The feed reads numbers as every other input does: decimal only, and at
// most 40 significant digits.
TEST(FeedLine, NumbersAreDecimalWithABoundOnTheirDigits) {
    const FeedProtocol protocol{.tokens = {61, 73}};
    const struct {
        std::string packet;
        std::optional<gaugehost::FeedDrop> drop;
    } cases[] = {
        {"1,+5,.5", std::nullopt},
        {"1,0x10,2", gaugehost::FeedDrop::Garbled},
        {"1,16,0x1p3", gaugehost::FeedDrop::Garbled},
        {"1, 16,2", gaugehost::FeedDrop::Garbled},
        {"1,0." + std::string(41, '1') + ",2", gaugehost::FeedDrop::Garbled},
        {"1,0." + std::string(40, '1') + ",2", std::nullopt},
        {"1,INF,2", gaugehost::FeedDrop::NotFinite},
        {"1,1e999,2", gaugehost::FeedDrop::NotFinite},
    };
    for (const auto& c : cases) {
        gaugehost::FeedLine line;
        EXPECT_EQ(gaugehost::parseFeedLine(c.packet, protocol, line), c.drop) << c.packet;
    }
}

// The system's count for the socket on 127.0.0.1:PORT, not for one on
// another address or port; a table without it, or with a count that is
// not a number, gives none.
TEST(FeedUnread, TheSystemsCountIsTheLoopbackSocketsOwn) {
    const std::string header =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n";
    const auto row = [](const std::string& local, const std::string& drops) {
        return " 7462: " + local + " 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 420744 2 "
               "00000000949f8a7d " + drops + "    \n";
    };
    const std::string table = header + row("00000000:D45F", "5") + row("0100007F:D460", "6") +
                              row("0100007F:D45F", "94601") + row("0200007F:D45F", "7");
    EXPECT_EQ(gaugehost::loopbackUdpDropsIn(table, 0xD45F), 94601);
    EXPECT_EQ(gaugehost::loopbackUdpDropsIn(table, 0xD461), std::nullopt);
    EXPECT_EQ(gaugehost::loopbackUdpDropsIn(header + row("0100007F:D45F", "x1"), 0xD45F), std::nullopt);
    EXPECT_EQ(gaugehost::loopbackUdpDropsIn("", 0xD45F), std::nullopt);
}

// Gives each test a folder under the system's temporary one and removes it with its contents
// afterwards. A recorder local to a test body is destroyed before TearDown, so its file is no
// longer open when the folder goes.
class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("gaugehost-recording-" + std::to_string(std::rand()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    static std::string text(const std::string& path) {
        // Binary mode keeps a carriage return visible, so the comparisons see the bytes that are
        // on disk.
        std::ifstream file(path, std::ios::binary);
        std::stringstream whole;
        whole << file.rdbuf();
        return whole.str();
    }
    std::filesystem::path folder_;
};

TEST_F(Recording, PlaysBackToTheValuesGivenAndHoldsStillWhereTheyDid) {
    const std::string file = path("r.csv");
    {
        // The recorder lives in a block of its own so that it is destroyed, and its rows are in
        // the file, before the file is read back. The bound of 1 MiB is far beyond what these
        // frames need.
        gaugehost::Recorder recorder(file, {61, 329}, 1 << 20);
        EXPECT_EQ(recorder.frame(1, {{61, 10}, {329, 0}}), "");
        recorder.frame(1.5, {{61, 20}, {329, 0}});
        recorder.frame(2, {{61, 20}, {329, 0}});          // unchanged: no row
        recorder.frame(3, {{61, 20}, {329, 0}});
        recorder.frame(3.25, {{61, 20}, {329, 8189}});    // after the still frames: their values at 3 first
        recorder.frame(3.25, {{61, 30}, {329, 8189}});    // the same time: left to the next frame's
        recorder.frame(4, {{61, 30}, {329, 8189}});
        recorder.frame(0.1, {{61, 99}, {329, 8189}});     // a time gone back writes nothing
    }
    // Eight frames leave five rows. The frame at 2 has none, the one at 3 is written when 3.25
    // brings a change, and the 30 first given at 3.25 shows up at 4.
    EXPECT_EQ(text(file), "time,61,329\n1,10,0\n1.5,20,0\n3,20,0\n3.25,20,8189\n4,30,8189\n");
    const gaugehost::Flight flight = gaugehost::Flight::read(file);
    // 2.5 lies between the rows at 1.5 and 3, which hold the same values. Without the row at 3 its
    // neighbours would be 1.5 and 3.25, across which variable 329 goes from 0 to 8189.
    EXPECT_EQ(flight.at(2.5), (std::map<panel::u32, double>{{61, 20}, {329, 0}}));
    EXPECT_EQ(flight.at(3.25), (std::map<panel::u32, double>{{61, 20}, {329, 8189}}));
}

// What the feed takes, --record writes and --flight plays back, at the
// extremes of a double too.
TEST_F(Recording, WhatTheFeedTakesPlaysBackTheExtremesIncluded) {
    const FeedProtocol protocol{.tokens = {61, 73}};
    const char* const packets[] = {"1,1e308,-1.7976931348623157e308", "2,-1e308,1.7976931348623157e308",
                                   "3,5e-324,-0", "4,-4.9e-324,1e-300"};
    const std::string file = path("extremes.csv");
    std::vector<gaugehost::FeedLine> lines;
    {
        gaugehost::Recorder recorder(file, {61, 73}, 1 << 20);
        for (const char* packet : packets) {
            gaugehost::FeedLine& line = lines.emplace_back();
            ASSERT_FALSE(gaugehost::parseFeedLine(packet, protocol, line).has_value()) << packet;
            EXPECT_EQ(recorder.frame(line.time, {{61, line.values[0]}, {73, line.values[1]}}), "");
        }
    }
    const gaugehost::Flight flight = gaugehost::Flight::read(file);
    for (const gaugehost::FeedLine& line : lines)
        EXPECT_EQ(flight.at(line.time), (std::map<panel::u32, double>{{61, line.values[0]}, {73, line.values[1]}}))
            << "at " << line.time << " in\n" << text(file);
    for (double time : {1.5, 2.5, 3.5})
        for (const auto& [token, value] : flight.at(time)) EXPECT_TRUE(std::isfinite(value)) << token << " at " << time;
}

TEST_F(Recording, AnExistingFileIsRefusedAndTheSizeStopsItClearly) {
    const std::string file = path("r.csv");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // recorder tries the name.
    std::ofstream(file) << "kept";
    EXPECT_THROW(gaugehost::Recorder(file, {61}, 1000), gaugehost::HostError);
    EXPECT_EQ(text(file), "kept");

    const std::string small = path("small.csv");
    // The header takes 8 bytes and each row 4, which makes 16 after two rows; a third would reach
    // 20 and pass the bound.
    gaugehost::Recorder recorder(small, {61}, 18);       // the header and two rows
    EXPECT_EQ(recorder.frame(1, {{61, 1}}), "");
    EXPECT_EQ(recorder.frame(2, {{61, 2}}), "");
    const std::string stop = recorder.frame(3, {{61, 3}});
    // Finding the text at position 0 checks the beginning alone; what follows the colon is left
    // open.
    EXPECT_EQ(stop.rfind("recording stopped at its bound of 18 bytes: ", 0), 0u) << stop;
    EXPECT_TRUE(recorder.stopped());
    // The reason is given once: frames after the stop return an empty string and write nothing.
    EXPECT_EQ(recorder.frame(4, {{61, 4}}), "");
    // The recorder is still alive here, so its rows are pushed out before the file is read.
    recorder.flush();
    EXPECT_EQ(text(small), "time,61\n1,1\n2,2\n");
}

}  // namespace
}  // namespace gaugehost_test
