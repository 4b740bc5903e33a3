#include "page_files.h"

#include <cmath>
#include <cstdint>

#include "access.h"

namespace gaugehost {

namespace {

void put16(std::string& bytes, unsigned value) {
    bytes += char(value & 0xFF);
    bytes += char(value >> 8 & 0xFF);
}

void put32(std::string& bytes, unsigned long value) {
    put16(bytes, unsigned(value & 0xFFFF));
    put16(bytes, unsigned(value >> 16));
}

// The page's icon, a 16 x 16 dial with its needle, as an .ico file holding
// one 32-bit bitmap (rows bottom up, then the transparency mask).
std::string drawFavicon() {
    constexpr int side = 16;
    constexpr unsigned long pixelBytes = side * side * 4, maskBytes = side * 4;
    std::string bytes;
    put16(bytes, 0), put16(bytes, 1), put16(bytes, 1);                  // an icon file of one image
    bytes += char(side), bytes += char(side), bytes += '\0', bytes += '\0';
    put16(bytes, 1), put16(bytes, 32);
    put32(bytes, 40 + pixelBytes + maskBytes), put32(bytes, 22);
    put32(bytes, 40), put32(bytes, side), put32(bytes, 2 * side);       // the bitmap's header
    put16(bytes, 1), put16(bytes, 32);
    for (int field = 0; field < 6; ++field) put32(bytes, 0);
    std::string mask;
    for (int y = side - 1; y >= 0; --y) {
        std::uint32_t clear = 0;
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            const double radius = std::hypot(dx, dy);
            // The needle points up and to the right, from the centre out to the rim.
            const double along = (dx - dy) / std::sqrt(2.0), across = std::abs(dx + dy) / std::sqrt(2.0);
            std::uint32_t colour = 0;                                   // 0xAARRGGBB
            if (radius > side / 2.0)
                clear |= 0x80000000u >> x;
            else if (radius > side / 2.0 - 1.3)
                colour = 0xFFDDDDDD;
            else if (along > -1 && along < side / 2.0 - 1.5 && across < 0.9)
                colour = 0xFFFF9933;
            else
                colour = 0xFF1B1D21;
            put32(bytes, colour);
        }
        // The mask's bits go high bit first within each byte.
        for (int shift = 24; shift >= 0; shift -= 8) mask += char(clear >> shift & 0xFF);
    }
    return bytes + mask;
}

}  // namespace

const PageFile* findPageFile(const std::string& name) {
    static const std::string faviconBytes = drawFavicon();
    static const PageFile favicon{faviconFile, reinterpret_cast<const unsigned char*>(faviconBytes.data()),
                                  faviconBytes.size()};
    if (name == faviconFile) return &favicon;
    for (std::size_t i = 0; i < pageFileCount; ++i)
        if (name == pageFiles[i].name) return &pageFiles[i];
    return nullptr;
}

const char* contentType(const std::string& name) {
    const std::string extension = name.substr(name.find_last_of('.') + 1);
    if (extension == "html") return "text/html; charset=utf-8";
    if (extension == "css") return "text/css; charset=utf-8";
    if (extension == "js") return "text/javascript; charset=utf-8";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "ico") return "image/x-icon";
    return "application/octet-stream";
}

}  // namespace gaugehost
