#pragma once
// Binary streams of every save file: state and failure rules, little-endian plain values, strings,
// containers, and the file streams with their 21-byte header.
//
// Values are written field by field in a fixed order and width; nothing is converted:
//     io::OFStream out(path);          // raises io::Failure on failure (exceptions 13)
//     out << std::int32_t(1) << 1.0f << std::string("name") << std::vector<std::int32_t>{1, 2};
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/File.h"
#include "base/FileBuf.h"

namespace velko {
class AbstractFactory;
}

namespace velko::io {

// The object-record registry (defined by the object layer). A stream that owns one frees it through
// the deleter given with it, so this header needs no more than the name.
class Registry;
using RegistryDeleter = void (*)(Registry*);
using RegistryPtr = std::unique_ptr<Registry, RegistryDeleter>;

// The base of every saved class (ObjectStream.h).
class Object;

namespace stream {
// Shared pointers met in one stream, with the counter blocks that stand for them (SharedRefs.h).
class BoostRegistry;
} // namespace stream

// Shared pointers a stream keeps alive while weak pointers read from it are in use.
using KeepAliveSet = std::set<std::shared_ptr<Object>>;

// The failure every stream raises.
class Failure : public Exception {
public:
    // An empty or null text reads "i/o error".
    explicit Failure(const char* text = nullptr) noexcept;
    explicit Failure(const ErrorInfo& info) noexcept : Exception(info) {}
};

namespace detail {
template <class T, class... Choices>
inline constexpr bool is_one_of = (std::is_same_v<T, Choices> || ...);
} // namespace detail

// Values with a fixed binary form: 1 byte (bool, char, 8-bit integers), 2, 4 or 8 bytes (integers,
// char16_t, char32_t, float, double); enumerations travel as 4-byte integers. The types are named
// one by one: no other arithmetic type has a form here.
template <class T>
concept PlainValue =
    detail::is_one_of<std::remove_cv_t<T>, bool, char, signed char, unsigned char, char8_t, char16_t, char32_t,
                      short, unsigned short, int, unsigned int, long, unsigned long, long long,
                      unsigned long long, float, double> ||
    (std::is_enum_v<T> && sizeof(T) <= 4);

namespace detail {

template <class T>
auto to_wire(T value)
{
    if constexpr (std::is_same_v<T, bool>)
        return static_cast<std::uint8_t>(value ? 1 : 0);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<std::uint32_t>(value);
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<std::uint64_t>(value);
    else
        return static_cast<std::make_unsigned_t<T>>(value);
}

template <class T>
using wire_t = decltype(to_wire(T{}));

template <class T>
T from_wire(wire_t<T> wire)
{
    if constexpr (std::is_same_v<T, bool>)
        return wire != 0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(static_cast<std::int32_t>(wire));
    else if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<T>(wire);
    else
        return static_cast<T>(wire);
}

template <class W>
void store_le(W wire, unsigned char* out)
{
    for (std::size_t i = 0; i < sizeof(W); ++i)
        out[i] = static_cast<unsigned char>(wire >> (8 * i));
}

template <class W>
W load_le(const unsigned char* in)
{
    W wire = 0;
    for (std::size_t i = 0; i < sizeof(W); ++i)
        wire = static_cast<W>(wire | static_cast<W>(static_cast<W>(in[i]) << (8 * i)));
    return wire;
}

} // namespace detail

// The part shared by both directions: buffer, state, exceptions mask, flags and registry.
class Stream {
public:
    enum StateBit : int { goodbit = 0, badbit = 1, eofbit = 2, failbit = 4, datalossbit = 8 };
    enum FlagBit : int { flag_object_sizes = 2, flag_no_header = 4 };

    static constexpr int default_exceptions = badbit | failbit | datalossbit;
    static constexpr int default_flags = flag_object_sizes;
    static constexpr char signature[] = "velko::io::Stream";
    static constexpr std::size_t signature_size = sizeof(signature) - 1;
    static constexpr std::int32_t header_size = static_cast<std::int32_t>(signature_size) + 4;

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    int rdstate() const { return m_state; }
    bool good() const { return m_state == goodbit; }
    bool eof() const { return (m_state & eofbit) != 0; }
    bool fail() const { return (m_state & (failbit | badbit)) != 0; }
    bool bad() const { return (m_state & badbit) != 0; }
    // Reads and writes go on: no bit set but data-loss.
    bool usable() const { return (m_state & ~datalossbit) == 0; }

    // Adds the bits (bad too without a buffer); raises when the state meets the exceptions. The
    // error details the failure; none reads "i/o error".
    void setstate(int bits, const ErrorInfo* error = nullptr);
    // Good (bad without a buffer), raising by the same rule.
    void clear();
    int exceptions() const { return m_exceptions; }
    void exceptions(int mask);

    int flags() const { return m_flags; }
    void set_flags(int flags) { m_flags = flags; }

    std::streambuf* rdbuf() const { return m_buffer; }
    StreamBufEx* named_buffer() const { return m_named_buffer; }
    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

    Registry* registry() const { return m_registry; }
    bool owns_registry() const { return m_registry != nullptr && m_owned_registry.get() == m_registry; }
    // Installs the registry, not owned; frees the shared state and an owned registry first.
    void set_registry(Registry* registry);
    // The registry of the object records; a Registry2 owned by the stream is made when there is none.
    Registry& object_registry();

    // The shared-pointer registry and the keep-alive set of the shared references, made on first use.
    stream::BoostRegistry& boost_registry();
    KeepAliveSet& keep_alive_set();

    // Throws an Exception carrying the text, without a report.
    [[noreturn]] static void throw_exception(const char* text);

protected:
    Stream();

    void init_(std::streambuf* buffer, StreamBufEx* named_buffer, Registry* registry);
    // Installs a registry the stream owns and frees with the deleter.
    void adopt_registry_(Registry* registry, RegistryDeleter deleter);
    // Frees the shared-pointer registry and the keep-alive set, and an owned registry (it is
    // made again on first use); a registry given to the stream is emptied.
    void reset_objects_();
    void free_shared_();

    // True when a read may go on; otherwise adds fail (bad and fail without a buffer).
    bool input_sentry_();
    // True when a write may go on; a failed stream skips writes silently.
    bool output_sentry_();

    // Sets state and mask without raising (the header reader probes with a reduced mask).
    void set_state_raw_(int state, int exceptions);

    // Reports the failure and throws io::Failure; the detail names the stream when the error
    // does not carry a text of its own.
    [[noreturn]] void throw_failure_(const ErrorInfo* error) const;
    // The name used in failure reports.
    std::string report_name_() const;

    // The shared-pointer registry and the keep-alive set, made on first use by the object layer.
    struct SharedState;
    std::unique_ptr<SharedState> m_shared;

private:
    std::string m_name;
    std::streambuf* m_buffer = nullptr;
    StreamBufEx* m_named_buffer = nullptr;
    Registry* m_registry = nullptr;
    RegistryPtr m_owned_registry{nullptr, nullptr};
    std::int32_t m_state = badbit;
    std::int32_t m_exceptions = default_exceptions;
    std::int32_t m_flags = default_flags;
};

// Binary input.
class IStream : public virtual Stream {
public:
    // A stream on memory: no named buffer, no header.
    explicit IStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~IStream() override;

    // (Re)starts the stream on the buffer: exceptions 13, flags 2, state good (bad without one).
    void init(StreamBufEx* buffer, Registry* registry = nullptr);

    // Exactly n bytes; fewer add end-of-file and fail.
    bool read_bytes(void* p, std::size_t n);
    // Up to n bytes; a short read adds end-of-file, and fail when nothing arrived.
    std::size_t read_some(void* p, std::size_t n);

    template <PlainValue T>
    bool read(T& value)
    {
        using W = detail::wire_t<T>;
        unsigned char bytes[sizeof(W)];
        if (!read_bytes(bytes, sizeof(W)))
            return false;
        value = detail::from_wire<T>(detail::load_le<W>(bytes));
        return true;
    }

    // A uint32 length and the bytes; 0xFFFFFFFF reads as empty. Empty after any failure.
    bool read_string(std::string& text);
    // A container count; with the marker allowed (vectors, lists) -2 announces the real count.
    bool read_count(std::uint32_t& count, bool allow_marker);

    // Checks, before room is made for n bytes whose count came from the stream, that they can
    // be there: when fewer are known to remain, adds end-of-file and fail and answers false.
    // When the buffer cannot tell, answers true: read such data in bounded steps.
    bool check_remaining(std::uint64_t n);

    // The read position, or -1 without a buffer or after a failure.
    std::int64_t tell();
    // Moves the read position (direction 1 begin, 2 current, 4 end); -1 on failure.
    std::int64_t seek(std::int64_t offset, int direction = seek_begin);

    // One object record: the object, the earlier object for a reference, or null. A given factory
    // replaces the one the stream names (ObjectStream.h reads typed pointers).
    Object* read_object(AbstractFactory* factory = nullptr);
    // One plain-data block record: the block (from the factory, or from the Allocator without one,
    // to be freed by the caller), the earlier block for a reference, or null; its length is stored
    // through length when given.
    void* read_pod_pointer(AbstractFactory* factory = nullptr, std::uint32_t* length = nullptr);

    // Bytes taken by the header; 0 when none.
    std::int32_t header_length() const { return m_header_length; }
    // The file had no header: its object records use the legacy factory-id encoding.
    bool legacy() const { return m_legacy; }

protected:
    IStream();

    void reset_input_();
    // Reads the header at the current position; a stream without one is a legacy stream
    // positioned where it started.
    void read_header_();

private:
    std::int32_t m_header_length = 0;
    bool m_legacy = false;
};

// Binary output.
class OStream : public virtual Stream {
public:
    // A stream on memory: no named buffer, no header.
    explicit OStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~OStream() override;

    void init(StreamBufEx* buffer, Registry* registry = nullptr);

    // n bytes; a short write adds end-of-file and fail.
    bool write_bytes(const void* p, std::size_t n);

    template <PlainValue T>
    bool write(T value)
    {
        using W = detail::wire_t<T>;
        unsigned char bytes[sizeof(W)];
        detail::store_le(detail::to_wire(value), bytes);
        return write_bytes(bytes, sizeof(W));
    }

    // A uint32 length, then (while the stream is usable) the bytes.
    bool write_string(const char* data, std::uint32_t length);
    bool write_string(std::string_view text);
    // A container count; counts that do not fit the form fail.
    bool write_count(std::size_t count);

    // One object record under the object's stored class name: the whole record the first time, its
    // key alone after that, 4 zero bytes for null. Untracked objects are never referenced again.
    // False once the stream has failed.
    bool write_object(const Object* object, std::string_view type_name, bool untracked = false);
    // One plain-data block record: key, type name and length with the bytes the first time.
    bool write_pod_pointer(const void* block, std::uint32_t length, std::string_view type_name,
                           bool untracked = false);

    std::int64_t tell();
    std::int64_t seek(std::int64_t offset, int direction = seek_begin);

    std::int32_t header_length() const { return m_header_length; }

protected:
    OStream();

    void reset_output_() { m_header_length = 0; }
    void write_header_();

private:
    std::int32_t m_header_length = 0;
};

// The file part of the file streams: the FileBuf they work through.
class FStreamMixin : public virtual Stream {
public:
    FileBuf& filebuf() { return m_file_buf; }
    bool is_open() const { return m_file_buf.is_open(); }

protected:
    FStreamMixin() = default;
    ~FStreamMixin() override = default;

    FileBuf m_file_buf;
};

class IFStream : public IStream, public FStreamMixin {
public:
    IFStream();
    // Opens at once; see open.
    explicit IFStream(const std::string& path, int mode = mode_in, int exceptions = default_exceptions);
    ~IFStream() override;

    // Opens with the mode plus in and binary and reads the header (unless flag 4 is set). A
    // failed open adds fail, detailed by the system message and the path.
    void open(const std::string& path, int mode = mode_in, int exceptions = default_exceptions);
    void close();
};

class OFStream : public OStream, public FStreamMixin {
public:
    OFStream();
    explicit OFStream(const std::string& path, int mode = mode_out | mode_truncate,
                      int exceptions = default_exceptions);
    ~OFStream() override;

    // Opens with the mode plus out and binary and writes the header (unless flag 4 is set).
    void open(const std::string& path, int mode = mode_out | mode_truncate,
              int exceptions = default_exceptions);
    // Closes the file; output that could not be written out adds fail.
    void close();
};

// The bytes an OFStream writes, header first, made in memory: for a save that hands its whole
// content over at once (SafeSave.h). Failures raise as those of the file stream do.
class OMemFileStream : public OStream {
public:
    OMemFileStream();
    ~OMemFileStream() override;

    std::string_view bytes() const { return {m_buffer.data(), m_buffer.size()}; }

private:
    MemBuf m_buffer;
};

// ---------------------------------------------------------------------------------------------
// Operators: plain values, strings and containers.

template <PlainValue T>
IStream& operator>>(IStream& in, T& value)
{
    in.read(value);
    return in;
}

template <PlainValue T>
OStream& operator<<(OStream& out, T value)
{
    out.write(value);
    return out;
}

inline IStream& operator>>(IStream& in, std::string& text)
{
    in.read_string(text);
    return in;
}

inline OStream& operator<<(OStream& out, const std::string& text)
{
    out.write_string(text);
    return out;
}

namespace detail {

// How an element travels: as itself, and a map's as its key, then its value.
inline constexpr auto write_item = [](OStream& out, const auto& item) { out << item; };
inline constexpr auto write_key_value = [](OStream& out, const auto& item) {
    out << item.first;
    out << item.second;
};
inline constexpr auto read_item = [](IStream& in, auto& item) { in >> item; };
inline constexpr auto read_key_value = [](IStream& in, auto& item) {
    in >> item.first;
    in >> item.second;
};

// A count, then the elements; stops once the stream has failed.
template <class C, class Write = decltype(write_item)>
OStream& write_elements(OStream& out, const C& items, Write write = write_item)
{
    if (!out.write_count(items.size()))
        return out;
    for (const auto& item : items) {
        if (!out.usable())
            break;
        write(out, item);
    }
    return out;
}

// Reads elements one by one, keeping those read before a failure and adding them at the end (a
// set or map keeps the first of equal keys). Room is reserved for a bounded number only, so a
// corrupt count cannot make a huge allocation.
template <class Item, class C, class Read = decltype(read_item)>
IStream& read_elements(IStream& in, C& items, bool allow_marker, Read read = read_item)
{
    items.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, allow_marker))
        return in;
    if constexpr (requires { items.reserve(std::size_t{}); })
        items.reserve(std::min<std::size_t>(count, std::size_t{1} << 16));
    for (std::uint32_t i = 0; i < count; ++i) {
        Item item{};
        read(in, item);
        if (!in.usable())
            break;
        items.insert(items.end(), std::move(item));
    }
    return in;
}

} // namespace detail

template <class T, class A>
OStream& operator<<(OStream& out, const std::vector<T, A>& items)
{
    return detail::write_elements(out, items);
}

template <class T, class A>
OStream& operator<<(OStream& out, const std::list<T, A>& items)
{
    return detail::write_elements(out, items);
}

template <class T, class P, class A>
OStream& operator<<(OStream& out, const std::set<T, P, A>& items)
{
    return detail::write_elements(out, items);
}

template <class K, class V, class P, class A>
OStream& operator<<(OStream& out, const std::map<K, V, P, A>& items)
{
    return detail::write_elements(out, items, detail::write_key_value);
}

// Vectors and lists may announce their count with the marker; sets and maps take it as a count.
template <class T, class A>
IStream& operator>>(IStream& in, std::vector<T, A>& items)
{
    return detail::read_elements<T>(in, items, true);
}

template <class T, class A>
IStream& operator>>(IStream& in, std::list<T, A>& items)
{
    return detail::read_elements<T>(in, items, true);
}

template <class T, class P, class A>
IStream& operator>>(IStream& in, std::set<T, P, A>& items)
{
    return detail::read_elements<T>(in, items, false);
}

template <class K, class V, class P, class A>
IStream& operator>>(IStream& in, std::map<K, V, P, A>& items)
{
    return detail::read_elements<std::pair<K, V>>(in, items, false, detail::read_key_value);
}

} // namespace velko::io
