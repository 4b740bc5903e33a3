#include "core/base/user_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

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

// The character at `at` as a message shows it, and how many bytes of the
// text it takes: quotes and backslashes escaped when `escapeQuotes`, UTF-8
// kept when `keepUtf8` but for the C1 controls (U+0080..U+009F, which some
// terminals obey as C0 escapes), and every other byte outside printable
// ASCII escaped as \xNN.
std::pair<std::string, std::size_t> piece(std::string_view text, std::size_t at, bool keepUtf8, bool escapeQuotes) {
    const unsigned char c = text[at];
    if (escapeQuotes && (c == '"' || c == '\\')) return {std::string{'\\', char(c)}, 1};
    if (c >= 0x20 && c < 0x7F) return {std::string(1, char(c)), 1};
    const bool control = c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (const std::size_t length = keepUtf8 && c >= 0x80 && !control ? utf8Length(text, at) : 0)
        return {std::string(text.substr(at, length)), length};
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", c);
    return {escape, 1};
}

// The text escaped whole when that takes at most `budget` bytes; otherwise
// its start and its end, about half the budget each, around "…": a path
// keeps its drive and its file's name.
std::string escapes(std::string_view text, std::size_t budget, bool keepUtf8, bool escapeQuotes) {
    std::string head;
    std::size_t at = 0;
    while (at < text.size()) {
        auto [shown, length] = piece(text, at, keepUtf8, escapeQuotes);
        if (head.size() + shown.size() > budget) break;
        head += shown;
        at += length;
    }
    if (at == text.size()) return head;
    const std::string cut = "…";
    const std::size_t half = budget > cut.size() ? (budget - cut.size()) / 2 : 0;
    head.clear();
    for (at = 0;;) {
        auto [shown, length] = piece(text, at, keepUtf8, escapeQuotes);
        if (head.size() + shown.size() > half) break;
        head += shown;
        at += length;
    }
    // The end, character by character from the last: the longest sequence
    // that ends where the tail starts and shows whole, or else one byte.
    std::vector<std::string> tail;
    std::size_t tailSize = 0, end = text.size();
    while (end > at) {
        std::pair<std::string, std::size_t> last = piece(text, end - 1, keepUtf8, escapeQuotes);
        for (std::size_t back = 4; back >= 2; --back)
            if (end >= at + back) {
                auto whole = piece(text, end - back, keepUtf8, escapeQuotes);
                if (whole.second == back) {
                    last = std::move(whole);
                    break;
                }
            }
        if (tailSize + last.first.size() > budget - std::min(budget, half + cut.size())) break;
        tailSize += last.first.size();
        end -= last.second;
        tail.push_back(std::move(last.first));
    }
    head += cut;
    for (auto piece = tail.rbegin(); piece != tail.rend(); ++piece) head += *piece;
    return head;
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

std::string escapedText(std::string_view text, std::size_t budget, bool keepUtf8) {
    return escapes(text, budget, keepUtf8, true);
}

std::string userText(std::string_view text, std::size_t budget) {
    return "\"" + escapedText(text, budget, true) + "\"";
}

std::string userPath(std::string_view path) { return "\"" + oneLine(path, pathBudget) + "\""; }

std::string shownPath(std::string_view path) { return oneLine(path, pathBudget); }

std::string oneLine(std::string_view message, std::size_t budget) {
    return escapes(message, budget, true, false);
}

std::string replacedEach(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string someOf(const std::vector<std::string>& items, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) text += (i ? ", " : "") + items[i];
    if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
    return text;
}

}  // namespace gaugehost
