#include "framework/app/HTTPTransfer.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "base/TextConversion.h"
#include "framework/app/ZestAppBase.h"
#include "platform/Net.h"

namespace Zest {

namespace {

// Every transfer, its resets and its preparations take the next number: a played-back run makes the
// same transfers in the same order and so finds its outcomes by these numbers.
std::atomic<std::int32_t> s_nextTransferId{1};

std::int32_t NewTransferId()
{
    return s_nextTransferId.fetch_add(1);
}

// How long one wait on the socket lasts before the abort flag is looked at again.
constexpr int kWaitMs = 100;
// Bytes taken from the socket at a time.
constexpr std::size_t kReceiveSize = 256;
// A response head (status line and fields, line breaks included) and a chunk-size line hold no more
// than this; a longer one fails the transfer instead of growing without bound.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// Characters 9 to 11 of the status line ("HTTP/1.1 200 OK").
constexpr std::size_t kStatusAt = 9;
constexpr std::size_t kStatusLineMin = kStatusAt + 3;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Leading white space, an optional sign and decimal digits, up to the first other character; no
// digits read as 0. False when the number does not fit in 32 bits.
bool ParseDecimal(const std::string& text, std::int32_t& out)
{
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) {
        out = 0;
        return true;
    }
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

enum class ChunkSize { kNone, kRead, kTooLarge };

// A chunk-size line: white space trimmed, hexadecimal digits up to the first other character (a
// chunk extension may follow). None without digits; too large when it does not fit in 32 bits.
ChunkSize ParseChunkSize(const std::string& line, std::int32_t& out)
{
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos)
        return ChunkSize::kNone;
    std::int64_t value = 0;
    const std::size_t first = i;
    for (int digit; i < line.size() && (digit = HexDigitValue(static_cast<unsigned char>(line[i]))) >= 0; ++i) {
        value = value * 16 + digit;
        if (value > std::numeric_limits<std::int32_t>::max())
            return ChunkSize::kTooLarge;
    }
    if (i == first)
        return ChunkSize::kNone;
    out = static_cast<std::int32_t>(value);
    return ChunkSize::kRead;
}

} // namespace

HTTPTransfer::HTTPTransfer() : mTransferId(NewTransferId())
{
}

HTTPTransfer::~HTTPTransfer()
{
    StopWorker();
}

bool HTTPTransfer::StopWorker()
{
    if (!mThread.joinable())
        return false;
    mExiting = true;
    mAborted = true;
    mThread.join();
    return true;
}

void HTTPTransfer::SendRequest(const std::string& url, const std::string& request, std::int32_t maxContentLength)
{
    PrepareTransfer(url);
    mRequest = request;
    mMaxContentLength = std::max(maxContentLength, 0);
    mTransferActive = true;
    if (gZestAppBase != nullptr && gZestAppBase->mPlayingDemo)
        return;
    mThreadRunning = true;
    try {
        mThread = std::thread([this] { Worker(); });
    } catch (const std::system_error&) {
        mThreadRunning = false;
        mTransferActive = false;
        mAborted = true;
        mResult = RESULT_SOCKET_ERROR;
    }
}

void HTTPTransfer::PrepareTransfer(const std::string& url)
{
    Reset();
    mTransferId = NewTransferId();
    mURL = url;
    mAborted = false;
    mExiting = false;
    mResult = RESULT_RUNNING;
    mContent.clear();
    mContentLength = 0;
    mPort = 80;

    std::string hostPart = url;
    mScheme.clear();
    if (const std::size_t slashes = url.find("//"); slashes != std::string::npos) {
        mScheme = url.substr(0, slashes == 0 ? 0 : slashes - 1);
        hostPart = url.substr(slashes + 2);
    }
    const std::size_t slash = hostPart.find('/');
    mPath = slash == std::string::npos ? std::string("/") : hostPart.substr(slash);
    hostPart.resize(std::min(slash, hostPart.size()));
    if (const std::size_t colon = hostPart.find(':'); colon != std::string::npos) {
        // A port that does not fit is none: the connection then cannot be made.
        if (!ParseDecimal(hostPart.substr(colon + 1), mPort))
            mPort = 0;
        hostPart.resize(colon);
    }
    mHost = hostPart;
}

void HTTPTransfer::Reset()
{
    const bool playing = gZestAppBase != nullptr && gZestAppBase->mPlayingDemo;
    // The stopped worker's outcome is recorded once, and a playback takes it at the same point.
    if (StopWorker() || (playing && mTransferActive))
        UpdateStatus();
    mResult = RESULT_IDLE;
    mLastReportedResult = RESULT_IDLE;
    mTransferId = NewTransferId();
    mTransferActive = false;
    mContent.clear();
    mAborted = false;
    mExiting = false;
    mURL.clear();
    mRequest.clear();
    mPath.clear();
}

void HTTPTransfer::UpdateStatus()
{
    ZestAppBase* app = gZestAppBase;
    if (app == nullptr)
        return;
    Buffer& events = app->mDemoBuffer;

    if (app->mRecordingDemo) {
        // The worker stores the content before its final code: a code other than 2 has it complete.
        const std::int32_t result = mResult;
        if (result == mLastReportedResult)
            return;
        app->WriteDemoRecordHeader(false, ZestAppBase::DEMO_HTTP_RESULT);
        events.WriteLong(mTransferId);
        events.WriteByte(static_cast<std::uint8_t>(result));
        events.WriteString(result == RESULT_RUNNING ? std::string() : mContent);
        mLastReportedResult = result;
        return;
    }

    if (!app->mPlayingDemo || app->mManualShutdown || (app->mDemoNeedsCommand && events.AtEnd()))
        return;
    // Another transfer's record, or another kind, stays for its reader.
    if (!app->ReadDemoTime() || app->mDemoIsShortCmd || app->mDemoCmdNum != ZestAppBase::DEMO_HTTP_RESULT)
        return;
    const std::int64_t start = events.mReadBitPos;
    if (!app->DemoPayloadFits(32 + 8 + 16))
        return;
    if (events.ReadLong() != mTransferId) {
        events.mReadBitPos = start;
        return;
    }
    const std::int32_t result = events.ReadByte();
    // The length as written: 16 bits unsigned, so a long text keeps the records after it in place.
    const std::uint32_t low = events.ReadByte();
    const std::uint32_t length = low | (static_cast<std::uint32_t>(events.ReadByte()) << 8);
    if (!app->DemoPayloadFits(static_cast<std::int64_t>(length) * 8))
        return;
    std::string content(length, '\0');
    events.ReadBytes(reinterpret_cast<std::uint8_t*>(content.data()), static_cast<std::int32_t>(length));
    app->mDemoNeedsCommand = true;
    mContent = std::move(content);
    mResult = result;
    mLastReportedResult = result;
    if (result != RESULT_RUNNING)
        mTransferActive = false;
}

void HTTPTransfer::Worker()
{
    using namespace platform::net;

    std::int32_t result = RESULT_RUNNING;
    auto fail = [&](std::int32_t code) {
        result = code;
        mAborted = true;
    };
    // True when the socket is ready or the transfer is to stop; false (result 6) when the wait failed.
    auto wait = [&](Socket socket, bool forWrite) {
        while (!mAborted) {
            switch (wait_socket(socket, forWrite, kWaitMs)) {
            case WaitResult::ready:
                return true;
            case WaitResult::failed:
                fail(RESULT_SOCKET_ERROR);
                return false;
            case WaitResult::timed_out:
                break;
            }
        }
        return true;
    };

    // The address comes first: it decides the socket's family.
    Address address;
    if (!mAborted && !resolve_host(mHost, address))
        fail(RESULT_NO_HOST);
    Socket socket = invalid_socket;
    if (!mAborted) {
        socket = open_tcp_socket(address);
        if (socket == invalid_socket)
            fail(RESULT_SOCKET_ERROR);
        mSocket = socket;
    }

    if (!mAborted) {
        switch (start_connect(socket, address, mPort)) {
        case ConnectResult::connected:
            break;
        case ConnectResult::failed:
            fail(RESULT_NO_CONNECTION);
            break;
        case ConnectResult::in_progress:
            if (!wait(socket, true) || (!mAborted && connect_failed(socket)))
                fail(RESULT_NO_CONNECTION);
            break;
        }
    }

    std::size_t sent = 0;
    while (sent < mRequest.size() && !mAborted) {
        if (!wait(socket, true) || mAborted)
            break;
        const std::int64_t count = send_bytes(socket, mRequest.data() + sent, mRequest.size() - sent);
        if (count < 0) {
            fail(RESULT_SEND_FAILED);
            break;
        }
        sent += static_cast<std::size_t>(count);
    }
    mRequest.erase(0, sent);

    std::string body;
    std::int32_t contentLength = 0;
    const auto maxBody = static_cast<std::size_t>(mMaxContentLength);
    // A head or a body past its bound: the transfer fails and keeps none of the body.
    auto failTooLong = [&] {
        fail(RESULT_HTTP_ERROR);
        std::string().swap(body);
    };
    if (!mAborted) {
        std::string received;
        std::size_t at = 0;
        std::size_t headBytes = 0;
        bool inHead = true;
        bool chunked = false;
        std::int32_t chunkLeft = 0;
        std::size_t skip = 0;
        bool consumed = false;
        bool done = false;
        // Takes a whole "\r\n" line after the read position.
        auto takeLine = [&](std::string& line) {
            const std::size_t end = received.find("\r\n", at);
            if (end == std::string::npos)
                return false;
            line.assign(received, at, end - at);
            at = end + 2;
            return true;
        };
        while (!done && !mAborted) {
            if (!consumed) {
                if (!wait(socket, false) || mAborted)
                    break;
                char bytes[kReceiveSize];
                const std::int64_t count = receive_bytes(socket, bytes, sizeof bytes);
                if (count == receive_would_block)
                    continue;
                if (count < 1)
                    break;
                // What was consumed goes before the buffer grows.
                received.erase(0, at);
                at = 0;
                received.append(bytes, static_cast<std::size_t>(count));
            }
            consumed = false;
            const std::size_t available = received.size() - at;
            std::string line;
            if (inHead) {
                if (!takeLine(line)) {
                    if (headBytes + available > kMaxHeadBytes)
                        failTooLong();
                    continue;
                }
                consumed = true;
                headBytes += line.size() + 2;
                if (headBytes > kMaxHeadBytes) {
                    failTooLong();
                } else if (line.empty()) {
                    inHead = false;
                } else if (StartsWith(line, "HTTP/1.")) {
                    // A line too short to hold a status is no answer the transfer can use.
                    const std::string status =
                        line.size() < kStatusLineMin ? std::string() : line.substr(kStatusAt, 3);
                    if (status == "404")
                        fail(RESULT_NOT_FOUND);
                    else if (status != "200")
                        fail(RESULT_HTTP_ERROR);
                } else if (StartsWith(line, "Transfer-Encoding: ")) {
                    if (line.compare(19, std::string::npos, "identity") != 0)
                        chunked = true;
                } else if (StartsWith(line, "Content-Length: ")) {
                    // A length that does not fit is past any bound.
                    if (!ParseDecimal(line.substr(16), contentLength) ||
                        static_cast<std::int64_t>(contentLength) > mMaxContentLength) {
                        contentLength = 0;
                        failTooLong();
                    }
                }
            } else if (chunked) {
                if (skip > 0) {
                    // The "\r\n" after a chunk, passed over as it arrives.
                    const std::size_t passed = std::min(skip, available);
                    at += passed;
                    skip -= passed;
                    consumed = passed > 0;
                } else if (chunkLeft == 0) {
                    if (!takeLine(line)) {
                        if (available > kMaxHeadBytes)
                            failTooLong();
                        continue;
                    }
                    consumed = true;
                    // A size that does not parse ends the body; one past the bound fails it.
                    const ChunkSize size = line.size() > kMaxHeadBytes ? ChunkSize::kTooLarge
                                                                       : ParseChunkSize(line, chunkLeft);
                    if (size == ChunkSize::kTooLarge ||
                        (size == ChunkSize::kRead && static_cast<std::size_t>(chunkLeft) > maxBody - body.size()))
                        failTooLong();
                    else if (size == ChunkSize::kNone || chunkLeft == 0)
                        done = true;
                } else {
                    const std::size_t take = std::min(available, static_cast<std::size_t>(chunkLeft));
                    body.append(received, at, take);
                    at += take;
                    chunkLeft -= static_cast<std::int32_t>(take);
                    consumed = take > 0;
                    if (chunkLeft == 0)
                        skip = 2;
                }
            } else if (contentLength > 0) {
                const std::size_t due = static_cast<std::size_t>(contentLength) - body.size();
                const std::size_t take = std::min(available, due);
                body.append(received, at, take);
                at += take;
                consumed = take > 0;
                done = body.size() == static_cast<std::size_t>(contentLength);
            } else if (available > maxBody - body.size()) {
                failTooLong();
            } else {
                body.append(received, at, available);
                at += available;
                consumed = available > 0;
            }
        }
    }

    close_socket(socket);
    mSocket = invalid_socket;
    if (mExiting) {
        result = RESULT_STOPPED;
        mAborted = true;
    } else if (result == RESULT_RUNNING) {
        result = RESULT_DONE;
    }
    // The content and the end of the transfer before the final code: an owner that sees a code other
    // than 2 finds the transfer inactive and its content whole.
    mContentLength = contentLength;
    mContent = std::move(body);
    mTransferActive = false;
    mResult = result;
    mThreadRunning = false;
}

std::string BuildReportUploadRequest(const std::map<std::string, std::string>& fields, const std::string& product,
                                     const std::string& version, const std::string& userText,
                                     const std::string& errorTitle, const std::string& report,
                                     const std::vector<std::uint8_t>* recording, const std::string& server)
{
    static const std::string kBoundary = "---------------------------7d3e1f30eec";
    std::string body;
    auto addPart = [&](const std::string& name, const std::string& value) {
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body += value;
        body += "\r\n";
    };
    for (const auto& [name, value] : fields)
        addPart(name, value);
    addPart("prod", product);
    addPart("version", version);
    addPart("usertext", userText);
    addPart("errortitle", errorTitle);
    addPart("errortext", report);
    if (recording != nullptr) {
        body += "--" + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"fenwix.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n";
        body.append(recording->begin(), recording->end());
        body += "\r\n";
    }
    body += "--" + kBoundary + "--\r\n";

    return "POST /primal_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
           "\r\nUser-Agent: Mozilla/4.0 (compatible; fenwix)\r\nHost: " + server +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace Zest
