/*
 * Builds pictures for viewing out of composed frames: enlarged copies, outlined areas with labels,
 * and contact sheets filled a cell at a time. Sizes are worked out in 64 bits and put to
 * checkPictureSize before the large buffers are allocated. A ContactSheet fixes its whole grid in
 * the constructor, and place later derives each cell's corner from the same measures, so the two
 * must change together. Outlines and labels are clipped to the frame they are drawn on.
 */
#include "core/draw/sheet.h"

#include <algorithm>
#include <cstdint>

#include "core/base/host_error.h"
#include "core/draw/label_font.h"

namespace gaugehost {

namespace {

constexpr Rgba sheetGround{40, 40, 44, 255}, sheetInk{230, 230, 230, 255};

// Lays a colour over a pixel that may itself be partly transparent. mix gives the colour already
// multiplied by its alpha, so it is divided by the resulting alpha before it is stored. For
// example, 200 at alpha 128 over an opaque 40 gives 120, with alpha 255.
void tint(Rgba& pixel, Rgba colour, int alpha) {
    auto mix = [&](std::uint8_t under, std::uint8_t over) {
        return std::uint8_t((over * alpha + under * (255 - alpha) * pixel.a / 255) / 255);
    };
    const int outAlpha = alpha + pixel.a * (255 - alpha) / 255;
    // Both layers are fully transparent: there is no colour to store, and the division below would
    // be by zero.
    if (!outAlpha) return;
    pixel = {std::uint8_t(mix(pixel.r, colour.r) * 255 / outAlpha), std::uint8_t(mix(pixel.g, colour.g) * 255 / outAlpha),
             std::uint8_t(mix(pixel.b, colour.b) * 255 / outAlpha), std::uint8_t(outAlpha)};
}

}  // namespace

void checkPictureSize(const std::string& what, long long width, long long height) {
    // Exactly 8192 x 8192 is still allowed.
    if (width * height > largestPicturePixels)
        throw HostError(what + " would be " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels, more than the 64 M pixels a picture may hold (8192 x 8192)");
}

Frame enlarge(const Frame& frame, int factor) {
    checkPictureSize("the gauge at scale " + std::to_string(factor), (long long)frame.width * factor,
                     (long long)frame.height * factor);
    Frame large(frame.width * factor, frame.height * factor, Rgba{});
    for (int row = 0; row < large.height; ++row)
        for (int column = 0; column < large.width; ++column)
            large.at(column, row) = frame.at(column / factor, row / factor);
    return large;
}

void outlineAreas(Frame& frame, const std::optional<panel::Box>& parent, const std::vector<panel::Box>& boxes,
                  const std::vector<std::string>& labels, int factor) {
    auto outline = [&](const panel::Box& box, Rgba colour) {
        // In 64 bits: a module's box may lie anywhere a 32-bit word can say.
        using Wide = std::int64_t;
        const Wide left = Wide(box.x) * factor, top = Wide(box.y) * factor;
        // Both edges are inclusive: x 10 and width 20 at factor 2 cover columns 20 to 59. Only the
        // loops are clipped, not the edges themselves, so a box running off the frame gets no
        // false line along the border.
        const Wide right = (Wide(box.x) + box.width) * factor - 1, bottom = (Wide(box.y) + box.height) * factor - 1;
        for (Wide row = std::max<Wide>(top, 0); row <= std::min<Wide>(bottom, frame.height - 1); ++row)
            for (Wide column = std::max<Wide>(left, 0); column <= std::min<Wide>(right, frame.width - 1); ++column)
                if (row == top || row == bottom || column == left || column == right)
                    frame.at(int(column), int(row)) = colour;
    };
    if (parent && (parent->x | parent->y | parent->width | parent->height)) outline(*parent, Rgba{0, 255, 255, 255});
    constexpr Rgba yellow{255, 230, 0, 255}, backing{0, 0, 0, 255};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const panel::Box& box = boxes[i];
        outline(box, yellow);
        // A box without a label is still outlined.
        if (i >= labels.size()) continue;
        // Small enough to sit beside the artwork of a narrow box; on a dark
        // backing so that it reads over any colour.
        const int scale = 1, width = labelWidth(labels[i], scale), height = labelHeight / 2;
        // Unlike in `outline`, `right` is one past the box's last column, so it may equal the
        // frame's width. Skipping labels whose corner is off the frame also keeps the casts to int
        // below in range.
        const std::int64_t right = (std::int64_t(box.x) + box.width) * factor, boxTop = std::int64_t(box.y) * factor;
        if (right < 0 || right > frame.width || boxTop < 0 || boxTop >= frame.height) continue;
        // With `right` at 60 and a label 11 wide, the text fills columns 46 to 56 and its backing
        // 45 to 57, clear of the outline at 59.
        const int left = int(right) - 3 - width, top = int(boxTop) + 3;
        for (int row = top - 1; row <= top + height; ++row)
            for (int column = left - 1; column <= left + width; ++column)
                if (column >= 0 && row >= 0 && column < frame.width && row < frame.height) frame.at(column, row) = backing;
        drawLabel(frame, labels[i], left, top, yellow, scale);
    }
}

int labelWidth(const std::string& text, int scale) {
    int columns = 0;
    // Each glyph brings one blank column after it, and the last one is dropped: widths 3 and 4 at
    // scale 2 give (9 - 1) x 2 = 16. Empty text gives 0, not a negative width.
    for (char symbol : text) columns += glyphWidth(glyphOf(symbol)) + 1;
    return columns ? (columns - 1) * scale : 0;
}

void drawLabel(Frame& frame, const std::string& text, int left, int top, Rgba ink, int scale) {
    for (char symbol : text) {
        const Glyph* glyph = glyphOf(symbol);
        const int width = glyphWidth(glyph);
        if (glyph)
            for (int row = 0; row < glyphRows * scale; ++row)
                for (int column = 0; column < width * scale; ++column) {
                    const char* pattern = glyph->rows[row / scale];
                    const int x = left + column, y = top + row;
                    if (pattern && pattern[column / scale] == '#' && x >= 0 && y >= 0 && x < frame.width &&
                        y < frame.height)
                        frame.at(x, y) = ink;
                }
        // Advances for a symbol without a glyph too, by the same amount labelWidth counts, so
        // measured and drawn text agree.
        left += (width + 1) * scale;
    }
}

ContactSheet::ContactSheet(const std::string& title, std::vector<std::string> labels, long long frameWidth,
                           long long frameHeight, long long columns)
    : labels_(std::move(labels)) {
    // Checked before the sizes are narrowed to int.
    checkPictureSize("each cell", frameWidth, frameHeight);
    frameWidth_ = cellWidth_ = int(frameWidth);
    frameHeight_ = int(frameHeight);
    cellHeight_ = frameHeight_ + sheetMargin / 2 + labelHeight;
    // A label wider than the frame widens every cell, so neighbouring labels cannot overlap.
    for (const std::string& label : labels_) cellWidth_ = std::max(cellWidth_, labelWidth(label));
    // Never more columns than cells, and at least one, which keeps the division below valid when
    // there are no labels. Rows round up: 7 labels in 3 columns take 3 rows.
    columns_ = int(std::max(1ll, std::min(columns, (long long)labels_.size())));
    const long long rows = ((long long)labels_.size() + columns_ - 1) / columns_;
    const long long width = std::max(sheetMargin + (long long)columns_ * (cellWidth_ + sheetMargin),
                                     2ll * sheetMargin + labelWidth(title));
    const long long height = sheetMargin + titleHeight + rows * (cellHeight_ + sheetMargin);
    checkPictureSize("the sheet of " + std::to_string(labels_.size()) + " cells of " + std::to_string(frameWidth) +
                         " x " + std::to_string(frameHeight) + " pixels",
                     width, height);
    sheet_ = Frame(int(width), int(height), sheetGround);
    drawLabel(sheet_, title, sheetMargin, sheetMargin, sheetInk);
}

void ContactSheet::place(std::size_t index, const Frame& frame) {
    // With cells of 100 x 116 in 3 columns, index 4 falls in column 1, row 1, so its corner is at
    // 8 + 108 = 116 across and 28 + 124 = 152 down. `index` must be below the number of labels.
    const int left = sheetMargin + int(index) % columns_ * (cellWidth_ + sheetMargin);
    const int top = sheetMargin + titleHeight + int(index) / columns_ * (cellHeight_ + sheetMargin);
    // Centres the frame width given to the constructor, not this frame's own: a smaller frame
    // keeps to the top left of that area, and a larger one is cropped to it.
    const int frameLeft = left + (cellWidth_ - frameWidth_) / 2;
    for (int row = 0; row < std::min(frame.height, frameHeight_); ++row)
        for (int column = 0; column < std::min(frame.width, frameWidth_); ++column) {
            const Rgba& pixel = frame.at(column, row);
            // Transparent pixels leave the sheet's ground showing.
            if (pixel.a) tint(sheet_.at(frameLeft + column, top + row), pixel, pixel.a);
        }
    const std::string& label = labels_[index];
    drawLabel(sheet_, label, left + (cellWidth_ - labelWidth(label)) / 2, top + cellHeight_ - labelHeight, sheetInk);
}

}  // namespace gaugehost
