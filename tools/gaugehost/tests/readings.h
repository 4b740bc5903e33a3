// Reading a gauge off a rendered frame as a pilot reads it: which rows of a
// tape or scale the frame's window shows (found by matching the frame's ink
// against the module's own bitmap), and which label that puts under the pointer.
#pragma once

#include <string>
#include <vector>

#include "bitmap_resource.h"
#include "core/draw/compose.h"

namespace gaugehost_test {

struct Window {
    int frameLeft, frameTop, width, height;   // on the frame
    int imageLeft;                             // the image column seen at frameLeft
};

// Every row offset of `image` at which the window's pixels of colour `ink`
// are exactly the image's; `wraps` for a texture that repeats.
std::vector<int> shownOffsets(const gaugehost::Frame& frame, const Window& window, const gauge_test::BitmapResource& image,
                              gauge_test::Rgb ink, bool wraps);

struct Label {
    std::string text;
    int top, bottom;                           // image rows
};

// "1000", "between 260 and 240" (labels from top to bottom), or "none": what
// lies on image row `row`.
std::string readingAt(const std::vector<Label>& labels, int row);

// The reading under the pointer row, the same for every offset the window
// may show; "ambiguous" or "no match" otherwise.
std::string pointerReading(const gaugehost::Frame& frame, const Window& window, const gauge_test::BitmapResource& image,
                           gauge_test::Rgb ink, bool wraps, int pointerRow, const std::vector<Label>& labels);

}  // namespace gaugehost_test
