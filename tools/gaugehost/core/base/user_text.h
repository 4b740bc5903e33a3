// Text a user gave (an option's value, a cell of a file, a name in a layout)
// as a message shows it: one short clear line whatever the text holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

// How many characters of a user's text a message quotes before "…".
constexpr std::size_t quotedTextLimit = 40;

// The text in double quotes, cut to `limit` characters with "…", with
// quotes, backslashes, control bytes and bytes that are not UTF-8 escaped
// (\", \\, \xNN): "9999…", "100\x1B[2J".
std::string userText(std::string_view text, std::size_t limit = quotedTextLimit);

// A file's path as a message shows it: in double quotes, cut to 80
// characters with "…", control bytes and bytes that are not UTF-8 escaped,
// but its backslashes kept as they are ("C:\gauges\velmira.gau").
std::string userPath(std::string_view path);
// A path as a message that starts with it names it, unquoted and cut only
// past the longest path Windows takes ("C:\gauges\velmira.gau: no such file").
std::string shownPath(std::string_view path);

// The same escapes without the quotes: valid UTF-8 is kept when
// `keepUtf8`, otherwise every byte outside printable ASCII is escaped.
std::string escapedText(std::string_view text, std::size_t limit, bool keepUtf8);

// Whether the whole text is UTF-8: what a page or a JSON message may carry.
bool isUtf8(std::string_view text);

// A whole message made one line for a terminal: control bytes and bytes
// that are not UTF-8 escaped, and cut at `limit` characters with "…".
std::string oneLine(std::string_view message, std::size_t limit = 1000);

// At most `shown` items joined with ", ", then "and N more" for the rest:
// "a, b, c and 2997 more".
std::string someOf(const std::vector<std::string>& items, std::size_t shown = 3);

}  // namespace gaugehost
