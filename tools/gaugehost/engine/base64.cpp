/*
 * Packs bytes three at a time into four characters, and unpacks them through a reverse table built
 * at compile time from the same alphabet, so the two directions cannot disagree.
 */
#include "base64.h"

#include <array>

namespace gaugehost {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character's six bits; -1 for a character that is not a digit.
constexpr std::array<signed char, 256> digits = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 64; ++i) table[std::uint8_t(alphabet[i])] = static_cast<signed char>(i);
    return table;
}();

}  // namespace

std::string toBase64(const std::uint8_t* bytes, std::size_t size) {
    // Four characters for each started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8. Starting
    // as '=' leaves the padding wherever the loop writes no digit.
    std::string text((size + 2) / 3 * 4, '=');
    char* out = text.data();
    for (std::size_t i = 0; i < size; i += 3, out += 4) {
        const std::uint32_t group = bytes[i] << 16 | (i + 1 < size ? bytes[i + 1] << 8 : 0) |
                                    (i + 2 < size ? bytes[i + 2] : 0);
        out[0] = alphabet[group >> 18 & 63];
        out[1] = alphabet[group >> 12 & 63];
        if (i + 1 < size) out[2] = alphabet[group >> 6 & 63];
        if (i + 2 < size) out[3] = alphabet[group & 63];
    }
    return text;
}

std::vector<std::uint8_t> fromBase64(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const int value = digits[std::uint8_t(c)];
        if (value < 0) break;
        // Older bits are never masked off: they shift out of the top, and the cast below keeps
        // eight.
        group = group << 6 | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(std::uint8_t(group >> bits));
        }
    }
    // Fewer than eight leftover bits are dropped: "QQ" gives 12 bits, so one byte, 65.
    return bytes;
}

}  // namespace gaugehost
