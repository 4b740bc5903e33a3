// The lettering fonts the artwork programs draw with: every letter, digit
// and the marks a gauge's labels use, UTF-8 text, and an error that says
// what a font holds when it lacks a glyph.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "artwork/fonts.h"

namespace {

constexpr char32_t marks[] = {U'-', U'+', U'.', U'/', U'°', U' '};

TEST(LetteringFonts, HoldEveryLetterDigitAndMark) {
    for (const artwork::Font* font : {&artwork::blockFont(), &artwork::switchFont()}) {
        for (char32_t symbol = 'A'; symbol <= 'Z'; ++symbol) EXPECT_TRUE(font->holds(symbol)) << char(symbol);
        for (char32_t symbol = '0'; symbol <= '9'; ++symbol) EXPECT_TRUE(font->holds(symbol)) << char(symbol);
        for (char32_t symbol : marks) EXPECT_TRUE(font->holds(symbol)) << unsigned(symbol);
        EXPECT_EQ(font->contents(), "A-Z, 0-9, -, +, ., /, ° and space");
        // UTF-8 text lays out glyph by glyph: "°" is one glyph of two bytes.
        EXPECT_EQ(font->width("10°", 1), font->width(U'1') + font->width(U'0') + font->width(U'°') + 2);
        EXPECT_NO_THROW(font->width("VSI UP DN -2.5 +1/2", 1));
    }
}

TEST(LetteringFonts, AMissingGlyphNamesTheFontAndWhatItHolds) {
    const struct {
        const artwork::Font& font;
        std::string text, error;
    } cases[] = {
        {artwork::blockFont(), "Up", "blockFont has no glyph for 'p'; it holds A-Z, 0-9, -, +, ., /, ° and space"},
        {artwork::switchFont(), "5 kt", "switchFont has no glyph for 'k'; it holds A-Z, 0-9, -, +, ., /, ° and space"},
        {artwork::digitFont(), "1A", "digitFont has no glyph for 'A'; it holds 0-9"},
        {artwork::digitFont(), " ", "digitFont has no glyph for space; it holds 0-9"},
        {artwork::blockFont(), "±", "blockFont has no glyph for '±' (U+00B1); it holds A-Z, 0-9, -, +, ., /, ° and space"},
    };
    for (const auto& c : cases) {
        try {
            c.font.width(c.text, 1);
            ADD_FAILURE() << c.text << " was laid out";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
    EXPECT_THROW(artwork::blockFont().width("\xB0", 1), std::invalid_argument);
    EXPECT_THROW(artwork::blockFont().width("A\xC2", 1), std::invalid_argument);
}

}  // namespace
