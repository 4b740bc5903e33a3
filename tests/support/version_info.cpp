/*
 * The constructor copies the file's version resource into block_, and the other methods query that
 * copy without opening the file again. A missing or unreadable resource leaves block_ empty, which
 * present() reports.
 */
#include "version_info.h"

namespace gauge_test {

VersionInfo::VersionInfo(const std::string& path) {
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    if (!size) return;
    block_.resize(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block_.data())) block_.clear();
}

// Requires present(). The reference points into block_, so it must not outlive this object.
const VS_FIXEDFILEINFO& VersionInfo::fixed() const {
    void* value = nullptr;
    UINT length = 0;
    VerQueryValueA(block_.data(), "\\", &value, &length);
    return *static_cast<const VS_FIXEDFILEINFO*>(value);
}

std::vector<std::pair<WORD, WORD>> VersionInfo::translations() const {
    void* value = nullptr;
    UINT length = 0;
    std::vector<std::pair<WORD, WORD>> pairs;
    if (!VerQueryValueA(block_.data(), "\\VarFileInfo\\Translation", &value, &length)) return pairs;
    auto* words = static_cast<const WORD*>(value);
    // length counts bytes and a pair takes four: 8 bytes are 4 words, read at i = 0 and 2. A lone
    // last word is skipped.
    for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) pairs.emplace_back(words[i], words[i + 1]);
    return pairs;
}

std::optional<std::string> VersionInfo::string(const std::string& name) const {
    void* value = nullptr;
    UINT length = 0;
    std::string query = "\\StringFileInfo\\040904b0\\" + name;
    if (!VerQueryValueA(block_.data(), query.c_str(), &value, &length) || !value) return std::nullopt;
    return std::string(static_cast<const char*>(value));
}

}  // namespace gauge_test
