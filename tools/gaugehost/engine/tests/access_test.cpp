// Who the server lets in: the routes of requests with and without the token,
// from the engine's own host and origin or another.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/access.h"

namespace gaugehost_test {
namespace {

using gaugehost::Route;

// Two tokens are drawn because a fixed string could pass the checks on length and letters; only
// the comparison at the end catches it.
TEST(Access, TokensAreLongRandomLettersAndDigits) {
    const std::string first = gaugehost::makeToken(), second = gaugehost::makeToken();
    EXPECT_GE(first.size(), 32u);
    // The cast keeps a negative char out of isalnum, whose behaviour is undefined for one.
    for (char c : first) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << first;
    EXPECT_NE(first, second);
}

TEST(Access, OnlyTheTokenFromTheEnginesOwnHostAndOriginGetsIn) {
    // It starts with a capital T so that the row in the wrong case, which puts a small t there,
    // differs from the real token in case alone.
    const std::string token = "T0k3nT0k3nT0k3nT0k3nT0k3nT0k3nT0k3n";
    // The host is compared as text: localhost:4040 is refused, though it commonly names the same
    // machine.
    const std::string host = "127.0.0.1:4040", origin = "http://127.0.0.1:4040";
    const struct {
        const char* what;
        std::string target, host;
        // With nullopt the request names no origin, which is let in; an empty string is an origin
        // that was named and does not match, so it is refused.
        std::optional<std::string> origin;
        Route::Kind kind;
        // The name route() gives back for a File route: the bare folder after the token becomes
        // index.html. Redirect, Socket and Refused rows expect it empty.
        std::string file;
    } cases[] = {
        {"the address printed", "/?token=" + token, host, std::nullopt, Route::Redirect, ""},
        {"the page", "/" + token + "/", host, origin, Route::File, "index.html"},
        {"a page file", "/" + token + "/panel.js", host, origin, Route::File, "panel.js"},
        {"the socket", "/" + token + "/socket", host, origin, Route::Socket, ""},
        {"no token", "/", host, std::nullopt, Route::Refused, ""},
        {"a page file without the token", "/panel.js", host, std::nullopt, Route::Refused, ""},
        {"a token one letter short", "/" + token.substr(1) + "/", host, std::nullopt, Route::Refused, ""},
        {"a token in the wrong case", "/?token=" + std::string("t") + token.substr(1), host, std::nullopt,
         Route::Refused, ""},
        {"the token and more", "/?token=" + token + "&x=1", host, std::nullopt, Route::Refused, ""},
        {"another host name", "/" + token + "/", "localhost:4040", std::nullopt, Route::Refused, ""},
        {"another port", "/" + token + "/", "127.0.0.1:4041", std::nullopt, Route::Refused, ""},
        {"another origin", "/" + token + "/socket", host, "http://example.com", Route::Refused, ""},
        {"an empty origin", "/" + token + "/", host, "", Route::Refused, ""},
        {"a folder up", "/" + token + "/../main.js", host, std::nullopt, Route::Refused, ""},
        {"a folder down", "/" + token + "/tests/serve.test.mjs", host, std::nullopt, Route::Refused, ""},
        {"an escaped folder up", "/" + token + "/..%2Fgaugehost.exe", host, std::nullopt, Route::Refused, ""},
        {"a hidden name", "/" + token + "/.htaccess", host, std::nullopt, Route::Refused, ""},
        {"the icon, without the token", "/favicon.ico", host, std::nullopt, Route::File, "favicon.ico"},
        {"the icon from another host", "/favicon.ico", "localhost:4040", std::nullopt, Route::Refused, ""},
        {"the icon and more", "/favicon.ico?token=x", host, std::nullopt, Route::Refused, ""},
    };
    for (const auto& c : cases) {
        // The port goes in as a number and must agree with the 4040 written in the host and origin
        // above, or the rows that should get in would be refused.
        const Route route = gaugehost::route(c.target, c.host, c.origin, token, 4040);
        EXPECT_EQ(route.kind, c.kind) << c.what;
        EXPECT_EQ(route.file, c.file) << c.what;
    }
}

}  // namespace
}  // namespace gaugehost_test
