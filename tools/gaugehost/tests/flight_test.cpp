// Flights read from CSV text: values between rows, cells left empty, times
// outside the rows, and files refused with their row and column.
#include <gtest/gtest.h>

#include <limits>

#include "core/base/host_error.h"
#include "core/inputs/flight.h"

namespace gaugehost_test {
namespace {

using gaugehost::Flight;

TEST(Flight, InterpolatesBetweenTheRowsWhereEachColumnHasAValue) {
    // Windows line ends and a blank line, as a spreadsheet may save them.
    const Flight flight = Flight::parse("time, 61, 73, 2\r\n"
                                        "0,0,100,\r\n"
                                        "\r\n"
                                        "10,100,,25600\r\n"
                                        "20,,300,\r\n"
                                        "30,400,,\r\n",
                                        "f.csv");
    EXPECT_EQ(flight.start(), 0);
    EXPECT_EQ(flight.end(), 30);
    const struct {
        double time;
        std::map<panel::u32, double> values;
    } cases[] = {
        {5, {{61, 50}, {73, 150}, {2, 25600}}},         // 2 holds its first value before its first row
        {20, {{61, 250}, {73, 300}, {2, 25600}}},       // 61's empty cell: between its rows at 10 and 30
        {25, {{61, 325}, {73, 300}, {2, 25600}}},       // 73 holds after its last row
        {-5, {{61, 0}, {73, 100}, {2, 25600}}},         // clamped to the span
        {99, {{61, 400}, {73, 300}, {2, 25600}}},
    };
    for (const auto& c : cases) EXPECT_EQ(flight.at(c.time), c.values) << "at " << c.time;
}

// CR LF, LF and a lone CR each end a row and a byte order mark is skipped,
// so a file from any system or spreadsheet reads alike; a token with a
// leading zero is decimal.
TEST(Flight, EveryKindOfLineEndEndsARowAndTokensAreDecimal) {
    for (const char* text : {"time,061\r0,1\r\r10,3\r", "time,061\n0,1\n\n10,3", "\xEF\xBB\xBFtime,061\r\n0,1\r\n\r\n10,3\r\n"}) {
        const Flight flight = Flight::parse(text, "f.csv");
        EXPECT_EQ(flight.end(), 10) << text;
        EXPECT_EQ(flight.at(5), (std::map<panel::u32, double>{{61, 2}})) << text;
    }
    try {
        Flight::parse("time,61\r0,1\r5,x\r", "f.csv");
        ADD_FAILURE() << "accepted";
    } catch (const gaugehost::HostError& error) {
        EXPECT_STREQ(error.what(), "f.csv:3: column 2 (61): \"x\" is not a number");
    }
}

TEST(Flight, BadFilesAreRefusedNamingTheirRowAndColumn) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view text;
        const char* message;
    } cases[] = {
        {"", "f.csv: empty; a flight starts with a header row"},
        {"speed,61\n0,1\n", "f.csv:1: the header row starts with time"},
        {"time\n0\n", "f.csv:1: the header row names no variable after time"},
        {"time,speed\n0,1\n", "f.csv:1: column 2: variable \"speed\" is not a whole number"},
        {"time,61,-2\n0,1,1\n", "f.csv:1: column 3: variable \"-2\" is not a 32-bit word"},
        {"time,61,0x3D\n0,1,1\n", "f.csv:1: column 3 (61): variable 61 has a column already"},
        {"time,6\0 1\n0,1\n"sv, "f.csv:1: column 2: variable \"6\\x00 1\" is not a whole number"},
        {"time,61\n0,1\0junk\n"sv, "f.csv:2: column 2 (61): \"1\\x00junk\" is not a number"},
        {"time,61\n0,\0\n"sv, "f.csv:2: column 2 (61): \"\\x00\" is not a number"},
        {"time,61\n0,1\x1B[2J\n", "f.csv:2: column 2 (61): \"1\\x1B[2J\" is not a number"},
        // Decimal only: no hex fractions, no blanks inside a cell.
        {"time,61\n0,0x1p3\n", "f.csv:2: column 2 (61): \"0x1p3\" is not a whole number"},
        {"time,61\n0,1 2\n", "f.csv:2: column 2 (61): \"1 2\" is not a number"},
        {"time,61\n0,1e99999999999999999999\n", "f.csv:2: column 2 (61): \"1e99999999999999999999\" is not a number"},
        {"time,61\n", "f.csv: no rows after the header"},
        {"time,61,73\n0,1,2\n\n7,abc,3\n", "f.csv:4: column 2 (61): \"abc\" is not a number"},
        {"time,61\n0,nan\n", "f.csv:2: column 2 (61): \"nan\" is not a number"},
        {"time,61\n0,1\n5,2\n5,3\n", "f.csv:4: column 1 (time): \"5\" does not come after the row before"},
        {"time,61\n0,1,2\n", "f.csv:2: 3 cells where the header has 2"},
        {"time,61,73\n0,1\n", "f.csv:2: 2 cells where the header has 3"},
        {"time,61\n,1\n", "f.csv:2: column 1 (time): the row has no time"},
        {"time,61,73\n0,1,\n1,2,\n", "f.csv: column 3 (73) has no value on any row"},
    };
    for (const auto& c : cases) {
        try {
            Flight::parse(std::string(c.text), "f.csv");
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const gaugehost::HostError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

// Every finite value is taken, so that whatever a recording holds plays:
// between keys whose difference or span passes the largest double the
// value still moves linearly, and each key is met exactly.
TEST(Flight, EveryFiniteValuePlaysTheExtremesIncluded) {
    const double largest = std::numeric_limits<double>::max();
    const Flight flight = Flight::parse("time,61,73\n"
                                        "-1e308,1.7976931348623157e+308,5e-324\n"
                                        "1e308,-1.7976931348623157e+308,-0\n",
                                        "f.csv");
    EXPECT_EQ(flight.at(-1e308), (std::map<panel::u32, double>{{61, largest}, {73, 5e-324}}));
    EXPECT_EQ(flight.at(1e308), (std::map<panel::u32, double>{{61, -largest}, {73, 0}}));
    EXPECT_EQ(flight.at(0).at(61), 0);
    EXPECT_DOUBLE_EQ(flight.at(5e307).at(61), -largest / 2);
}

// Whatever a file holds, a message quotes a little of its start and end;
// a number of a million digits is refused at once; and a device is refused
// before it is read.
TEST(Flight, HugeCellsAndFilesGiveShortMessages) {
    const std::string zeros(200000, '0');
    const struct {
        std::string text, message;
    } cases[] = {
        {"time,61\n0," + zeros + "x\n",
         "f.csv:2: column 2 (61): \"" + zeros.substr(0, 30) + "…" + zeros.substr(0, 30) + "x\" is not a number"},
        {"time,61\n0,0." + std::string(1000000, '1') + "\n",
         "f.csv:2: column 2 (61): \"0." + std::string(28, '1') + "…" + std::string(31, '1') +
             "\" has more than 40 significant digits"},
        {"time,61\n0,\xC2\x9B" "31m\n", "f.csv:2: column 2 (61): \"\\xC2\\x9B31m\" is not a number"},
        {"time,61," + zeros + "61\n0,1,1\n", "f.csv:1: column 3 (61): variable 61 has a column already"},
    };
    for (const auto& c : cases) {
        try {
            Flight::parse(c.text, "f.csv");
            ADD_FAILURE() << "accepted";
        } catch (const gaugehost::HostError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    try {
        Flight::read("Z:\\dev\\zero");
        ADD_FAILURE() << "/dev/zero was read";
    } catch (const gaugehost::HostError& error) {
        EXPECT_STREQ(error.what(), "Z:\\dev\\zero: is a device, not a file");
    }
}

}  // namespace
}  // namespace gaugehost_test
