/*
 * Builds the whole .bmp in memory, header fields first, then palette, then pixels, by appending to
 * one vector. The order of the appends is therefore the file layout, and a field added or dropped
 * shifts everything after it. Pixels go out as indices into the Palette made at the start from the
 * same bitmap.
 */
#include "bmp_file.h"

#include "palette.h"

namespace artwork {

namespace {

constexpr std::uint32_t fileHeaderSize = 14;
constexpr std::uint32_t infoHeaderSize = 40;
constexpr std::uint32_t paletteSize = 256 * 4;
// 14 + 40 + 1024 = 1078 bytes precede the first pixel.
constexpr std::uint32_t pixelOffset = fileHeaderSize + infoHeaderSize + paletteSize;

// Low byte first, as the format demands, whatever the byte order of the building machine.
void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> bmpFile(const Bitmap& bitmap) {
    const Palette palette(bitmap);
    // Rounds the width up to a multiple of 4: width 5 gives 8 / 4 * 4 = 8, and width 8 gives 11 /
    // 4 * 4 = 8.
    const std::uint32_t stride = (bitmap.width() + 3) / 4 * 4;
    const std::uint32_t imageSize = stride * bitmap.height();

    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, pixelOffset + imageSize);
    put32(out, 0);
    put32(out, pixelOffset);

    put32(out, infoHeaderSize);
    put32(out, bitmap.width());
    put32(out, bitmap.height());  // positive: rows stored bottom-up
    put16(out, 1);                // planes
    put16(out, 8);                // bits per pixel
    put32(out, 0);                // no compression
    put32(out, imageSize);
    put32(out, 0);                // horizontal resolution
    put32(out, 0);                // vertical resolution
    put32(out, 256);              // colours used
    put32(out, 256);              // colours important

    // Palette entries are stored blue first, with a fourth byte that stays zero.
    for (Rgb colour : palette.entries()) {
        out.push_back(colour.b);
        out.push_back(colour.g);
        out.push_back(colour.r);
        out.push_back(0);
    }

    for (int row = bitmap.height() - 1; row >= 0; --row) {
        for (int column = 0; column < bitmap.width(); ++column) out.push_back(palette.indexOf(bitmap.at(column, row)));
        out.resize(out.size() + stride - bitmap.width(), 0);
    }
    return out;
}

// The result is a view into `file`, valid only while those bytes live; `file` must hold at least
// the headers and palette.
std::span<const std::uint8_t> paletteBytes(std::span<const std::uint8_t> file) {
    return file.subspan(fileHeaderSize + infoHeaderSize, paletteSize);
}

}  // namespace artwork
