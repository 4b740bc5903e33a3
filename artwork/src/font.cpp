#include "artwork/font.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace artwork {

namespace {

// A symbol as UTF-8.
std::string utf8(char32_t symbol) {
    std::string text;
    if (symbol < 0x80) {
        text += char(symbol);
    } else if (symbol < 0x800) {
        text += char(0xC0 | (symbol >> 6));
        text += char(0x80 | (symbol & 0x3F));
    } else if (symbol < 0x10000) {
        text += char(0xE0 | (symbol >> 12));
        text += char(0x80 | ((symbol >> 6) & 0x3F));
        text += char(0x80 | (symbol & 0x3F));
    } else {
        text += char(0xF0 | (symbol >> 18));
        text += char(0x80 | ((symbol >> 12) & 0x3F));
        text += char(0x80 | ((symbol >> 6) & 0x3F));
        text += char(0x80 | (symbol & 0x3F));
    }
    return text;
}

// A symbol as an error names it: 'V', space, '°' (U+00B0), U+0007.
std::string quoted(char32_t symbol) {
    if (symbol == ' ') return "space";
    if (symbol >= 0x21 && symbol < 0x7F) return "'" + utf8(symbol) + "'";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(symbol));
    return symbol >= 0xA0 ? "'" + utf8(symbol) + "' (" + code + ")" : code;
}

bool isLetterOrDigit(char32_t symbol) {
    return (symbol >= 'A' && symbol <= 'Z') || (symbol >= 'a' && symbol <= 'z') || (symbol >= '0' && symbol <= '9');
}

}  // namespace

std::u32string symbolsOf(std::string_view text) {
    std::u32string symbols;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = text[at];
        const int trailing = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (trailing < 0 || at + trailing >= text.size())
            throw std::invalid_argument("text is not UTF-8: \"" + std::string(text) + "\"");
        char32_t symbol = trailing == 0 ? lead : lead & (0x3F >> trailing);
        for (int i = 1; i <= trailing; ++i) {
            const unsigned char next = text[at + i];
            if ((next >> 6) != 2) throw std::invalid_argument("text is not UTF-8: \"" + std::string(text) + "\"");
            symbol = (symbol << 6) | (next & 0x3F);
        }
        symbols += symbol;
        at += trailing + 1;
    }
    return symbols;
}

Font::Font(std::string name, int height, std::vector<Glyph> glyphs)
    : name_(std::move(name)), height_(height), glyphs_(std::move(glyphs)) {
    for (const Glyph& glyph : glyphs_) {
        bool wellFormed = int(glyph.rows.size()) == height;
        for (std::string_view row : glyph.rows)
            wellFormed = wellFormed && row.size() == glyph.rows.front().size() &&
                         row.find_first_not_of("#.") == std::string_view::npos;
        if (!wellFormed) throw std::logic_error(name_ + ": malformed glyph " + quoted(glyph.symbol));
    }
}

bool Font::holds(char32_t symbol) const {
    return std::any_of(glyphs_.begin(), glyphs_.end(), [&](const Glyph& glyph) { return glyph.symbol == symbol; });
}

// Letters and digits, runs of three or more as ranges, then the rest one by
// one in the font's order, the space last.
std::string Font::contents() const {
    std::vector<char32_t> runs, others;
    for (const Glyph& glyph : glyphs_) (isLetterOrDigit(glyph.symbol) ? runs : others).push_back(glyph.symbol);
    // Capitals, small letters, then digits.
    const auto group = [](char32_t symbol) { return symbol <= '9' ? 2 : symbol >= 'a' ? 1 : 0; };
    std::sort(runs.begin(), runs.end(),
              [&](char32_t a, char32_t b) { return group(a) != group(b) ? group(a) < group(b) : a < b; });
    std::stable_partition(others.begin(), others.end(), [](char32_t symbol) { return symbol != ' '; });
    std::vector<std::string> items;
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t last = first;
        while (last + 1 < runs.size() && runs[last + 1] == runs[last] + 1 && isLetterOrDigit(runs[last] + 1)) ++last;
        if (last - first >= 2) {
            items.push_back(utf8(runs[first]) + "-" + utf8(runs[last]));
        } else {
            for (std::size_t i = first; i <= last; ++i) items.push_back(utf8(runs[i]));
        }
        first = last + 1;
    }
    for (char32_t symbol : others) items.push_back(symbol == ' ' ? "space" : utf8(symbol));
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

const Glyph& Font::glyph(char32_t symbol) const {
    for (const Glyph& glyph : glyphs_)
        if (glyph.symbol == symbol) return glyph;
    throw std::logic_error(name_ + " has no glyph for " + quoted(symbol) + "; it holds " + contents());
}

int Font::width(char32_t symbol) const { return int(glyph(symbol).rows.front().size()); }

int Font::width(std::string_view text, int gap) const {
    const std::u32string symbols = symbolsOf(text);
    int total = 0;
    for (char32_t symbol : symbols) total += width(symbol);
    return symbols.empty() ? 0 : total + gap * int(symbols.size() - 1);
}

void Font::draw(Bitmap& bitmap, char32_t symbol, int left, int top, Rgb ink) const {
    const Glyph& shape = glyph(symbol);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < int(shape.rows[y].size()); ++x)
            if (shape.rows[y][x] == '#') bitmap.set(left + x, top + y, ink);
}

void Font::drawRun(Bitmap& bitmap, std::string_view text, int left, int top, int gap, Rgb ink) const {
    for (char32_t symbol : symbolsOf(text)) {
        draw(bitmap, symbol, left, top, ink);
        left += width(symbol) + gap;
    }
}

void Font::drawInCell(Bitmap& bitmap, char32_t symbol, int cellLeft, int cellWidth, int top, Rgb ink) const {
    const int spare = cellWidth - width(symbol);
    draw(bitmap, symbol, cellLeft + (spare + 1) / 2, top, ink);
}

}  // namespace artwork
