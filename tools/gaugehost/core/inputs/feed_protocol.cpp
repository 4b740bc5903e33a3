/*
 * Turns the text of a protocol file into a separator and an ordered list of variable tokens, by
 * searching for literal tags instead of building an XML tree. Comments are dropped first, then the
 * search narrows: the first output element, the chunks inside it, and the name inside each chunk.
 * Reading from a path only adds loading the file, so both ways in apply the same checks. A fault
 * throws before anything is returned, so a caller gets a complete column order or none.
 */
#include "core/inputs/feed_protocol.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/inputs/arguments.h"
#include "core/run/module_child.h"

namespace gaugehost {

namespace {

// The text between the first <tag> and its </tag> at or after `from`,
// trimmed; `from` moves past it.
std::optional<std::string> element(const std::string& xml, const std::string& tag, std::size_t& from) {
    // The tag is matched letter for letter, so an opening tag that carries attributes is not
    // found.
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::size_t start = xml.find(open, from);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = xml.find(close, start + open.size());
    if (end == std::string::npos) return std::nullopt;
    // Only a complete element moves `from`; stepping past its closing tag lets a caller's loop
    // reach the next one and come to an end.
    from = end + close.size();
    std::string text = xml.substr(start + open.size(), end - start - open.size());
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    return text;
}

// Searches from the start of `xml` each time, so the order of the elements does not matter:
// <var_separator> may follow the chunks.
std::optional<std::string> element(const std::string& xml, const std::string& tag) {
    std::size_t from = 0;
    return element(xml, tag, from);
}

std::string withoutComments(const std::string& xml) {
    std::string text;
    for (std::size_t at = 0;;) {
        const std::size_t open = xml.find("<!--", at);
        text += xml.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos) return text;
        const std::size_t close = xml.find("-->", open + 4);
        // A comment that is never closed hides everything after it.
        if (close == std::string::npos) return text;
        at = close + 3;
    }
}

}  // namespace

FeedProtocol parseFeedProtocol(const std::string& text, const std::string& name) {
    const std::optional<std::string> output = element(withoutComments(text), "output");
    if (!output) throw HostError(name + ": no <output> in the protocol");
    FeedProtocol protocol;
    if (const std::optional<std::string> separator = element(*output, "var_separator")) {
        if (separator->size() != 1 || *separator == "\n")
            throw HostError(name + ": <var_separator> " + userText(*separator) + " is not one character");
        protocol.separator = (*separator)[0];
    }
    std::size_t from = 0;
    int index = 0;
    while (const std::optional<std::string> chunk = element(*output, "chunk", from)) {
        // Counts the time chunk too, so messages number the chunks from 1 as they stand in the
        // file.
        ++index;
        const std::string what = name + ": chunk " + std::to_string(index);
        const std::optional<std::string> heading = element(*chunk, "name");
        if (!heading || heading->empty()) throw HostError(what + " has no <name>");
        if (index == 1) {
            if (*heading != "time") throw HostError(what + " is named " + userText(*heading) + ", not \"time\"");
            // Time is checked but takes no place among the tokens: time, 61, 73 gives {61, 73}.
            continue;
        }
        const panel::u32 token = parseWord(*heading, what + " <name>");
        // Compares numbers, not spellings, so "061" after "61" is a repeat.
        if (std::count(protocol.tokens.begin(), protocol.tokens.end(), token))
            throw HostError(what + " names variable " + std::to_string(token) + " again");
        protocol.tokens.push_back(token);
    }
    if (index == 0) throw HostError(name + ": <output> has no <chunk>");
    if (protocol.tokens.empty()) throw HostError(name + ": the protocol names no variable after \"time\"");
    return protocol;
}

FeedProtocol readFeedProtocol(const std::string& path) {
    return parseFeedProtocol(readWholeFile(path, largestProtocolFile, "protocol"), userPath(path));
}

std::string shippedFeedProtocol() {
    // Starts from the program's own location, so the current directory has no effect on the
    // result.
    const std::filesystem::path program = pathOf(ownProgramPath());
    return utf8Of((program.parent_path() / L"Protocol" / L"gaugehost.xml").wstring());
}

}  // namespace gaugehost
