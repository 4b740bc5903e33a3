/*
 * Compares a window of the frame with the module's bitmap at each candidate row offset, then turns
 * the matching offsets into the label under the pointer. Several offsets may match, for instance
 * where the window shows no ink, and they give a reading only if they agree on it.
 */
#include "readings.h"

namespace gaugehost_test {

using gauge_test::BitmapResource;
using gauge_test::Rgb;

std::vector<int> shownOffsets(const gaugehost::Frame& frame, const Window& window, const BitmapResource& image, Rgb ink,
                              bool wraps) {
    // Without wrapping the window must fit: an image of 200 rows and a window of 50 give offsets 0
    // to 150. A window taller than the image gives none.
    const int last = wraps ? image.height() - 1 : image.height() - window.height;
    std::vector<int> offsets;
    for (int offset = 0; offset <= last; ++offset) {
        bool same = true;
        for (int row = 0; row < window.height && same; ++row)
            for (int column = 0; column < window.width && same; ++column) {
                const gaugehost::Rgba& pixel = frame.at(window.frameLeft + column, window.frameTop + row);
                // A transparent pixel counts as no ink, whatever its colour. Other colours are not
                // told apart.
                const bool frameInk = pixel.a && Rgb{pixel.r, pixel.g, pixel.b} == ink;
                const bool imageInk = image.colour(window.imageLeft + column, (offset + row) % image.height()) == ink;
                same = frameInk == imageInk;
            }
        if (same) offsets.push_back(offset);
    }
    return offsets;
}

std::string readingAt(const std::vector<Label>& labels, int row) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Both ends are inclusive. With labels on rows 74-80 and 92-98, row 80 reads the first,
        // row 85 "between", and row 73 "none".
        if (row >= labels[i].top && row <= labels[i].bottom) return labels[i].text;
        if (i + 1 < labels.size() && row > labels[i].bottom && row < labels[i + 1].top)
            return "between " + labels[i].text + " and " + labels[i + 1].text;
    }
    return "none";
}

std::string pointerReading(const gaugehost::Frame& frame, const Window& window, const BitmapResource& image, Rgb ink,
                           bool wraps, int pointerRow, const std::vector<Label>& labels) {
    const std::vector<int> offsets = shownOffsets(frame, window, image, ink, wraps);
    if (offsets.empty()) return "no match";
    // The sum can pass the image's end: offset 190 and pointer row 24 in 200 rows give row 14.
    const std::string reading = readingAt(labels, (offsets.front() + pointerRow) % image.height());
    for (int offset : offsets)
        if (readingAt(labels, (offset + pointerRow) % image.height()) != reading) return "ambiguous";
    return reading;
}

}  // namespace gaugehost_test
