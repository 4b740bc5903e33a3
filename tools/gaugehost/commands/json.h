// The JSON a command prints: Boost.JSON's values laid out for a person as
// well as a program, ", " and ": " between items and each record of a list
// of records on a line of its own, indented by its depth.
#pragma once

#include <boost/json/value.hpp>
#include <string>

namespace gaugehost {

// The value's text, ending in a newline; a real number that is not finite is null.
std::string jsonText(const boost::json::value& value);

}  // namespace gaugehost
