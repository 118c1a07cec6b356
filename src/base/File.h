#pragma once
// The library's file object: a small interface over an open file, and its implementation over the
// platform's file handles, which logs every open and every failure on the channel "velko.io".
// Names are Windows-1251 texts.
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

#include "base/Error.h"

namespace velko {

// Open-mode bits, the same throughout the library.
enum OpenMode : int {
    mode_append = 1,
    mode_at_end = 2,
    mode_binary = 4,
    mode_in = 8,
    mode_out = 16,
    mode_truncate = 32,
};

// Seek directions.
enum SeekDir : int { seek_begin = 1, seek_current = 2, seek_end = 4 };

// An open file; open while the stored mode is not 0.
class AbstractFile {
public:
    virtual ~AbstractFile() = default;

    virtual bool open_file(const char* name, int mode) = 0;
    virtual bool close_file() = 0;
    virtual std::uint32_t size() = 0;
    virtual bool flush() = 0;
    virtual std::int32_t read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t write(const void* buffer, std::int32_t count) = 0;
    virtual std::int32_t seek(std::int32_t offset, int direction) = 0;
    virtual const ErrorInfo* error_info() const = 0;

    // open_file, storing the mode on success.
    bool open(const char* name, int mode);
    // Nothing when closed; otherwise close_file, clearing the mode on success.
    bool close();
    bool is_open() const { return m_mode != 0; }
    int mode() const { return m_mode; }

protected:
    std::int32_t m_mode = 0;
};

// A file over a platform handle. Accepted modes, at-end and binary aside: in, out, out|append,
// out|truncate, in|out, in|out|truncate; any other fails without a log line. With append every write
// lands at the end of the file, whatever other processes wrote meanwhile. Without the binary bit
// reads translate text (CR LF to LF; Ctrl-Z ends the data). Sizes and positions are 32-bit.
class File : public AbstractFile {
public:
    File();
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool open_file(const char* name, int mode) override;
    bool close_file() override;
    std::uint32_t size() override;
    bool flush() override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t seek(std::int32_t offset, int direction) override;
    const ErrorInfo* error_info() const override;

    // Keeps a handle without owning it (it is never closed here). Fails when open already or the
    // handle is invalid.
    bool attach(int handle, int mode);
    int handle() const { return m_handle; }
    bool owns_handle() const { return m_owned; }

    // True for a file or a folder.
    static bool exists(const char* path);
    static bool remove(const char* path);
    // Both create the target's folders first.
    static bool move(const char* from, const char* to);
    // flags bit 0: overwrite an existing target.
    static bool copy(const char* from, const char* to, int flags);

private:
    int m_handle = -1;
    bool m_owned = false;
    std::unique_ptr<SystemErrorInfo> m_error;
};

} // namespace velko
