// A module's version block, read back through GetFileVersionInfo.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace gauge_test {

class VersionInfo {
public:
    explicit VersionInfo(const std::string& path);

    bool present() const { return !block_.empty(); }
    const VS_FIXEDFILEINFO& fixed() const;
    // (language, code page) pairs of the translation entry.
    std::vector<std::pair<WORD, WORD>> translations() const;
    // A string of the "040904b0" table, if present.
    std::optional<std::string> string(const std::string& name) const;

private:
    std::vector<char> block_;
};

}  // namespace gauge_test
