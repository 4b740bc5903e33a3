/*
 * Lays out a JSON value in one recursive pass over objects, arrays and scalars. The indent is
 * handed down unchanged through objects and grows by two inside a list of records, so a nested
 * list lines up with the line it started on. Keys and non-real scalars go through Boost.JSON's
 * serializer, which does the quoting and escaping.
 */
#include "json.h"

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <cmath>

#include "decimal.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

// `indent`: the spaces before the line the value starts on.
void write(std::string& text, const json::value& value, std::size_t indent) {
    if (const json::object* object = value.if_object()) {
        text += '{';
        for (auto member = object->begin(); member != object->end(); ++member) {
            if (member != object->begin()) text += ", ";
            text += json::serialize(member->key()) + ": ";
            write(text, member->value(), indent);
        }
        text += '}';
    } else if (const json::array* array = value.if_array()) {
        // all_of is true for an empty array, so emptiness is tested first; otherwise [] would be
        // split over two lines.
        const bool records = !array->empty() &&
                             std::all_of(array->begin(), array->end(), [](const json::value& item) { return item.is_object(); });
        text += '[';
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (records)
                text += (i ? ",\n" : "\n") + std::string(indent + 2, ' ');
            else if (i)
                text += ", ";
            write(text, (*array)[i], records ? indent + 2 : indent);
        }
        if (records) text += "\n" + std::string(indent, ' ');
        text += ']';
    } else if (value.is_double()) {
        // Plain digits where they are short (12.346, not 1.2346E1).
        text += std::isfinite(value.get_double()) ? shortestDecimal(value.get_double()) : "null";
    } else {
        text += json::serialize(value);
    }
}

}  // namespace

std::string jsonText(const json::value& value) {
    std::string text;
    write(text, value, 0);
    return text + "\n";
}

}  // namespace gaugehost
