// `check` over many modules: each module is validated by a child process (the
// same program, given the hidden command "__check-module"), so that a module
// that crashes or hangs is reported as such and the run goes on.
//
// The child says, on its channel (core/run/child_channel.h), one message per event:
//   {"is":"step", "step"}     what runs now
//   {"is":"finding", "rule", "record", "offset":N|null, "message"}
//   {"is":"crashed", "error":"onUpdate crashed: access violation ..."}
//   {"is":"defect", "error"}  a fault of gaugehost's own, and where
//   {"is":"stopped"}          ended after a finding
//   {"is":"done"}
// What the module and the loader write on its output are findings of their own.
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

// The child's side: validates `path`, saying the messages above on the
// channel `channel` names.
int checkModuleChild(const std::string& channel, const std::string& path);

}  // namespace gaugehost
