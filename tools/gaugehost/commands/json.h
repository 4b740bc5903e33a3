// Text as a JSON string, quoted and escaped, for the commands' --json output.
#pragma once

#include <string>

namespace gaugehost {

std::string json(const std::string& text);

}  // namespace gaugehost
