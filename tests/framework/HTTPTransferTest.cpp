// The HTTP transfer against a server thread on the loopback address: URL splitting, responses of
// every shape the reader knows, failures, stopping, the outcome in the input recording, and the
// report upload's form against a reviewed golden.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/HTTPTransfer.h"
#include "platform/Net.h"
#include "widgets/WidgetTestDoubles.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace std::chrono_literals;

// Every wait in these tests ends by this time at the latest.
constexpr auto kPatience = 5s;

// Waits up to kPatience for condition; whether it came true.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The transfer's code once it is no longer running (2 when it did not end in time).
std::int32_t FinalResult(HTTPTransfer& transfer)
{
    WaitUntil([&] { return transfer.mResult != HTTPTransfer::RESULT_RUNNING; });
    return transfer.mResult;
}

// A one-port server on 127.0.0.1 whose thread accepts connections and gives each to the handler.
// Handlers wait with bounds; the destructor stops the thread and joins it.
class TestServer {
public:
    using Handler = std::function<void(TestServer& server, int client)>;

    explicit TestServer(Handler handler) : mHandler(std::move(handler))
    {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(mListener, 4) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no test server";
            return;
        }
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Run(); });
    }
    ~TestServer()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mListener >= 0)
            ::close(mListener);
    }

    std::string Url(const std::string& path = "/") const { return "127.0.0.1:" + std::to_string(mPort) + path; }

    // Reads until the request's head has arrived (or the peer stops sending); the bytes read.
    std::string ReadHead(int client)
    {
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            char bytes[4096];
            const ssize_t count = Receive(client, bytes, sizeof bytes);
            if (count <= 0)
                break;
            request.append(bytes, static_cast<std::size_t>(count));
        }
        return request;
    }
    // Up to count bytes, waiting at most kPatience; 0 at the peer's close or on time-out.
    ssize_t Receive(int client, char* bytes, std::size_t count)
    {
        pollfd entry{client, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) != 1)
            return 0;
        return ::recv(client, bytes, count, 0);
    }
    void Send(int client, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            sent += static_cast<std::size_t>(count);
        }
    }
    // Keeps the connection open until the client closes it (or kPatience passes).
    void HoldUntilClientCloses(int client)
    {
        char bytes[256];
        while (Receive(client, bytes, sizeof bytes) > 0) {
        }
    }

    void SetLastRequest(std::string request)
    {
        std::lock_guard<std::mutex> hold(mLock);
        mLastRequest = std::move(request);
    }
    std::string LastRequest()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mLastRequest;
    }

    int mPort = 0;
    std::atomic<int> mAccepted{0};

private:
    void Run()
    {
        while (!mStop) {
            pollfd entry{mListener, POLLIN, 0};
            if (::poll(&entry, 1, 20) != 1)
                continue;
            const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++mAccepted;
            mHandler(*this, client);
            ::close(client);
        }
    }

    Handler mHandler;
    std::mutex mLock;
    std::string mLastRequest;
    int mListener = -1;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// A server that reads the request's head and answers with the pieces, a short pause between them
// (so that they arrive in separate receives), then keeps the connection open or closes it.
TestServer::Handler Answer(std::vector<std::string> pieces, bool holdOpen)
{
    return [pieces = std::move(pieces), holdOpen](TestServer& server, int client) {
        server.SetLastRequest(server.ReadHead(client));
        for (const std::string& piece : pieces) {
            server.Send(client, piece);
            std::this_thread::sleep_for(15ms);
        }
        if (holdOpen)
            server.HoldUntilClientCloses(client);
    };
}

// ---- URLs ----------------------------------------------------------------------------------------

TEST(HTTPTransferUrl, SplitsSchemeHostPortAndPath)
{
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"host:8080/a/b", "", "host", 8080, "/a/b"},
        {"http://host", "http", "host", 80, "/"},
        {"https://reports.example:81/primal_error.php?x=1", "https", "reports.example", 81, "/primal_error.php?x=1"},
        {"10.0.0.1", "", "10.0.0.1", 80, "/"},
        // A port that does not fit is no port: the connection cannot be made.
        {"host:99999999999/x", "", "host", 0, "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HTTPTransfer transfer;
        transfer.PrepareTransfer(c.url);
        EXPECT_EQ(transfer.mScheme, c.scheme);
        EXPECT_EQ(transfer.mHost, c.host);
        EXPECT_EQ(transfer.mPort, c.port);
        EXPECT_EQ(transfer.mPath, c.path);
        EXPECT_EQ(transfer.mURL, c.url);
        EXPECT_EQ(transfer.mResult, HTTPTransfer::RESULT_RUNNING);
    }
}

TEST(HTTPTransferUrl, EveryPreparationAndResetTakesANewTransferId)
{
    HTTPTransfer first;
    HTTPTransfer second;
    EXPECT_GT(second.mTransferId, first.mTransferId);
    const std::int32_t before = first.mTransferId;
    first.PrepareTransfer("host"); // a reset and a preparation: two numbers
    EXPECT_GT(first.mTransferId, second.mTransferId + 1);
    const std::int32_t prepared = first.mTransferId;
    first.Reset();
    EXPECT_GT(first.mTransferId, prepared);
    EXPECT_NE(first.mTransferId, before);
    EXPECT_EQ(first.mResult, HTTPTransfer::RESULT_IDLE);
    EXPECT_TRUE(first.mURL.empty());
}

// ---- Responses -----------------------------------------------------------------------------------

struct ResponseCase {
    const char* name;
    std::vector<std::string> pieces;
    // The server keeps the connection open after its answer: only the response's own end can end
    // the transfer.
    bool holdOpen;
    std::int32_t result;
    std::string content;
};

TEST(HTTPTransferResponse, StatusLengthAndChunksGiveTheResultAndTheBody)
{
    const ResponseCase cases[] = {
        {"not found", {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnope"}, false, 3, ""},
        {"server error", {"HTTP/1.1 500 Internal Server Error\r\n\r\n"}, false, 4, ""},
        {"length 5", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}, true, 0, "hello"},
        {"length 5 in pieces", {"HTTP/1.0 200 OK\r\nContent-Len", "gth: 5\r", "\n\r\nhe", "llo"}, true, 0, "hello"},
        {"chunks 4 and 0", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n"}, true, 0,
         "abcd"},
        // The chunk's "\r\n" is passed over even when it comes later; sizes are hexadecimal.
        {"chunks in pieces",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc", "\r", "\n  a \r\n0123", "456789", "\r\n0\r\n\r\n"},
         true, 0, "abc0123456789"},
        {"identity coding reads the length",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 2\r\n\r\nok"}, true, 0, "ok"},
        {"no length: up to the close", {"HTTP/1.1 200 OK\r\n\r\nall ", "of it"}, false, 0, "all of it"},
        {"close before the length", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", "lo"}, false, 0, "hello"},
        // A status line too short to hold a status: what follows it is not taken for one.
        {"short status line", {"HTTP/1.\r\n200 OK\r\nContent-Length: 2\r\n\r\nok"}, true, 4, ""},
        // Sizes that do not fit are past any bound: the transfer fails instead of taking them for some
        // other number.
        {"length too large", {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nhello"}, true, 4, ""},
        {"chunk too large", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1FFFFFFFF\r\nabcd"}, true, 4, ""},
        {"chunk size that does not parse", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabcd"}, true, 0,
         ""},
    };
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server(Answer(c.pieces, c.holdOpen));
        HTTPTransfer transfer;
        const std::string request = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        transfer.SendRequest(server.Url("/a"), request);
        EXPECT_EQ(FinalResult(transfer), c.result);
        EXPECT_EQ(transfer.mContent, c.content);
        EXPECT_FALSE(transfer.mTransferActive);
        EXPECT_TRUE(WaitUntil([&] { return !transfer.mThreadRunning; }));
        EXPECT_TRUE(transfer.mRequest.empty());
        transfer.Reset();
        EXPECT_EQ(server.LastRequest(), request);
    }
}

// The head is bounded at 64 KiB, the body at the caller's limit (8 bytes here).
TEST(HTTPTransferResponse, AHeadOrABodyPastItsBoundFailsWith4)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    std::string manyFields;
    for (int i = 0; i < 2000; ++i)
        manyFields += "X-Field-" + std::to_string(i) + ": 0123456789012345678901234\r\n";
    const ResponseCase cases[] = {
        {"at the limit without a length", {ok + "\r\n0123", "4567"}, false, 0, "01234567"},
        {"past the limit without a length", {ok + "\r\n0123", "45678"}, true, 4, ""},
        {"announced past the limit", {ok + "Content-Length: 9\r\n\r\n012345678"}, true, 4, ""},
        {"announced at the limit", {ok + "Content-Length: 8\r\n\r\n01234567"}, true, 0, "01234567"},
        {"chunks past the limit", {chunked + "5\r\n01234\r\n", "4\r\n5678\r\n0\r\n\r\n"}, true, 4, ""},
        {"a head line without a line break", {ok + "X-Long: " + std::string(70000, 'a')}, true, 4, ""},
        {"a head of many lines", {manyFields}, true, 4, ""},
        {"a chunk-size line without a line break", {chunked + "5;" + std::string(70000, 'x')}, true, 4, ""},
    };
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server(Answer(c.pieces, c.holdOpen));
        HTTPTransfer transfer;
        transfer.SendRequest(server.Url("/a"), "GET /a HTTP/1.1\r\n\r\n", 8);
        EXPECT_EQ(FinalResult(transfer), c.result);
        EXPECT_EQ(transfer.mContent, c.content);
        EXPECT_TRUE(transfer.mAborted || c.result == 0);
        EXPECT_TRUE(WaitUntil([&] { return !transfer.mThreadRunning; }));
        transfer.Reset();
    }
}

// ---- Failures ------------------------------------------------------------------------------------

// Puts the system's resolver back when the test ends.
struct ResolverGuard {
    explicit ResolverGuard(platform::net::Resolver resolver) { platform::net::set_resolver(std::move(resolver)); }
    ~ResolverGuard() { platform::net::set_resolver(nullptr); }
};

TEST(HTTPTransferFailures, RefusedConnectionGives8)
{
    // A port that was just free: nothing listens on it.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);

    HTTPTransfer transfer;
    transfer.SendRequest("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(FinalResult(transfer), HTTPTransfer::RESULT_NO_CONNECTION);
    EXPECT_TRUE(transfer.mAborted);
}

TEST(HTTPTransferFailures, HostNamesGoThroughTheResolver)
{
    TestServer server(Answer({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false));
    std::vector<std::string> asked;
    ResolverGuard guard([&](const std::string& host, platform::net::Address& out) {
        asked.push_back(host);
        return host == "reports.test" && platform::net::parse_numeric_address("127.0.0.1", out);
    });

    HTTPTransfer unknown;
    unknown.SendRequest("http://nowhere.test/", "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(FinalResult(unknown), HTTPTransfer::RESULT_NO_HOST);
    unknown.Reset();

    HTTPTransfer known;
    known.SendRequest("reports.test:" + std::to_string(server.mPort), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(FinalResult(known), HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(known.mContent, "ok");
    known.Reset();
    EXPECT_EQ(asked, (std::vector<std::string>{"nowhere.test", "reports.test"}));
}

TEST(HTTPTransferFailures, PeerClosingWhileTheRequestIsSentGives9AndNoSignal)
{
    // With the default action a broken pipe would end this process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    {
        TestServer server([](TestServer& srv, int client) {
            char bytes[4096];
            srv.Receive(client, bytes, sizeof bytes);
            // Unread data and no lingering: the client gets a reset at once.
            const linger abortive{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        });
        HTTPTransfer transfer;
        // Far more than the socket buffers take while the server reads nothing: still sending when it goes.
        transfer.SendRequest(server.Url(), std::string(16 << 20, 'x'));
        EXPECT_EQ(FinalResult(transfer), HTTPTransfer::RESULT_SEND_FAILED);
        transfer.Reset();
    }
    std::signal(SIGPIPE, previous);
}

TEST(HTTPTransferFailures, SendingToAClosedPeerFailsWithoutASignal)
{
    // A closed local peer always answers with a broken pipe (a TCP peer may answer with a reset
    // first), which with the default action would end this process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ::close(ends[1]);
    EXPECT_EQ(platform::net::send_bytes(ends[0], "x", 1), -1);
    ::close(ends[0]);
    std::signal(SIGPIPE, previous);
}

// ---- Stopping ------------------------------------------------------------------------------------

TEST(HTTPTransferStop, OwnersStopGives5AndResetGives1)
{
    // The server never answers.
    TestServer server([](TestServer& srv, int client) { srv.HoldUntilClientCloses(client); });
    HTTPTransfer transfer;
    transfer.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return server.mAccepted == 1; }));
    transfer.mExiting = true;
    transfer.mAborted = true;
    EXPECT_EQ(FinalResult(transfer), HTTPTransfer::RESULT_STOPPED);
    const std::int32_t id = transfer.mTransferId;
    transfer.Reset();
    EXPECT_EQ(transfer.mResult, HTTPTransfer::RESULT_IDLE);
    EXPECT_NE(transfer.mTransferId, id);

    // Reset alone stops a running worker and waits for it.
    transfer.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return server.mAccepted == 2; }));
    transfer.Reset();
    EXPECT_FALSE(transfer.mThreadRunning);
    EXPECT_EQ(transfer.mSocket, platform::net::invalid_socket);
    EXPECT_EQ(transfer.mResult, HTTPTransfer::RESULT_IDLE);

    // So does the destructor.
    auto running = std::make_unique<HTTPTransfer>();
    running->SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return server.mAccepted == 3; }));
    running.reset();
}

// ---- The outcome in the input recording ----------------------------------------------------------

// One HTTP record as it was read back from the events.
struct HttpRecord {
    std::int32_t delta;
    std::int32_t transferId;
    std::int32_t result;
    std::string content;
};

// Reads the events as HTTP records (fails the test on any other kind).
std::vector<HttpRecord> ReadHttpRecords(Buffer events)
{
    std::vector<HttpRecord> records;
    events.SeekFront();
    while (events.BitsLeft() >= 10) {
        HttpRecord record;
        record.delta = events.ReadNumBits(4, false);
        EXPECT_EQ(events.ReadNumBits(1, false), 0);
        EXPECT_EQ(events.ReadNumBits(5, false), ZestAppBase::DEMO_HTTP_RESULT);
        record.transferId = events.ReadLong();
        record.result = events.ReadByte();
        record.content = events.ReadString();
        records.push_back(record);
    }
    return records;
}

// An HTTP record written by hand, as a recording run writes it.
void WriteHttpRecord(Buffer& events, std::int32_t delta, std::int32_t id, std::int32_t result,
                     const std::string& content)
{
    events.WriteNumBits(delta, 4);
    events.WriteNumBits(0, 1);
    events.WriteNumBits(ZestAppBase::DEMO_HTTP_RESULT, 5);
    events.WriteLong(id);
    events.WriteByte(static_cast<std::uint8_t>(result));
    events.WriteString(content);
}

class RecordedApp : public TestApp {
public:
    ~RecordedApp() override
    {
        // Nothing goes to a demo file.
        mRecordingDemo = false;
        mPlayingDemo = false;
    }
};

TEST(HTTPTransferRecording, RecordingWritesEachNewOutcomeOnceTheWorkerEnded)
{
    std::atomic<bool> answer{false};
    TestServer server([&](TestServer& srv, int client) {
        srv.ReadHead(client);
        WaitUntil([&] { return answer.load(); });
        srv.Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    });
    RecordedApp app;
    app.mRecordingDemo = true;
    HTTPTransfer transfer;
    app.mUpdateCount = 1;
    transfer.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    transfer.UpdateStatus();
    transfer.UpdateStatus(); // nothing new: no record
    answer = true;
    ASSERT_EQ(FinalResult(transfer), HTTPTransfer::RESULT_DONE);
    app.mUpdateCount = 3;
    transfer.UpdateStatus();
    transfer.UpdateStatus();

    const std::vector<HttpRecord> records = ReadHttpRecords(app.mDemoBuffer);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].delta, 1);
    EXPECT_EQ(records[0].transferId, transfer.mTransferId);
    EXPECT_EQ(records[0].result, HTTPTransfer::RESULT_RUNNING);
    EXPECT_EQ(records[0].content, "");
    EXPECT_EQ(records[1].delta, 2);
    EXPECT_EQ(records[1].transferId, transfer.mTransferId);
    EXPECT_EQ(records[1].result, HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(records[1].content, "hello");
}

TEST(HTTPTransferRecording, StoppingARunningTransferRecordsTheStop)
{
    TestServer server([](TestServer& srv, int client) { srv.HoldUntilClientCloses(client); });
    RecordedApp app;
    app.mRecordingDemo = true;
    HTTPTransfer transfer;
    transfer.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    const std::int32_t id = transfer.mTransferId;
    ASSERT_TRUE(WaitUntil([&] { return server.mAccepted == 1; }));
    app.mUpdateCount = 4;
    transfer.Reset();

    const std::vector<HttpRecord> records = ReadHttpRecords(app.mDemoBuffer);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].delta, 4);
    EXPECT_EQ(records[0].transferId, id);
    EXPECT_EQ(records[0].result, HTTPTransfer::RESULT_STOPPED);
}

TEST(HTTPTransferRecording, PlayingConnectsNowhereAndTakesOnlyItsOwnOutcomeWhenDue)
{
    TestServer server([](TestServer& srv, int client) { srv.HoldUntilClientCloses(client); });
    RecordedApp app;
    app.mPlayingDemo = true;
    HTTPTransfer mine;
    HTTPTransfer other;
    HTTPTransfer stopped;
    mine.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    other.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    stopped.SendRequest(server.Url(), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_FALSE(mine.mThreadRunning);
    EXPECT_TRUE(mine.mTransferActive);

    // A long body keeps the records after it in place.
    const std::string longBody(40000, 'b');
    Buffer& events = app.mDemoBuffer;
    WriteHttpRecord(events, 2, other.mTransferId, HTTPTransfer::RESULT_NOT_FOUND, "");
    WriteHttpRecord(events, 1, mine.mTransferId, HTTPTransfer::RESULT_DONE, longBody);
    WriteHttpRecord(events, 1, stopped.mTransferId, HTTPTransfer::RESULT_STOPPED, "");
    events.SeekFront();

    for (std::int32_t update = 0; update <= 3; ++update) {
        SCOPED_TRACE(update);
        app.mUpdateCount = update;
        mine.UpdateStatus();
        other.UpdateStatus();
        EXPECT_EQ(mine.mResult, update < 3 ? HTTPTransfer::RESULT_RUNNING : HTTPTransfer::RESULT_DONE);
        EXPECT_EQ(other.mResult, update < 2 ? HTTPTransfer::RESULT_RUNNING : HTTPTransfer::RESULT_NOT_FOUND);
        EXPECT_EQ(stopped.mResult, HTTPTransfer::RESULT_RUNNING);
    }
    EXPECT_EQ(mine.mContent, longBody);
    EXPECT_FALSE(mine.mTransferActive);
    // Reset takes the stop a recording run wrote when it stopped its worker at the same update.
    app.mUpdateCount = 4;
    stopped.Reset();
    EXPECT_TRUE(events.AtEnd());
    EXPECT_EQ(stopped.mResult, HTTPTransfer::RESULT_IDLE);

    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.mAccepted, 0);
}

// ---- The report upload's form --------------------------------------------------------------------

// The bytes as reviewable text: "\r" and "\n" spelled out (a line break after each "\n"), bytes
// outside printable ASCII as "\xHH", the backslash doubled.
std::string Escaped(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n\n";
        } else if (c == '\\') {
            text += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

TEST(HTTPReportUpload, FormMatchesTheGolden)
{
    std::map<std::string, std::string> fields;
    fields["zeta"] = "last";
    fields["Build"] = "capital first";
    fields["alpha"] = "1";
    const std::vector<std::uint8_t> recording = {0x78, 0xEF, 0xBE, 0x42, 0x02, 0x00, 0x0D, 0x0A};
    const std::string request =
        BuildReportUploadRequest(fields, "Seekscape", "1.0.3", "", "Access Violation",
                                 "Exception: Access Violation\r\nStack:\r\n  main\r\n", &recording, "reports.example");

    std::ifstream in(std::string(SEEKSCAPE_GOLDEN_DIR) + "/report_upload.txt", std::ios::binary);
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(Escaped(request), golden);

    // The announced length is the body's.
    const std::size_t bodyAt = request.find("\r\n\r\n") + 4;
    EXPECT_NE(request.find("Content-Length: " + std::to_string(request.size() - bodyAt) + "\r\n"), std::string::npos);
}

TEST(HTTPReportUpload, WithoutARecordingTheFormEndsAfterTheReport)
{
    const std::string request = BuildReportUploadRequest({}, "P", "1", "typed", "T", "report", nullptr, "h");
    const std::string boundary = "---------------------------7d3e1f30eec";
    const std::string tail = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\nreport\r\n--" +
                             boundary + "--\r\n";
    ASSERT_GE(request.size(), tail.size());
    EXPECT_EQ(request.substr(request.size() - tail.size()), tail);
    EXPECT_EQ(request.find("demofile"), std::string::npos);
}

} } // namespace
} // namespace Zest::test
