#pragma once
// Plain TCP connections for the HTTP transfer: non-blocking sockets waited on with a time-out, and
// host names resolved to their first address. Names are resolved through a replaceable resolver, so
// tests run without a name service.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::net {

using Socket = int;
constexpr Socket invalid_socket = -1;

// An IPv4 or IPv6 address, without a port.
struct Address {
    bool ipv6 = false;
    // IPv4 uses the first 4 bytes; network byte order.
    std::uint8_t bytes[16] = {};
};

// A numeric address ("127.0.0.1", "::1"); false for anything else.
bool parse_numeric_address(const std::string& text, Address& out);

// Looks a host name up; false when it cannot be resolved.
using Resolver = std::function<bool(const std::string& host, Address& out)>;

// The system's resolver: getaddrinfo's first address for a TCP stream.
bool system_resolve(const std::string& host, Address& out);

// Makes resolver the one resolve_host uses; an empty one restores the system's. Returns the one
// installed before (empty: the system's).
Resolver set_resolver(Resolver resolver);

// A numeric address as it is, else the installed resolver's answer.
bool resolve_host(const std::string& host, Address& out);

// A non-blocking TCP socket for the address's family; invalid_socket on failure.
Socket open_tcp_socket(const Address& address);
void close_socket(Socket socket);

enum class ConnectResult { connected, in_progress, failed };
// Starts connecting to the address and port (1..65535; any other fails).
ConnectResult start_connect(Socket socket, const Address& address, int port);
// After a started connect reported the socket writable: whether it failed.
bool connect_failed(Socket socket);

enum class WaitResult { ready, timed_out, failed };
// Waits up to timeout_ms for the socket to be readable (or writable). A socket whose peer closed or
// reset it counts as ready: the receive or send that follows reports it. failed: the wait itself
// failed or the socket is not open.
WaitResult wait_socket(Socket socket, bool for_write, int timeout_ms);

// Sends without raising SIGPIPE on a closed peer. Bytes sent, 0 when the socket cannot take any now,
// -1 on failure.
std::int64_t send_bytes(Socket socket, const void* data, std::size_t count);

// Bytes received, 0 when the peer closed, -1 on failure, -2 when nothing is there yet.
constexpr std::int64_t receive_would_block = -2;
std::int64_t receive_bytes(Socket socket, void* buffer, std::size_t capacity);

} // namespace platform::net
