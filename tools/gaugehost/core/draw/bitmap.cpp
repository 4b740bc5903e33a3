/*
 * Finds a bitmap resource in a module's file, checks it against the one layout the host draws, and
 * turns it into RGBA rows from the top. A BitmapResource is only a view: its pointer leads into
 * the bytes of the module's file, and no pixels are copied until decode builds a Picture. decode
 * runs bitmapProblem first, and its pointer arithmetic rests on those checks having passed.
 */
#include "core/draw/bitmap.h"

#include "core/base/host_error.h"
#include "core/host/element_tree.h"
#include "core/host/loaded_module.h"

namespace gaugehost {

std::optional<BitmapResource> findBitmap(const LoadedModule& module, int id) {
    const ResourceEntry* entry = module.file().findResource(std::uint32_t(std::uintptr_t(RT_BITMAP)), std::uint32_t(id));
    if (!entry) return std::nullopt;
    const Bytes bytes = module.file().resourceBytes(*entry);
    return BitmapResource{id, entry->language, bytes.data(), DWORD(bytes.size())};
}

std::string bitmapProblem(const BitmapResource& bitmap) {
    // Must come first: info() reads the header straight from the bytes, so the checks below need
    // all 40 of them to be there.
    if (bitmap.size < sizeof(BITMAPINFOHEADER)) return "is too short for an information header";
    const BITMAPINFOHEADER& info = bitmap.info();
    if (info.biSize != 40) return "has a " + std::to_string(info.biSize) + "-byte information header, not 40";
    if (info.biBitCount != 8)
        return "has " + std::to_string(info.biBitCount) + " bits per pixel; the host draws 8-bit bitmaps";
    if (info.biPlanes != 1) return "has " + std::to_string(info.biPlanes) + " planes, not 1";
    if (info.biCompression != BI_RGB) return "is compressed (method " + std::to_string(info.biCompression) + ")";
    if (info.biWidth <= 0) return "has width " + std::to_string(info.biWidth);
    if (info.biHeight <= 0)
        return "has height " + std::to_string(info.biHeight) + "; the host reads positive (bottom-up) heights";
    if (info.biClrUsed != 0 && info.biClrUsed != 256)
        return "has " + std::to_string(info.biClrUsed) + " palette colours, not 256";
    // Stored rows are padded to a multiple of four bytes, so a width of 5 takes 8. Working in 64
    // bits keeps a huge width times height from wrapping round and passing the size check below.
    const std::uint64_t stride = (std::uint64_t(info.biWidth) + 3) / 4 * 4;
    const std::uint64_t pixels = stride * std::uint64_t(info.biHeight);
    if (info.biSizeImage != 0 && info.biSizeImage != pixels)
        return "gives image size " + std::to_string(info.biSizeImage) + " for " + std::to_string(pixels) +
               " bytes of rows";
    // The palette counts as 256 entries even when biClrUsed is 0, because decode looks up any byte
    // value in it.
    if (bitmap.size < 40 + 256 * 4 + pixels)
        return "holds " + std::to_string(bitmap.size) + " bytes, too few for its palette and rows";
    return {};
}

Picture decode(const BitmapResource& bitmap) {
    if (std::string problem = bitmapProblem(bitmap); !problem.empty())
        throw HostError("bitmap " + resourceIdText(panel::u32(bitmap.id)) + " cannot be drawn: it " + problem);
    const BITMAPINFOHEADER& info = bitmap.info();
    auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap.bytes + info.biSize);
    const BYTE* rows = bitmap.bytes + info.biSize + 256 * sizeof(RGBQUAD);
    const int stride = (info.biWidth + 3) / 4 * 4;

    Picture picture;
    picture.width = info.biWidth;
    picture.height = info.biHeight;
    picture.pixels.reserve(std::size_t(picture.width) * picture.height);
    for (int row = 0; row < picture.height; ++row) {
        // Rows are stored bottom-up: with height 3, picture row 0 reads stored row 2.
        const BYTE* line = rows + std::size_t(picture.height - 1 - row) * stride;
        for (int column = 0; column < picture.width; ++column) {
            const RGBQUAD& colour = palette[line[column]];
            // Transparency goes by colour, not by palette index, so several indexes may be
            // transparent.
            const bool black = !colour.rgbRed && !colour.rgbGreen && !colour.rgbBlue;
            picture.pixels.push_back({colour.rgbRed, colour.rgbGreen, colour.rgbBlue, std::uint8_t(black ? 0 : 255)});
        }
    }
    return picture;
}

}  // namespace gaugehost
