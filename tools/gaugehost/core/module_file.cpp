#include "module_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host_error.h"

namespace gaugehost {

void expectLoadableDll(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw HostError(path + ": no such file");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw HostError(path + ": is a folder, not a module");

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw HostError(path + ": cannot be read");
    unsigned char head[4096] = {};
    const std::size_t size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);

    IMAGE_DOS_HEADER dos{};
    if (size < sizeof dos) throw HostError(path + ": not a Windows DLL (too short for a PE header)");
    std::memcpy(&dos, head, sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        std::size_t(dos.e_lfanew) + sizeof(IMAGE_FILE_HEADER) + 4 > size)
        throw HostError(path + ": not a Windows DLL (no PE header)");
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    std::memcpy(&signature, head + dos.e_lfanew, 4);
    std::memcpy(&header, head + dos.e_lfanew + 4, sizeof header);
    if (signature != IMAGE_NT_SIGNATURE) throw HostError(path + ": not a Windows DLL (no PE header)");

    if (header.Machine == IMAGE_FILE_MACHINE_AMD64)
        throw HostError(path + ": a 64-bit (x86-64) DLL; the host loads only 32-bit modules");
    if (header.Machine != IMAGE_FILE_MACHINE_I386)
        throw HostError(path + ": built for machine " + hex(header.Machine) + "; the host loads only 32-bit x86 modules");
    if (!(header.Characteristics & IMAGE_FILE_DLL)) throw HostError(path + ": a program, not a DLL");
}

}  // namespace gaugehost
