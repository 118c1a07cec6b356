#pragma once
// Input object streams whose bytes come from the archive-formats manager, so that a reader need not
// know where they live. No archive format is registered, so every path opens as a plain file:
//     io::IArcStream in;
//     in.open(path, mode_in, io::Stream::default_exceptions);  // reads the 21-byte header
//     in >> value;
#include <memory>
#include <string>

#include "base/FileBuf.h"
#include "base/Stream.h"

namespace velko::io {

// Answers readable stream buffers for paths. One instance, made on first use, lives to the end of
// the process; used from the main thread only.
class ArcFormatsManager {
public:
    static ArcFormatsManager& instance();

    ArcFormatsManager(const ArcFormatsManager&) = delete;
    ArcFormatsManager& operator=(const ArcFormatsManager&) = delete;

    // A new buffer with the path's file open for binary reading, owned by the caller; null when the
    // file cannot be opened (the file layer logs the warning). error_code, when given, receives
    // the system's error code of a failed open (0 otherwise), so that the caller can report it.
    std::unique_ptr<StreamBufEx> open(const std::string& path, int* error_code = nullptr);

private:
    ArcFormatsManager() = default;
};

// The buffer part of the archive streams: the buffer the manager handed out, owned by the stream.
class ArcStreamMixin : public virtual Stream {
public:
    bool is_open() const { return m_arc_buffer != nullptr; }

protected:
    ArcStreamMixin() = default;
    ~ArcStreamMixin() override = default;

    std::unique_ptr<StreamBufEx> m_arc_buffer;
};

class IArcStream : public IStream, public ArcStreamMixin {
public:
    // No buffer: bad until opened.
    IArcStream();
    ~IArcStream() override;

    // Opens the path through the manager for binary reading (the mode is ignored), releasing the
    // buffer of an earlier open, and reads the header unless flag 4 is set. The given mask becomes
    // the exceptions; a path that cannot be opened leaves the stream bad and failed, detailed by
    // the system message and the path, and raises when the mask says so.
    void open(const std::string& path, int mode = mode_in, int exceptions = default_exceptions);
};

} // namespace velko::io
