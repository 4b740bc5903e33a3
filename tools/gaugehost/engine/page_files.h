// The page's files, built into the program from page/ (nothing is read
// from disk at run time), and its icon, drawn here.
#pragma once

#include <cstddef>
#include <string>

namespace gaugehost {

struct PageFile {
    const char* name;               // "panel.js"
    const unsigned char* bytes;
    std::size_t size;
};

extern const PageFile pageFiles[];
extern const std::size_t pageFileCount;

const PageFile* findPageFile(const std::string& name);
// "text/javascript", from the name's extension.
const char* contentType(const std::string& name);

}  // namespace gaugehost
