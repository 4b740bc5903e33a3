/*
 * Hashes one buffer in a single pass through the system's own calls and spells the digest as hex
 * text. Both handles are released before a failure is thrown, so no exit leaks them.
 */
#include "sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include "core/base/host_error.h"

namespace gaugehost {

std::string sha256Hex(const void* bytes, std::size_t size) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[32] = {};
    // The chain ends at the first call that fails, so no later call gets a handle that was never
    // made.
    const bool done = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
                      BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
                      BCryptHashData(hash, static_cast<PUCHAR>(const_cast<void*>(bytes)), ULONG(size), 0) == 0 &&
                      BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!done) throw HostError("the system's SHA-256 provider is not there");
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        // The high half comes first: byte 0x3D gives "3d".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace gaugehost
