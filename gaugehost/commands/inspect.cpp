#include "commands.h"
#include "core/host_error.h"
namespace gaugehost { int runInspect(const Words&) { throw HostError("inspect is not built yet"); } }
