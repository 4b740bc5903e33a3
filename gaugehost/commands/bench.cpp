#include "commands.h"
#include "core/host_error.h"
namespace gaugehost { int runBench(const Words&) { throw HostError("bench is not built yet"); } }
