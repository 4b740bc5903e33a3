#include "shell_word.h"

#include <filesystem>

#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

bool plainInShell(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-+=./,:@%").find(c) != std::string_view::npos;
}

std::string forwardSlashes(std::wstring wide) {
    for (wchar_t& c : wide)
        if (c == L'\\') c = L'/';
    return utf8Of(wide);
}

}  // namespace

std::string shellWord(const std::string& text) {
    // Empty text counts as not plain and becomes '', so it still stands as an argument.
    bool plain = !text.empty();
    for (char c : text) plain = plain && plainInShell(c);
    if (plain) return text;
    std::string word = "'";
    // A single quote cannot be escaped inside single quotes, so the word is closed and reopened
    // around it: it's becomes 'it'\''s'.
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string shellPath(const std::string& path) {
    return shellWord(forwardSlashes(pathOf(path).lexically_normal().wstring()));
}

std::string hostPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(pathOf(path), error);
    return error ? path : utf8Of(absolute.lexically_normal().wstring());
}

}  // namespace gaugehost
