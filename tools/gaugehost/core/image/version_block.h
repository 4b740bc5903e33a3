// A module's version block, read from its resource bytes as a tree of
// length-prefixed nodes, each bounded by its parent: the fixed file
// information, the string tables and the translations.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/image/bytes.h"

namespace gaugehost {

struct VersionBlock {
    struct FixedInfo {
        std::uint32_t fileVersionHigh, fileVersionLow, productVersionHigh, productVersionLow;
        std::uint32_t flagsMask, flags, os, type, subtype, dateHigh, dateLow;
    };
    struct StringTable {
        std::string key;                                            // "040904b0": language, then code page
        std::vector<std::pair<std::string, std::string>> strings;   // printable
    };
    bool hasFixedInfo = false;
    FixedInfo fixed{};
    std::vector<StringTable> tables;
    std::vector<std::uint32_t> translations;   // language in the low word, code page in the high word
    std::vector<std::string> problems;         // why part of it cannot be read
};

VersionBlock readVersionBlock(const Bytes& bytes);

}  // namespace gaugehost
