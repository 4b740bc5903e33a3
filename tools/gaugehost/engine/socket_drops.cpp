#include "socket_drops.h"

#include <windows.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "core/base/host_error.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

// A table of a few thousand sockets; one larger is not read.
constexpr std::size_t largestTable = 4 << 20;

// Where Wine shows the Linux table, or nothing when not under Wine.
const std::optional<std::string>& tablePath() {
    static const std::optional<std::string> path = []() -> std::optional<std::string> {
        using DosName = WCHAR*(CDECL*)(const char*);
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        // Through void*: the address is that of a routine of another type than FARPROC's.
        const void* found = kernel ? reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")) : nullptr;
        const auto dosName = reinterpret_cast<DosName>(found);
        WCHAR* name = dosName ? dosName("/proc/net/udp") : nullptr;
        if (!name) return std::nullopt;
        std::string utf8 = utf8Of(name);
        HeapFree(GetProcessHeap(), 0, name);
        return utf8;
    }();
    return path;
}

}  // namespace

std::optional<long long> loopbackUdpDropsIn(std::string_view table, int port) {
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(port));
    std::size_t at = 0;
    std::string_view line;
    while (nextLine(table, at, line)) {
        line = line.substr(0, line.find_last_not_of(' ') + 1);
        // "  sl  local_address rem_address st ... drops": the second field, and the last.
        const std::size_t start = line.find_first_not_of(' ', line.find(':') + 1);
        if (start == std::string_view::npos || line.substr(start, line.find(' ', start) - start) != local) continue;
        const std::string_view drops = line.substr(line.find_last_of(' ') + 1);
        long long count = 0;
        const auto [end, error] = std::from_chars(drops.data(), drops.data() + drops.size(), count);
        if (error != std::errc() || end != drops.data() + drops.size()) return std::nullopt;
        return count;
    }
    return std::nullopt;
}

std::optional<long long> loopbackUdpDrops(int port) {
    if (!tablePath()) return std::nullopt;
    try {
        return loopbackUdpDropsIn(readWholeFile(*tablePath(), largestTable, "socket table"), port);
    } catch (const HostError&) {
        return std::nullopt;
    }
}

}  // namespace gaugehost
