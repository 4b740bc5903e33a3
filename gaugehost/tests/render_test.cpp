// `gaugehost render` writes the frame the core composes, enlarged.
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

// Compares two routes to the same picture: the program's PNG read back from disk, and a frame
// composed here in-process from the same module and variable.
TEST(Render, WritesTheComposedFrameEnlarged) {
    const std::string png = scratchFolder() + "\\velmira.png";
    const ProgramRun run =
        runGaugehost({"render", gauge_test::modulePath("velmira"), "--set", "61=1000", "--scale", "3", "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb_image return four bytes a pixel whatever the file holds, which the
    // byte comparison below relies on.
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 75);
    ASSERT_EQ(height, 150);

    gaugehost::GaugeSession session(gauge_test::modulePath("velmira"));
    // Set before `start`, as `--set 61=1000` asks of the program.
    session.services().variables[61] = 1000;
    session.start();
    const gaugehost::Frame expected = gaugehost::enlarge(session.frame(), 3);
    EXPECT_EQ(std::memcmp(pixels, expected.pixels.data(), expected.pixels.size() * 4), 0);
    stbi_image_free(pixels);
}

}  // namespace
}  // namespace gaugehost_test
