#pragma once
// Stream buffers of the binary streams: a buffered file buffer over any AbstractFile, the one that
// owns its File, and a growable memory buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>

#include "base/Error.h"
#include "base/File.h"

namespace velko {

// A stream buffer that can tell what it works on, for error reports, and that lets the object
// records fill in a size field behind the data without seeking: a seek may write out the buffer,
// and asking a file for its position is a system call, once per record.
class StreamBufEx : public std::streambuf {
public:
    // The most bytes reserve_put makes room for, and take_direct takes.
    static constexpr std::size_t max_direct = 1 << 20;

    ~StreamBufEx() override = default;

    // The detail of the last failure of the underlying file; null when there is none.
    virtual const ErrorInfo* error_info() const { return nullptr; }
    // The name of what is open.
    virtual std::string name() const { return {}; }

    // The write (read) position, as pubseekoff(0, cur, out (in)) answers it, when the buffer knows
    // it without moving anything; -1 when it does not (ask pubseekoff then).
    std::int64_t put_position()
    {
        if (m_put_origin < 0 && !learn_put_origin_())
            return -1;
        return m_put_origin + (pptr() - pbase());
    }
    std::int64_t get_position()
    {
        if (m_get_origin < 0 && !learn_get_origin_())
            return -1;
        return m_get_origin + (gptr() - eback());
    }

    // Room for n bytes in the put area, to be filled and then put with commit_put, as sputc puts a
    // byte there; null when they do not fit (sputn then).
    char* reserve_put(std::size_t n)
    {
        return n <= max_direct && static_cast<std::size_t>(epptr() - pptr()) >= n ? pptr() : nullptr;
    }
    void commit_put(std::size_t n) { pbump(static_cast<int>(n)); }

    // The next n bytes of the get area, taken as sbumpc takes one; null, with nothing taken, when
    // fewer wait there (sgetn then).
    const char* take_direct(std::size_t n)
    {
        if (n > max_direct || static_cast<std::size_t>(egptr() - gptr()) < n)
            return nullptr;
        const char* bytes = gptr();
        gbump(static_cast<int>(n));
        return bytes;
    }

    // Overwrites n bytes at the position pos that were put earlier and still wait in the put area.
    // False, with nothing changed, when they are not there (already written out, or the area was
    // placed anew): seek back and write them instead.
    bool patch(std::int64_t pos, const void* bytes, std::size_t n)
    {
        if (m_put_origin < 0 || pos < m_put_origin ||
            static_cast<std::uint64_t>(pos - m_put_origin) + n > static_cast<std::uint64_t>(pptr() - pbase()))
            return false;
        if (n != 0)
            std::memcpy(pbase() + (pos - m_put_origin), bytes, n);
        return true;
    }

    // A field put at pos that is to be patched later. Fields held at the same time nest: each
    // links to the one held before it, further back in the output.
    struct HeldField {
        std::int64_t pos = -1;
        const HeldField* outer = nullptr;
    };
    // Asks the buffer to keep the field in the put area until released (the last one held goes
    // first): a buffer that writes out its area to make room keeps the bytes from a held field on
    // when they take up at most half of it, so that patching the field costs no seek.
    void hold_field(HeldField& field)
    {
        field.outer = m_held;
        m_held = &field;
    }
    void release_field(const HeldField& field) { m_held = field.outer; }

protected:
    // Every new area has an unknown position until learned or given: these hide the base's, so
    // that no implementation can move an area and leave a stale position behind. One that moves
    // its file past an area it keeps forgets the position with set_put_origin_(-1) (or get).
    void setp(char* begin, char* end)
    {
        std::streambuf::setp(begin, end);
        m_put_origin = -1;
    }
    void setg(char* begin, char* next, char* end)
    {
        std::streambuf::setg(begin, next, end);
        m_get_origin = -1;
    }
    // The position of pbase() (eback()) in the stream; only while the area stays where it is.
    void set_put_origin_(std::int64_t origin) { m_put_origin = origin; }
    // The position of pbase(); -1 when not known yet.
    std::int64_t put_origin_() const { return m_put_origin; }
    // The field held last; null when none is.
    const HeldField* held_field_() const { return m_held; }
    void set_get_origin_(std::int64_t origin) { m_get_origin = origin; }
    // Learns the position of the current area through set_put_origin_ (set_get_origin_); false
    // when it cannot be known cheaply. The buffer's own position must not move.
    virtual bool learn_put_origin_() { return false; }
    virtual bool learn_get_origin_() { return false; }

private:
    std::int64_t m_put_origin = -1;
    std::int64_t m_get_origin = -1;
    const HeldField* m_held = nullptr;
};

// A buffered binary file buffer over an AbstractFile it does not own. Every file access goes
// through the file's read, write, seek and size.
class BasicFileBuf : public StreamBufEx {
public:
    static constexpr std::size_t default_buffer_size = 4096;

    explicit BasicFileBuf(AbstractFile* file = nullptr, std::string name = {});
    ~BasicFileBuf() override;
    BasicFileBuf(const BasicFileBuf&) = delete;
    BasicFileBuf& operator=(const BasicFileBuf&) = delete;

    const ErrorInfo* error_info() const override;
    std::string name() const override { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

    AbstractFile* file() const { return m_file; }
    // Writes out pending output for the current file, then works on the given one.
    void set_file(AbstractFile* file);
    bool is_open() const { return m_file != nullptr && m_file->is_open(); }

    // The size of the internal buffer (1 when unbuffered).
    std::size_t buffer_size() const { return m_buf_size; }

protected:
    std::streambuf* setbuf(char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir way,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    pos_type seekpos(pos_type pos,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    int sync() override;
    std::streamsize showmanyc() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    int_type underflow() override;
    int_type pbackfail(int_type c = traits_type::eof()) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type c = traits_type::eof()) override;
    bool learn_put_origin_() override;
    bool learn_get_origin_() override;

    // Writes out pending output (or gives unread input back to the file), then forgets the areas,
    // the put-back and the error state, and frees a buffer allocated here. False when writing
    // out failed.
    bool reset_buffer_();

private:
    enum class IoMode { idle, reading, writing };

    bool readable_() const;
    bool writable_() const;
    void ensure_buffer_();
    void release_buffer_();
    bool begin_reading_();
    bool begin_writing_();
    bool flush_output_();
    bool make_room_();
    bool give_back_input_();
    void leave_pback_();
    std::int64_t pending_input_() const;
    std::int64_t logical_position_();
    std::int64_t read_file_(char* p, std::int64_t n);
    std::int64_t write_file_(const char* p, std::int64_t n);

    AbstractFile* m_file;
    IoMode m_mode = IoMode::idle;
    bool m_failed = false;  // a write failed: no more input or output until closed or reopened

    char* m_buf = nullptr;
    std::size_t m_buf_size = default_buffer_size;
    std::unique_ptr<char[]> m_owned_buf;
    bool m_buf_allocated = false;

    // Put-back beyond the start of the get area: the character, and the get area it stands in for.
    bool m_pback = false;
    char m_pback_char = 0;
    char* m_saved_eback = nullptr;
    char* m_saved_gptr = nullptr;
    char* m_saved_egptr = nullptr;

    std::string m_name;
};

// A BasicFileBuf that owns its File.
class FileBuf : public BasicFileBuf {
public:
    FileBuf();
    // Keeps a handle it does not own; the name stays empty.
    FileBuf(int handle, int mode);
    // Opens the file; the name becomes the buffer's name.
    FileBuf(const char* name, int mode);
    ~FileBuf() override;

    // Opens the file, leaving the buffer's name as it is. Null on failure.
    FileBuf* open(const char* name, int mode);
    bool is_open() const { return m_file_object.is_open(); }
    // Writes out pending output, closes the file and resets the buffer. False when either failed
    // or nothing was open.
    bool close();

    File& file_object() { return m_file_object; }

private:
    File m_file_object;
};

// A growable in-memory buffer: data from the block's start; the get area ends at the last byte
// written, the put area runs from the write position to the end of the block.
class MemBuf : public StreamBufEx {
public:
    static constexpr std::size_t min_capacity = 4096;

    MemBuf() = default;
    ~MemBuf() override;
    MemBuf(const MemBuf&) = delete;
    MemBuf& operator=(const MemBuf&) = delete;

    std::size_t capacity() const { return m_capacity; }
    // The bytes written so far (up to the furthest write).
    std::size_t size() const;
    const char* data() const { return m_block; }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir way,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    pos_type seekpos(pos_type pos,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    std::streamsize showmanyc() override;
    int_type underflow() override;
    int_type overflow(int_type c = traits_type::eof()) override;
    bool learn_put_origin_() override;
    bool learn_get_origin_() override;

private:
    void note_written_() const;
    void place_put_(std::size_t at);
    void place_get_(std::size_t at, std::size_t end);

    char* m_block = nullptr;
    std::size_t m_capacity = 0;
    mutable std::size_t m_written = 0;  // the end of the furthest write
    std::size_t m_put_mark = 0;         // where the write position was last placed
};

} // namespace velko
