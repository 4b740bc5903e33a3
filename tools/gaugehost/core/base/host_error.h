// The one error a user can meet: a one-line message, shown as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace gaugehost {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string hex(unsigned long value);

}  // namespace gaugehost
