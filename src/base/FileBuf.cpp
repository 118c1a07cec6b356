#include "base/FileBuf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace velko {

namespace {

using traits = std::char_traits<char>;

// The file interface moves at most this many bytes per call (its counts are 32-bit).
constexpr std::int64_t max_file_chunk = 1 << 30;

} // namespace

// ---------------------------------------------------------------------------------------------
// BasicFileBuf

BasicFileBuf::BasicFileBuf(AbstractFile* file, std::string name)
    : m_file(file), m_name(std::move(name))
{
}

BasicFileBuf::~BasicFileBuf()
{
    // Pending output must not be lost with the buffer; the file itself is not ours to close.
    if (m_mode == IoMode::writing && is_open())
        flush_output_();
}

const ErrorInfo* BasicFileBuf::error_info() const
{
    return m_file ? m_file->error_info() : nullptr;
}

void BasicFileBuf::set_file(AbstractFile* file)
{
    if (file == m_file)
        return;
    reset_buffer_();
    m_file = file;
}

bool BasicFileBuf::readable_() const
{
    return is_open() && (m_file->mode() & mode_in) != 0 && !m_failed;
}

bool BasicFileBuf::writable_() const
{
    return is_open() && (m_file->mode() & mode_out) != 0 && !m_failed;
}

void BasicFileBuf::ensure_buffer_()
{
    if (m_buf)
        return;
    m_owned_buf = std::make_unique<char[]>(m_buf_size);
    m_buf = m_owned_buf.get();
    m_buf_allocated = true;
}

void BasicFileBuf::release_buffer_()
{
    if (!m_buf_allocated)
        return;
    m_owned_buf.reset();
    m_buf = nullptr;
    m_buf_allocated = false;
}

std::int64_t BasicFileBuf::read_file_(char* p, std::int64_t n)
{
    std::int64_t done = 0;
    while (done < n) {
        const auto chunk = static_cast<std::int32_t>(std::min(n - done, max_file_chunk));
        const std::int32_t got = m_file->read(p + done, chunk);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

std::int64_t BasicFileBuf::write_file_(const char* p, std::int64_t n)
{
    std::int64_t done = 0;
    while (done < n) {
        const auto chunk = static_cast<std::int32_t>(std::min(n - done, max_file_chunk));
        const std::int32_t put = m_file->write(p + done, chunk);
        if (put > 0)
            done += put;
        if (put != chunk)
            break;
    }
    return done;
}

// Unread bytes of the get area, counting those hidden behind a put-back character.
std::int64_t BasicFileBuf::pending_input_() const
{
    std::int64_t pending = egptr() - gptr();
    if (m_pback)
        pending += m_saved_egptr - m_saved_gptr;
    return pending;
}

std::int64_t BasicFileBuf::logical_position_()
{
    const std::int32_t file_pos = m_file->seek(0, seek_current);
    if (file_pos == -1)
        return -1;
    switch (m_mode) {
    case IoMode::reading:
        return file_pos - pending_input_();
    case IoMode::writing:
        return file_pos + (pptr() - pbase());
    case IoMode::idle:
        break;
    }
    return file_pos;
}

void BasicFileBuf::leave_pback_()
{
    if (!m_pback)
        return;
    setg(m_saved_eback, m_saved_gptr, m_saved_egptr);
    m_pback = false;
}

bool BasicFileBuf::flush_output_()
{
    const std::int64_t n = pptr() - pbase();
    if (n <= 0)
        return !m_failed;
    const std::int64_t origin = put_origin_();
    const std::int64_t put = write_file_(pbase(), n);
    if (put != n) {
        // No put area: every later write reaches overflow and fails there.
        setp(nullptr, nullptr);
        m_failed = true;
        return false;
    }
    setp(pbase(), epptr());
    // The file moved on by what was written: the area's position stays known.
    if (origin >= 0)
        set_put_origin_(origin + n);
    return true;
}

// Writes out a full put area to make room in it, but for the bytes from a held field on (the
// outermost one whose bytes take up at most half the buffer), which move to the start of the
// buffer to be patched there.
bool BasicFileBuf::make_room_()
{
    const std::int64_t origin = put_origin_();
    const std::int64_t end = origin + (pptr() - pbase());
    std::int64_t keep = -1;
    if (origin >= 0) {
        for (const HeldField* field = held_field_(); field != nullptr; field = field->outer) {
            // Not in this area (the output went back before it): nothing of it to keep here.
            if (field->pos >= end)
                continue;
            // Fields further out lie further back: they keep more, or are already out.
            if (field->pos <= origin || end - field->pos > static_cast<std::int64_t>(m_buf_size / 2))
                break;
            keep = field->pos;
        }
    }
    if (keep < 0)
        return flush_output_();
    const std::int64_t n = keep - origin;
    if (write_file_(pbase(), n) != n) {
        setp(nullptr, nullptr);
        m_failed = true;
        return false;
    }
    const std::int64_t kept = end - keep;
    std::memmove(pbase(), pbase() + n, static_cast<std::size_t>(kept));
    setp(pbase(), epptr());
    pbump(static_cast<int>(kept));
    set_put_origin_(keep);
    return true;
}

// Moves the file back to the logical read position and drops the get area.
bool BasicFileBuf::give_back_input_()
{
    const std::int64_t pending = pending_input_();
    m_pback = false;
    setg(nullptr, nullptr, nullptr);
    m_mode = IoMode::idle;
    if (pending > 0 && m_file->seek(static_cast<std::int32_t>(-pending), seek_current) == -1)
        return false;
    return true;
}

bool BasicFileBuf::begin_reading_()
{
    if (!readable_())
        return false;
    if (m_mode == IoMode::writing) {
        const bool flushed = flush_output_();
        setp(nullptr, nullptr);
        m_mode = IoMode::idle;
        if (!flushed)
            return false;
    }
    if (m_mode == IoMode::idle) {
        ensure_buffer_();
        setg(m_buf, m_buf, m_buf);
        m_mode = IoMode::reading;
    }
    return true;
}

bool BasicFileBuf::begin_writing_()
{
    if (!writable_())
        return false;
    if (m_mode == IoMode::reading && !give_back_input_())
        return false;
    if (m_mode == IoMode::idle) {
        ensure_buffer_();
        // Unbuffered output has no put area: every character goes through overflow.
        if (m_buf_size > 1)
            setp(m_buf, m_buf + m_buf_size);
        else
            setp(nullptr, nullptr);
        m_mode = IoMode::writing;
    }
    return true;
}

bool BasicFileBuf::reset_buffer_()
{
    bool ok = true;
    if (is_open()) {
        if (m_mode == IoMode::writing)
            ok = flush_output_();
        else if (m_mode == IoMode::reading)
            give_back_input_();
    }
    m_pback = false;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    m_mode = IoMode::idle;
    m_failed = false;
    release_buffer_();
    return ok;
}

std::streambuf* BasicFileBuf::setbuf(char* s, std::streamsize n)
{
    // Only before any buffer exists and before input or output started.
    if (m_buf != nullptr || m_mode != IoMode::idle)
        return this;
    if (s != nullptr && n > 0) {
        m_buf = s;
        m_buf_size = static_cast<std::size_t>(n);
        m_buf_allocated = false;
    } else if (s == nullptr && n == 0) {
        m_buf_size = 1;
    }
    return this;
}

BasicFileBuf::int_type BasicFileBuf::underflow()
{
    if (gptr() < egptr())
        return traits::to_int_type(*gptr());
    if (m_pback) {
        leave_pback_();
        if (gptr() < egptr())
            return traits::to_int_type(*gptr());
    }
    if (!begin_reading_())
        return traits::eof();
    // One call per block: a short block is not yet the end of the file.
    const auto want = static_cast<std::int32_t>(std::min(static_cast<std::int64_t>(m_buf_size), max_file_chunk));
    const std::int32_t got = std::max(m_file->read(m_buf, want), std::int32_t{0});
    setg(m_buf, m_buf, m_buf + got);
    return got > 0 ? traits::to_int_type(*gptr()) : traits::eof();
}

std::streamsize BasicFileBuf::xsgetn(char* s, std::streamsize n)
{
    std::streamsize done = 0;
    while (done < n) {
        const std::streamsize avail = egptr() - gptr();
        if (avail > 0) {
            const std::streamsize take = std::min(avail, n - done);
            std::memcpy(s + done, gptr(), static_cast<std::size_t>(take));
            gbump(static_cast<int>(take));
            done += take;
            continue;
        }
        if (m_pback) {
            leave_pback_();
            continue;
        }
        // Large reads go straight to the file.
        if (n - done >= static_cast<std::streamsize>(m_buf_size)) {
            if (!begin_reading_())
                break;
            // The file moves past the (used up) get area: its position must be asked again.
            set_get_origin_(-1);
            done += read_file_(s + done, n - done);
            break;
        }
        if (traits::eq_int_type(underflow(), traits::eof()))
            break;
    }
    return done;
}

BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c)
{
    if (!readable_())
        return traits::eof();
    const bool any = traits::eq_int_type(c, traits::eof());
    if (gptr() > eback()) {
        gbump(-1);
        if (!any && !traits::eq(*gptr(), traits::to_char_type(c)))
            *gptr() = traits::to_char_type(c);
        return traits::not_eof(c);
    }
    // At the start of the get area.
    if (m_pback || m_mode == IoMode::writing)
        return traits::eof();
    if (any) {
        // Step back one byte in the file and read it again.
        if (seekoff(-1, std::ios_base::cur, std::ios_base::in) == pos_type(off_type(-1)))
            return traits::eof();
        return underflow();
    }
    if (m_mode == IoMode::idle) {
        ensure_buffer_();
        setg(m_buf, m_buf, m_buf);
        m_mode = IoMode::reading;
    }
    m_saved_eback = eback();
    m_saved_gptr = gptr();
    m_saved_egptr = egptr();
    m_pback_char = traits::to_char_type(c);
    setg(&m_pback_char, &m_pback_char, &m_pback_char + 1);
    m_pback = true;
    return c;
}

BasicFileBuf::int_type BasicFileBuf::overflow(int_type c)
{
    if (!begin_writing_())
        return traits::eof();
    if (traits::eq_int_type(c, traits::eof()))
        return flush_output_() ? traits::not_eof(c) : traits::eof();
    if (pptr() < epptr()) {
        *pptr() = traits::to_char_type(c);
        pbump(1);
        return c;
    }
    if (!make_room_())
        return traits::eof();
    if (pbase() != nullptr) {
        *pptr() = traits::to_char_type(c);
        pbump(1);
        return c;
    }
    const char ch = traits::to_char_type(c);
    // The file moves without the (empty) put area: its position must be asked again.
    set_put_origin_(-1);
    if (write_file_(&ch, 1) != 1) {
        setp(nullptr, nullptr);
        m_failed = true;
        return traits::eof();
    }
    return c;
}

std::streamsize BasicFileBuf::xsputn(const char* s, std::streamsize n)
{
    std::streamsize done = 0;
    while (done < n) {
        const std::streamsize room = epptr() - pptr();
        if (room > 0) {
            const std::streamsize take = std::min(room, n - done);
            std::memcpy(pptr(), s + done, static_cast<std::size_t>(take));
            pbump(static_cast<int>(take));
            done += take;
            continue;
        }
        // Large writes go straight to the file once pending output is out.
        if (n - done >= static_cast<std::streamsize>(m_buf_size)) {
            if (!begin_writing_() || !flush_output_())
                break;
            set_put_origin_(-1);
            const std::streamsize want = n - done;
            const std::streamsize put = write_file_(s + done, want);
            done += put;
            if (put != want) {
                setp(nullptr, nullptr);
                m_failed = true;
            }
            break;
        }
        if (traits::eq_int_type(overflow(traits::to_int_type(s[done])), traits::eof()))
            break;
        ++done;
    }
    return done;
}

BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type off, std::ios_base::seekdir way,
                                             std::ios_base::openmode)
{
    const pos_type failed(off_type(-1));
    if (!is_open() || m_failed)
        return failed;
    if (way == std::ios_base::cur && off == 0) {
        const std::int64_t pos = logical_position_();
        return pos < 0 ? failed : pos_type(off_type(pos));
    }

    // Leave the current mode so that the file position is the logical one.
    if (m_mode == IoMode::writing) {
        const bool flushed = flush_output_();
        setp(nullptr, nullptr);
        m_mode = IoMode::idle;
        if (!flushed)
            return failed;
    } else if (m_mode == IoMode::reading) {
        if (!give_back_input_())
            return failed;
    }

    // Positions in files are 32-bit.
    if (off < std::numeric_limits<std::int32_t>::min() || off > std::numeric_limits<std::int32_t>::max())
        return failed;
    int direction = seek_begin;
    if (way == std::ios_base::cur)
        direction = seek_current;
    else if (way == std::ios_base::end)
        direction = seek_end;
    const std::int32_t pos = m_file->seek(static_cast<std::int32_t>(off), direction);
    if (pos == -1)
        return failed;
    return pos_type(off_type(pos));
}

BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

int BasicFileBuf::sync()
{
    if (!is_open())
        return 0;
    if (m_mode == IoMode::writing)
        return flush_output_() ? 0 : -1;
    if (m_mode == IoMode::reading)
        return give_back_input_() ? 0 : -1;
    return m_failed ? -1 : 0;
}

// The file sits at the end of pending output's start (pbase) while writing, at the end of the get
// area while reading; asked once per area instead of once per position.
bool BasicFileBuf::learn_put_origin_()
{
    if (m_mode != IoMode::writing || m_failed || !is_open())
        return false;
    const std::int32_t file_pos = m_file->seek(0, seek_current);
    if (file_pos == -1)
        return false;
    set_put_origin_(file_pos);
    return true;
}

bool BasicFileBuf::learn_get_origin_()
{
    // Behind a put-back character the get area stands in for no place in the file.
    if (m_mode != IoMode::reading || m_pback || m_failed || !is_open())
        return false;
    const std::int32_t file_pos = m_file->seek(0, seek_current);
    if (file_pos == -1)
        return false;
    set_get_origin_(file_pos - (egptr() - eback()));
    return true;
}

std::streamsize BasicFileBuf::showmanyc()
{
    if (!readable_())
        return -1;
    const std::int64_t pos = logical_position_();
    if (pos < 0)
        return 0;
    const std::int64_t size = m_file->size();
    return size > pos ? static_cast<std::streamsize>(size - pos) : 0;
}

// ---------------------------------------------------------------------------------------------
// FileBuf

FileBuf::FileBuf()
{
    set_file(&m_file_object);
}

FileBuf::FileBuf(int handle, int mode)
{
    set_file(&m_file_object);
    m_file_object.attach(handle, mode);
}

FileBuf::FileBuf(const char* name, int mode)
{
    set_file(&m_file_object);
    set_name(name ? name : "");
    m_file_object.open(name, mode);
}

FileBuf::~FileBuf()
{
    close();
    set_file(nullptr);
}

FileBuf* FileBuf::open(const char* name, int mode)
{
    if (m_file_object.is_open() || name == nullptr)
        return nullptr;
    reset_buffer_();
    if (!m_file_object.open(name, mode))
        return nullptr;
    return this;
}

bool FileBuf::close()
{
    if (!m_file_object.is_open())
        return false;
    const bool flushed = reset_buffer_();
    const bool closed = m_file_object.close();
    return flushed && closed;
}

// ---------------------------------------------------------------------------------------------
// MemBuf

MemBuf::~MemBuf()
{
    std::free(m_block);
}

// A byte counts as written once the write position went past where it was last placed.
void MemBuf::note_written_() const
{
    if (pptr() == nullptr || m_block == nullptr)
        return;
    const auto at = static_cast<std::size_t>(pptr() - m_block);
    if (at > m_put_mark)
        m_written = std::max(m_written, at);
}

// Callers have noted what was written. Beyond the last byte written the block holds whatever the
// allocator left there: a write after a gap must not expose it, so the gap is zeroed first.
void MemBuf::place_put_(std::size_t at)
{
    if (at > m_written)
        std::memset(m_block + m_written, 0, at - m_written);
    setp(m_block + at, m_block + m_capacity);
    set_put_origin_(static_cast<std::int64_t>(at));
    m_put_mark = at;
}

void MemBuf::place_get_(std::size_t at, std::size_t end)
{
    setg(m_block, m_block + at, m_block + end);
    set_get_origin_(0);
}

// Only the state before anything was placed is left to learn: both positions are 0 there.
bool MemBuf::learn_put_origin_()
{
    if (m_block != nullptr || pptr() != nullptr)
        return false;
    set_put_origin_(0);
    return true;
}

bool MemBuf::learn_get_origin_()
{
    if (m_block != nullptr || gptr() != nullptr)
        return false;
    set_get_origin_(0);
    return true;
}

std::size_t MemBuf::size() const
{
    note_written_();
    return m_written;
}

MemBuf::int_type MemBuf::overflow(int_type c)
{
    if (traits::eq_int_type(c, traits::eof()))
        return traits::not_eof(c);
    note_written_();
    const std::size_t read_pos = gptr() ? static_cast<std::size_t>(gptr() - m_block) : 0;
    const std::size_t write_pos = pptr() ? static_cast<std::size_t>(pptr() - m_block) : m_written;
    if (write_pos >= m_capacity) {
        const std::size_t grown = std::max(m_capacity * 2, min_capacity);
        char* block = static_cast<char*>(std::realloc(m_block, grown));
        if (block == nullptr) {
            setg(nullptr, nullptr, nullptr);
            setp(nullptr, nullptr);
            return traits::eof();
        }
        // Not zeroed: the pages a snapshot never reaches are never touched (see place_put_).
        m_block = block;
        m_capacity = grown;
    }
    place_put_(write_pos);
    *pptr() = traits::to_char_type(c);
    pbump(1);
    note_written_();
    place_get_(read_pos, std::max(read_pos, m_written));
    return c;
}

MemBuf::int_type MemBuf::underflow()
{
    if (m_block == nullptr)
        return traits::eof();
    note_written_();
    const std::size_t read_pos = gptr() ? static_cast<std::size_t>(gptr() - m_block) : 0;
    if (read_pos >= m_written)
        return traits::eof();
    place_get_(read_pos, m_written);
    return traits::to_int_type(*gptr());
}

std::streamsize MemBuf::showmanyc()
{
    note_written_();
    const std::size_t read_pos = gptr() ? static_cast<std::size_t>(gptr() - m_block) : 0;
    return read_pos < m_written ? static_cast<std::streamsize>(m_written - read_pos) : -1;
}

MemBuf::pos_type MemBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    const off_type off = off_type(pos);
    // Positions beyond the block cannot be represented.
    if (off < 0 || static_cast<std::size_t>(off) > m_capacity)
        return pos_type(off_type(-1));
    note_written_();
    const auto at = static_cast<std::size_t>(off);
    if (which & std::ios_base::in) {
        // Input never runs past the last byte written.
        place_get_(at, std::max(at, m_written));
    }
    if (which & std::ios_base::out)
        place_put_(at);
    return pos;
}

MemBuf::pos_type MemBuf::seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which)
{
    off_type base = 0;
    if (way == std::ios_base::cur) {
        if (which & std::ios_base::in)
            base = gptr() ? gptr() - m_block : 0;
        else
            base = pptr() ? pptr() - m_block : off_type(m_written);
    } else if (way == std::ios_base::end) {
        base = off_type(m_capacity);
    }
    return seekpos(pos_type(base + off), which);
}

} // namespace velko
