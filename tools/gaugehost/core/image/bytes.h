// A bounded view of bytes read from a module: every read names an offset and
// a size, is checked against the view's end with arithmetic that cannot wrap,
// and yields nothing rather than bytes from outside.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace gaugehost {

class Bytes {
public:
    Bytes() = default;
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }
    bool holds(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

    template <class T>
    std::optional<T> read(std::uint64_t offset) const {
        if (!holds(offset, sizeof(T))) return std::nullopt;
        T value;
        std::memcpy(&value, data_ + offset, sizeof value);
        return value;
    }

    // The `count` bytes at `offset`, or an empty view when they do not all lie here.
    Bytes slice(std::uint64_t offset, std::uint64_t count) const {
        return holds(offset, count) ? Bytes(data_ + offset, std::size_t(count)) : Bytes();
    }

    // The zero-terminated string at `offset`, at most `limit` bytes before its
    // zero; nothing when no zero ends it within the view and the limit.
    std::optional<std::string> text(std::uint64_t offset, std::size_t limit) const;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Text from a module as a user may read it: at most `limit` bytes, quotes,
// backslashes and every byte outside printable ASCII escaped (\xNN), and
// "…" where it is cut.
std::string printable(std::string_view text, std::size_t limit = 64);

}  // namespace gaugehost
