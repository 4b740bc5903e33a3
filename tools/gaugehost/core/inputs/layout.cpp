#include "core/inputs/layout.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

namespace json = boost::json;

// Expects a key that on_key has accepted: whatever is not named above the last line is taken to be
// x or y.
std::string expectation(const std::string& key) {
    if (key == "gauges") return "\"gauges\" is a list: [{\"module\": \"velmira.gau\", \"x\": 0, \"y\": 0}, ...]";
    if (key == "module") return "\"module\" is a file name in quotes";
    if (key == "zoom")
        return "\"zoom\" is a whole number from " + std::to_string(smallestZoom) + " to " + std::to_string(largestZoom);
    return "\"" + key + "\" is a whole number of gauge pixels from 0 to " + std::to_string(largestPlace);
}

// Reads a layout as the parser walks the text, so that the first fault stops
// the parser where it lies and the message can name that line.
class LayoutReader {
public:
    // The parser requires these constants of its handler; -1 becomes the largest std::size_t, so
    // they set no practical limit. Module names get their own length check in on_string.
    static constexpr std::size_t max_array_size = -1, max_object_size = -1, max_string_size = -1,
                                 max_key_size = -1;

    Layout layout;
    // Stays empty when the parser itself finds bad syntax, which is how parseLayout tells the two
    // kinds of fault apart.
    std::string fault;      // why the reader stopped the parser, or empty

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }

    bool on_object_begin(json::error_code& ec) {
        if (where_ == Where::top) {
            where_ = Where::root;
        } else if (where_ == Where::gauges) {
            where_ = Where::gauge;
            // Each gauge starts with no keys seen; otherwise the second gauge's "module" would
            // count as given twice.
            gaugeKeys_.clear();
            layout.gauges.emplace_back();
        } else {
            return wrongKind(ec);
        }
        return true;
    }
    bool on_object_end(std::size_t, json::error_code& ec) {
        if (where_ == Where::gauge) {
            // Only "module" is required: a gauge without "x" or "y" keeps the values it was
            // created with. The message counts gauges from 0.
            if (!gaugeKeys_.count("module"))
                return refuse(ec, "gauge " + std::to_string(layout.gauges.size() - 1) + " names no \"module\"");
            where_ = Where::gauges;
        } else {
            // This can only be the root object, as on_object_begin accepts no other kind. An empty
            // list passes, since the key alone is required.
            if (!rootKeys_.count("gauges")) return refuse(ec, "the layout has no \"gauges\": [...]");
        }
        return true;
    }
    bool on_array_begin(json::error_code& ec) {
        // An array inside the gauges list, or as the value of another key, is refused here, so
        // arrays never nest.
        if (where_ != Where::root || key_ != "gauges") return wrongKind(ec);
        where_ = Where::gauges;
        return true;
    }
    bool on_array_end(std::size_t, json::error_code&) {
        where_ = Where::root;
        return true;
    }

    // The parser may deliver a key or string in pieces. They gather in text_, which both can share
    // because one ends before the other begins; on_key and on_string add the last piece and clear
    // it.
    bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
        text_.append(part);
        return true;
    }
    bool on_key(json::string_view part, std::size_t, json::error_code& ec) {
        key_ = text_.append(part);
        text_.clear();
        const bool inGauge = where_ == Where::gauge;
        const std::set<std::string> known = inGauge ? std::set<std::string>{"module", "x", "y"}
                                                    : std::set<std::string>{"gauges", "zoom"};
        if (!known.count(key_))
            return refuse(ec, "unknown key " + userText(key_) + " (" +
                                  (inGauge ? "a gauge has \"module\", \"x\" and \"y\")" : "a layout has \"gauges\" and \"zoom\")"));
        // Refusing a repeated key also keeps a second "gauges" list from adding to the first.
        if (!(inGauge ? gaugeKeys_ : rootKeys_).insert(key_).second)
            return refuse(ec, "\"" + key_ + "\" is given twice");
        return true;
    }

    bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
        text_.append(part);
        return true;
    }
    bool on_string(json::string_view part, std::size_t, json::error_code& ec) {
        const std::string text = text_.append(part);
        text_.clear();
        if (where_ != Where::gauge || key_ != "module") return wrongKind(ec);
        if (text.empty()) return refuse(ec, "\"module\" is empty");
        // Taken as unsigned char so that the bytes of UTF-8 letters, 0x80 and up, are not negative
        // and mistaken for control bytes.
        if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            return refuse(ec, "\"module\" " + userText(text) + " holds a control byte, which no file name has");
        if (text.size() > longestModuleName)
            return refuse(ec, "\"module\" " + userText(text) + " is longer than a file name may be (" +
                                  std::to_string(longestModuleName) + " bytes)");
        layout.gauges.back().module = text;
        return true;
    }

    // The digits are not needed, because the finished number arrives in one of the next three
    // calls.
    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(std::int64_t number, json::string_view, json::error_code& ec) { return whole(number, ec); }
    // Called for whole numbers too large for int64, which lie outside every range accepted here.
    bool on_uint64(std::uint64_t, json::string_view, json::error_code& ec) { return wrongKind(ec); }
    // A number written with a fraction or exponent arrives here, so "zoom": 3.0 is refused
    // although its value is whole.
    bool on_double(double, json::string_view, json::error_code& ec) { return wrongKind(ec); }
    bool on_bool(bool, json::error_code& ec) { return wrongKind(ec); }
    bool on_null(json::error_code& ec) { return wrongKind(ec); }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }

private:
    enum class Where { top, root, gauges, gauge };

    // The parser needs an error code along with the false result. The code is only a signal:
    // parseLayout shows `fault` in its place.
    bool refuse(json::error_code& ec, const std::string& why) {
        fault = why;
        ec = json::make_error_code(json::error::syntax);
        return false;
    }
    // Names what belongs at the current place. key_ is used only inside an object, where on_key
    // has just set it.
    bool wrongKind(json::error_code& ec) {
        if (where_ == Where::top) return refuse(ec, "a layout is a JSON object: {\"gauges\": [...], \"zoom\": 3}");
        if (where_ == Where::gauges)
            return refuse(ec, "each gauge is an object: {\"module\": \"velmira.gau\", \"x\": 0, \"y\": 0}");
        return refuse(ec, expectation(key_));
    }
    bool whole(std::int64_t number, json::error_code& ec) {
        // The range is checked on the 64-bit number before it is narrowed to int, so a huge number
        // cannot wrap round to an acceptable one.
        if (where_ == Where::gauge && key_ != "module" && number >= 0 && number <= largestPlace) {
            (key_ == "x" ? layout.gauges.back().x : layout.gauges.back().y) = int(number);
            return true;
        }
        if (where_ == Where::root && key_ == "zoom" && number >= smallestZoom && number <= largestZoom) {
            layout.zoom = int(number);
            return true;
        }
        // Covers numbers out of range and numbers under a key that takes none: "module": 7 reports
        // a file name in quotes, not 7.
        if (where_ == Where::gauge || where_ == Where::root)
            return refuse(ec, expectation(key_) + ", not " + std::to_string(number));
        return wrongKind(ec);
    }

    Where where_ = Where::top;
    std::string key_, text_;
    std::set<std::string> rootKeys_, gaugeKeys_;
};

}  // namespace

Layout parseLayout(const std::string& text, const std::string& name) {
    json::basic_parser<LayoutReader> parser{json::parse_options{}};
    json::error_code ec;
    const std::size_t start = textStart(text);
    // false tells the parser that no more text follows, so a layout cut short is an error. Adding
    // `start` makes `read` an offset into the whole text.
    const std::size_t read = start + parser.write_some(false, text.data() + start, text.size() - start, ec);
    // The line the parser stopped on, counting CR LF, LF and a lone CR as line ends.
    const std::string_view before(text.data(), read);
    std::size_t line = 1, next = 0;
    for (std::string_view skipped; nextLine(before, next, skipped);) line += next <= before.size();     // a line with its end
    const std::string at = name + ":" + std::to_string(line) + ": ";
    if (ec) {
        const std::string& fault = parser.handler().fault;
        throw HostError(at + (fault.empty() ? "not JSON: " + ec.message() : fault));
    }
    // The parser can finish the object without an error and still leave text unread, such as a
    // second object.
    if (read < text.size()) throw HostError(at + "not JSON: more text after the layout's closing }");
    return parser.handler().layout;
}

Layout readLayout(const std::string& path) {
    if (path == "-") return parseLayout(readStandardInput(largestLayoutFile, "layout"), layoutName(path));
    return parseLayout(readWholeFile(path, largestLayoutFile, "layout"), shownPath(path));
}

std::string layoutName(const std::string& path) { return path == "-" ? "standard input" : userPath(path); }

std::string layoutText(const Layout& layout) {
    std::string text = "{\n  \"gauges\": [";
    for (std::size_t i = 0; i < layout.gauges.size(); ++i) {
        const PlacedModule& gauge = layout.gauges[i];
        // The module name is the only free text, so it alone goes through the JSON writer, which
        // adds the quotes and escapes backslashes.
        text += std::string(i ? "," : "") + "\n    {\"module\": " + json::serialize(json::string_view(gauge.module)) +
                ", \"x\": " + std::to_string(gauge.x) + ", \"y\": " + std::to_string(gauge.y) + "}";
    }
    text += std::string(layout.gauges.empty() ? "" : "\n  ") + "],\n  \"zoom\": " + std::to_string(layout.zoom) + "\n}\n";
    return text;
}


std::string moduleNamedFrom(const std::string& layoutPath, const std::string& module) {
    const std::filesystem::path named = pathOf(module);
    const std::filesystem::path folder = layoutPath == "-" ? std::filesystem::path() : pathOf(layoutPath).parent_path();
    return utf8Of((named.has_root_directory() ? named : folder / named).lexically_normal().generic_wstring());
}

std::string modulePathIn(const std::string& layoutPath, const std::string& module) {
    const std::filesystem::path path = pathOf(moduleNamedFrom(layoutPath, module));
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return utf8Of((error ? path : absolute).lexically_normal().wstring());
}

}  // namespace gaugehost
