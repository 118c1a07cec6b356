/*
 * Resolves host names to a single address and drives non-blocking TCP sockets through connect,
 * poll waits, send and receive, turning errno into small result codes. resolve_host tries numeric
 * parsing first. Failing that, it calls a resolver copied out under a mutex, or getaddrinfo when
 * none is installed. A caller opens a non-blocking socket, starts a connect, waits for it to
 * become writable with wait_socket, and checks connect_failed before sending. EAGAIN, EWOULDBLOCK
 * and EINTR become "nothing now" results rather than failures.
 */
#include "platform/Net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform::net {

namespace {

// Guards s_resolver, which set_resolver replaces and resolve_host copies; an empty function means
// getaddrinfo is used.
std::mutex s_resolver_lock;
Resolver s_resolver;

// The socket address of an address and a port.
socklen_t make_sockaddr(const Address& address, int port, sockaddr_storage& storage)
{
    // Zeroing also clears the IPv6 flow and scope fields and any padding; for IPv4 only the first
    // 4 bytes of address.bytes are copied.
    std::memset(&storage, 0, sizeof storage);
    if (address.ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        std::memcpy(&in6->sin6_addr, address.bytes, 16);
        return sizeof(sockaddr_in6);
    }
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in4->sin_addr, address.bytes, 4);
    return sizeof(sockaddr_in);
}

} // namespace

bool parse_numeric_address(const std::string& text, Address& out)
{
    Address address;
    if (inet_pton(AF_INET, text.c_str(), address.bytes) == 1) {
        out = address;
        return true;
    }
    address.ipv6 = true;
    if (inet_pton(AF_INET6, text.c_str(), address.bytes) == 1) {
        out = address;
        return true;
    }
    // On failure out is left as it was.
    return false;
}

bool system_resolve(const std::string& host, Address& out)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first entry of the returned list is used; an entry of another family leaves
    // resolved false, but the list is still freed.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool resolved = false;
    if (found->ai_family == AF_INET) {
        out = Address{};
        std::memcpy(out.bytes, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
        resolved = true;
    } else if (found->ai_family == AF_INET6) {
        out = Address{};
        out.ipv6 = true;
        std::memcpy(out.bytes, &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr, 16);
        resolved = true;
    }
    freeaddrinfo(found);
    return resolved;
}

Resolver set_resolver(Resolver resolver)
{
    std::lock_guard<std::mutex> hold(s_resolver_lock);
    // The old resolver is handed back so that a caller can put it back later.
    Resolver previous = std::move(s_resolver);
    s_resolver = std::move(resolver);
    return previous;
}

bool resolve_host(const std::string& host, Address& out)
{
    if (parse_numeric_address(host, out))
        return true;
    Resolver resolver;
    {
        std::lock_guard<std::mutex> hold(s_resolver_lock);
        // The function is copied under the lock and called outside it, so a slow lookup never
        // holds the mutex, and a concurrent set_resolver cannot destroy the function mid-call.
        resolver = s_resolver;
    }
    return resolver ? resolver(host, out) : system_resolve(host, out);
}

Socket open_tcp_socket(const Address& address)
{
    const int socket = ::socket(address.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                IPPROTO_TCP);
    // Any negative return from socket becomes invalid_socket.
    return socket < 0 ? invalid_socket : socket;
}

void close_socket(Socket socket)
{
    if (socket != invalid_socket)
        ::close(socket);
}

ConnectResult start_connect(Socket socket, const Address& address, int port)
{
    // Checked before the uint16_t cast, which would otherwise wrap, for example 65536 to 0.
    if (port < 1 || port > 65535)
        return ConnectResult::failed;
    sockaddr_storage storage;
    const socklen_t length = make_sockaddr(address, port, storage);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&storage), length) == 0)
        return ConnectResult::connected;
    // On a non-blocking socket an interrupted connect goes on in the background, so EINTR is
    // reported like EINPROGRESS.
    return errno == EINPROGRESS || errno == EINTR ? ConnectResult::in_progress : ConnectResult::failed;
}

bool connect_failed(Socket socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // A failed getsockopt counts as a failed connect too.
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0;
}

WaitResult wait_socket(Socket socket, bool for_write, int timeout_ms)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = for_write ? POLLOUT : POLLIN;
    const int count = ::poll(&entry, 1, timeout_ms);
    if (count < 0)
        return errno == EINTR ? WaitResult::timed_out : WaitResult::failed;
    if (count == 0)
        return WaitResult::timed_out;
    // POLLNVAL means the descriptor is not open; POLLHUP or POLLERR still report ready, so the
    // next send or receive sees the error.
    if (entry.revents & POLLNVAL)
        return WaitResult::failed;
    return WaitResult::ready;
}

std::int64_t send_bytes(Socket socket, const void* data, std::size_t count)
{
    const ssize_t sent = ::send(socket, data, count, MSG_NOSIGNAL);
    if (sent >= 0)
        return sent;
    // A transient error reports 0 bytes sent, the same as a socket that accepted nothing.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

std::int64_t receive_bytes(Socket socket, void* buffer, std::size_t capacity)
{
    const ssize_t received = ::recv(socket, buffer, capacity, 0);
    if (received >= 0)
        return received;
    // -2 keeps "nothing yet" apart from 0, which recv returns when the peer closed.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? receive_would_block : -1;
}

} // namespace platform::net
