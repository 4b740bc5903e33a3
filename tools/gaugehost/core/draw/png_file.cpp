#include "core/draw/png_file.h"

#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "core/base/host_error.h"
#include "core/base/user_file.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/draw/sheet.h"

namespace gaugehost {

namespace {

void append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

}  // namespace

void writePng(const Frame& frame, const std::string& path) {
    // The encoder counts the picture's bytes in an int.
    checkPictureSize("the picture", frame.width, frame.height);
    std::vector<unsigned char> bytes;
    if (!stbi_write_png_to_func(append, &bytes, frame.width, frame.height, 4, frame.pixels.data(), frame.width * 4))
        throw HostError(shownPath(path) + ": the frame could not be encoded");
    if (path == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout))
            throw HostError("writing the PNG to stdout failed");
        return;
    }
    const HANDLE file = openUserFile(path, Opening::Replace, "picture");
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    if (!whole) {
        DeleteFileW(wideOf(path).c_str());
        throw HostError(shownPath(path) + ": writing failed; nothing was kept");
    }
}

}  // namespace gaugehost
