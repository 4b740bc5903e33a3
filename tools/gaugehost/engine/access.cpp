#include "access.h"

#include <windows.h>
#include <bcrypt.h>

#include <cctype>

#include "core/base/host_error.h"

namespace gaugehost {

namespace {

constexpr char tokenLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t tokenLength = 40;

// Compares in time that does not depend on where the texts differ.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A file name of the page: letters, digits, '-', '_' and one '.'; no folders.
bool pageFileName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return name.find("..") == std::string::npos;
}

}  // namespace

std::string makeToken() {
    std::string token;
    while (token.size() < tokenLength) {
        unsigned char bytes[64];
        if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
            throw HostError("the system's random source gave nothing");
        // 62 x 4 = 248: bytes from 248 up would favour the first letters.
        for (unsigned char byte : bytes)
            if (byte < 248 && token.size() < tokenLength) token += tokenLetters[byte % 62];
    }
    return token;
}

Route route(const std::string& target, const std::string& host, const std::optional<std::string>& origin,
            const std::string& token, int port) {
    const std::string own = "127.0.0.1:" + std::to_string(port);
    if (!sameText(host, own)) return {};
    if (origin && !sameText(*origin, "http://" + own)) return {};
    if (sameText(target, "/?token=" + token)) return {Route::Redirect, ""};
    // Where a browser looks for the page's icon: nothing of the engine's.
    if (target == "/" + std::string(faviconFile)) return {Route::File, faviconFile};
    if (!sameText(target.substr(0, token.size() + 2), "/" + token + "/")) return {};
    const std::string rest = target.substr(token.size() + 2);
    if (rest.empty()) return {Route::File, "index.html"};
    if (rest == "socket") return {Route::Socket, ""};
    if (!pageFileName(rest)) return {};
    return {Route::File, rest};
}

}  // namespace gaugehost
