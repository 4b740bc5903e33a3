// `check` over many modules: each module is validated by a child process (the
// same program, given the hidden command "__check-module"), so that a module
// that crashes or hangs is reported as such and the run goes on.
//
// The child writes one line per event on its standard output:
//   step <what runs now>      finding <rule>\t<record>\t<offset>\t<message>
//   crash <what and where>    defect <what and where> (a fault of gaugehost's own)
//   stopped (ended after a finding)    done
#pragma once

#include <string>
#include <vector>

#include "core/check/validate.h"

namespace gaugehost {

inline constexpr const char* checkChildCommand = "__check-module";

struct ModuleReport {
    std::string path;
    std::vector<Finding> findings;
};

// `timeout`: seconds a single call into a module may take before it counts as
// hanging. The children run side by side, a few at a time. Throws HostError
// when a path is no PE file at all: no module to check.
std::vector<ModuleReport> checkModules(const std::vector<std::string>& paths, double timeout);

// The child's side: validates `path`, writing the lines above.
int checkModuleChild(const std::string& path);

}  // namespace gaugehost
