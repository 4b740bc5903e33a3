// Writing a module's bitmaps into the output folder.
#pragma once

#include <filesystem>

#include "artwork/sheet.h"

namespace artwork {

// Writes <id>.bmp for every bitmap and bitmaps.rc, which files each one under
// its id by absolute path, creating the folder if need be. A bitmap whose
// file is already right is left untouched; bitmaps.rc is rewritten when its
// lines or any bitmap changed, so that the module's resources rebuild exactly
// then. Throws std::runtime_error with a one-line reason.
void writeSheet(const Sheet& sheet, const std::filesystem::path& folder);

}  // namespace artwork
