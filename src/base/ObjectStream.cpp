/*
 * Writes object graphs as records on a stream and reads them back. Each record begins with a key:
 * the null key, the untracked key, the key of an earlier record (a reference, with nothing after
 * it), or a new key followed by a factory reference, an optional four-byte size and the object's
 * own data. On writing, the registry's AddressKeys table turns object addresses into keys and its
 * name table turns class names into factory ids. On reading, the KeyTable maps keys to KeyEntry
 * records and the factory list maps ids to factories in the order their names arrived. Registry1
 * and Registry2 differ only in how a factory reference is laid out in bytes. Table memory is
 * handed between streams of the same thread through SpareTables, and set_object_trace_file turns
 * on a tag-per-object trace of everything written.
 */
#include "base/ObjectStream.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <type_traits>

#include "base/Log.h"
#include "base/SharedRefs.h"

namespace velko::io {

namespace {

Logger s_log_error("velko.io", Logger::error_flag);
Logger s_log_warning("velko.io", Logger::warning_flag);

// Size-field value meaning "length unknown": written as the placeholder before an object's data
// and left in place when the real length cannot be filled in. skip_object_data refuses to skip
// such a record, and read_object_record skips its length check for it.
constexpr std::uint32_t no_size = 0xFFFFFFFFu;
// Deeper nesting than any saved graph has: only damaged data gets there, and recursing on would
// exhaust the stack.
constexpr int max_read_depth = 1000;
// Plain-data blocks whose length the buffer cannot confirm are read in steps of this size.
constexpr std::size_t block_step = std::size_t{1} << 20;

// The tracer writes to a detached stream until it is given a file; it is asked only while on.
std::atomic<bool> s_tracing{false};

// A function-local static, so it is built on first use; set_object_trace_file opens and closes
// this same buffer under the tracer's stream.
LogFileBuf& trace_buffer()
{
    static LogFileBuf buffer;
    return buffer;
}

// Built once on the first call, on top of trace_buffer(), at info level.
const Logger& tracer()
{
    static LogStream stream(trace_buffer());
    static Logger logger(&stream, Logger::info_flag);
    return logger;
}

// Escapes '<' and '>' so a templated class name stays inside its tag: "vector<int>" is written as
// "vector&lt;int&gt;".
void trace_open(std::string_view name)
{
    std::string escaped;
    for (char c : name) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    tracer() << "<object tag=\"" << escaped << "\">" << std::endl;
}

void trace_line(const char* text)
{
    tracer() << text << std::endl;
}

std::string key_text(std::uint32_t key)
{
    return std::to_string(key);
}

// Restores the nesting depth however the read of an object ends.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

// Skips the data of an object whose factory is unknown. This works only in streams written with
// sizes and only when the size was filled in: the four-byte size is read and the stream seeks past
// that many bytes. Every refusal sets failbit through detail::fail, while a failed read of the
// size returns false without a further message.
bool skip_object_data(IStream& in)
{
    if ((in.flags() & Stream::flag_object_sizes) == 0) {
        detail::fail(in, "Failed to skip object.");
        return false;
    }
    std::uint32_t size = 0;
    if (!in.read(size))
        return false;
    if (size == no_size) {
        detail::fail(in, "Data length is not available for skipping.");
        return false;
    }
    if (in.seek(size, seek_current) == -1) {
        detail::fail(in, "Seek failed while skipping data.");
        return false;
    }
    return true;
}

// Reads length bytes into storage from the Allocator, without ever asking for more than the stream
// can hold: a damaged length must not turn into a huge allocation.
void* read_allocated_block(IStream& in, std::uint32_t length)
{
    // A refusal here returns null before anything is allocated.
    if (!in.check_remaining(length))
        return nullptr;
    std::vector<char> staged;
    // Above one step (1 MiB) the bytes are staged in a vector that grows one step at a time, so a
    // length the stream cannot back fails while at most one step beyond the bytes actually present
    // has been allocated. For example, a length of 3 MiB + 5 is read as three 1 MiB steps and then
    // 5 bytes.
    if (length > block_step) {
        // The buffer could not confirm the length: gather the bytes first, in bounded steps.
        std::size_t done = 0;
        while (done < length) {
            const std::size_t take = std::min<std::size_t>(length - done, block_step);
            staged.resize(done + take);
            if (!in.read_bytes(staged.data() + done, take))
                return nullptr;
            done += take;
        }
    }
    // A zero length still gets one byte, so success always returns a non-null block that callers
    // can tell apart from failure.
    void* block = Allocator::allocate(length != 0 ? length : 1);
    // Staging happened only for lengths above one step; such a block is filled by one copy instead
    // of a second read.
    if (!staged.empty()) {
        std::memcpy(block, staged.data(), length);
        return block;
    }
    bool read = false;
    // read_bytes may throw, so the block goes back to the Allocator before the exception moves on.
    try {
        read = in.read_bytes(block, length);
    } catch (...) {
        Allocator::deallocate(block);
        throw;
    }
    if (!read) {
        Allocator::deallocate(block);
        return nullptr;
    }
    return block;
}

// What tell answers, from the buffer's own count when it keeps one: asking a buffer for its position
// may move it, and a file buffer asks the system. Twice per record: inlined.
inline __attribute__((always_inline)) std::int64_t output_position(OStream& out, StreamBufEx* buffer)
{
    // The buffer's own count is used only while failbit is clear. With no extended buffer, or when
    // the buffer answers -1, the stream's tell decides.
    if (buffer != nullptr && (out.rdstate() & Stream::failbit) == 0) {
        const std::int64_t position = buffer->put_position();
        if (position != -1)
            return position;
    }
    return out.tell();
}

// The reading twin of output_position, under the same conditions.
std::int64_t input_position(IStream& in, StreamBufEx* buffer)
{
    if (buffer != nullptr && (in.rdstate() & Stream::failbit) == 0) {
        const std::int64_t position = buffer->get_position();
        if (position != -1)
            return position;
    }
    return in.tell();
}

// Swaps the bytes on big-endian hosts only, so one function converts both to and from the stored
// order: 0x11223344 becomes 0x44332211 there and passes through unchanged elsewhere.
std::uint32_t little_endian(std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big)
        value = (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
    return value;
}

// A little-endian uint32 stored with one move, where the stream's byte-wise form would stall the
// wider load that copies it on.
void store_u32(char* out, std::uint32_t value)
{
    value = little_endian(value);
    std::memcpy(out, &value, sizeof value);
}

std::uint32_t load_u32(const char* in)
{
    std::uint32_t value;
    std::memcpy(&value, in, sizeof value);
    return little_endian(value);
}

// in.read(value), straight from the get area when the bytes wait there.
bool read_u32(IStream& in, StreamBufEx* buffer, std::uint32_t& value)
{
    // When take_direct gives no pointer, the ordinary read handles refilling and failure.
    if (buffer != nullptr && in.usable()) {
        if (const char* bytes = buffer->take_direct(sizeof value)) {
            value = load_u32(bytes);
            return true;
        }
    }
    return in.read(value);
}

std::string expected_text(const detail::ObjectType& type)
{
    return detail::class_name(*type.type);
}

} // namespace

// A non-empty name truncates or creates the trace file, and the flag is raised only after it is
// open. Null or empty clears the flag before the file is closed.
void set_object_trace_file(const char* file_name)
{
    if (file_name != nullptr && *file_name != '\0') {
        trace_buffer().open(file_name, mode_out | mode_truncate);
        s_tracing = true;
    } else {
        s_tracing = false;
        trace_buffer().close();
    }
}

// ---------------------------------------------------------------------------------------------
// Errors

int ObjectStreamError::write(char* buffer, int size) const
{
    // Copies at most size - 1 characters and terminates them: with size 8 and a 20-character
    // message, 7 characters and a '\0' are written. write_base_ then carries on from the used
    // count. A null buffer or a non-positive size writes nothing and answers 0.
    if (!buffer || size <= 0)
        return 0;
    const std::size_t used = std::min(m_message.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, m_message.data(), used);
    buffer[used] = '\0';
    return write_base_(buffer, size, static_cast<int>(used));
}

// ---------------------------------------------------------------------------------------------
// Key table

namespace detail {

static_assert(std::is_trivially_destructible_v<KeyEntry> && std::is_trivially_copyable_v<KeyEntry>,
              "entries are made in raw chunk storage and never destroyed");

namespace {
// 1024 entries per chunk: an index splits into its chunk number (the high bits) and its place in
// the chunk (the low 10 bits), so index 2050 is place 2 of chunk 2.
constexpr std::size_t chunk_bits = 10;
constexpr std::size_t chunk_size = std::size_t{1} << chunk_bits;
} // namespace

// Entries are made in place as their keys arrive; the used bits tell which exist.
struct KeyTable::Chunk {
    // One bit per entry, 16 words of 64 bits for 1024 entries; only the bits are cleared when a
    // chunk is reused.
    std::uint64_t used[chunk_size / 64];
    // Raw bytes, aligned for KeyEntry; an entry exists only where its used bit is set.
    alignas(KeyEntry) unsigned char storage[chunk_size * sizeof(KeyEntry)];
};

namespace {

// The table memory of the streams finished on this thread, kept for the next streams: undo
// snapshots write and read a fresh stream on every editor action, and fresh memory costs a page
// fault per page. Bounded, so that one huge stream does not keep its memory for good.
constexpr std::size_t max_spare_chunks = 32;
// The AddressKeys vectors are kept only while their combined capacity stays within 2 MiB; larger
// ones are freed with their table.
constexpr std::size_t max_spare_index_bytes = std::size_t{2} << 20;

// The chunks are kept for KeyTable; the addresses and slots vectors are kept, with their capacity,
// for AddressKeys.
struct SpareTables {
    std::vector<std::unique_ptr<KeyTable::Chunk>> chunks;
    std::vector<const void*> addresses;
    std::vector<std::uint32_t> slots;
    ~SpareTables();
};

// Set once the thread's spares are gone: tables destroyed later (by the thread's other objects,
// or static ones at exit) free their memory themselves.
thread_local bool t_spares_gone = false;

SpareTables::~SpareTables()
{
    t_spares_gone = true;
}

// The thread_local object is built on each thread's first call. Once its destructor has run, the
// flag makes every later call answer null instead of reaching a destroyed object, and callers then
// free their memory themselves.
SpareTables* spares()
{
    if (t_spares_gone)
        return nullptr;
    thread_local SpareTables tables;
    return &tables;
}

} // namespace

KeyTable::~KeyTable()
{
    clear();
}

// Precondition: the index lies within the chunks already added. std::launder is used because the
// entry was made by placement new in raw storage.
KeyEntry* KeyTable::dense_(std::size_t index) const
{
    Chunk& chunk = *m_chunks[index >> chunk_bits];
    return std::launder(reinterpret_cast<KeyEntry*>(chunk.storage + (index & (chunk_size - 1)) * sizeof(KeyEntry)));
}

// Tests the entry's bit; index 70, for example, is bit 6 of word 1 in chunk 0.
bool KeyTable::used_(std::size_t index) const
{
    const std::size_t at = index & (chunk_size - 1);
    return (m_chunks[index >> chunk_bits]->used[at / 64] >> (at % 64) & 1u) != 0;
}

// A spare chunk from an earlier table on this thread is preferred to a new one. Either way, only
// the used bits are zeroed, since entries are read only where their bit is set.
void KeyTable::add_chunk_()
{
    std::unique_ptr<Chunk> chunk;
    if (SpareTables* spare = spares(); spare != nullptr && !spare->chunks.empty()) {
        chunk = std::move(spare->chunks.back());
        spare->chunks.pop_back();
    } else {
        chunk.reset(new Chunk);  // the storage stays as it comes
    }
    std::fill(std::begin(chunk->used), std::end(chunk->used), std::uint64_t{0});
    m_chunks.push_back(std::move(chunk));
}

// Keys at or above first_dense are looked for by their bit first. Lower keys, and dense keys
// without a set bit, fall back to the sparse map, which is skipped when empty.
KeyEntry* KeyTable::find(std::uint32_t key)
{
    if (key >= first_dense) {
        const std::size_t index = key - first_dense;
        if (index < m_dense_size && used_(index))
            return dense_(index);
    }
    if (m_sparse.empty())
        return nullptr;
    auto found = m_sparse.find(key);
    return found != m_sparse.end() ? &found->second : nullptr;
}

// A dense key is stored densely only inside the present dense size or below twice the dense
// entries in use plus dense_slack. With 10 entries in use, indexes below 20 + dense_slack qualify,
// while a key a million places further on goes to the map.
KeyEntry* KeyTable::insert(std::uint32_t key, const KeyEntry& entry)
{
    if (key >= first_dense) {
        const std::size_t index = key - first_dense;
        // The dense part grows only in step with the keys it holds, so that damaged keys spread far
        // apart cannot make it huge.
        if (index < m_dense_size || index < 2 * m_dense_used + dense_slack) {
            while (index >= m_chunks.size() * chunk_size)
                add_chunk_();
            m_dense_size = std::max(m_dense_size, index + 1);
            // The key may have gone to the map earlier, while it still lay too far out; removing
            // it there keeps each key in one place only.
            if (!m_sparse.empty())
                m_sparse.erase(key);
            const std::size_t at = index & (chunk_size - 1);
            std::uint64_t& used = m_chunks[index >> chunk_bits]->used[at / 64];
            const std::uint64_t bit = std::uint64_t{1} << (at % 64);
            if ((used & bit) == 0) {
                used |= bit;
                ++m_dense_used;
            }
            Chunk& chunk = *m_chunks[index >> chunk_bits];
            // Placement new over the raw bytes, overwriting any entry already at that place; the
            // static_assert above is why no destructor has to run first.
            return ::new (chunk.storage + at * sizeof(KeyEntry)) KeyEntry(entry);
        }
    }
    // Creates the map entry or overwrites an existing one.
    KeyEntry& stored = m_sparse[key];
    stored = entry;
    return &stored;
}

// A dense key is removed by clearing its bit only: m_dense_size does not shrink and the bytes stay
// as they are.
void KeyTable::erase(std::uint32_t key)
{
    if (key >= first_dense) {
        const std::size_t index = key - first_dense;
        if (index < m_dense_size && used_(index)) {
            const std::size_t at = index & (chunk_size - 1);
            m_chunks[index >> chunk_bits]->used[at / 64] &= ~(std::uint64_t{1} << (at % 64));
            --m_dense_used;
            return;
        }
    }
    m_sparse.erase(key);
}

// Up to max_spare_chunks chunks go to the thread's spares; the rest, still owned by their
// unique_ptrs, are freed by m_chunks.clear(). An empty table does not call spares() at all, so the
// thread's spares are not built for it.
void KeyTable::clear()
{
    if (SpareTables* spare = m_chunks.empty() ? nullptr : spares()) {
        for (auto& chunk : m_chunks) {
            if (spare->chunks.size() >= max_spare_chunks)
                break;
            spare->chunks.push_back(std::move(chunk));
        }
    }
    m_chunks.clear();
    m_dense_size = 0;
    m_dense_used = 0;
    m_sparse.clear();
}

namespace {
// The first slot array holds between 1024 and 32768 slots.
constexpr std::size_t min_slots = 1024;
constexpr std::size_t max_first_slots = std::size_t{1} << 15;
} // namespace

AddressKeys::~AddressKeys()
{
    release_();
}

// The vectors go to the spares only when their total capacity lies between zero and
// max_spare_index_bytes, and only when their slot capacity exceeds the slot capacity the spares
// hold now. After the swap, this object holds the older spare vectors, which are freed with it.
void AddressKeys::release_()
{
    const std::size_t bytes = m_addresses.capacity() * sizeof(const void*) + m_slots.capacity() * sizeof(std::uint32_t);
    if (bytes == 0 || bytes > max_spare_index_bytes)
        return;
    SpareTables* spare = spares();
    if (spare == nullptr || m_slots.capacity() <= spare->slots.capacity())
        return;
    m_addresses.clear();
    m_slots.clear();
    spare->addresses.swap(m_addresses);
    spare->slots.swap(m_slots);
}

// Doubles the slot array and rehashes every address into it. The first growth may first take the
// spare vectors, but only while this table holds no addresses, since the swap replaces them. The
// first size is the slot capacity at hand rounded down to a power of two and bounded: a capacity
// of 5000 gives 4096 slots, 100 gives 1024 and 100000 gives 32768.
void AddressKeys::grow_()
{
    std::size_t size = m_slots.size() * 2;
    if (m_slots.empty()) {
        SpareTables* spare = m_addresses.empty() ? spares() : nullptr;
        if (spare != nullptr && spare->slots.capacity() > m_slots.capacity()) {
            spare->addresses.swap(m_addresses);
            spare->slots.swap(m_slots);
        }
        // As large as the memory at hand allows (within bounds): the stream before was likely of
        // about the same size.
        size = std::max(min_slots, std::min(std::bit_floor(m_slots.capacity()), max_first_slots));
    }
    m_slots.assign(size, 0);
    // 64 minus log2 of the slot count: 54 for 1024 slots.
    m_shift = 64 - std::countr_zero(m_slots.size());
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t index = 0; index < m_addresses.size(); ++index) {
        std::size_t at = home_(m_addresses[index]);
        while (m_slots[at] != 0)
            at = (at + 1) & mask;
        // A slot holds an address's index plus one, so 0 always means empty.
        m_slots[at] = static_cast<std::uint32_t>(index + 1);
    }
    // Forgotten because every slot position has just changed.
    m_missed = nullptr;
}

// Keeps the slots at most half full, probing linearly from the home slot. With 512 addresses in
// 1024 slots, the 513th address first grows the array to 2048.
void AddressKeys::insert_slow_(const void* address)
{
    if ((m_addresses.size() + 1) * 2 > m_slots.size())
        grow_();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = home_(address);
    while (m_slots[at] != 0)
        at = (at + 1) & mask;
    m_missed = nullptr;
    m_addresses.push_back(address);
    m_slots[at] = static_cast<std::uint32_t>(m_addresses.size());
}

// vector::clear keeps the capacities, so the next grow_ sizes its first array from them.
void AddressKeys::clear()
{
    m_addresses.clear();
    m_slots.clear();
    m_missed = nullptr;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Registry

void Registry::reset()
{
    reset_objects();
    reset_factories();
}

// Names are cached per type_info address, and the last type asked for is remembered with a pointer
// to its cached name.
const std::string& Registry::look_up_name_(const std::type_info& type)
{
    auto found = m_type_names.find(&type);
    if (found == m_type_names.end())
        found = m_type_names.emplace(&type, stored_name(type)).first;
    m_last_type = &type;
    m_last_type_name = &found->second;
    return found->second;
}

// Remembers the buffer with its dynamic type and its StreamBufEx view; a null buffer leaves both
// of these null.
void Registry::cast_buffer_(std::streambuf* buffer)
{
    m_buffer = buffer;
    m_buffer_type = buffer ? &typeid(*buffer) : nullptr;
    m_extended_buffer = dynamic_cast<StreamBufEx*>(buffer);
}

void delete_registry(Registry* registry)
{
    delete registry;
}

BasicRegistry::BasicRegistry()
{
    // A non-null basic() lets write_record call this class's write_header directly, without the
    // virtual call.
    m_basic = this;
    m_names.reserve(100);
}

// Forgets the keys read, the addresses written and the order counter, but keeps the factory names
// and ids.
void BasicRegistry::reset_objects()
{
    m_keys.clear();
    m_written.clear();
    m_next_order = 0;
}

// m_last_id 0 means no name is cached, which look_up_id_ checks before comparing names.
void BasicRegistry::reset_factories()
{
    m_factories.clear();
    m_names.clear();
    m_last_name.clear();
    m_last_own_name = nullptr;
    m_last_id = 0;
    m_last_id_size = 0;
}

bool BasicRegistry::write_header(OStream& out, const void* address, std::string_view name, bool untracked,
                                 const std::uint32_t* trailer)
{
    return write_header(out, extended_buffer(out.rdbuf()), address, name, untracked, trailer);
}

// The common record first: an object not written before, of a class named before, whose header
// fits the put area; everything else takes write_header_.
bool BasicRegistry::write_header(OStream& out, StreamBufEx* buffer, const void* address, std::string_view name,
                                 bool untracked, const std::uint32_t* trailer)
{
    // Null objects, untracked objects, empty names and buffers without a put area of their own
    // take the general path.
    if (address == nullptr || untracked || buffer == nullptr || name.empty())
        return write_header_(out, address, name, untracked, trailer);
    // An address written before gets only its key; false tells the caller that no data follows.
    if (const std::uint32_t known = m_written.find(address); known != 0) {
        out.write(known);
        return false;
    }
    // 0 means a name not yet written, which the general path then writes in full.
    const std::uint32_t id = known_id_(name);
    // Key, factory id (4 bytes for Registry2, 8 for Registry1) and the optional placeholder: 12
    // bytes for Registry2 with sizes on.
    const std::size_t size = 4 + m_last_id_size + (trailer ? 4 : 0);
    // A null answer, meaning no room in the put area, sends the record down the general path.
    char* room = id != 0 && out.usable() ? buffer->reserve_put(size) : nullptr;
    if (room == nullptr)
        return write_header_(out, address, name, untracked, trailer);
    // Straight into the put area, from registers.
    store_u32(room, m_written.next_key());
    // The fixed-length copy in the common four-byte case becomes a single move.
    if (m_last_id_size == 4)
        std::memcpy(room + 4, m_last_id_bytes, 4);
    else
        std::memcpy(room + 4, m_last_id_bytes, m_last_id_size);
    if (trailer)
        store_u32(room + 4 + m_last_id_size, *trailer);
    buffer->commit_put(size);
    // Entered before the data, so that the object's own data can refer to it.
    m_written.insert(address);
    return true;
}

bool BasicRegistry::write_header_(OStream& out, const void* address, std::string_view name, bool untracked,
                                  const std::uint32_t* trailer)
{
    // The null key has no factory and no data after it.
    if (address == nullptr) {
        out.write(null_key);
        return false;
    }
    // Untracked records are never entered in m_written, so the same address is written in full
    // each time; true means its data follows.
    if (untracked) {
        if (name.empty())
            empty_name_();
        return out.write(untracked_key) && write_factory(out, name) && (!trailer || out.write(*trailer));
    }
    if (const std::uint32_t known = m_written.find(address); known != 0) {
        out.write(known);
        return false;
    }
    // Checked before anything is written: a caller that catches the error keeps a sound stream.
    if (name.empty())
        empty_name_();
    const std::uint32_t key = m_written.next_key();
    if (const std::uint32_t id = known_id_(name); id != 0) {
        // One write: most records are of a class named before.
        unsigned char bytes[16];
        detail::store_le(key, bytes);
        std::memcpy(bytes + 4, m_last_id_bytes, m_last_id_size);
        const std::size_t size = 4 + m_last_id_size + (trailer ? 4 : 0);
        if (trailer)
            detail::store_le(*trailer, bytes + 4 + m_last_id_size);
        if (!out.write_bytes(bytes, size)) {
            s_log_error << "Failed to write factory id." << std::endl;
            return false;
        }
    } else if (!out.write(key) || !write_factory(out, name) || (trailer && !out.write(*trailer))) {
        return false;
    }
    // Entered before the data, so that the object's own data can refer to it.
    m_written.insert(address);
    return true;
}

// Answers from the cached last name when it matches, and from the name map otherwise; 0 means the
// name is unknown. m_last_own_name is set to the name's data only for names is_own_name accepts.
std::uint32_t BasicRegistry::look_up_id_(std::string_view name)
{
    if (m_last_id != 0) {
        if (name == m_last_name) {
            m_last_own_name = is_own_name(name) ? name.data() : nullptr;
            return m_last_id;
        }
    }
    auto found = m_names.find(name);
    if (found == m_names.end())
        return 0;
    remember_(name, found->second);
    return found->second;
}

// The id bytes are encoded again only when the id changes.
void BasicRegistry::remember_(std::string_view name, std::uint32_t id)
{
    if (id != m_last_id) {
        m_last_name.assign(name);
        m_last_own_name = is_own_name(name) ? name.data() : nullptr;
        m_last_id = id;
        m_last_id_size = encode_id_(id, m_last_id_bytes);
    }
}

// New ids count from 1 in the order names are first written, so the third distinct name gets 3;
// read_name_ appends names in the same order, which keeps id n at m_factories[n - 1]. A name
// enters the map only after it was written, so a failed write assigns no id.
bool BasicRegistry::write_factory(OStream& out, std::string_view name)
{
    std::uint32_t id = known_id_(name);
    if (id == 0) {
        if (name.empty())
            empty_name_();
        id = static_cast<std::uint32_t>(m_names.size() + 1);
        if (!write_name_(out, name)) {
            s_log_error << "Failed to write factory name." << std::endl;
            return false;
        }
        m_names.emplace(std::string(name), id);
    } else if (!out.write_bytes(m_last_id_bytes, m_last_id_size)) {
        s_log_error << "Failed to write factory id." << std::endl;
        return false;
    }
    remember_(name, id);
    return true;
}

// A failed read or the null key returns with only the key set and the kind at its initial value.
Registry::Header BasicRegistry::read_header(IStream& in, bool warn)
{
    Header header;
    if (!read_u32(in, extended_buffer(in.rdbuf()), header.key) || header.key == null_key)
        return header;
    // The untracked key is never looked up; any other known key is a reference, and an unknown key
    // has its factory reference next.
    if (header.key != untracked_key) {
        if (KeyEntry* entry = m_keys.find(header.key)) {
            header.kind = Header::reference;
            header.entry = entry;
            return header;
        }
    }
    header.factory = read_factory(in, warn);
    // The kind becomes fresh even when the factory is null (an unknown name), as long as the
    // stream is still usable.
    if (in.usable())
        header.kind = Header::fresh;
    return header;
}

// True only when a new record's header has been consumed and its data follows.
bool BasicRegistry::skip_header(IStream& in)
{
    std::uint32_t key = 0;
    if (!in.read(key) || key == null_key)
        return false;
    if (key != untracked_key && m_keys.find(key) != nullptr)
        return false;
    read_factory(in, false);
    return in.usable();
}

// Each stored entry gets the next order number, which lose_keys_since compares; the null and
// untracked keys are never stored.
KeyEntry* BasicRegistry::register_object(std::uint32_t key, const KeyEntry& entry)
{
    if (key == untracked_key || key == null_key)
        return nullptr;
    KeyEntry* stored = m_keys.insert(key, entry);
    stored->order = m_next_order++;
    return stored;
}

void BasicRegistry::forget_key(std::uint32_t key)
{
    if (key != untracked_key)
        m_keys.erase(key);
}

KeyEntry* BasicRegistry::find_key(std::uint32_t key)
{
    return key == untracked_key ? nullptr : m_keys.find(key);
}

// Walks the whole table, marking every entry registered at or after mark as lost.
void BasicRegistry::lose_keys_since(std::uint64_t mark)
{
    m_keys.for_each([mark](KeyEntry& entry) {
        if (entry.order >= mark)
            entry.kind = KeyEntry::Kind::lost;
    });
}

// Ids are 1-based, so with 3 factories loaded, ids 1 to 3 resolve and 0 or 4 fail.
AbstractFactory* BasicRegistry::factory_by_id_(IStream& in, std::uint32_t id)
{
    const std::size_t count = m_factories.size();
    if (id >= 1 && id <= count)
        return m_factories[id - 1];
    const std::string start = "Invalid factory id (" + std::to_string(id) + ") while loading object. There are " +
                              std::to_string(count) + " factories loaded at ";
    s_log_error << start << "the time." << std::endl;
    const InvalidFactoryIdError error(start + "this time.");
    in.setstate(Stream::failbit, &error);
    return nullptr;
}

// The length is checked before any storage is made for the name.
AbstractFactory* BasicRegistry::read_name_(IStream& in, std::uint32_t length, bool warn)
{
    if (length == 0 || length > max_name_length) {
        const std::string text = "Invalid factory name length (" + std::to_string(length) + ").";
        s_log_error << text << std::endl;
        const InvalidFactoryNameLengthError error(text);
        in.setstate(Stream::failbit, &error);
        return nullptr;
    }
    std::string name(length, '\0');
    if (!in.read_bytes(name.data(), length)) {
        s_log_error << "Reading factory name failed." << std::endl;
        return nullptr;
    }
    AbstractFactory* factory = find_factory(name);
    // Listed even when unknown, so that the ids after it stay aligned.
    m_factories.push_back(factory);
    if (factory == nullptr && warn)
        s_log_warning << "'" << name << "' factory not found." << std::endl;
    return factory;
}

// ---- Registry1 ----

AbstractFactory* Registry1::read_factory(IStream& in, bool warn)
{
    // Registry1 layout: a non-zero first word is the length of a name that follows; a zero word is
    // followed by the id.
    std::uint32_t value = 0;
    if (!in.read(value))
        return nullptr;
    if (value != 0)
        return read_name_(in, value, warn);
    std::uint32_t id = 0;
    if (!in.read(id)) {
        s_log_error << "Failed to read factory id." << std::endl;
        return nullptr;
    }
    return factory_by_id_(in, id);
}

bool Registry1::write_name_(OStream& out, std::string_view name)
{
    // The name's length, then its bytes, with no leading zero word.
    return out.write(static_cast<std::uint32_t>(name.size())) && out.write_bytes(name.data(), name.size());
}

// A zero word, then the id: 8 bytes, the form read_factory takes as an id.
std::size_t Registry1::encode_id_(std::uint32_t id, unsigned char* bytes) const
{
    detail::store_le(std::uint32_t{0}, bytes);
    detail::store_le(id, bytes + 4);
    return 8;
}

void Registry1::empty_name_()
{
    raise(SourceLocation{"velko\\Registry1", 43, "velko::io::Registry1::write_factory"},
          Failure("Invalid attempt to store empty factory name."));
}

// ---- Registry2 ----

AbstractFactory* Registry2::read_factory(IStream& in, bool warn)
{
    // Registry2 layout: a non-zero first word is the id itself; a zero word is followed by the
    // name's length and bytes. A name seen before thus costs 4 bytes.
    std::uint32_t value = 0;
    if (!read_u32(in, extended_buffer(in.rdbuf()), value))
        return nullptr;
    if (value != 0)
        return factory_by_id_(in, value);
    std::uint32_t length = 0;
    if (!in.read(length)) {
        s_log_error << "Failed to read factory name length." << std::endl;
        return nullptr;
    }
    return read_name_(in, length, warn);
}

bool Registry2::write_name_(OStream& out, std::string_view name)
{
    return out.write(std::uint32_t{0}) && out.write(static_cast<std::uint32_t>(name.size())) &&
           out.write_bytes(name.data(), name.size());
}

// The id alone: 4 bytes.
std::size_t Registry2::encode_id_(std::uint32_t id, unsigned char* bytes) const
{
    detail::store_le(id, bytes);
    return 4;
}

void Registry2::empty_name_()
{
    raise(SourceLocation{"velko\\Registry2", 45, "velko::io::Registry2::write_factory"},
          Exception("Invalid attempt to store empty factory name."));
}

// ---------------------------------------------------------------------------------------------
// The stream's side

Registry& Stream::object_registry()
{
    // A stream without a registry gets a Registry2 on first use, adopted together with
    // delete_registry as its deleter.
    if (m_registry == nullptr)
        adopt_registry_(new Registry2, &delete_registry);
    return *m_registry;
}

namespace {

// The size placeholder of a record being written, held in the buffer's put area while the
// object's data follows it.
class HeldSize {
public:
    // Position -1 means there is nothing to hold. Otherwise the placeholder's bytes are held in
    // the buffer until the destructor releases them, however the write ends.
    HeldSize(StreamBufEx* buffer, std::int64_t at) : m_buffer(at == -1 ? nullptr : buffer)
    {
        if (m_buffer != nullptr) {
            m_field.pos = at;
            m_buffer->hold_field(m_field);
        }
    }
    ~HeldSize()
    {
        if (m_buffer != nullptr)
            m_buffer->release_field(m_field);
    }
    HeldSize(const HeldSize&) = delete;
    HeldSize& operator=(const HeldSize&) = delete;

private:
    StreamBufEx* m_buffer;
    StreamBufEx::HeldField m_field;
};

inline __attribute__((always_inline)) bool write_record(OStream& out, Registry& registry, const Object* object,
                                                       std::string_view type_name, bool untracked)
{
    // The state is looked at often: reached once through the virtual base.
    Stream& stream = out;
    // The whole object's address: the same object written through any of its bases is one object.
    const void* address = object ? dynamic_cast<const void*>(object) : nullptr;
    // Non-null for BasicRegistry, whose write_header then runs directly.
    BasicRegistry* basic = registry.basic();
    if (basic != nullptr && address != nullptr)
        basic->prefetch_key(address);
    const bool tracing = s_tracing.load(std::memory_order_relaxed);
    const bool sized = (stream.flags() & Stream::flag_object_sizes) != 0;
    // no_size goes out as the header's trailer and stays there unless the real size is filled in
    // below.
    const std::uint32_t placeholder = no_size;
    const std::uint32_t* trailer = sized ? &placeholder : nullptr;
    StreamBufEx* buffer = registry.extended_buffer(stream.rdbuf());
    // False means a null object or a reference: no data follows.
    if (!(basic ? basic->write_header(out, buffer, address, type_name, untracked, trailer)
                : registry.write_header(out, address, type_name, untracked, trailer))) {
        if (tracing)
            trace_line("<reference/>");
        // A reference or null record counts as written when the stream is still usable.
        return stream.usable();
    }
    if (tracing)
        trace_open(type_name);
    if (sized) {
        // Where the placeholder went: just behind the header.
        const std::int64_t after = output_position(out, buffer);
        // The placeholder is the last four bytes of the header.
        const std::int64_t at = after == -1 ? -1 : after - 4;
        const HeldSize held(buffer, at);
        if (stream.usable())
            object->write(out);
        if (stream.usable()) {
            // The size is filled in afterwards: in the buffer while the placeholder still waits
            // there, else by seeking back; a buffer that cannot go back keeps the placeholder,
            // which a reader can read but not skip.
            const std::int64_t end = output_position(out, buffer);
            // For example, a placeholder at 100 and an end at 164 give 60 bytes of data.
            const std::int64_t size = end - at - 4;
            char bytes[4];
            store_u32(bytes, static_cast<std::uint32_t>(size));
            // An unknown position, or a size that does not fit in four bytes below no_size, leaves
            // the placeholder and marks data loss.
            if (at == -1 || end == -1 || size < 0 || size >= std::int64_t{no_size}) {
                stream.setstate(Stream::datalossbit);
            } else if (buffer != nullptr && buffer->patch(at, bytes, sizeof bytes)) {
                // Filled in where it waits.
            } else if (out.seek(at) != at) {
                stream.setstate(Stream::datalossbit);
            } else {
                // Seeks back, writes the size and seeks to the end again; failing to return sets
                // failbit.
                out.write_bytes(bytes, sizeof bytes);
                if (out.seek(end) != end)
                    stream.setstate(Stream::failbit);
            }
        }
    } else {
        object->write(out);
    }
    if (tracing)
        trace_line("</object>");
    return stream.usable();
}

} // namespace

bool OStream::write_object(const Object* object, std::string_view type_name, bool untracked)
{
    return write_record(*this, object_registry(), object, type_name, untracked);
}

// Writes under the name the registry has for type rather than a name given by the caller.
bool detail::write_object_as(OStream& out, const Object* object, const std::type_info& type)
{
    Registry& registry = out.object_registry();
    return write_record(out, registry, object, registry.name_of(type), false);
}

// The length goes out as the header's trailer whether or not sizes are on, and the bytes follow
// only for a new record.
bool OStream::write_pod_pointer(const void* block, std::uint32_t length, std::string_view type_name,
                                bool untracked)
{
    Registry& registry = object_registry();
    if (registry.write_header(*this, block, type_name, untracked, &length))
        write_bytes(block, length);
    return usable();
}

Object* IStream::read_object(AbstractFactory* factory)
{
    return detail::read_object_record(*this, factory, nullptr).object;
}

// Same record shape as write_pod_pointer: key, factory reference, length, bytes. A reference
// answers the earlier block without copying it, and a skipped record answers null.
void* IStream::read_pod_pointer(AbstractFactory* given, std::uint32_t* length_out)
{
    Registry& registry = object_registry();
    const Registry::Header header = registry.read_header(*this, given == nullptr);
    if (header.kind == Registry::Header::none)
        return nullptr;
    if (header.kind == Registry::Header::reference) {
        const KeyEntry& entry = *header.entry;
        if (entry.kind == KeyEntry::Kind::block && !entry.counter) {
            if (length_out)
                *length_out = entry.length;
            return entry.address;
        }
        if (entry.kind == KeyEntry::Kind::skipped && !entry.counter)
            return nullptr;
        detail::fail(*this, "Key " + key_text(header.key) + " does not name a plain data block.");
        return nullptr;
    }
    // The length is always present, since the writer always puts it in the trailer.
    std::uint32_t length = 0;
    if (!read(length))
        return nullptr;
    AbstractFactory* factory = given ? given : header.factory;
    // A factory that makes objects is refused here, as read_object_record refuses one that does
    // not.
    if (factory != nullptr && factory->makes_objects()) {
        detail::fail(*this, "Data block " + key_text(header.key) + " names the class '" + factory->name() + "'.");
        return nullptr;
    }
    // The bytes go into the factory's storage: exactly as many as it holds (a factory that does
    // not say takes none).
    if (factory != nullptr && factory->object_size() != length) {
        detail::fail(*this, "Data block " + key_text(header.key) + " holds " + std::to_string(length) +
                                " bytes where " + std::to_string(factory->object_size()) + " are expected.");
        return nullptr;
    }
    // Storage comes from the factory when there is one, and otherwise from read_allocated_block; a
    // failed or throwing read gives the factory's storage back through destroy.
    void* block = nullptr;
    if (factory != nullptr) {
        block = factory->create_obj();
        bool read = false;
        try {
            read = read_bytes(block, length);
        } catch (...) {
            factory->destroy(block);
            throw;
        }
        if (!read) {
            factory->destroy(block);
            return nullptr;
        }
    } else {
        block = read_allocated_block(*this, length);
        if (block == nullptr)
            return nullptr;
    }
    // Registered so that later references to this key answer the same block.
    KeyEntry entry;
    entry.kind = KeyEntry::Kind::block;
    entry.address = block;
    entry.length = length;
    registry.register_object(header.key, entry);
    if (length_out)
        *length_out = length;
    return block;
}

// ---------------------------------------------------------------------------------------------
// Reading object records

namespace detail {

// Logs the message and sets failbit with an ObjectStreamError carrying it.
void fail(IStream& in, const std::string& message)
{
    s_log_error << message << std::endl;
    const ObjectStreamError error(message);
    in.setstate(Stream::failbit, &error);
}

// Falls back to type_name when the class has no stored name.
std::string class_name(const std::type_info& type)
{
    const std::string& stored = stored_name(type);
    return stored.empty() ? type_name(type) : stored;
}

std::string class_name(const Object* object)
{
    return object ? class_name(typeid(*object)) : std::string("null");
}

// Resolves a reference, or creates the object through the given factory or the record's factory.
// The new object's key is entered before its data is read, and the data must take exactly the
// recorded size. The type, when given, is checked for references and new objects alike.
ObjectRead read_object_record(IStream& in, AbstractFactory* given, const ObjectType* type)
{
    ObjectRead result;
    Registry& registry = in.object_registry();
    const Registry::Header header = registry.read_header(in, given == nullptr);
    result.key = header.key;
    if (header.kind == Registry::Header::none)
        return result;

    if (header.kind == Registry::Header::reference) {
        // A damaged stream may name anything here: answer only an object of the class expected.
        const KeyEntry& entry = *header.entry;
        // A record that was skipped answers null for every later reference to it, without failing.
        if (entry.kind == KeyEntry::Kind::skipped && !entry.counter)
            return result;
        if (entry.kind == KeyEntry::Kind::lost) {
            fail(in, "Object " + key_text(header.key) + " was lost with an object that failed to load.");
            return result;
        }
        if (entry.kind != KeyEntry::Kind::object) {
            fail(in, "Key " + key_text(header.key) + " names a data block where an object is expected.");
            return result;
        }
        if (type != nullptr && !type->accepts(entry.object)) {
            fail(in, "Object " + key_text(header.key) + " of class '" + class_name(entry.object) + "' is read where '" +
                         expected_text(*type) + "' is expected.");
            return result;
        }
        result.object = entry.object;
        result.address = entry.address;
        result.factory = entry.factory;
        return result;
    }

    // A factory passed by the caller takes precedence over the one named in the stream.
    AbstractFactory* factory = given ? given : header.factory;
    if (factory == nullptr) {
        // No factory: the data is skipped and the key is entered as skipped, so later references
        // also answer null; datalossbit reports the dropped object.
        if (!skip_object_data(in))
            return result;
        KeyEntry entry;
        entry.kind = KeyEntry::Kind::skipped;
        registry.register_object(header.key, entry);
        s_log_warning << "Object skipped." << std::endl;
        in.setstate(Stream::datalossbit);
        return result;
    }

    const bool sized = (in.flags() & Stream::flag_object_sizes) != 0;
    StreamBufEx* buffer = registry.extended_buffer(in.rdbuf());
    std::uint32_t size = no_size;
    std::int64_t start = -1;
    // The size is read right after the header, so start is where the data begins.
    if (sized) {
        if (!read_u32(in, buffer, size))
            return result;
        start = input_position(in, buffer);
    }
    if (!factory->makes_objects()) {
        fail(in, "Object " + key_text(header.key) + " names the class '" + factory->name() +
                     "', which is not a saved class.");
        return result;
    }
    // The depth counter lives in the registry and counts the object reads in progress.
    if (registry.read_depth() >= max_read_depth) {
        fail(in, "Object " + key_text(header.key) + " is nested deeper than " + std::to_string(max_read_depth) +
                     " objects.");
        return result;
    }
    void* address = factory->create_obj();
    Object* object = factory->object_at(address);
    // Checked before the key is entered, so a refused object leaves no entry behind.
    if (type != nullptr && !type->accepts(object)) {
        factory->destroy(address);
        fail(in, "Object " + key_text(header.key) + " of class '" + factory->name() + "' is read where '" +
                     expected_text(*type) + "' is expected.");
        return result;
    }
    result.object = object;
    result.address = address;
    result.factory = factory;
    result.created = true;
    // Taken before this object's key is entered; discard_created later marks every key from here
    // on as lost.
    result.mark = registry.mark();

    // Entered before its data is read, so that references to it from inside resolve.
    KeyEntry entry;
    entry.kind = KeyEntry::Kind::object;
    entry.address = address;
    entry.object = object;
    entry.factory = factory;
    registry.register_object(header.key, entry);

    // Raises the depth for the read and lowers it again on return or throw.
    DepthGuard depth(registry.read_depth());
    try {
        object->read(in);
        // A read that failed already said why; the position then tells nothing more.
        if (sized && size != no_size && start != -1 && in.usable()) {
            const std::int64_t end = input_position(in, buffer);
            const std::int64_t expected = start + static_cast<std::int64_t>(size);
            // For example, start 200 with size 40 expects an end at 240: an end at 236 loaded
            // less, one at 244 loaded more.
            if (end != expected) {
                const std::string line = "Object: " + factory->name() + " - " +
                                         (expected > end ? "loaded less than must" : "loaded more than must");
                error_log() << line << std::endl;
                const ObjectStreamError error(line);
                in.setstate(Stream::badbit | Stream::failbit, &error);
            }
        }
    } catch (...) {
        // The object is discarded and its keys are lost before the exception moves on.
        discard_created(in, result);
        throw;
    }
    return result;
}

// Only objects this read created are discarded; a reference result, or one with no object, is left
// alone.
void discard_created(IStream& in, const ObjectRead& read) noexcept
{
    if (!read.created || read.object == nullptr)
        return;
    // Whatever was read inside the object may go with it: none of it may be answered again.
    if (Registry* registry = in.registry())
        registry->lose_keys_since(read.mark);
    // An object that read a shared pointer to itself belongs to that pointer's owner already, which
    // the stream keeps: it goes with it, not twice.
    try {
        if (in.boost_registry().find_shared(dynamic_cast<const void*>(read.object)))
            return;
    } catch (...) {
        // No room for the registry: none was made, so no shared pointer owns the object.
    }
    // The factory's own destroy, given the address create_obj returned rather than the Object
    // pointer.
    read.factory->destroy(read.address);
}

} // namespace detail

} // namespace velko::io
