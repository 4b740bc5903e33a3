// Pixels as text on a child's line, and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

std::string toBase64(const std::uint8_t* bytes, std::size_t size);
// Stops at the first character that is not base64 (padding included).
std::vector<std::uint8_t> fromBase64(std::string_view text);

}  // namespace gaugehost
