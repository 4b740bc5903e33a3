#include "page_files.h"

namespace gaugehost {

const PageFile* findPageFile(const std::string& name) {
    for (std::size_t i = 0; i < pageFileCount; ++i)
        if (name == pageFiles[i].name) return &pageFiles[i];
    return nullptr;
}

const char* contentType(const std::string& name) {
    const std::string extension = name.substr(name.find_last_of('.') + 1);
    if (extension == "html") return "text/html; charset=utf-8";
    if (extension == "css") return "text/css; charset=utf-8";
    if (extension == "js") return "text/javascript; charset=utf-8";
    if (extension == "svg") return "image/svg+xml";
    return "application/octet-stream";
}

}  // namespace gaugehost
