/*
 * Reads and writes counted and shared pointers as an object record followed by a counter block
 * record, and keeps the per-stream state that ties shared pointers to counter blocks. When
 * writing, write_shared finds or makes a block for a shared pointer in the stream's BoostRegistry
 * and hands it to write_counted, which writes the block with its use count zeroed. When reading,
 * read_counted reads the object record, read_counter_block checks the block record against that
 * object and registers it, and share turns the result into one shared_ptr per object. The stream's
 * SharedState is made on first use.
 */
#include "base/SharedRefs.h"

#include <string>

namespace velko::io {

namespace {

using Holder = KeyEntry::Holder;

std::string key_text(std::uint32_t key)
{
    return std::to_string(key);
}

std::string object_text(const detail::ObjectRead& read)
{
    return "object " + key_text(read.key) + " ('" + detail::class_name(read.object) + "')";
}

// The block keeps its use count at 0 while it is written: the counts are rebuilt by the pointers read.
class UseCountZeroed {
public:
    // The count is saved before it is zeroed and put back by the destructor, so it returns to its
    // value even when the write raises.
    explicit UseCountZeroed(PtrRefs* refs) : m_refs(refs), m_saved(refs->use_count) { m_refs->use_count = 0; }
    ~UseCountZeroed() { m_refs->use_count = m_saved; }
    UseCountZeroed(const UseCountZeroed&) = delete;
    UseCountZeroed& operator=(const UseCountZeroed&) = delete;

private:
    PtrRefs* m_refs;
    std::int32_t m_saved;
};

// Reads the counter block record that follows the object read. True when it is sound; refs is then
// the block (null for a null object).
bool read_counter_block(IStream& in, Registry& registry, const detail::ObjectRead& read, KeyEntry* object_entry,
                        PtrRefs*& refs)
{
    // Cleared first so that every false return leaves refs null.
    refs = nullptr;
    Object* const object = read.object;
    // The factory fixes the block size (4 bytes) and makes a block for this object.
    RefsIoFactory factory(object);
    // Three cases follow: none is a null record, reference is a key already read, and anything
    // else is a new record whose length and count come next.
    const Registry::Header header = registry.read_header(in, false);
    const std::string key = key_text(header.key);

    if (header.kind == Registry::Header::none) {
        // A none header from a stream that is no longer usable is a failed read, not a null
        // record.
        if (!in.usable())
            return false;
        if (object != nullptr) {
            detail::fail(in, "Counter block of " + object_text(read) + " is missing.");
            return false;
        }
        return true;
    }

    if (header.kind == Registry::Header::reference) {
        // Only the block made for this very object may be answered.
        const KeyEntry& entry = *header.entry;
        // Only entries registered below as counter blocks, of kind block or skipped, may be
        // referred to.
        const bool counter = entry.counter && (entry.kind == KeyEntry::Kind::block || entry.kind == KeyEntry::Kind::skipped);
        if (!counter || entry.owner != object) {
            detail::fail(in, "Counter block " + key + " does not belong to " + object_text(read) + ".");
            return false;
        }
        // The second and later pointers read for one object get the block that was registered for
        // the first.
        refs = entry.refs;
        return true;
    }

    std::uint32_t length = 0;
    if (!in.read(length))
        return false;
    // For example, a block record that claims 8 bytes fails here, before anything is allocated.
    if (length != factory.object_size()) {
        detail::fail(in, "Counter block " + key + " holds " + std::to_string(length) + " bytes where 4 are expected.");
        return false;
    }
    if (object == nullptr) {
        // Counts an object that was skipped: read, and answered as null from now on.
        std::int32_t ignored = 0;
        // The count is still read so that the stream stays in step with the record.
        if (!in.read(ignored))
            return false;
        KeyEntry entry;
        entry.kind = KeyEntry::Kind::skipped;
        entry.counter = true;
        registry.register_object(header.key, entry);
        return true;
    }
    // A fresh block record for an object that already has a block would give one object two
    // counters.
    if (object_entry != nullptr && object_entry->refs != nullptr) {
        detail::fail(in, "Counter block " + key + " is a second counter block of " + object_text(read) + ".");
        return false;
    }

    // Until it is registered, the block belongs to this function, so every failing path destroys
    // it, a raised read included.
    void* use_count = factory.create_obj();
    std::int32_t stored = 0;
    bool got = false;
    try {
        got = in.read(stored);
    } catch (...) {
        factory.destroy(use_count);
        throw;
    }
    if (!got) {
        factory.destroy(use_count);
        return false;
    }
    // Writers store 0; any other count would dispose the object while pointers still hold it.
    if (stored != 0) {
        factory.destroy(use_count);
        detail::fail(in, "Counter block " + key + " holds the count " + std::to_string(stored) + " where 0 is expected.");
        return false;
    }
    PtrRefs* block = RefsIoFactory::block_of(use_count);
    KeyEntry entry;
    entry.kind = KeyEntry::Kind::block;
    entry.counter = true;
    entry.address = use_count;
    entry.owner = object;
    entry.refs = block;
    entry.length = static_cast<std::uint32_t>(factory.object_size());
    // Registered under the record's key, so later references to that key resolve to this same
    // block in the reference branch above.
    registry.register_object(header.key, entry);
    // Stored on the object's entry too, which is what the second-block check above reads.
    if (object_entry != nullptr)
        object_entry->refs = block;
    refs = block;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The stream's shared state

stream::BoostRegistry& Stream::boost_registry()
{
    // Made on first use by either accessor; free_shared_ drops it together with its registry and
    // its keep-alive set.
    if (!m_shared)
        m_shared = std::make_unique<SharedState>();
    return m_shared->boost;
}

KeepAliveSet& Stream::keep_alive_set()
{
    if (!m_shared)
        m_shared = std::make_unique<SharedState>();
    return m_shared->keep_alive;
}

namespace stream {

BoostRegistry::~BoostRegistry()
{
    for (auto& item : m_entries)
        release_(item.second);
}

void BoostRegistry::release_(Entry& entry)
{
    // The use count stays as it is: the object belongs to its shared pointers, not to the block.
    if (PtrRefs* refs = entry.refs) {
        entry.refs = nullptr;
        // The block is destroyed only when this was its last weak count.
        if (--refs->weak_count <= 0)
            refs->destroy_block();
    }
    // Drops the registry's own shared pointer; the object goes only if no other shared pointer
    // still holds it.
    entry.shared.reset();
}

PtrRefs* BoostRegistry::find_refs(const void* address) const
{
    auto found = m_entries.find(address);
    return found != m_entries.end() ? found->second.refs : nullptr;
}

std::shared_ptr<Object> BoostRegistry::find_shared(const void* address) const
{
    auto found = m_entries.find(address);
    return found != m_entries.end() ? found->second.shared : nullptr;
}

void BoostRegistry::add(const void* address, std::shared_ptr<Object> shared, PtrRefs* refs)
{
    // operator[] makes an empty entry for a new address, and release_ below then has nothing to
    // drop.
    Entry& entry = m_entries[address];
    // The counts are raised before the old entry is released. When refs is the block already
    // entered, releasing first could take its weak count to 0 and destroy the very block being
    // stored.
    if (refs != nullptr) {
        ++refs->use_count;
        ++refs->weak_count;
    }
    release_(entry);
    entry.shared = std::move(shared);
    entry.refs = refs;
}

} // namespace stream

// ---------------------------------------------------------------------------------------------
// RefsIoFactory

void* RefsIoFactory::allocate()
{
    // Raw storage sized for a whole block.
    return ::operator new(sizeof(PtrRefsImpl<Object>));
}

void RefsIoFactory::destroy(void* use_count)
{
    // A null address is accepted and does nothing.
    if (use_count != nullptr)
        block_of(use_count)->destroy_block();
}

void* RefsIoFactory::create_obj()
{
    // Answers the address of the block's use count, not of the block itself; block_of turns it
    // back.
    auto* block = new PtrRefsImpl<Object>(m_object);
    return &block->use_count;
}

void* RefsIoFactory::uninitialized_copy(void*, const void*)
{
    // Copying blocks is not supported, so this always raises.
    throw_factory_exception("vk::Factory::uninitialized_copy(): The factory does not support this method.");
}

PtrRefs* RefsIoFactory::block_of(void* use_count)
{
    // The use count is the first member of the counts, which PtrRefs derives from.
    return static_cast<PtrRefs*>(reinterpret_cast<PtrRefsData*>(use_count));
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

namespace detail {

CountedRead read_counted(IStream& in, const ObjectType& type, Holder holder)
{
    CountedRead result;
    // The expected type is passed so that the record read is checked against the class asked for.
    const ObjectRead read = read_object_record(in, nullptr, &type);
    // A failed object read hands nothing on, not even an object that was read in part.
    if (!in.usable()) {
        discard_created(in, read);
        return result;
    }
    Registry& registry = in.object_registry();
    // Looked up only for a real object, since a null record has no key entry.
    KeyEntry* object_entry = read.object != nullptr ? registry.find_key(read.key) : nullptr;
    // For example, an object first read through a shared pointer and now through a RefPtr fails
    // here, because the two would count it separately.
    if (object_entry != nullptr && object_entry->holder != Holder::none && object_entry->holder != holder) {
        fail(in, "The " + object_text(read) + " is held both by counted and by shared pointers.");
        return result;
    }
    PtrRefs* refs = nullptr;
    bool sound = false;
    try {
        sound = read_counter_block(in, registry, read, object_entry, refs);
    } catch (...) {
        // The object made by this read is discarded before the failure goes on, as on the false
        // path below.
        discard_created(in, read);
        throw;
    }
    if (!sound) {
        discard_created(in, read);
        return result;
    }
    // The holder is fixed by the first pointer that reads the object successfully.
    if (object_entry != nullptr)
        object_entry->holder = holder;
    result.object = read.object;
    result.refs = refs;
    return result;
}

void write_counted(OStream& out, const Object* object, const std::type_info& static_type, PtrRefs* refs)
{
    // The record is named after the object's dynamic class, so a derived object written through a
    // base pointer is read back as its own class.
    const std::type_info& type = object ? typeid(*object) : static_type;
    out.write_object(object, out.object_registry().name_of(type));
    // A null object, or a RefPtr with no block, writes an empty block record.
    if (object == nullptr || refs == nullptr) {
        out.write_pod_pointer(nullptr, 0, "long");
        return;
    }
    const UseCountZeroed zeroed(refs);
    out.write_pod_pointer(&refs->use_count, sizeof(std::int32_t), "long");
}

void write_shared(OStream& out, const std::shared_ptr<Object>& object, const std::type_info& static_type)
{
    PtrRefs* refs = nullptr;
    if (object) {
        stream::BoostRegistry& boost = out.boost_registry();
        // The most-derived address is used, so shared pointers to different bases of one object
        // find the same entry.
        const void* address = dynamic_cast<const void*>(object.get());
        refs = boost.find_refs(address);
        if (refs == nullptr) {
            // Stands for the object in this stream only; never disposes it.
            refs = new PtrRefsImpl<Object>(object.get());
            // add counts the new block once, which keeps it alive as long as the stream's
            // registry.
            boost.add(address, object, refs);
        }
    }
    write_counted(out, object.get(), static_type, refs);
}

std::shared_ptr<Object> share(IStream& in, const CountedRead& read)
{
    stream::BoostRegistry& boost = in.boost_registry();
    // The same most-derived address that write_shared uses.
    const void* address = dynamic_cast<const void*>(read.object);
    if (std::shared_ptr<Object> found = boost.find_shared(address))
        return found;
    // The first shared pointer for an object takes ownership of it; later reads of the same object
    // get this one back from the registry.
    std::shared_ptr<Object> made(read.object);
    // The block read is entered with it and counted once more, so it stays alive as long as the
    // stream.
    boost.add(address, made, read.refs);
    return made;
}

} // namespace detail

} // namespace velko::io
