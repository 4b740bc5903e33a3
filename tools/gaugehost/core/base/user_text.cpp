#include "core/base/user_text.h"

#include <cstdio>

namespace gaugehost {

namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes
// there are not one (a stray continuation byte, a cut or overlong sequence,
// a surrogate, or a code point past U+10FFFF).
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const unsigned char lead = text[at];
    std::size_t length;
    unsigned long code;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = text[at + i];
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

std::string escapes(std::string_view text, std::size_t limit, bool keepUtf8, bool escapeQuotes) {
    std::string shown;
    std::size_t characters = 0, at = 0;
    for (; at < text.size() && characters < limit; ++characters) {
        const unsigned char c = text[at];
        if (escapeQuotes && (c == '"' || c == '\\')) {
            shown += '\\';
            shown += char(c);
            ++at;
        } else if (c >= 0x20 && c < 0x7F) {
            shown += char(c);
            ++at;
        } else if (const std::size_t length = keepUtf8 && c >= 0x80 ? utf8Length(text, at) : 0) {
            shown.append(text.substr(at, length));
            at += length;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
            ++at;
        }
    }
    if (at < text.size()) shown += "…";
    return shown;
}

}  // namespace

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : utf8Length(text, at);
        if (!length) return false;
        at += length;
    }
    return true;
}

std::string escapedText(std::string_view text, std::size_t limit, bool keepUtf8) {
    return escapes(text, limit, keepUtf8, true);
}

std::string userText(std::string_view text, std::size_t limit) {
    return "\"" + escapedText(text, limit, true) + "\"";
}

std::string userPath(std::string_view path) {
    // Room for the folders around the file's name.
    constexpr std::size_t limit = 80;
    return "\"" + oneLine(path, limit) + "\"";
}

std::string shownPath(std::string_view path) {
    // Room for any real folder: only a path made to flood a message is cut.
    constexpr std::size_t limit = 260;
    return oneLine(path, limit);
}

std::string oneLine(std::string_view message, std::size_t limit) {
    return escapes(message, limit, true, false);
}

std::string someOf(const std::vector<std::string>& items, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) text += (i ? ", " : "") + items[i];
    if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
    return text;
}

}  // namespace gaugehost
