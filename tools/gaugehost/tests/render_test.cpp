// `gaugehost render` and `sweep` write the frames the core composes; `bench` times them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "core/draw/compose.h"
#include "core/draw/label_font.h"
#include "core/draw/sheet.h"
#include "core/inputs/layout.h"
#include "core/inputs/variables.h"
#include "core/session/gauge_session.h"
#include "core/session/panel_frame.h"
#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

// The PNG at `path` as a frame; an empty frame when it cannot be read.
gaugehost::Frame readPng(const std::string& path) {
    gaugehost::Frame png;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
    if (!data) return png;
    png.pixels.resize(std::size_t(png.width) * png.height);
    std::memcpy(png.pixels.data(), data, png.pixels.size() * 4);
    stbi_image_free(data);
    return png;
}

TEST(Render, WritesTheComposedFrameEnlarged) {
    const std::string png = scratchFolder() + "\\velmira.png";
    const ProgramRun run =
        runGaugehost({"render", gauge_test::modulePath("velmira"), "--set", "61=1000", "--scale", "3", "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const gaugehost::Frame written = readPng(png);
    ASSERT_FALSE(written.pixels.empty());
    ASSERT_EQ(written.width, 75);
    ASSERT_EQ(written.height, 150);

    gaugehost::GaugeSession session(gauge_test::modulePath("velmira"));
    session.services().variables[61] = 1000;
    session.start();
    const gaugehost::Frame expected = gaugehost::enlarge(session.frame(), 3);
    EXPECT_TRUE(written.pixels == expected.pixels);
}


// Each cell of a sweep's sheet is the frame at its value, over the sheet's ground.
TEST(Sweep, EachCellIsTheFrameAtItsValue) {
    const std::string png = scratchFolder() + "\\sweep.png";
    const ProgramRun run = runGaugehost({"sweep", gauge_test::modulePath("velmira"), "--var", "61", "--from", "4", "--to",
                                         "1004", "--frames", "3", "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const gaugehost::Frame sheet = readPng(png);
    ASSERT_FALSE(sheet.pixels.empty());

    gaugehost::GaugeSession session(gauge_test::modulePath("velmira"));
    session.start();
    const int cellWidth = gaugehost::labelWidth("61 = 1004"), margin = gaugehost::sheetMargin;
    const int top = margin + gaugehost::titleHeight;
    for (int cell = 0; cell < 3; ++cell) {
        session.services().variables[61] = 4 + 500 * cell;
        const gaugehost::Frame frame = session.frame();
        const int left = margin + cell * (cellWidth + margin) + (cellWidth - frame.width) / 2;
        int differing = 0;
        for (int row = 0; row < frame.height; ++row)
            for (int column = 0; column < frame.width; ++column) {
                const gaugehost::Rgba& expected = frame.at(column, row);
                const gaugehost::Rgba& seen = sheet.at(left + column, top + row);
                differing += expected.a ? seen != expected : seen != gaugehost::Rgba{40, 40, 44, 255};
            }
        EXPECT_EQ(differing, 0) << "cell " << cell;
    }
}

// A sweep of a needle shows it turning, each cell labelled with the name and
// unit a variables file gives; a later file's naming of a token wins.
TEST(Sweep, ANeedleTurnsCellByCellNamedByAVariablesFile) {
    const std::string folder = scratchFolder(), png = folder + "\\needle.png";
    const std::string first = folder + "\\first.txt", second = folder + "\\second.txt";
    writeFile(first, "44 -2 2 fpm climb\n");
    writeFile(second, "# the needle's variable\n44 -2 2 m/s vertical speed\n");
    const ProgramRun run = runGaugehost({"sweep", fixturePath("needle"), "--var", "44", "--values", "0,0.5,1,2",
                                         "--variables", first, "--variables", second, "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    gaugehost::GaugeSession session(fixturePath("needle"));
    session.start();
    gaugehost::ContactSheet expected("variable 44: vertical speed",
                                     {"44 = 0 m/s", "44 = 0.5 m/s", "44 = 1 m/s", "44 = 2 m/s"}, 24, 24, 8);
    std::vector<gaugehost::Frame> frames;
    for (double value : {0.0, 0.5, 1.0, 2.0}) {
        session.services().variables[44] = value;
        frames.push_back(session.frame());
        expected.place(frames.size() - 1, frames.back());
    }
    EXPECT_TRUE(readPng(png).pixels == expected.picture().pixels);
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_FALSE(frames[i].pixels == frames[i - 1].pixels) << i;
}

// Each gauge of a layout lies at its place times the zoom, over the panel's
// ground; a missing module leaves a box and a warning, and the rest draws.
TEST(Render, ALayoutDrawsEachGaugeAtItsPlaceAndABoxForAMissingOne) {
    const std::string folder = scratchFolder(), layout = folder + "\\panel.json", png = folder + "\\panel.png";
    writeFile(layout, gaugehost::layoutText({.gauges = {{.module = gauge_test::modulePath("velmira"), .x = 3, .y = 2},
                                                        {.module = "missing.gau", .x = 30, .y = 0}},
                                             .zoom = 2}));
    const ProgramRun run = runGaugehost({"render", "--layout", layout, "--set", "61=1000", "-o", png});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("gauge 1 not drawn: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.gau: no such file"), std::string::npos) << run.err;

    const gaugehost::Frame panel = readPng(png);
    ASSERT_FALSE(panel.pixels.empty());
    const int box = gaugehost::missingGaugeSize * 2;
    EXPECT_EQ(panel.width, 60 + box);
    EXPECT_EQ(panel.height, std::max(4 + 100, box));

    gaugehost::GaugeSession session(gauge_test::modulePath("velmira"));
    session.services().variables[61] = 1000;
    session.start();
    const gaugehost::Frame frame = gaugehost::enlarge(session.frame(), 2);
    int differing = 0;
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            const gaugehost::Rgba& expected = frame.at(column, row);
            differing += panel.at(6 + column, 4 + row) != (expected.a ? expected : gaugehost::panelGround);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(panel.at(60, 0), gaugehost::panelGround);                  // the box's corner
    EXPECT_EQ(panel.at(0, panel.height - 1), gaugehost::panelGround);     // below the speed tape
}

// Many gauges of a layout undrawn, or without mouse areas to outline, are
// said in a few lines: the first few undrawn each, named as the layout names
// them, then how many more.
TEST(Render, ALayoutSaysManyGaugesInAFewLines) {
    const std::string folder = scratchFolder(), layout = folder + "\\many.json", png = folder + "\\many.png";
    gaugehost::Layout many;
    for (int i = 0; i < 10; ++i)
        many.gauges.push_back({.module = i < 5 ? gauge_test::modulePath("velmira") : "missing" + std::to_string(i) + ".gau",
                               .x = 30 * i});
    writeFile(layout, gaugehost::layoutText(many));
    const ProgramRun run = runGaugehost({"render", "--layout", layout, "--hotspots", "-o", png});
    EXPECT_EQ(run.exitCode, 1);
    const std::string name = "\"" + layout + "\": ";
    EXPECT_EQ(run.err, "gaugehost: " + name + "gauges 0, 1, 2 and 2 more have no mouse areas to outline\n" +
                           "gaugehost: warning: " + name + "gauge 5 not drawn: missing5.gau: no such file\n" +
                           "gaugehost: warning: " + name + "gauge 6 not drawn: missing6.gau: no such file\n" +
                           "gaugehost: warning: " + name + "gauge 7 not drawn: missing7.gau: no such file\n" +
                           "gaugehost: warning: " + name + "and 2 more gauges not drawn\n");
    EXPECT_FALSE(readPng(png).pixels.empty());
}

// Each flap box is outlined over untouched artwork and carries, in its
// top-right corner, its number and the detent it sends: the first box,
// which lies over the 5TO label, reads "1 RET".
TEST(Render, HotspotsOutlineAndLabelEachBoxOverUntintedArtwork) {
    const std::string plainPath = scratchFolder() + "\\flaps.png", outlinedPath = scratchFolder() + "\\hotspots.png";
    const std::string flaps = gauge_test::modulePath("VE3q3.MORLA");
    ASSERT_EQ(runGaugehost({"render", flaps, "--scale", "2", "-o", plainPath}).exitCode, 0);
    ASSERT_EQ(runGaugehost({"render", flaps, "--scale", "2", "--hotspots", "-o", outlinedPath}).exitCode, 0);
    const gaugehost::Frame plain = readPng(plainPath), outlined = readPng(outlinedPath);
    ASSERT_EQ(plain.width, 80);
    ASSERT_EQ(outlined.width, 80);

    const int left = 0, top = 31 * 2, right = 79, bottom = (31 + 18) * 2 - 1;
    const int labelWidth = gaugehost::labelWidth("1 RET", 1);
    const int labelLeft = right + 1 - 3 - labelWidth, labelTop = top + 3;
    gaugehost::Frame label(labelWidth + 2, gaugehost::labelHeight / 2 + 2, gaugehost::Rgba{0, 0, 0, 255});
    gaugehost::drawLabel(label, "1 RET", 1, 1, gaugehost::Rgba{255, 230, 0, 255}, 1);
    int tinted = 0, misdrawn = 0, unoutlined = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const bool edge = x == left || x == right || y == top || y == bottom;
            const bool inLabel = x >= labelLeft - 1 && x < labelLeft - 1 + label.width && y >= labelTop - 1 &&
                                 y < labelTop - 1 + label.height;
            if (edge)
                unoutlined += outlined.at(x, y) != gaugehost::Rgba{255, 230, 0, 255};
            else if (inLabel)
                misdrawn += outlined.at(x, y) != label.at(x - labelLeft + 1, y - labelTop + 1);
            else
                tinted += outlined.at(x, y) != plain.at(x, y);
        }
    EXPECT_EQ(unoutlined, 0);
    EXPECT_EQ(misdrawn, 0);
    EXPECT_EQ(tinted, 0);
}

// A character the label font lacks is drawn as a space: every name, unit
// and mark the labels use has its glyph.
TEST(Render, LabelFontHasEveryCharacterTheLabelsUse) {
    std::string text = "variable 0123456789 = -.,:()/ e+";
    for (const gaugehost::VariableInfo& info : gaugehost::knownVariables()) {
        text += info.name + info.unit + info.otherUnit;
        for (const auto& mark : info.marks) text += mark.second;
    }
    for (char symbol : text) EXPECT_NE(gaugehost::glyphOf(symbol), nullptr) << "'" << symbol << "'";
}

// A cell's label stays short whatever the value: from 1e9 up and below
// 0.0005 four digits and an exponent, otherwise at most three decimals.
TEST(Sweep, LabelsShowLargeAndTinyValuesShort) {
    const struct {
        panel::u32 token;
        double value;
        const char* label;
    } cases[] = {
        {61, 1e80, "1e+80"},          {61, -2.5e12, "-2.5e+12"},   {61, 999999999.5, "999999999.5"},
        {61, 1e9, "1e+09"},           {61, 0.0004, "0.0004"},      {61, 0.0005, "0.001"},
        {61, 0, "0"},                 {61, -1e-300, "-1e-300"},    {73, 1e80, "1e+80 m (3.281e+80 ft)"},
        {73, 304.8, "304.8 m (1000 ft)"}, {61, 1.7976931348623157e308, "1.798e+308"},
    };
    for (const auto& c : cases) EXPECT_EQ(gaugehost::describeValue(c.token, c.value), c.label) << c.value;
}

TEST(Bench, TimesEveryRoutineAndCallbackAndTheFrameRate) {
    const ProgramRun run = runGaugehost({"bench", gauge_test::modulePath("velmira"), "--calls", "1000"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* routine : {"onQuery", "onInstall", "onInitialize", "onUpdate", "onGenerate", "onDraw", "onKill",
                                "callback module+0x", "frames per second at 1x: "})
        EXPECT_NE(run.out.find(std::string("  ") + routine), std::string::npos) << routine << " in\n" << run.out;
}

}  // namespace
}  // namespace gaugehost_test
