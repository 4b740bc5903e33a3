#include "core/image/version_block.h"

#include <windows.h>


namespace gaugehost {

namespace {

constexpr std::size_t longestText = 256;

// Rounds up to a multiple of 4: 6 becomes 8, and 8 stays 8.
std::uint64_t aligned(std::uint64_t offset) { return (offset + 3) & ~std::uint64_t(3); }

// One node: length, value length, type, key (UTF-16, zero-ended), value, children.
struct Node {
    std::string key;
    // Like `children`, a view into the bytes being parsed, which must outlive the node.
    Bytes value;        // wType 1: UTF-16 text, value length counted in units
    Bytes children;
};

std::string narrow(const Bytes& units, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < longestText; ++i) {
        const auto unit = units.read<std::uint16_t>(2 * i);
        if (!unit || !*unit) break;
        text += *unit < 0x100 ? char(*unit) : '?';
    }
    return printable(text, longestText);
}

// The nodes in `bytes`, one after the other; false with a problem when one is damaged.
bool readNodes(const Bytes& bytes, std::vector<Node>& nodes, std::vector<std::string>& problems) {
    for (std::uint64_t offset = 0; offset + 6 <= bytes.size(); offset = aligned(offset)) {
        const std::uint16_t length = *bytes.read<std::uint16_t>(offset);
        const std::uint16_t valueLength = *bytes.read<std::uint16_t>(offset + 2);
        const std::uint16_t type = *bytes.read<std::uint16_t>(offset + 4);
        if (!length) break;     // padding after the last node
        const Bytes node = bytes.slice(offset, length);
        // slice gives an empty view when the length passes the parent's end; a length below 6
        // could not even cover the node's own header.
        if (length < 6 || !node.size()) {
            problems.push_back("a node of the version block gives length " + std::to_string(length) + ", more than the " +
                               std::to_string(bytes.size() - offset) + " bytes its parent holds");
            return false;
        }
        std::uint64_t at = 6;
        while (at + 2 <= node.size() && *node.read<std::uint16_t>(at)) at += 2;
        if (at + 2 > node.size()) {
            problems.push_back("a key of the version block has no end within its node");
            return false;
        }
        Node parsed{narrow(node.slice(6, at - 6), (at - 6) / 2), {}, {}};
        // Skips the key's zero and the padding. "Translation" has 11 units, so `at` is 6 + 22 = 28
        // and the value starts at aligned(30) = 32.
        at = aligned(at + 2);
        // Text values count UTF-16 units; some writers count their bytes: either must fit the node.
        const std::uint64_t valueBytes = type == 1 ? 2ull * valueLength : valueLength;
        const std::uint64_t room = at < node.size() ? node.size() - at : 0;
        if (valueBytes > room && (type != 1 || valueLength > room)) {
            problems.push_back("the value of \"" + parsed.key + "\" runs past its node in the version block");
            return false;
        }
        // A text length given in bytes is doubled too far, and the minimum cuts it back: a length
        // of 10 with 10 bytes of room asks for 20 and gets 10.
        parsed.value = node.slice(at, std::min(valueBytes, room));
        at = aligned(at + parsed.value.size());
        parsed.children = at < node.size() ? node.slice(at, node.size() - at) : Bytes();
        nodes.push_back(parsed);
        // The length leaves out the padding between siblings, which the loop's aligned() then
        // skips.
        offset += length;
    }
    return true;
}

}  // namespace

VersionBlock readVersionBlock(const Bytes& bytes) {
    VersionBlock block;
    std::vector<Node> top;
    if (!readNodes(bytes, top, block.problems)) return block;
    if (top.empty() || top.front().key != "VS_VERSION_INFO") {
        block.problems.push_back("the version resource does not start with a VS_VERSION_INFO node");
        return block;
    }
    const Node& root = top.front();
    if (const auto fixed = root.value.read<VS_FIXEDFILEINFO>(0); fixed && fixed->dwSignature == 0xFEEF04BD) {
        block.hasFixedInfo = true;
        block.fixed = {fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS, fixed->dwProductVersionLS,
                       fixed->dwFileFlagsMask, fixed->dwFileFlags, fixed->dwFileOS, fixed->dwFileType, fixed->dwFileSubtype,
                       fixed->dwFileDateMS, fixed->dwFileDateLS};
    } else {
        block.problems.push_back("the version block has no fixed file information");
    }
    std::vector<Node> sections;
    if (!readNodes(root.children, sections, block.problems)) return block;
    for (const Node& section : sections) {
        std::vector<Node> entries;
        if (!readNodes(section.children, entries, block.problems)) return block;
        for (const Node& entry : entries) {
            if (section.key == "StringFileInfo") {
                std::vector<Node> strings;
                if (!readNodes(entry.children, strings, block.problems)) return block;
                VersionBlock::StringTable table{entry.key, {}};
                for (const Node& string : strings)
                    table.strings.push_back({string.key, narrow(string.value, string.value.size() / 2)});
                block.tables.push_back(table);
            } else if (section.key == "VarFileInfo" && entry.key == "Translation") {
                for (std::size_t i = 0; i + 4 <= entry.value.size() && block.translations.size() < longestText; i += 4)
                    block.translations.push_back(*entry.value.read<std::uint32_t>(i));
            }
        }
    }
    return block;
}

}  // namespace gaugehost
