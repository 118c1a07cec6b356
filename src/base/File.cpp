/*
 * Implements the library's file over platform::fs handles. Names are converted from Windows-1251
 * to UTF-8 for the platform, and the opened name is converted back for log lines. A non-zero
 * m_mode marks the file open, and a valid m_handle marks a held handle; attach keeps a handle
 * without owning it. Every platform failure stores its code in the one SystemErrorInfo that
 * error_info exposes. Reads without the binary bit translate text in place.
 */
#include "base/File.h"

#include <cstdlib>
#include <ostream>

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "platform/FileSystem.h"

namespace velko {

namespace fs = platform::fs;

namespace {

Logger s_log_error("velko.io", Logger::error_flag);
Logger s_log_warning("velko.io", Logger::warning_flag);
Logger s_log_info("velko.io", Logger::info_flag);

constexpr char ctrl_z = 26;

// A null path is treated as an empty one.
std::string sys(const char* path) { return cp1251_to_utf8(path ? path : ""); }

} // namespace

// ---------------------------------------------------------------------------------------------
// AbstractFile

bool AbstractFile::open(const char* name, int mode)
{
    // The mode is stored only after a successful open, so a failed open leaves the file closed.
    if (!open_file(name, mode))
        return false;
    m_mode = mode;
    return true;
}

bool AbstractFile::close()
{
    if (m_mode == 0)
        return false;
    if (!close_file())
        return false;
    // The mode is cleared only on success, so after a failed close the file still reports itself
    // open.
    m_mode = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// File

File::File() : m_error(std::make_unique<SystemErrorInfo>(0)) {}

File::~File()
{
    // Also a handle opened through open_file alone, which never set the mode.
    if (m_handle != fs::invalid_handle)
        close_file();
}

bool File::attach(int handle, int mode)
{
    // A handle already held blocks attaching another, even when the mode is 0.
    if (is_open() || m_handle != fs::invalid_handle || handle == fs::invalid_handle)
        return false;
    m_handle = handle;
    m_owned = false;
    m_mode = mode;
    return true;
}

bool File::open_file(const char* name, int mode)
{
    if (is_open() || m_handle != fs::invalid_handle)
        return false;
    if (!name)
        name = "";

    fs::OpenRequest request;
    // At-end and binary are masked off and the remaining bits must match one case exactly:
    // mode_in|mode_binary (12) becomes 8 and opens for reading, while mode_append alone (1)
    // reaches default and fails without logging.
    switch (mode & ~(mode_at_end | mode_binary)) {
    case mode_in:
        request = {fs::Access::Read, fs::Creation::OpenExisting, false};
        break;
    case mode_out:
        request = {fs::Access::Write, fs::Creation::OpenAlways, false};
        break;
    case mode_out | mode_append:
        request = {fs::Access::Write, fs::Creation::OpenAlways, false};
        // At the end also when another process wrote there since (a log two instances share).
        request.append = true;
        break;
    case mode_out | mode_truncate:
        request = {fs::Access::Write, fs::Creation::CreateAlways, true};
        break;
    case mode_in | mode_out:
        request = {fs::Access::ReadWrite, fs::Creation::OpenAlways, false};
        break;
    case mode_in | mode_out | mode_truncate:
        request = {fs::Access::ReadWrite, fs::Creation::OpenAlways, true};
        break;
    default:
        return false;
    }

    int error = 0;
    const std::string path = sys(name);
    // The log names the file as it is opened: separators made "/", found in its letter case and in
    // the overlay folders, whatever the caller wrote (in the library's narrow text, as logs take it).
    std::string opened;
    const fs::Handle handle = fs::open(path, request, error, &opened);
    // Falls back to the caller's path with separators normalized when the platform reports no
    // name.
    opened = utf8_to_cp1251(opened.empty() ? fs::normalize_separators(path) : opened);
    bool ok = handle != fs::invalid_handle;
    // At-end seeks to the end (whence 2); a failed seek counts as a failed open.
    if (ok && (mode & mode_at_end))
        ok = fs::seek(handle, 0, 2, error) >= 0;
    if (!ok) {
        m_error->set_code(error);
        // Failed opens for reading are logged as warnings, all others as errors.
        if (mode & mode_in)
            s_log_warning.line(1) << "'" << opened << "' open failed: " << *m_error << std::endl;
        else
            s_log_error.line() << "'" << opened << "' open failed: " << *m_error << std::endl;
        // The handle opened but the seek failed: it is closed, and its close error is ignored so
        // m_error keeps the seek's code.
        if (handle != fs::invalid_handle) {
            int ignored = 0;
            fs::close(handle, ignored);
        }
        return false;
    }

    m_handle = handle;
    m_owned = true;
    m_mode = mode;
    s_log_info.line(5) << "'" << opened << "' file opened." << std::endl;
    return true;
}

bool File::close_file()
{
    if (m_handle == fs::invalid_handle) {
        m_owned = false;
        return false;
    }
    bool ok = true;
    // An attached handle is only forgotten, never closed.
    if (m_owned) {
        int error = 0;
        ok = fs::close(m_handle, error);
        if (!ok)
            m_error->set_code(error);
    }
    // The handle is dropped even when closing failed, so the destructor does not try again.
    m_handle = fs::invalid_handle;
    m_owned = false;
    return ok;
}

std::uint32_t File::size()
{
    int error = 0;
    const std::int64_t length = fs::size(m_handle, error);
    // On failure 0 is returned, the same as for an empty file; error_info tells the two apart.
    if (length < 0) {
        m_error->set_code(error);
        return 0;
    }
    return static_cast<std::uint32_t>(length);
}

bool File::flush()
{
    if (!is_open() || m_handle == fs::invalid_handle)
        return false;
    int error = 0;
    if (fs::flush(m_handle, error))
        return true;
    m_error->set_code(error);
    s_log_error.line() << "flush failed: " << *m_error << std::endl;
    return false;
}

std::int32_t File::read(void* buffer, std::int32_t count)
{
    // A count of zero or less returns 0 without touching the handle.
    if (count <= 0)
        return 0;
    int error = 0;
    const std::int64_t got = fs::read(m_handle, buffer, static_cast<std::size_t>(count), error);
    if (got < 0) {
        m_error->set_code(error);
        s_log_error.line() << "reading failed: " << *m_error << std::endl;
        return 0;
    }
    if ((m_mode & mode_binary) || got == 0)
        return static_cast<std::int32_t>(got);

    // Text file: CR LF becomes LF, Ctrl-Z ends the data.
    char* const data = static_cast<char*>(buffer);
    const std::int32_t read_count = static_cast<std::int32_t>(got);
    std::int32_t out = 0;
    // The output index never passes the input index, so compacting in place overwrites only bytes
    // already examined. The block "a\r\nb" becomes "a\nb", and the result is 3.
    for (std::int32_t in = 0; in < read_count; ++in) {
        const char c = data[in];
        if (c == ctrl_z) {
            // Step back onto the Ctrl-Z, so that later reads end there too.
            fs::seek(m_handle, static_cast<std::int64_t>(in) - read_count, 1, error);
            break;
        }
        if (c != '\r') {
            data[out++] = c;
            continue;
        }
        // A CR inside the block is dropped when an LF follows it; a lone CR is kept.
        if (in + 1 < read_count) {
            if (data[in + 1] == '\n')
                continue;  // the LF follows and is kept
            data[out++] = c;
            continue;
        }
        // A CR closing the block: the next byte decides.
        char next = 0;
        // One extra byte is read: for CR LF it is consumed and a single LF is output; otherwise
        // the CR is kept and a peeked byte is given back with a -1 seek.
        const std::int64_t peeked = fs::read(m_handle, &next, 1, error);
        if (peeked == 1 && next == '\n') {
            data[out++] = '\n';
        } else {
            data[out++] = c;
            if (peeked == 1)
                fs::seek(m_handle, -1, 1, error);
        }
    }
    return out;
}

std::int32_t File::write(const void* buffer, std::int32_t count)
{
    const char* data = static_cast<const char*>(buffer);
    std::int32_t written = 0;
    // Partial writes are retried with the rest until all bytes are written or a write fails.
    while (written < count) {
        int error = 0;
        // In append mode each chunk seeks to the end first, so data other writers added meanwhile
        // is not overwritten.
        if (m_mode & mode_append)
            fs::seek(m_handle, 0, 2, error);
        const std::int64_t done = fs::write(m_handle, data + written, static_cast<std::size_t>(count - written), error);
        if (done < 0) {
            m_error->set_code(error);
            s_log_error.line() << "writing failed: " << *m_error << std::endl;
            break;
        }
        if (done == 0)
            break;  // no progress: stop rather than spin
        written += static_cast<std::int32_t>(done);
    }
    return written;
}

std::int32_t File::seek(std::int32_t offset, int direction)
{
    int error = 0;
    int whence = 0;
    // Library directions 1, 2 and 4 map to whence 0, 1 and 2. Only seek_begin and seek_end check
    // the offset.
    switch (direction) {
    case seek_begin:
        if (offset < 0)
            return -1;
        whence = 0;
        break;
    case seek_current:
        whence = 1;
        break;
    case seek_end: {
        const std::int64_t length = fs::size(m_handle, error);
        if (length < 0) {
            m_error->set_code(error);
            return -1;
        }
        // The offset's magnitude must not exceed the file length: with length 100, an offset of
        // -100 reaches the start and -101 fails.
        if (std::llabs(static_cast<long long>(offset)) > length)
            return -1;
        whence = 2;
        break;
    }
    default:
        return -1;
    }
    const std::int64_t position = fs::seek(m_handle, offset, whence, error);
    if (position < 0) {
        m_error->set_code(error);
        return -1;
    }
    // Returns the new position; every failure above returns -1.
    return static_cast<std::int32_t>(position);
}

// The same object for the file's lifetime; its code is that of the latest failure.
const ErrorInfo* File::error_info() const { return m_error.get(); }

bool File::exists(const char* path) { return fs::exists(sys(path)); }

bool File::remove(const char* path)
{
    int error = 0;
    return fs::remove_file(sys(path), error);
}

bool File::move(const char* from, const char* to)
{
    create_path_folders(to);
    int error = 0;
    return fs::rename(sys(from), sys(to), error);
}

bool File::copy(const char* from, const char* to, int flags)
{
    create_path_folders(to);
    int error = 0;
    // Only bit 0 of flags is used, as the overwrite switch.
    return fs::copy_file(sys(from), sys(to), (flags & 1) != 0, error);
}

} // namespace velko
