/*
 * Builds outgoing messages as JSON and turns a child's JSON back into a ChildMessage. Outgoing
 * ones go through withKind, which puts the kind first. Incoming ones go through decodeChild, which
 * looks up the kind and then pulls out that kind's fields with small typed readers. A reader
 * throws on a missing or wrong field and decodeChild turns the throw into an empty result, so a
 * caller gets a complete message or none. No state is kept between calls.
 */
#include "protocol.h"

#include <cstdint>
#include <stdexcept>

namespace gaugehost::protocol {

namespace json = boost::json;

namespace {

// The object keeps insertion order, so the kind is written first. emplace leaves an existing key
// alone, so a field that repeats `key` cannot replace the kind.
json::object withKind(std::string_view key, std::string_view kind, const json::object& fields) {
    json::object message{{key, kind}};
    message.reserve(fields.size() + 1);
    for (const auto& [field, value] : fields) message.emplace(field, value);
    return message;
}

// A field that is not what the table says: the line is no message of a child.
struct Malformed : std::runtime_error {
    Malformed() : std::runtime_error("malformed") {}
};

// The reference points into `message` and is good only while that object lives.
const json::value& field(const json::object& message, std::string_view name) {
    const json::value* value = message.if_contains(name);
    if (!value) throw Malformed();
    return *value;
}

std::string text(const json::object& message, std::string_view name) {
    const json::value& value = field(message, name);
    if (!value.is_string()) throw Malformed();
    return std::string(value.get_string());
}

// Takes integers only: a number held as a double is refused, even 3.0. An unsigned value is taken
// up to INT64_MAX, so the cast cannot change it.
long long whole(const json::value& value) {
    if (value.is_int64()) return value.get_int64();
    if (value.is_uint64() && value.get_uint64() <= std::uint64_t(INT64_MAX)) return (long long)value.get_uint64();
    throw Malformed();
}

// The range is checked before the cast, which would otherwise turn -1 into 0xFFFFFFFF.
panel::u32 word(const json::object& message, std::string_view name) {
    const long long number = whole(field(message, name));
    if (number < 0 || number > 0xFFFFFFFFll) throw Malformed();
    return panel::u32(number);
}

int integer(const json::object& message, std::string_view name) {
    const long long number = whole(field(message, name));
    if (number < INT32_MIN || number > INT32_MAX) throw Malformed();
    return int(number);
}

const json::array& array(const json::object& message, std::string_view name) {
    const json::value& value = field(message, name);
    if (!value.is_array()) throw Malformed();
    return value.get_array();
}

const json::object& object(const json::value& value) {
    if (!value.is_object()) throw Malformed();
    return value.get_object();
}

// One bad record throws away the whole list, and with it the message; "args" must be there even
// when it is empty.
std::vector<Call> calls(const json::object& message) {
    std::vector<Call> made;
    for (const json::value& item : array(message, "calls")) {
        const json::object& record = object(item);
        Call call{.text = text(record, "text"), .slot = integer(record, "slot")};
        for (const json::value& arg : array(record, "args")) call.args.push_back(panel::u32(whole(arg)));
        made.push_back(std::move(call));
    }
    return made;
}

// A count by token: {"TOKEN":N...}.
std::map<panel::u32, long long> counts(const json::object& report, std::string_view name) {
    std::map<panel::u32, long long> table;
    for (const auto& [token, count] : object(field(report, name))) {
        // stoull would skip leading blanks and accept a sign, so the first character must be a
        // digit.
        if (token.empty() || token[0] < '0' || token[0] > '9') throw Malformed();
        std::size_t end = 0;
        const unsigned long long number = std::stoull(std::string(token), &end);
        // `end` catches trailing characters: "12x" stops at 2 of 3. A number too large for stoull
        // throws there instead, which decodeChild also catches.
        if (end != token.size() || number > 0xFFFFFFFFull) throw Malformed();
        table[panel::u32(number)] = whole(count);
    }
    return table;
}

}  // namespace

json::object limitsRecord() {
    return {{"zoom", json::object{{"low", Limits::zoomLow}, {"high", Limits::zoomHigh}}},
            {"place", Limits::place},
            {"gap", Limits::gap}};
}

// The enum's type picks both the overload and the word table, so a request cannot go out under
// "is".
json::object message(ChildRequest kind, const json::object& fields) { return withKind("do", name(kind), fields); }
json::object message(ChildReport kind, const json::object& fields) { return withKind("is", name(kind), fields); }
std::string encode(PageReport kind, const json::object& fields) { return json::serialize(withKind("is", name(kind), fields)); }

std::optional<ChildMessage> decodeChild(const json::object& message) {
    // Besides Malformed, this catches what stoull and to_number throw, so a bad number is handled
    // like a bad field.
    try {
        const std::optional<ChildReport> kind = named<ChildReport>(text(message, "is"));
        if (!kind) return std::nullopt;
        ChildMessage decoded{.kind = *kind};
        switch (*kind) {
        case ChildReport::ready:
            decoded.name = text(message, "name");
            decoded.width = integer(message, "width");
            decoded.height = integer(message, "height");
            decoded.areas = array(message, "areas");
            decoded.calls = calls(message);
            decoded.section = word(message, "frames");
            break;
        case ChildReport::frame:
            if (message.contains("report")) {
                // The report is copied first, and its counts are then read from the copy; both
                // tables are required once a report is present.
                decoded.report = object(message.at("report"));
                decoded.reads = counts(*decoded.report, "reads");
                decoded.readsTotal = counts(*decoded.report, "readsTotal");
            }
            decoded.calls = calls(message);
            break;
        case ChildReport::clicked:
            decoded.x = integer(message, "x");
            decoded.y = integer(message, "y");
            decoded.area = integer(message, "area");
            // to_number throws on null, so a child with no flags to give must leave the field out.
            if (message.contains("flags")) decoded.flags = message.at("flags").to_number<panel::u32>();
            if (message.contains("error")) decoded.error = text(message, "error");
            decoded.calls = calls(message);
            decoded.areas = array(message, "areas");
            break;
        case ChildReport::killed:
            decoded.calls = calls(message);
            break;
        case ChildReport::failed:
        case ChildReport::crashed:
        case ChildReport::hung:
            decoded.error = text(message, "error");
            break;
        case ChildReport::refused:
            // The request may be any JSON value, and is kept as text.
            decoded.request = json::serialize(field(message, "request"));
            decoded.error = text(message, "error");
            break;
        case ChildReport::elements:
            // These reads only check the fields and drop the results, as the report is passed on
            // whole. "owners" must be present but may be null.
            array(message, "elements");
            if (!field(message, "owners").is_null()) array(message, "owners");
            integer(message, "width");
            integer(message, "height");
            decoded.elements = message;
            break;
        }
        return decoded;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Looks at the kind alone, without decoding: a missing or non-string "is" gives false, while a
// frame with bad fields still gives true.
bool mayWait(const json::object& message) {
    const json::value* kind = message.if_contains("is");
    return kind && kind->is_string() && kind->get_string() == name(ChildReport::frame);
}

}  // namespace gaugehost::protocol
