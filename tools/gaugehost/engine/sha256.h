// SHA-256 from the system's cryptography provider, as a report names a file.
#pragma once

#include <cstddef>
#include <string>

namespace gaugehost {

// The digest of `size` bytes, as 64 lowercase hex digits. Throws HostError
// when the provider is not there.
std::string sha256Hex(const void* bytes, std::size_t size);

}  // namespace gaugehost
