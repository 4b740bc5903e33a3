/*
 * Enlarges frames, outlines mouse areas, writes text in a bitmap font and lays labelled frames out
 * in a grid. outlineAreas() multiplies boxes by its factor, so the frame must already be enlarged
 * by that same factor. labelWidth() and drawLabel() step from glyph to glyph by the same amounts,
 * which is what lets callers align text before drawing it. Outlines and text are clipped at the
 * frame's edges.
 */
#include "sheet.h"

#include <algorithm>
#include <cstdint>

#include "label_font.h"

namespace gaugehost {

namespace {

// Lays a colour over a pixel that may itself be partly transparent. mix() gives the channel
// weighted by alpha, and the division by outAlpha below takes that weight out again. Colour 200 at
// alpha 128 over an opaque 100 gives (25600 + 12700) / 255 = 150, with outAlpha 128 + 127 = 255,
// so 150 is stored.
void tint(Rgba& pixel, Rgba colour, int alpha) {
    auto mix = [&](std::uint8_t under, std::uint8_t over) {
        return std::uint8_t((over * alpha + under * (255 - alpha) * pixel.a / 255) / 255);
    };
    const int outAlpha = alpha + pixel.a * (255 - alpha) / 255;
    // Nothing covers the pixel, and the divisions below would be by zero.
    if (!outAlpha) return;
    pixel = {std::uint8_t(mix(pixel.r, colour.r) * 255 / outAlpha), std::uint8_t(mix(pixel.g, colour.g) * 255 / outAlpha),
             std::uint8_t(mix(pixel.b, colour.b) * 255 / outAlpha), std::uint8_t(outAlpha)};
}

}  // namespace

Frame enlarge(const Frame& frame, int factor) {
    Frame large(frame.width * factor, frame.height * factor, Rgba{});
    // Integer division maps each block back to its source pixel: at factor 3, columns 0 to 2 all
    // read column 0.
    for (int row = 0; row < large.height; ++row)
        for (int column = 0; column < large.width; ++column)
            large.at(column, row) = frame.at(column / factor, row / factor);
    return large;
}

void outlineAreas(Frame& frame, const MouseTable& table, int factor, const std::vector<std::string>& labels) {
    auto outline = [&](const panel::Box& box, Rgba colour) {
        // In 64 bits: a module's box may lie anywhere a 32-bit word can say.
        using Wide = std::int64_t;
        const Wide left = Wide(box.x) * factor, top = Wide(box.y) * factor;
        // The last column and row are inclusive. A box at x 10, 5 wide, at factor 2 runs from 20
        // to 15 * 2 - 1 = 29, ten pixels.
        const Wide right = (Wide(box.x) + box.width) * factor - 1, bottom = (Wide(box.y) + box.height) * factor - 1;
        // The loops are clamped to the frame, so a huge box costs no more than the frame's own
        // pixels. The edge test uses the unclamped values, so a side outside the frame is not
        // drawn along the frame's border.
        for (Wide row = std::max<Wide>(top, 0); row <= std::min<Wide>(bottom, frame.height - 1); ++row)
            for (Wide column = std::max<Wide>(left, 0); column <= std::min<Wide>(right, frame.width - 1); ++column)
                if (row == top || row == bottom || column == left || column == right)
                    frame.at(int(column), int(row)) = colour;
    };
    if (table.parent) {
        const panel::Box& box = table.parent->box;
        if (box.x | box.y | box.width | box.height) outline(box, Rgba{0, 255, 255, 255});
    }
    constexpr Rgba yellow{255, 230, 0, 255}, backing{0, 0, 0, 255};
    for (std::size_t i = 0; i < table.areas.size(); ++i) {
        const panel::Box& box = table.areas[i].box;
        outline(box, yellow);
        if (i >= labels.size()) continue;
        // Small enough to sit beside the artwork of a narrow box; on a dark
        // backing so that it reads over any colour.
        const int scale = 1, width = labelWidth(labels[i], scale), height = labelHeight / 2;
        const std::int64_t right = (std::int64_t(box.x) + box.width) * factor, boxTop = std::int64_t(box.y) * factor;
        // Skips the label when the box's top-right corner is off the frame, which also keeps the
        // int casts below in range. `right` is one past the box's last column, so it may equal the
        // frame's width.
        if (right < 0 || right > frame.width || boxTop < 0 || boxTop >= frame.height) continue;
        // With `right` 100 and a text 20 wide, the text covers columns 77 to 96 and its backing 76
        // to 97, clear of the yellow edge at 99.
        const int left = int(right) - 3 - width, top = int(boxTop) + 3;
        for (int row = top - 1; row <= top + height; ++row)
            for (int column = left - 1; column <= left + width; ++column)
                if (column >= 0 && row >= 0 && column < frame.width && row < frame.height) frame.at(column, row) = backing;
        drawLabel(frame, labels[i], left, top, yellow, scale);
    }
}

int labelWidth(const std::string& text, int scale) {
    int columns = 0;
    for (char symbol : text) columns += glyphWidth(glyphOf(symbol)) + 1;
    // The gap after the last glyph is not counted: glyphs 5 and 3 wide at scale 2 take (6 + 4 - 1)
    // * 2 = 18. Empty text is 0 wide, not minus one gap.
    return columns ? (columns - 1) * scale : 0;
}

void drawLabel(Frame& frame, const std::string& text, int left, int top, Rgba ink, int scale) {
    for (char symbol : text) {
        const Glyph* glyph = glyphOf(symbol);
        // Asked for even when there is no glyph, so that an unknown symbol moves `left` on exactly
        // as labelWidth() counted it.
        const int width = glyphWidth(glyph);
        if (glyph)
            for (int row = 0; row < glyphRows * scale; ++row)
                for (int column = 0; column < width * scale; ++column) {
                    const char* pattern = glyph->rows[row / scale];
                    const int x = left + column, y = top + row;
                    // A null row of the glyph is blank.
                    if (pattern && pattern[column / scale] == '#' && x >= 0 && y >= 0 && x < frame.width &&
                        y < frame.height)
                        frame.at(x, y) = ink;
                }
        left += (width + 1) * scale;
    }
}

Frame contactSheet(const std::string& title, const std::vector<SheetCell>& cells, int columns) {
    constexpr int margin = sheetMargin;
    constexpr Rgba ground{40, 40, 44, 255}, ink{230, 230, 230, 255};
    int cellWidth = 0, cellHeight = 0;
    for (const SheetCell& cell : cells) {
        cellWidth = std::max({cellWidth, cell.frame.width, labelWidth(cell.label)});
        cellHeight = std::max(cellHeight, cell.frame.height);
    }
    // From here on the height takes in the gap and the label: a tallest frame of 100 makes cells
    // of 100 + 4 + 12 = 116.
    cellHeight += margin / 2 + labelHeight;
    // At least one column even without cells, so the divisions below are never by zero. Rows round
    // up: 7 cells in 3 columns give (7 + 2) / 3 = 3.
    columns = std::max(1, std::min(columns, int(cells.size())));
    const int rows = (int(cells.size()) + columns - 1) / columns;
    // One margin stands before the first column and one after each; a long title widens the sheet
    // beyond the grid.
    Frame sheet(std::max(margin + columns * (cellWidth + margin), 2 * margin + labelWidth(title)),
                margin + titleHeight + rows * (cellHeight + margin), ground);
    drawLabel(sheet, title, margin, margin, ink);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int left = margin + int(i) % columns * (cellWidth + margin);
        const int top = margin + titleHeight + int(i) / columns * (cellHeight + margin);
        const Frame& frame = cells[i].frame;
        for (int row = 0; row < frame.height; ++row)
            for (int column = 0; column < frame.width; ++column) {
                const Rgba& pixel = frame.at(column, row);
                // Frames are centred across the cell but aligned at its top, while labels share
                // one line at the bottom.
                if (pixel.a) tint(sheet.at(left + (cellWidth - frame.width) / 2 + column, top + row), pixel, pixel.a);
            }
        drawLabel(sheet, cells[i].label, left + (cellWidth - labelWidth(cells[i].label)) / 2,
                  top + cellHeight - labelHeight, ink);
    }
    return sheet;
}

}  // namespace gaugehost
