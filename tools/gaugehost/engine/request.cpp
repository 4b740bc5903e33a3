/*
 * Parses the text once in the constructor and keeps its fields; the readers then look them up by
 * name and check them on each call. The whole-number readers, word(), integer() and integerIn(),
 * share wholeNumber(), and failed field checks end in refuse(), which throws. Nothing is converted
 * in advance, so a field that no caller reads is not checked.
 */
#include "request.h"

#include <cmath>

#include "core/base/host_error.h"
#include "core/base/user_text.h"

namespace gaugehost {

namespace json = boost::json;

Request::Request(const std::string& text) {
    json::error_code error;
    json::value parsed = json::parse(text, error);
    if (error) throw HostError("refused a request that is not JSON: " + userText(text));
    if (!parsed.is_object()) throw HostError("refused a request that is not a JSON object: " + userText(text));
    fields_ = std::move(parsed.as_object());
    const json::value* kind = fields_.if_contains("do");
    if (!kind || !kind->is_string()) throw HostError("refused a request without \"do\" naming what to do: " + userText(text));
    // Set last in the constructor, since refuse() puts it in its messages.
    kind_ = std::string(kind->as_string());
}

void Request::refuse(const std::string& field, const std::string& what) const {
    throw HostError("refused " + userText(kind_) + ": \"" + field + "\" " + what);
}

const json::value& Request::field(const char* name) const {
    const json::value* value = fields_.if_contains(name);
    if (!value) refuse(name, "is missing");
    return *value;
}

// JSON's numbers come as int64, uint64 or double; a double is taken when it
// is whole (5.0), never when it is not finite.
long long Request::wholeNumber(const json::value* value, const std::string& name, long long low, long long high) const {
    // One message serves a wrong kind and a number out of range alike: both fall through to the
    // last line.
    const std::string range = "must be a whole number " + std::to_string(low) + " to " + std::to_string(high);
    if (!value) refuse(name, "is missing");
    if (value->is_int64()) {
        const std::int64_t number = value->get_int64();
        if (number >= low && number <= high) return number;
    } else if (value->is_uint64()) {
        const std::uint64_t number = value->get_uint64();
        // The sign of each bound is tested before its cast, since a high of -1 cast to unsigned
        // would become the largest value and let everything through.
        if (high >= 0 && number <= std::uint64_t(high) && (low <= 0 || number >= std::uint64_t(low))) return (long long)number;
    } else if (value->is_double()) {
        const double number = value->get_double();
        // The range is checked before the conversion, so 5.0 gives 5, while 5.5 and 1e300 are
        // refused without being cast.
        if (std::isfinite(number) && std::floor(number) == number && number >= double(low) && number <= double(high))
            return (long long)number;
    }
    refuse(name, range);
}

// The range makes the cast lossless: 4294967295 passes, -1 is refused rather than wrapped.
panel::u32 Request::word(const char* name) const { return panel::u32(integer(name, 0, 0xFFFFFFFFLL)); }

long long Request::integer(const char* name, long long low, long long high) const {
    return wholeNumber(fields_.if_contains(name), name, low, high);
}

double Request::real(const char* name) const {
    const json::value& value = field(name);
    if (!value.is_number()) refuse(name, "must be a number");
    // A whole number is accepted here too: 3 is read as 3.0.
    const double number = value.to_number<double>();
    if (!std::isfinite(number)) refuse(name, "must be a finite number");
    return number;
}

bool Request::flag(const char* name) const {
    const json::value& value = field(name);
    if (!value.is_bool()) refuse(name, "must be true or false");
    return value.get_bool();
}

// The array returned still belongs to this request and must not be used after it is gone.
const json::array& Request::objects(const char* name, std::size_t most) const {
    const json::value& value = field(name);
    if (!value.is_array()) refuse(name, "must be an array");
    const json::array& items = value.get_array();
    if (items.size() > most) refuse(name, "must hold at most " + std::to_string(most) + " items");
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].is_object()) refuse(std::string(name) + "[" + std::to_string(i) + "]", "must be an object");
    return items;
}

long long Request::integerIn(const json::value& object, const char* field, std::size_t at, const char* name,
                             long long low, long long high) const {
    // The path serves only the message, such as "list[2].x" for the third object. The lookup uses
    // the plain name, and relies on objects() having checked that the item is an object.
    const std::string path = std::string(field) + "[" + std::to_string(at) + "]." + name;
    return wholeNumber(object.as_object().if_contains(name), path, low, high);
}

}  // namespace gaugehost
