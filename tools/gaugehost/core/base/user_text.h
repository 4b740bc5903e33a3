// Text a user gave (an option's value, a cell of a file, a name in a layout)
// as a message shows it: one short clear line whatever the text holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

// How many bytes of a message a user's text may take, and a path: a text
// or path longer than that shows its start and its end around "…", so
// that a message stays one short line whatever it quotes.
constexpr std::size_t quotedTextBudget = 64;
constexpr std::size_t pathBudget = 120;

// The text in double quotes, shortened to `budget` bytes in its middle,
// with quotes, backslashes, control bytes (C0, DEL and the C1 controls
// U+0080..U+009F) and bytes that are not UTF-8 escaped (\", \\, \xNN):
// "9999…9999", "100\x1B[2J".
std::string userText(std::string_view text, std::size_t budget = quotedTextBudget);

// A file's path as a message shows it: in double quotes, shortened in its
// middle to pathBudget bytes, control bytes and bytes that are not UTF-8
// escaped, but its backslashes kept as they are ("C:\gauges\velmira.gau").
std::string userPath(std::string_view path);
// A path as a message that starts with it names it: the same, unquoted
// ("C:\gauges\velmira.gau: no such file").
std::string shownPath(std::string_view path);

// The same escapes without the quotes: valid UTF-8 is kept when
// `keepUtf8`, otherwise every byte outside printable ASCII is escaped.
std::string escapedText(std::string_view text, std::size_t budget, bool keepUtf8);

// Whether the whole text is UTF-8: what a page or a JSON message may carry.
bool isUtf8(std::string_view text);

// A whole message made one line for a terminal: control bytes and bytes
// that are not UTF-8 escaped, and shortened in its middle to `budget` bytes.
std::string oneLine(std::string_view message, std::size_t budget = 1000);

// The text with each `from` in it made `to`, read on past each one made,
// so that a `to` holding `from` is no loop: a path a message names as the
// user named it.
std::string replacedEach(std::string text, std::string_view from, std::string_view to);

// At most `shown` items joined with ", ", then "and N more" for the rest:
// "a, b, c and 2997 more".
std::string someOf(const std::vector<std::string>& items, std::size_t shown = 3);

}  // namespace gaugehost
