/*
 * Reports the first fault that PeFile finds in a file as a HostError.
 */
#include "module_file.h"

#include "host_error.h"
#include "image/pe_file.h"

namespace gaugehost {

void expectLoadableDll(const std::string& path) {
    const PeFile file(path);
    if (!file.faults().empty()) throw HostError(path + ": " + file.faults().front());
}

}  // namespace gaugehost
