// An HTTP response: a peer on the loopback address, found through the resolver under a name of its
// own, answers the transfer's request with the input and closes; the transfer must end with a code
// and keep a body within its bound (4 KiB here).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "FuzzTarget.h"
#include "framework/app/HTTPTransfer.h"
#include "platform/Net.h"

namespace {

using Zest::HTTPTransfer;

// The body bound handed to SendRequest; the checks after the transfer hold the kept content to it,
// so a response with a 5000-byte body passes only if at most 4096 bytes were kept.
constexpr std::int32_t max_body = 4096;
// One wait, 10 seconds, used for every poll in serve and for the transfer's deadline in
// read_response.
constexpr int patience_ms = 10000;

// The listening socket, made once; its port.
int listener(int& port)
{
    // Filled by the initialiser below on the first call only; later calls read the port from here.
    static int made_port = 0;
    // The socket is made once and kept for every later input, so each input is served on the same
    // port.
    static const int socket = [] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays zero from the value-initialised address, so bind takes any free port, and
        // getsockname then reads the chosen one back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(s, 4) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::fprintf(stderr, "http_response: no loopback peer\n");
            // Without a listening socket no input can be served, so the run stops here.
            std::abort();
        }
        made_port = ntohs(address.sin_port);
        // The resolver's function returns true only for "peer.fuzz", filled with the loopback
        // address, and false for every other name.
        platform::net::set_resolver([](const std::string& host, platform::net::Address& out) {
            return host == "peer.fuzz" && platform::net::parse_numeric_address("127.0.0.1", out);
        });
        return s;
    }();
    port = made_port;
    return socket;
}

// One connection: the request's head read, the response sent, the connection closed.
void serve(int socket, std::string response)
{
    // A single connection per input; if none arrives within the wait, the thread ends without
    // sending anything.
    pollfd waiting{socket, POLLIN, 0};
    if (::poll(&waiting, 1, patience_ms) != 1)
        return;
    const int client = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    std::string request;
    // Reads until the blank line that ends the request's head; anything after it is left to the
    // draining loop below.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd entry{client, POLLIN, 0};
        char bytes[1024];
        if (::poll(&entry, 1, patience_ms) != 1)
            break;
        const ssize_t count = ::recv(client, bytes, sizeof bytes, 0);
        if (count <= 0)
            break;
        request.append(bytes, static_cast<std::size_t>(count));
    }
    // send may take only part of the response, so it is called again from where it stopped.
    // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE; the loop just ends.
    for (std::size_t sent = 0; sent < response.size();) {
        const ssize_t count = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += static_cast<std::size_t>(count);
    }
    ::shutdown(client, SHUT_WR);
    // Whatever the transfer still sends is read, so that the close resets nothing.
    for (char bytes[256];;) {
        pollfd entry{client, POLLIN, 0};
        if (::poll(&entry, 1, patience_ms) != 1 || ::recv(client, bytes, sizeof bytes, 0) <= 0)
            break;
    }
    ::close(client);
}

fuzz::Outcome read_response(fuzz::Input input)
{
    int port = 0;
    const int socket = listener(port);
    // The peer runs on its own thread with its own copy of the input, while this thread polls the
    // transfer.
    std::thread peer(serve, socket, input.bytes());
    std::int32_t result = HTTPTransfer::RESULT_RUNNING;
    std::string content;
    {
        HTTPTransfer transfer;
        transfer.SendRequest("http://peer.fuzz:" + std::to_string(port) + "/report",
                             "GET /report HTTP/1.1\r\nHost: peer.fuzz\r\n\r\n", max_body);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
        // Polls every 200 microseconds until the result leaves RESULT_RUNNING or 10 seconds pass.
        while (transfer.mResult == HTTPTransfer::RESULT_RUNNING && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Result and content are copied out before the transfer's scope ends.
        result = transfer.mResult;
        content = transfer.mContent;
    }
    peer.join();
    fuzz::check(result != HTTPTransfer::RESULT_RUNNING, "the transfer did not end after the peer closed");
    fuzz::check(content.size() <= static_cast<std::size_t>(max_body), "a body past its bound was kept");
    // A result other than RESULT_DONE must come with an empty body.
    fuzz::check(result == HTTPTransfer::RESULT_DONE || content.empty(), "a failed transfer kept a body");
    return result == HTTPTransfer::RESULT_DONE ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    // Three ways a body ends: by Content-Length, by chunks (the second with an extension), and by
    // the peer's close under HTTP/1.0.
    return {{"length.txt", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"},
            {"chunked.txt",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n a;x=1\r\n0123456789\r\n0\r\n\r\n"},
            {"to_close.txt", "HTTP/1.0 200 OK\r\n\r\nall of it"}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_response)
SEEKSCAPE_FUZZ_SEEDS(seeds)
