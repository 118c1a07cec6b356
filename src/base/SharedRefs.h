#pragma once
// Counted and shared pointers in object streams: an object held by several pointers is written
// once, read once, and after loading is again held through one counter.
//
// A counted pointer is an object record followed by a plain-data block record of its counter block
// (type name "long", 4 bytes, the use count stored as 0); a null pointer is 8 zero bytes. A shared
// pointer travels as a counted pointer whose counter block the stream keeps for the object.
//
//     out << mission;                  // RefPtr<Mission>, std::shared_ptr<Mission> or std::weak_ptr
//     in >> mission;                   // the class is checked; one object stays one object
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "base/ObjectStream.h"
#include "base/RefPtr.h"

namespace velko::io {

namespace stream {

// The shared pointers met in one stream, each with the counter block that stands for it in the
// stream, by the object's (whole) address.
class BoostRegistry {
public:
    BoostRegistry() = default;
    BoostRegistry(const BoostRegistry&) = delete;
    BoostRegistry& operator=(const BoostRegistry&) = delete;
    // Drops the blocks without touching the objects, which stay with their shared pointers.
    ~BoostRegistry();

    // The counter block entered for the object, or null.
    PtrRefs* find_refs(const void* address) const;
    // The shared pointer entered for the object, or null.
    std::shared_ptr<Object> find_shared(const void* address) const;
    // Enters or replaces the pair under the object's address; the block is counted once more.
    void add(const void* address, std::shared_ptr<Object> shared, PtrRefs* refs);

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::shared_ptr<Object> shared;
        PtrRefs* refs = nullptr;
    };
    static void release_(Entry& entry);

    std::unordered_map<const void*, Entry> m_entries;
};

} // namespace stream

struct Stream::SharedState {
    stream::BoostRegistry boost;
    KeepAliveSet keep_alive;
};

// Makes the counter block of one object while it is read (never registered). Its objects are the
// addresses of the blocks' use counts.
class RefsIoFactory final : public AbstractFactory {
public:
    explicit RefsIoFactory(Object* object) : m_object(object) {}

    void* allocate() override;
    // Frees the block. The object is not disposed: the reader destroys only objects it made itself.
    void destroy(void* use_count) override;
    // A new block for the object, both counts 0; answers its use count's address.
    void* create_obj() override;
    void* uninitialized_copy(void* target, const void* source) override;
    std::size_t object_size() const override { return sizeof(std::int32_t); }

    // The block whose use count lies at the address.
    static PtrRefs* block_of(void* use_count);

private:
    Object* m_object;
};

namespace detail {

struct CountedRead {
    Object* object = nullptr;
    PtrRefs* refs = nullptr;  // counted by nothing yet
};

// Reads an object record and its counter block record. A damaged stream fails (the object
// read is checked against type, the block against the object, and an object may not be held both
// by counted and by shared pointers) and answers nothing; an object this read made is destroyed.
CountedRead read_counted(IStream& in, const ObjectType& type, KeyEntry::Holder holder);
// Writes the object record (under the stored name of its class, of static_type when null) and the
// counter block record.
void write_counted(OStream& out, const Object* object, const std::type_info& static_type, PtrRefs* refs);
// Writes the object of a shared pointer with the counter block the stream keeps for it.
void write_shared(OStream& out, const std::shared_ptr<Object>& object, const std::type_info& static_type);
// The shared pointer of an object read: the one made before in this stream, or a new owner.
std::shared_ptr<Object> share(IStream& in, const CountedRead& read);

} // namespace detail

template <class T>
OStream& write_ref_ptr(OStream& out, const RefPtr<T>& pointer)
{
    detail::write_counted(out, pointer.get(), typeid(T), pointer.refs());
    return out;
}

// Assigns the object read with its counter block: the counts of a block read back equal the number
// of pointers read for its object. Null, or a failure, leaves the target empty.
template <class T>
IStream& read_ref_ptr(IStream& in, RefPtr<T>& target)
{
    const detail::CountedRead read = detail::read_counted(in, detail::object_type<T>, KeyEntry::Holder::counted);
    target.assign(read.object ? dynamic_cast<T*>(read.object) : nullptr, read.refs);
    return in;
}

template <class T>
OStream& write_shared_ptr(OStream& out, const std::shared_ptr<T>& pointer)
{
    detail::write_shared(out, std::const_pointer_cast<std::remove_const_t<T>>(pointer), typeid(T));
    return out;
}

// Every shared pointer read for one object shares one counter.
template <class T>
IStream& read_shared_ptr(IStream& in, std::shared_ptr<T>& target)
{
    const detail::CountedRead read = detail::read_counted(in, detail::object_type<T>, KeyEntry::Holder::shared);
    if (read.object == nullptr) {
        target.reset();
        return in;
    }
    target = std::dynamic_pointer_cast<T>(detail::share(in, read));
    return in;
}

template <class T>
OStream& write_weak_ptr(OStream& out, const std::weak_ptr<T>& pointer)
{
    return write_shared_ptr(out, pointer.lock());
}

// The object stays alive with the stream (its keep-alive set); afterwards only while a shared
// pointer of the graph holds it.
template <class T>
IStream& read_weak_ptr(IStream& in, std::weak_ptr<T>& target)
{
    std::shared_ptr<T> shared;
    read_shared_ptr(in, shared);
    if (shared)
        in.keep_alive_set().insert(std::const_pointer_cast<std::remove_const_t<T>>(shared));
    target = shared;
    return in;
}

template <class T>
OStream& operator<<(OStream& out, const RefPtr<T>& pointer)
{
    return write_ref_ptr(out, pointer);
}

template <class T>
IStream& operator>>(IStream& in, RefPtr<T>& pointer)
{
    return read_ref_ptr(in, pointer);
}

template <class T>
OStream& operator<<(OStream& out, const std::shared_ptr<T>& pointer)
{
    return write_shared_ptr(out, pointer);
}

template <class T>
IStream& operator>>(IStream& in, std::shared_ptr<T>& pointer)
{
    return read_shared_ptr(in, pointer);
}

template <class T>
OStream& operator<<(OStream& out, const std::weak_ptr<T>& pointer)
{
    return write_weak_ptr(out, pointer);
}

template <class T>
IStream& operator>>(IStream& in, std::weak_ptr<T>& pointer)
{
    return read_weak_ptr(in, pointer);
}

} // namespace velko::io
