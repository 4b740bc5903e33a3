#include "sheet.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace gaugehost {

namespace {

constexpr int glyphScale = 2;
constexpr int glyphWidth = 3;

struct Glyph {
    char symbol;
    std::array<const char*, 5> rows;
};

constexpr Glyph glyphs[] = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'.', {"...", "...", "...", "...", ".#."}}, {'-', {"...", "...", "###", "...", "..."}},
    {'=', {"...", "###", "...", "###", "..."}},
};

const Glyph* glyphOf(char symbol) {
    for (const Glyph& glyph : glyphs)
        if (glyph.symbol == symbol) return &glyph;
    return nullptr;
}

void tint(Rgba& pixel, Rgba colour, int alpha) {
    auto mix = [&](std::uint8_t under, std::uint8_t over) {
        return std::uint8_t((over * alpha + under * (255 - alpha) * pixel.a / 255) / 255);
    };
    const int outAlpha = alpha + pixel.a * (255 - alpha) / 255;
    if (!outAlpha) return;
    pixel = {std::uint8_t(mix(pixel.r, colour.r) * 255 / outAlpha), std::uint8_t(mix(pixel.g, colour.g) * 255 / outAlpha),
             std::uint8_t(mix(pixel.b, colour.b) * 255 / outAlpha), std::uint8_t(outAlpha)};
}

}  // namespace

Frame enlarge(const Frame& frame, int factor) {
    Frame large(frame.width * factor, frame.height * factor, Rgba{});
    for (int row = 0; row < large.height; ++row)
        for (int column = 0; column < large.width; ++column)
            large.at(column, row) = frame.at(column / factor, row / factor);
    return large;
}

void outlineAreas(Frame& frame, const MouseTable& table, int factor) {
    auto outline = [&](const panel::Box& box, Rgba colour) {
        // In 64 bits: a module's box may lie anywhere a 32-bit word can say.
        using Wide = std::int64_t;
        const Wide left = Wide(box.x) * factor, top = Wide(box.y) * factor;
        const Wide right = (Wide(box.x) + box.width) * factor - 1, bottom = (Wide(box.y) + box.height) * factor - 1;
        for (Wide row = std::max<Wide>(top, 0); row <= std::min<Wide>(bottom, frame.height - 1); ++row)
            for (Wide column = std::max<Wide>(left, 0); column <= std::min<Wide>(right, frame.width - 1); ++column) {
                const bool edge = row == top || row == bottom || column == left || column == right;
                if (edge)
                    frame.at(int(column), int(row)) = colour;
                else
                    tint(frame.at(int(column), int(row)), colour, 56);
            }
    };
    if (table.parent) {
        const panel::Box& box = table.parent->box;
        if (box.x | box.y | box.width | box.height) outline(box, Rgba{0, 255, 255, 255});
    }
    for (const MouseArea& area : table.areas) outline(area.box, Rgba{255, 230, 0, 255});
}

int labelWidth(const std::string& text) {
    return text.empty() ? 0 : int(text.size()) * (glyphWidth + 1) * glyphScale - glyphScale;
}

void drawLabel(Frame& frame, const std::string& text, int left, int top, Rgba ink) {
    for (char symbol : text) {
        if (const Glyph* glyph = glyphOf(symbol))
            for (int row = 0; row < 5 * glyphScale; ++row)
                for (int column = 0; column < glyphWidth * glyphScale; ++column) {
                    const int x = left + column, y = top + row;
                    if (glyph->rows[row / glyphScale][column / glyphScale] == '#' && x >= 0 && y >= 0 &&
                        x < frame.width && y < frame.height)
                        frame.at(x, y) = ink;
                }
        left += (glyphWidth + 1) * glyphScale;
    }
}

Frame contactSheet(const std::vector<SheetCell>& cells, int columns) {
    constexpr int margin = 8;
    constexpr Rgba ground{40, 40, 44, 255}, ink{230, 230, 230, 255};
    int cellWidth = 0, cellHeight = 0;
    for (const SheetCell& cell : cells) {
        cellWidth = std::max({cellWidth, cell.frame.width, labelWidth(cell.label)});
        cellHeight = std::max(cellHeight, cell.frame.height);
    }
    cellHeight += margin / 2 + labelHeight;
    columns = std::max(1, std::min(columns, int(cells.size())));
    const int rows = (int(cells.size()) + columns - 1) / columns;
    Frame sheet(margin + columns * (cellWidth + margin), margin + rows * (cellHeight + margin), ground);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int left = margin + int(i) % columns * (cellWidth + margin);
        const int top = margin + int(i) / columns * (cellHeight + margin);
        const Frame& frame = cells[i].frame;
        for (int row = 0; row < frame.height; ++row)
            for (int column = 0; column < frame.width; ++column) {
                const Rgba& pixel = frame.at(column, row);
                if (pixel.a) tint(sheet.at(left + (cellWidth - frame.width) / 2 + column, top + row), pixel, pixel.a);
            }
        drawLabel(sheet, cells[i].label, left + (cellWidth - labelWidth(cells[i].label)) / 2,
                  top + cellHeight - labelHeight, ink);
    }
    return sheet;
}

}  // namespace gaugehost
