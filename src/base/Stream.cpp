/*
 * Implements the binary object streams. A common base holds the buffer, the error state and
 * exception mask, the object registry and the shared state that is made on demand, and input and
 * output sides read and write raw bytes, length-prefixed strings, counts and a header. Each read
 * or write first passes a sentry that refuses once any state bit other than datalossbit is set.
 * Failures go through setstate, which raises a Failure when a set bit is in the exception mask. A
 * file whose start does not match the signature is read as a legacy stream with a registry of its
 * own.
 */
#include "base/Stream.h"

#include <cstring>
#include <typeinfo>

#include "base/ObjectStream.h"
#include "base/SharedRefs.h"

namespace velko::io {

namespace {

// The length written for no string; read_string takes it as empty, just as it takes 0.
constexpr std::uint32_t no_string = 0xFFFFFFFFu;
constexpr std::uint32_t count_marker = 0xFFFFFFFEu;  // -2: the real count follows
// Strings whose remaining size cannot be checked grow by this much at a time.
constexpr std::size_t string_step = std::size_t{1} << 20;

std::ios_base::seekdir seek_way(int direction)
{
    // Any other direction counts as from the beginning.
    if (direction == seek_current)
        return std::ios_base::cur;
    if (direction == seek_end)
        return std::ios_base::end;
    return std::ios_base::beg;
}

std::int64_t position_of(std::streambuf::pos_type pos)
{
    // A failed seek's position of -1 stays -1, which is what tell and seek answer on failure.
    return static_cast<std::int64_t>(std::streamoff(pos));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Failure

Failure::Failure(const char* text) noexcept
    : Exception(text != nullptr && *text != '\0' ? text : "i/o error")
{
}

// ---------------------------------------------------------------------------------------------
// Stream

Stream::Stream() = default;

Stream::~Stream() = default;

void Stream::init_(std::streambuf* buffer, StreamBufEx* named_buffer, Registry* registry)
{
    // Drops the shared state and any owned registry before taking the new one, so nothing from an
    // earlier use of the stream remains; flags and the exception mask go back to their defaults.
    free_shared_();
    m_owned_registry.reset();
    m_registry = registry;
    m_buffer = buffer;
    m_named_buffer = named_buffer;
    m_exceptions = default_exceptions;
    m_flags = default_flags;
    // A stream without a buffer starts bad.
    m_state = buffer ? goodbit : badbit;
}

void Stream::free_shared_()
{
    m_shared.reset();
}

void Stream::set_registry(Registry* registry)
{
    // Setting the registry already in use keeps the shared state and the ownership.
    if (registry == m_registry)
        return;
    // The shared state's blocks belong to the old registry's objects, so they go with it.
    free_shared_();
    m_owned_registry.reset();
    m_registry = registry;
}

void Stream::adopt_registry_(Registry* registry, RegistryDeleter deleter)
{
    // Releases the current registry first, so an owned one is deleted before the new one is
    // adopted.
    set_registry(nullptr);
    m_owned_registry = RegistryPtr(registry, deleter);
    m_registry = registry;
}

void Stream::reset_objects_()
{
    free_shared_();
    // An owned registry is deleted outright; a borrowed one is only emptied, because its owner
    // keeps it.
    if (owns_registry()) {
        m_owned_registry.reset();
        m_registry = nullptr;
    } else if (m_registry != nullptr) {
        m_registry->reset();
    }
}

void Stream::setstate(int bits, const ErrorInfo* error)
{
    // Bits only accumulate, and badbit is always added when there is no buffer.
    m_state |= bits;
    if (m_buffer == nullptr)
        m_state |= badbit;
    // Any set bit that is in the mask raises, including one that was set earlier.
    if (m_state & m_exceptions)
        throw_failure_(error);
}

void Stream::clear()
{
    m_state = m_buffer ? goodbit : badbit;
    if (m_state & m_exceptions)
        throw_failure_(nullptr);
}

void Stream::exceptions(int mask)
{
    // As with standard streams, setting a mask that the present state already matches raises at
    // once.
    m_exceptions = mask;
    if (m_state & m_exceptions)
        throw_failure_(nullptr);
}

void Stream::set_state_raw_(int state, int exceptions)
{
    // Sets both without raising; read_header_ uses it to probe and then restore the state.
    m_state = state;
    m_exceptions = exceptions;
}

bool Stream::input_sentry_()
{
    // datalossbit alone does not stop reading. Any other bit does, and the refused read is marked
    // with failbit.
    if (m_state & ~datalossbit) {
        setstate(failbit);
        return false;
    }
    if (m_buffer == nullptr) {
        setstate(badbit | failbit);
        return false;
    }
    return true;
}

bool Stream::output_sentry_()
{
    // Unlike input, a refused write adds no failbit.
    if (m_state & ~datalossbit)
        return false;
    if (m_buffer == nullptr) {
        setstate(badbit | failbit);
        return false;
    }
    return true;
}

std::string Stream::report_name_() const
{
    // For example, a file stream reports the path that open gave it, and a plain buffer reports
    // its class name.
    if (m_named_buffer != nullptr) {
        std::string name = m_named_buffer->name();
        if (!name.empty())
            return name;
    }
    if (m_buffer != nullptr)
        return type_name(typeid(*m_buffer));
    return m_name;
}

void Stream::throw_failure_(const ErrorInfo* error) const
{
    const TextualErrorInfo io_error("i/o error");
    const ErrorInfo* inner = error ? error : &io_error;
    ErrorInfo detail(nullptr, inner);
    // name lives in the function's scope, so the text lent to detail stays valid until raise.
    std::string name;
    // The stream's name becomes the text only when the error has no text of its own.
    if (inner->text() == nullptr || *inner->text() == '\0') {
        name = report_name_();
        if (!name.empty())
            detail.set_text(name.c_str());
    }
    raise(SourceLocation{"velko\\stream", 75, "velko::io::Stream::throw_failure_"}, Failure(detail));
}

void Stream::throw_exception(const char* text)
{
    throw Exception(text);
}

// ---------------------------------------------------------------------------------------------
// IStream

IStream::IStream() = default;

IStream::IStream(std::streambuf* buffer, Registry* registry)
{
    init_(buffer, nullptr, registry);
}

IStream::~IStream() = default;

void IStream::init(StreamBufEx* buffer, Registry* registry)
{
    init_(buffer, buffer, registry);
    reset_input_();
}

void IStream::reset_input_()
{
    m_header_length = 0;
    m_legacy = false;
}

bool IStream::read_bytes(void* p, std::size_t n)
{
    if (!input_sentry_())
        return false;
    // Zero bytes succeed without touching the buffer.
    if (n == 0)
        return true;
    const std::streamsize got = rdbuf()->sgetn(static_cast<char*>(p), static_cast<std::streamsize>(n));
    // A short read is a failure even when some bytes arrived; read_some is the call that accepts a
    // partial read.
    if (got < static_cast<std::streamsize>(n)) {
        setstate(eofbit | failbit);
        return false;
    }
    return true;
}

std::size_t IStream::read_some(void* p, std::size_t n)
{
    if (!input_sentry_() || n == 0)
        return 0;
    const std::streamsize got = rdbuf()->sgetn(static_cast<char*>(p), static_cast<std::streamsize>(n));
    // For example, asking for 10 bytes and getting 4 sets only eofbit and answers 4; getting 0
    // sets failbit too.
    if (got < static_cast<std::streamsize>(n))
        setstate(got <= 0 ? (eofbit | failbit) : eofbit);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool IStream::check_remaining(std::uint64_t n)
{
    std::streambuf* buffer = rdbuf();
    // Answers true whenever the answer is unknown or the stream has already failed: only a stream
    // proven too short is rejected.
    if (n == 0 || buffer == nullptr || !usable())
        return true;
    const std::streamsize avail = buffer->in_avail();
    // The bytes already buffered can prove on their own that enough remain.
    if (avail > 0 && static_cast<std::uint64_t>(avail) >= n)
        return true;
    if (avail == -1) {
        // The buffer is certain that nothing more will come.
        setstate(eofbit | failbit);
        return false;
    }
    // Ask by seeking; a buffer that cannot seek leaves it unknown.
    const auto failed = std::streambuf::pos_type(std::streamoff(-1));
    const auto here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here == failed)
        return true;
    const auto end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    if (end == failed)
        return true;
    // The position must be restored, because a buffer left at the end would misread everything
    // that follows.
    if (buffer->pubseekpos(here, std::ios_base::in) != here) {
        setstate(badbit | failbit);
        return false;
    }
    const std::int64_t remaining = position_of(end) - position_of(here);
    // For example, with the position at 100, the end at 150 and n at 60, only 50 bytes remain, so
    // eofbit and failbit are set.
    if (remaining < 0 || static_cast<std::uint64_t>(remaining) < n) {
        setstate(eofbit | failbit);
        return false;
    }
    return true;
}

bool IStream::read_string(std::string& text)
{
    text.clear();
    std::uint32_t length = 0;
    if (!read(length))
        return false;
    if (length == no_string || length == 0)
        return true;
    // A damaged length larger than the file fails here, before any memory is taken.
    if (!check_remaining(length))
        return false;
    // Read aside, so that the target stays empty however the read ends (a raised failure too).
    std::string data;
    std::size_t done = 0;
    while (done < length) {
        // For example, 2.5 MiB is read as pieces of 1, 1 and 0.5 MiB. Where the remaining size was
        // unknown, memory grows only a step ahead of the bytes actually read.
        const std::size_t take = std::min<std::size_t>(length - done, string_step);
        data.resize(done + take);
        if (!read_bytes(data.data() + done, take))
            return false;
        done += take;
    }
    text = std::move(data);
    return true;
}

bool IStream::read_count(std::uint32_t& count, bool allow_marker)
{
    if (!read(count))
        return false;
    // write_count never writes the marker, but a count read after it is taken as the real value.
    if (allow_marker && count == count_marker)
        return read(count);
    return true;
}

std::int64_t IStream::tell()
{
    // A failed stream answers -1 rather than a position.
    if (rdbuf() == nullptr || (rdstate() & failbit))
        return -1;
    return position_of(rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

std::int64_t IStream::seek(std::int64_t offset, int direction)
{
    if (rdbuf() == nullptr || (rdstate() & failbit))
        return -1;
    return position_of(rdbuf()->pubseekoff(offset, seek_way(direction), std::ios_base::in));
}

void IStream::read_header_()
{
    m_header_length = 0;
    m_legacy = false;
    // When the position cannot be told, the object-sizes flag is cleared.
    const std::int64_t start = tell();
    if (start == -1)
        set_flags(flags() & ~flag_object_sizes);
    // The objects and registry of any earlier read are dropped. A matched header leaves the stream
    // without a registry; a legacy stream gets one of its own below.
    reset_objects_();
    set_registry(nullptr);

    // Probe with only bad raising: a short or foreign file is a legacy stream, not a failure.
    const int saved_state = rdstate();
    const int saved_exceptions = exceptions();
    set_state_raw_(saved_state, badbit);
    char found[signature_size];
    // The first 4 bytes must arrive whole; the rest may come up short, and then they simply fail
    // to match.
    bool matched = read_bytes(found, 4) && std::memcmp(found, signature, 4) == 0;
    if (matched) {
        const std::size_t rest = signature_size - 4;
        matched = read_some(found + 4, rest) == rest && std::memcmp(found + 4, signature + 4, rest) == 0;
    }
    // Restoring the saved state also erases the eof and fail bits that a short probe set.
    set_state_raw_(saved_state, saved_exceptions);

    if (matched) {
        std::uint32_t word = 0;
        if (read(word)) {
            // The file's word decides the object-sizes flag, and its lowest bit is always cleared.
            set_flags((flags() & ~flag_object_sizes) | static_cast<int>(word & ~1u));
            const std::int64_t end = tell();
            // Measured when both positions are known, otherwise the fixed header_size.
            m_header_length = (start != -1 && end != -1) ? static_cast<std::int32_t>(end - start) : header_size;
        }
        return;
    }

    // With no signature, the stream is read as legacy: the probed bytes are taken back by seeking
    // to the start, and a Registry1 it owns is adopted.
    clear();
    m_legacy = true;
    adopt_registry_(new Registry1, &delete_registry);
    set_flags(flags() & ~flag_object_sizes);
    // Without a known start nothing can be rewound, so the stream fails.
    if (start == -1 || seek(start, seek_begin) != start) {
        const TextualErrorInfo error("Failed to open legacy stream.");
        setstate(failbit, &error);
    }
}

// ---------------------------------------------------------------------------------------------
// OStream

OStream::OStream() = default;

OStream::OStream(std::streambuf* buffer, Registry* registry)
{
    init_(buffer, nullptr, registry);
}

OStream::~OStream() = default;

void OStream::init(StreamBufEx* buffer, Registry* registry)
{
    init_(buffer, buffer, registry);
    reset_output_();
}

bool OStream::write_bytes(const void* p, std::size_t n)
{
    if (!output_sentry_())
        return false;
    if (n == 0)
        return true;
    const std::streamsize put =
        rdbuf()->sputn(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    if (put < static_cast<std::streamsize>(n)) {
        // A short write is a failure, and eofbit is set along with failbit.
        setstate(eofbit | failbit);
        return false;
    }
    return true;
}

bool OStream::write_string(const char* data, std::uint32_t length)
{
    // Null data is written as an empty string of length 0, whatever length was passed.
    if (data == nullptr)
        length = 0;
    if (!write(length))
        return false;
    return write_bytes(data, length);
}

bool OStream::write_string(std::string_view text)
{
    // 0xFFFFFFFF is the empty-string mark; nothing longer fits the form.
    if (text.size() >= no_string) {
        // failbit is added only to a stream that could still write, as with every refused write.
        if (output_sentry_())
            setstate(failbit);
        return false;
    }
    return write_string(text.data(), static_cast<std::uint32_t>(text.size()));
}

bool OStream::write_count(std::size_t count)
{
    // A count that would read as the marker (or not fit) cannot be written.
    if (count >= count_marker) {
        if (output_sentry_())
            setstate(failbit);
        return false;
    }
    return write(static_cast<std::uint32_t>(count));
}

std::int64_t OStream::tell()
{
    if (rdbuf() == nullptr || (rdstate() & failbit))
        return -1;
    return position_of(rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::out));
}

std::int64_t OStream::seek(std::int64_t offset, int direction)
{
    if (rdbuf() == nullptr || (rdstate() & failbit))
        return -1;
    return position_of(rdbuf()->pubseekoff(offset, seek_way(direction), std::ios_base::out));
}

void OStream::write_header_()
{
    m_header_length = 0;
    const std::int64_t start = tell();
    // As on input, a stream whose position cannot be told has the object-sizes flag cleared.
    if (start == -1)
        set_flags(flags() & ~flag_object_sizes);
    write_bytes(signature, signature_size);
    if (!write(static_cast<std::uint32_t>(flags())))
        return;
    const std::int64_t end = tell();
    // Measured when both positions are known, otherwise the fixed header_size.
    m_header_length = (start != -1 && end != -1) ? static_cast<std::int32_t>(end - start) : header_size;
}

// ---------------------------------------------------------------------------------------------
// File streams

IFStream::IFStream()
{
    // Binds the stream to its own file buffer, which also gives the stream its name in reports.
    init(&m_file_buf);
}

IFStream::IFStream(const std::string& path, int mode, int exceptions) : IFStream()
{
    open(path, mode, exceptions);
}

IFStream::~IFStream()
{
    m_file_buf.close();
}

void IFStream::open(const std::string& path, int mode, int mask)
{
    if (m_file_buf.is_open())
        m_file_buf.close();
    // The order matters: objects and input state are reset first, then the state is cleared before
    // the new mask is set, so a failure left from an earlier file does not raise in exceptions().
    reset_objects_();
    reset_input_();
    clear();
    exceptions(mask);
    // Named before opening, so that a failure to open reports the path.
    m_file_buf.set_name(path);
    if (m_file_buf.open(path.c_str(), mode | mode_in | mode_binary) == nullptr) {
        const ErrorInfo error(path.c_str(), m_file_buf.error_info());
        setstate(failbit, &error);
        return;
    }
    // open does not reset the flags, so flag_no_header set after construction and before open
    // skips the header; the path constructor opens with the default flags.
    if (!(flags() & flag_no_header))
        read_header_();
}

void IFStream::close()
{
    // The error state stays as it was; only open clears it.
    m_file_buf.close();
    reset_objects_();
    reset_input_();
}

OFStream::OFStream()
{
    init(&m_file_buf);
}

OFStream::OFStream(const std::string& path, int mode, int exceptions) : OFStream()
{
    open(path, mode, exceptions);
}

OFStream::~OFStream()
{
    // Failures here were logged by the file; a destructor cannot report them further.
    m_file_buf.close();
}

void OFStream::open(const std::string& path, int mode, int mask)
{
    // Closing an earlier file here may set failbit, which the clear below then erases.
    if (m_file_buf.is_open())
        close();
    reset_objects_();
    reset_output_();
    clear();
    exceptions(mask);
    m_file_buf.set_name(path);
    if (m_file_buf.open(path.c_str(), mode | mode_out | mode_binary) == nullptr) {
        const ErrorInfo error(path.c_str(), m_file_buf.error_info());
        setstate(failbit, &error);
        return;
    }
    if (!(flags() & flag_no_header))
        write_header_();
}

void OFStream::close()
{
    // was_open keeps the close of a file that was never opened from counting as lost data.
    const bool was_open = m_file_buf.is_open();
    const bool closed = m_file_buf.close();
    reset_objects_();
    reset_output_();
    // Output that never reached the file is data lost: the caller must learn of it.
    if (was_open && !closed && usable())
        setstate(failbit, m_file_buf.error_info());
}

// ---------------------------------------------------------------------------------------------
// A file stream's bytes in memory

OMemFileStream::OMemFileStream()
{
    init(&m_buffer);
    // Written at once, so the bytes start with a header, as a file stream's do when the header is
    // not turned off.
    write_header_();
}

OMemFileStream::~OMemFileStream() = default;

} // namespace velko::io
