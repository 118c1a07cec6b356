#pragma once
// Object streams: polymorphic objects saved as records that name their class through a factory id
// and keep their identity, so that a second pointer to an object already written is a short
// reference, and carry their size, so that a reader can skip a class it does not know.
//
// A record: uint32 key (0 null; 1 an object never referenced again; others number the objects and
// blocks of one stream from 2 in the order first written), then for a new object its factory id in
// the registry's encoding, its uint32 size (flags bit 1) and its data.
//
//     class Mission : public io::Object { void write(io::OStream&) const override; ... };
//     velko::Factory<Mission> s_factory("class velko::game::logic::Mission");
//     out << mission_pointer;          // io::write_object
//     in >> mission_pointer;           // io::read_object<Mission>: the class is checked
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"

namespace velko {
class PtrRefs;
}

namespace velko::io {

// The base of every saved class. write and read put and take the fields in one fixed order, nested
// objects through the object records.
class Object {
public:
    virtual void write(OStream& out) const = 0;
    virtual void read(IStream& in) = 0;
    virtual ~Object() = default;
};

// An error detail carrying its own message.
class ObjectStreamError : public ErrorInfo {
public:
    explicit ObjectStreamError(std::string message) : m_message(std::move(message)) {}
    int write(char* buffer, int size) const override;
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

class InvalidFactoryIdError : public ObjectStreamError {
public:
    using ObjectStreamError::ObjectStreamError;
};

class InvalidFactoryNameLengthError : public ObjectStreamError {
public:
    using ObjectStreamError::ObjectStreamError;
};

// What the key table holds for one key read.
struct KeyEntry {
    enum class Kind : std::uint8_t {
        object,   // an object read
        block,    // a plain-data block read
        skipped,  // an object of an unknown class, or a block counting nothing: reads as null
        lost,     // read inside an object that was destroyed again: must not be answered
    };
    // How the pointers read hold an object; one object is never held both ways.
    enum class Holder : std::uint8_t { none, counted, shared };

    // The small fields first, so that no padding makes an entry larger than 56 bytes.
    Kind kind = Kind::object;
    Holder holder = Holder::none;
    bool counter = false;                // blocks: a counter block of a counted pointer
    std::uint32_t length = 0;            // blocks
    void* address = nullptr;             // the object's address as its factory answered it; the block
    Object* object = nullptr;            // objects
    AbstractFactory* factory = nullptr;  // objects: their factory, which destroys them
    Object* owner = nullptr;             // counter blocks: the object counted
    PtrRefs* refs = nullptr;             // objects: their counter block; counter blocks: the block
    std::uint64_t order = 0;             // the order entries were made in (set by the registry)
};

namespace detail {

// Keys by number: the keys this system writes are dense from 2 and go to an array of fixed chunks
// (no allocation per key); the others (addresses, in streams written elsewhere) to a hash map.
// Entries never move. A chunk's entries are made only as keys arrive, and the chunks of a table
// emptied go to the next table made on the same thread: a stream reads thousands of objects (an
// undo snapshot on every editor action), and fresh memory costs a page fault per page.
class KeyTable {
public:
    KeyTable() = default;
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;
    ~KeyTable();

    KeyEntry* find(std::uint32_t key);
    KeyEntry* insert(std::uint32_t key, const KeyEntry& entry);
    void erase(std::uint32_t key);
    void clear();

    template <class F>
    void for_each(F f)
    {
        for (std::size_t index = 0; index < m_dense_size; ++index) {
            if (used_(index))
                f(*dense_(index));
        }
        for (auto& item : m_sparse)
            f(item.second);
    }

    // A fixed block of entries (kept for reuse on the thread, hence named here).
    struct Chunk;

private:
    static constexpr std::uint32_t first_dense = 2;
    static constexpr std::size_t dense_slack = 4096;

    KeyEntry* dense_(std::size_t index) const;
    bool used_(std::size_t index) const;
    void add_chunk_();

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::size_t m_dense_size = 0;  // slots in use or skipped, from key 2
    std::size_t m_dense_used = 0;
    std::unordered_map<std::uint32_t, KeyEntry> m_sparse;
};

// The keys given to the addresses written, numbered from 2 in the order entered. A stream may write
// many thousands of objects (an undo snapshot on every editor action): the addresses are kept in
// that order, with an open-addressing index of 4-byte slots into them, small enough to rebuild
// cheaply as it grows.
class AddressKeys {
public:
    static constexpr std::uint32_t first_key = 2;

    AddressKeys() = default;
    AddressKeys(const AddressKeys&) = delete;
    AddressKeys& operator=(const AddressKeys&) = delete;
    ~AddressKeys();

    // Starts loading the slot where the address is looked for, ahead of find.
    void prefetch(const void* address) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(m_slots.data() + home_(address));
    }
    // The key of the address; 0 when it has none. A miss is remembered, so that entering that
    // address next takes the free slot found without probing again.
    std::uint32_t find(const void* address)
    {
        if (m_slots.empty())
            return 0;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = home_(address);; at = (at + 1) & mask) {
            const std::uint32_t slot = m_slots[at];
            if (slot == 0) {
                m_missed = address;
                m_missed_slot = at;
                return 0;
            }
            if (m_addresses[slot - 1] == address)
                return first_key + (slot - 1);
        }
    }
    // The key the next address entered receives.
    std::uint32_t next_key() const { return static_cast<std::uint32_t>(first_key + m_addresses.size()); }
    // Enters an address (not null) that has no key yet, under next_key().
    __attribute__((always_inline)) void insert(const void* address)
    {
        // At most half full, so that probes stay short.
        if (address != m_missed || (m_addresses.size() + 1) * 2 > m_slots.size()) {
            insert_slow_(address);
            return;
        }
        m_missed = nullptr;
        m_addresses.push_back(address);
        m_slots[m_missed_slot] = static_cast<std::uint32_t>(m_addresses.size());
    }
    void clear();

private:
    // Fibonacci hashing: the top bits of the product depend on every bit of the address.
    std::size_t home_(const void* address) const
    {
        const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(address);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    void insert_slow_(const void* address);
    void grow_();
    void release_();

    std::vector<const void*> m_addresses;  // by key, from first_key
    std::vector<std::uint32_t> m_slots;    // index in m_addresses + 1, 0 for free; a power of two in size
    int m_shift = 64;
    const void* m_missed = nullptr;  // the address find missed last, with the free slot it found
    std::size_t m_missed_slot = 0;
};

// Stored names are looked up often while writing: hashed as views, so that no string is made.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

} // namespace detail

class BasicRegistry;

// The registry of one stream: identities (key table, written keys) and factory ids.
class Registry {
public:
    static constexpr std::uint32_t null_key = 0;
    static constexpr std::uint32_t untracked_key = 1;
    static constexpr std::uint32_t max_name_length = 4096;

    // What a record header announced.
    struct Header {
        enum Kind { none, reference, fresh };
        Kind kind = none;                    // none: null, or the header could not be read
        std::uint32_t key = 0;
        KeyEntry* entry = nullptr;           // reference: what the key holds
        AbstractFactory* factory = nullptr;  // fresh: the factory named; null when unknown
    };

    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    virtual ~Registry() = default;

    // Empties all tables.
    virtual void reset();
    // Empties the key table and the written keys.
    virtual void reset_objects() = 0;
    // Empties the factory list and the name table.
    virtual void reset_factories() = 0;
    // Writes key and factory id of the object at address; true when its data must follow. A given
    // trailer (the size placeholder, a block's length) is written after the factory id of a new
    // record, in the same write when the class was named before.
    virtual bool write_header(OStream& out, const void* address, std::string_view name, bool untracked,
                              const std::uint32_t* trailer = nullptr) = 0;
    // Reads key and factory id; warns of unknown names when warn is set.
    virtual Header read_header(IStream& in, bool warn) = 0;
    // Enters an entry under its key (not for key 1); answers it.
    virtual KeyEntry* register_object(std::uint32_t key, const KeyEntry& entry) = 0;
    virtual void forget_key(std::uint32_t key) = 0;
    // Reads a key and, for a new object, its factory id, without warning; true when a new object follows.
    virtual bool skip_header(IStream& in) = 0;
    virtual bool write_factory(OStream& out, std::string_view name) = 0;
    virtual AbstractFactory* read_factory(IStream& in, bool warn) = 0;

    virtual KeyEntry* find_key(std::uint32_t key) = 0;
    // The order the next entry will have.
    virtual std::uint64_t mark() const = 0;
    // Marks the entries made since the mark as lost: they stay in the table, but are never answered.
    virtual void lose_keys_since(std::uint64_t mark) = 0;

    // The stored name of a class, looked up once per stream. The text stays where it is for the
    // registry's life.
    const std::string& name_of(const std::type_info& type)
    {
        return &type == m_last_type ? *m_last_type_name : look_up_name_(type);
    }
    // The text is the stored name this registry answered last, not a copy of it.
    bool is_own_name(std::string_view name) const
    {
        return m_last_type_name != nullptr && name.data() == m_last_type_name->data();
    }

    // Nesting depth of the object being read; damaged input must not recurse without end.
    int& read_depth() { return m_read_depth; }

    // The buffer as a StreamBufEx, whose cheap positions and patches the records use; null when it
    // is none. Cast once per buffer, not once per record.
    StreamBufEx* extended_buffer(std::streambuf* buffer)
    {
        if (buffer != m_buffer || buffer == nullptr || &typeid(*buffer) != m_buffer_type)
            cast_buffer_(buffer);
        return m_extended_buffer;
    }

    // This registry as the tables both encodings share, when it is built on them (the records then
    // write their headers without a virtual call); null otherwise.
    BasicRegistry* basic() const { return m_basic; }

protected:
    BasicRegistry* m_basic = nullptr;

private:
    void cast_buffer_(std::streambuf* buffer);
    const std::string& look_up_name_(const std::type_info& type);

    std::unordered_map<const std::type_info*, std::string> m_type_names;
    const std::type_info* m_last_type = nullptr;
    const std::string* m_last_type_name = nullptr;
    int m_read_depth = 0;
    // The buffer cast last, with its dynamic type: another buffer may come to the same address.
    std::streambuf* m_buffer = nullptr;
    const std::type_info* m_buffer_type = nullptr;
    StreamBufEx* m_extended_buffer = nullptr;
};

// The tables and the identity rules shared by both factory-id encodings.
class BasicRegistry : public Registry {
public:
    static constexpr std::size_t key_size = 4;

    BasicRegistry();

    void reset_objects() override;
    void reset_factories() override;
    bool write_header(OStream& out, const void* address, std::string_view name, bool untracked,
                      const std::uint32_t* trailer = nullptr) final;
    Header read_header(IStream& in, bool warn) override;
    KeyEntry* register_object(std::uint32_t key, const KeyEntry& entry) override;
    void forget_key(std::uint32_t key) override;
    bool skip_header(IStream& in) override;
    bool write_factory(OStream& out, std::string_view name) override;
    KeyEntry* find_key(std::uint32_t key) override;
    std::uint64_t mark() const override { return m_next_order; }
    void lose_keys_since(std::uint64_t mark) override;

    // The number of classes read so far.
    std::size_t factories_read() const { return m_factories.size(); }

    // write_header, given the stream's buffer as extended_buffer answers it.
    bool write_header(OStream& out, StreamBufEx* buffer, const void* address, std::string_view name, bool untracked,
                      const std::uint32_t* trailer);
    // Starts loading what write_header looks the address up in, ahead of it.
    void prefetch_key(const void* address) const { m_written.prefetch(address); }

protected:
    // The encodings: the length field(s) and the name of a class named for the first time, and the
    // id field(s) of a class named before (at most 8 bytes; answers their number).
    virtual bool write_name_(OStream& out, std::string_view name) = 0;
    virtual std::size_t encode_id_(std::uint32_t id, unsigned char* bytes) const = 0;
    // The empty-name error of the encoding.
    [[noreturn]] virtual void empty_name_() = 0;

    // The factory of an id read; an id not given yet fails the stream.
    AbstractFactory* factory_by_id_(IStream& in, std::uint32_t id);
    // Reads a name of the length read, looks its factory up and lists it (also when unknown).
    AbstractFactory* read_name_(IStream& in, std::uint32_t length, bool warn);

private:
    // The id of a class named before, making it the class whose encoded id is at hand; 0 when new.
    // The same stored name again is known by its place, without comparing the text.
    std::uint32_t known_id_(std::string_view name)
    {
        if (m_last_id != 0 && name.data() == m_last_own_name && name.size() == m_last_name.size())
            return m_last_id;
        return look_up_id_(name);
    }
    std::uint32_t look_up_id_(std::string_view name);
    bool write_header_(OStream& out, const void* address, std::string_view name, bool untracked,
                       const std::uint32_t* trailer);
    void remember_(std::string_view name, std::uint32_t id);

private:
    detail::KeyTable m_keys;
    std::vector<AbstractFactory*> m_factories;
    detail::AddressKeys m_written;
    std::unordered_map<std::string, std::uint32_t, detail::NameHash, std::equal_to<>> m_names;
    std::uint64_t m_next_order = 0;
    // The class written last, whose id is most often asked for again, with its id encoded.
    std::string m_last_name;
    const char* m_last_own_name = nullptr;  // the text of m_last_name when it is a name this registry keeps
    std::uint32_t m_last_id = 0;
    unsigned char m_last_id_bytes[8] = {};
    std::size_t m_last_id_size = 0;
};

// Legacy streams (no header): a new class is its name length (at least 1) and name, a known one
// uint32 0 and its id.
class Registry1 : public BasicRegistry {
public:
    AbstractFactory* read_factory(IStream& in, bool warn) override;

protected:
    bool write_name_(OStream& out, std::string_view name) override;
    std::size_t encode_id_(std::uint32_t id, unsigned char* bytes) const override;
    [[noreturn]] void empty_name_() override;
};

// All other streams: a new class is uint32 0, its name length and name; a known one its id.
class Registry2 : public BasicRegistry {
public:
    AbstractFactory* read_factory(IStream& in, bool warn) override;

protected:
    bool write_name_(OStream& out, std::string_view name) override;
    std::size_t encode_id_(std::uint32_t id, unsigned char* bytes) const override;
    [[noreturn]] void empty_name_() override;
};

// Frees a registry a stream owns.
void delete_registry(Registry* registry);

// The object tracer logs every record written ("<object tag=...>", "</object>", "<reference/>").
// It writes nowhere, at no cost, until given a file; null or empty detaches it again.
void set_object_trace_file(const char* file_name);

namespace detail {

// The class a typed pointer accepts.
struct ObjectType {
    bool (*accepts)(const Object*);
    const std::type_info* type;
};

template <class T>
bool accepts(const Object* object)
{
    return typeid(*object) == typeid(T) || dynamic_cast<const T*>(object) != nullptr;
}

template <class T>
inline const ObjectType object_type{&accepts<T>, &typeid(T)};

struct ObjectRead {
    Object* object = nullptr;
    void* address = nullptr;             // as the factory answered it
    AbstractFactory* factory = nullptr;
    std::uint32_t key = 0;
    bool created = false;                // made by this read (not a reference)
    std::uint64_t mark = 0;              // created: the registry's mark before it was entered
};

// Reads one object record. A given factory replaces the one named; a given type is checked, for
// references too, and a mismatch fails the stream naming the class and the key.
ObjectRead read_object_record(IStream& in, AbstractFactory* factory, const ObjectType* type);
// Destroys an object the read just made, forgetting its key and losing the keys read inside it.
void discard_created(IStream& in, const ObjectRead& read) noexcept;
// Logs the message on "velko.io" and adds fail with it.
void fail(IStream& in, const std::string& message);
// The stored name of the object's class, or its readable type name without one.
std::string class_name(const Object* object);
std::string class_name(const std::type_info& type);

// OStream::write_object under the stored name of the class given.
bool write_object_as(OStream& out, const Object* object, const std::type_info& type);

} // namespace detail

// Writes the object under the stored name of its dynamic class (of T when null).
template <class T>
bool write_object(OStream& out, const T* object)
{
    return detail::write_object_as(out, object, object ? typeid(*object) : typeid(T));
}

// Reads an object that must be a T; anything else fails the stream and reads as null.
template <class T>
T* read_object(IStream& in)
{
    Object* object = detail::read_object_record(in, nullptr, &detail::object_type<T>).object;
    if (object == nullptr)
        return nullptr;
    if constexpr (requires { static_cast<T*>(object); }) {
        if (typeid(*object) == typeid(T))
            return static_cast<T*>(object);
    }
    return dynamic_cast<T*>(object);
}

template <class T>
    requires std::derived_from<T, Object>
OStream& operator<<(OStream& out, const T* object)
{
    write_object(out, object);
    return out;
}

template <class T>
    requires std::derived_from<T, Object>
IStream& operator>>(IStream& in, T*& object)
{
    object = read_object<T>(in);
    return in;
}

// Lists of pairs of 4-byte values, as several savers keep them: the count, then for each pair a
// version byte (0 when written, not checked when read) and its two values. get(element) gives an
// element's pair. Writing stops at the first failure; answers whether the stream is still usable.
template <class C, class Get>
bool write_pair_vector(OStream& out, const C& pairs, Get get)
{
    if (!out.write_count(pairs.size()))
        return false;
    for (const auto& element : pairs) {
        if (!out.usable())
            break;
        const auto [first, second] = get(element);
        static_assert(sizeof(first) == 4 && sizeof(second) == 4, "pairs of 4-byte values");
        out.write(std::uint8_t{0});
        out.write(first);
        out.write(second);
    }
    return out.usable();
}

template <class X, class Y, class A>
bool write_pair_vector(OStream& out, const std::vector<std::pair<X, Y>, A>& pairs)
{
    return write_pair_vector(out, pairs, [](const std::pair<X, Y>& pair) { return pair; });
}

// Reads such a list (the count may come escaped) into pairs, each element made by make(first,
// second). A count that the rest of the stream cannot hold fails the stream before any room is
// made; the elements read before a failure are kept.
template <class X, class Y, class C, class Make>
bool read_pair_vector(IStream& in, C& pairs, Make make)
{
    static_assert(sizeof(X) == 4 && sizeof(Y) == 4, "pairs of 4-byte values");
    constexpr std::uint64_t pair_bytes = 1 + sizeof(X) + sizeof(Y);
    pairs.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, true) || !in.check_remaining(std::uint64_t{count} * pair_bytes))
        return false;
    pairs.reserve(std::min<std::uint32_t>(count, 1u << 16));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t version = 0;
        X first{};
        Y second{};
        in.read(version);
        in.read(first);
        if (!in.read(second))
            return false;
        pairs.push_back(make(first, second));
    }
    return true;
}

template <class X, class Y, class A>
bool read_pair_vector(IStream& in, std::vector<std::pair<X, Y>, A>& pairs)
{
    return read_pair_vector<X, Y>(in, pairs, [](X first, Y second) { return std::pair<X, Y>(first, second); });
}

} // namespace velko::io
