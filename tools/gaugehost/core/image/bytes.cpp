/*
 * Finds zero-terminated strings inside the bounded view and escapes module text for display.
 */
#include "core/image/bytes.h"

#include "core/base/user_text.h"

namespace gaugehost {

std::optional<std::string> Bytes::text(std::uint64_t offset, std::size_t limit) const {
    if (offset >= size_) return std::nullopt;
    // One byte beyond the limit is searched, so a string of exactly `limit` bytes still finds its
    // zero.
    const std::size_t room = std::min<std::size_t>(size_ - std::size_t(offset), limit + 1);
    const void* zero = std::memchr(data_ + offset, 0, room);
    if (!zero) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data_ + offset), static_cast<const std::uint8_t*>(zero) - (data_ + offset));
}

std::string printable(std::string_view text, std::size_t limit) {
    return escapedText(text, limit, false);
}

}  // namespace gaugehost
