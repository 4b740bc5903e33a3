// The tool's version: what `gaugehost version` prints and every report and
// JSON answer carries.
#pragma once

namespace gaugehost {

inline constexpr const char* toolVersion = "1.0.0";

}  // namespace gaugehost
