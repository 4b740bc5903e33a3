// A page's request as the engine takes it: one JSON object whose fields are
// each checked for their kind and range before anything is changed, so that
// a hostile request is refused whole with a message naming the field.
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <string>

#include "framework/host_types.h"

namespace gaugehost {

class Request {
public:
    // Throws HostError when `text` is not a JSON object naming its kind in "do".
    explicit Request(const std::string& text);

    const std::string& kind() const { return kind_; }
    bool has(const char* field) const { return fields_.contains(field); }
    bool isNull(const char* field) const { return has(field) && fields_.at(field).is_null(); }

    // Each throws HostError naming the request and the field when it is
    // missing or not what it must be.
    // A whole number 0..0xFFFFFFFF: a variable token, an event, a flags word.
    panel::u32 word(const char* field) const;
    // A whole number low..high.
    long long integer(const char* field, long long low, long long high) const;
    // A finite number.
    double real(const char* field) const;
    bool flag(const char* field) const;
    // An array of at most `most` objects, each field of which `integerIn` reads.
    const boost::json::array& objects(const char* field, std::size_t most) const;
    // A whole number low..high in `object`, the `at`th of `field`'s objects.
    long long integerIn(const boost::json::value& object, const char* field, std::size_t at, const char* name,
                        long long low, long long high) const;

private:
    const boost::json::value& field(const char* name) const;
    long long wholeNumber(const boost::json::value* value, const std::string& name, long long low, long long high) const;
    [[noreturn]] void refuse(const std::string& field, const std::string& what) const;

    boost::json::object fields_;
    std::string kind_;
};

}  // namespace gaugehost
