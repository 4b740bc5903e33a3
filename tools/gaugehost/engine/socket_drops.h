// The datagrams that the system dropped for a socket before it could read
// them, where the system counts them: under Wine on Linux, the "drops"
// column of /proc/net/udp. Windows itself keeps no such count.
#pragma once

#include <optional>
#include <string_view>

namespace gaugehost {

// The count for the UDP socket bound to 127.0.0.1:port, or nothing where
// the system gives none.
std::optional<long long> loopbackUdpDrops(int port);

// The same, read from the text of a /proc/net/udp table.
std::optional<long long> loopbackUdpDropsIn(std::string_view table, int port);

}  // namespace gaugehost
