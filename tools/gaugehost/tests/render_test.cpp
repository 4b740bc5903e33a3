// `gaugehost render` and `sweep` write the frames the core composes; `bench` times them.
#include <gtest/gtest.h>

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "core/gauge_session.h"
#include "core/sheet.h"
#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

TEST(Render, WritesTheComposedFrameEnlarged) {
    const std::string png = scratchFolder() + "\\velmira.png";
    const ProgramRun run =
        runGaugehost({"render", gauge_test::modulePath("velmira"), "--set", "61=1000", "--scale", "3", "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 75);
    ASSERT_EQ(height, 150);

    gaugehost::GaugeSession session(gauge_test::modulePath("velmira"));
    session.services().variables[61] = 1000;
    session.start();
    const gaugehost::Frame expected = gaugehost::enlarge(session.frame(), 3);
    EXPECT_EQ(std::memcmp(pixels, expected.pixels.data(), expected.pixels.size() * 4), 0);
    stbi_image_free(pixels);
}


// Each cell of a sweep's sheet is the frame at its value, over the sheet's ground.
TEST(Sweep, EachCellIsTheFrameAtItsValue) {
    const std::string png = scratchFolder() + "\\sweep.png";
    const ProgramRun run = runGaugehost({"sweep", gauge_test::modulePath("velmira"), "--var", "61", "--from", "4", "--to",
                                         "1004", "--frames", "3", "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);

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
                const stbi_uc* got = pixels + ((top + row) * width + left + column) * 4;
                const gaugehost::Rgba seen{got[0], got[1], got[2], got[3]};
                differing += expected.a ? seen != expected : seen != gaugehost::Rgba{40, 40, 44, 255};
            }
        EXPECT_EQ(differing, 0) << "cell " << cell;
    }
    stbi_image_free(pixels);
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
