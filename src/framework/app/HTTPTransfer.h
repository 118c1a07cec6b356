#pragma once
// One HTTP/1.1 request over plain TCP on a worker thread of its own, and its response body (status
// line, "Content-Length" and chunked bodies). The owner polls the result code and may stop it; while
// input is recorded or played back, the outcome goes to or comes from the recording.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Zest {

class HTTPTransfer {
public:
    // Result codes.
    enum {
        RESULT_DONE = 0,
        RESULT_IDLE = 1,
        RESULT_RUNNING = 2,
        RESULT_NOT_FOUND = 3,
        RESULT_HTTP_ERROR = 4,
        RESULT_STOPPED = 5,
        RESULT_SOCKET_ERROR = 6,
        RESULT_NO_HOST = 7,
        RESULT_NO_CONNECTION = 8,
        RESULT_SEND_FAILED = 9,
    };

    HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;
    // Stops the worker and waits for it.
    virtual ~HTTPTransfer();

    // A body longer than this, when the caller gives no limit of its own.
    static constexpr std::int32_t kDefaultMaxContentLength = 1 << 20;

    // Sends request (head and body) to the URL's host and port on a worker thread and returns at
    // once. While input is played back no connection is made: the outcome comes from the recording.
    // A response head over 64 KiB (or a chunk-size line that long) or a body over maxContentLength
    // bytes (announced or received) fails the transfer with 4, keeping no content.
    void SendRequest(const std::string& url, const std::string& request,
                     std::int32_t maxContentLength = kDefaultMaxContentLength);
    // Reset, then a running transfer of the URL with nothing received yet.
    void PrepareTransfer(const std::string& url);
    // Stops a running worker and waits for it (its outcome reaches the recording), then idle.
    void Reset();
    // Exchanges the outcome with the input recording; owners call it before they look at the code.
    void UpdateStatus();

    std::int32_t mTransferId = 0;
    // The running worker's connection; -1 when none.
    std::atomic<int> mSocket{-1};
    // What is still to be sent; the worker removes what it sent.
    std::string mRequest;
    std::string mURL;
    std::string mScheme;
    std::string mHost;
    std::int32_t mPort = 80;
    std::string mPath;
    // The response's "Content-Length"; 0 when absent. Set when the worker ends.
    std::int32_t mContentLength = 0;
    // The caller's bound on the body, for the worker.
    std::int32_t mMaxContentLength = kDefaultMaxContentLength;
    // The response body. The worker stores it just before its final code: read it once the code is
    // no longer 2.
    std::string mContent;
    std::atomic<bool> mTransferActive{false};
    std::atomic<bool> mThreadRunning{false};
    // The worker must stop (also set by the worker on every failure).
    std::atomic<bool> mAborted{false};
    // The owner asked the transfer to stop: it ends with 5.
    std::atomic<bool> mExiting{false};
    std::atomic<std::int32_t> mResult{RESULT_IDLE};
    // The last code written to (or taken from) the input recording.
    std::int32_t mLastReportedResult = RESULT_IDLE;

private:
    void Worker();
    // Stops the worker thread, if any, and joins it; whether there was one.
    bool StopWorker();

    std::thread mThread;
};

// The multipart form that uploads a crash report to server: the fields in name order, then the
// product, version, user text, error title and report, and the recording when one is given; the
// whole request, head and body.
std::string BuildReportUploadRequest(const std::map<std::string, std::string>& fields, const std::string& product,
                                     const std::string& version, const std::string& userText,
                                     const std::string& errorTitle, const std::string& report,
                                     const std::vector<std::uint8_t>* recording, const std::string& server);

} // namespace Zest
