#include "base/ObjectStream.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>

#include "base/Log.h"

namespace velko::io {

namespace {

Logger s_log_error("velko.io", Logger::error_flag);
Logger s_log_warning("velko.io", Logger::warning_flag);

constexpr std::uint32_t no_size = 0xFFFFFFFFu;
// Deeper nesting than any saved graph has: only damaged data gets there, and recursing on would
// exhaust the stack.
constexpr int max_read_depth = 1000;
// Plain-data blocks whose length the buffer cannot confirm are read in steps of this size.
constexpr std::size_t block_step = std::size_t{1} << 20;

// The tracer writes to a detached stream until it is given a file; it is asked only while on.
std::atomic<bool> s_tracing{false};

LogFileBuf& trace_buffer()
{
    static LogFileBuf buffer;
    return buffer;
}

const Logger& tracer()
{
    static LogStream stream(trace_buffer());
    static Logger logger(&stream, Logger::info_flag);
    return logger;
}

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
    if (!in.check_remaining(length))
        return nullptr;
    std::vector<char> staged;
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
    void* block = Allocator::allocate(length != 0 ? length : 1);
    if (!staged.empty()) {
        std::memcpy(block, staged.data(), length);
        return block;
    }
    bool read = false;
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
// may move it, and a file buffer asks the system.
std::int64_t output_position(OStream& out, StreamBufEx* buffer)
{
    if (buffer != nullptr && (out.rdstate() & Stream::failbit) == 0) {
        const std::int64_t position = buffer->put_position();
        if (position != -1)
            return position;
    }
    return out.tell();
}

std::int64_t input_position(IStream& in, StreamBufEx* buffer)
{
    if (buffer != nullptr && (in.rdstate() & Stream::failbit) == 0) {
        const std::int64_t position = buffer->get_position();
        if (position != -1)
            return position;
    }
    return in.tell();
}

std::string expected_text(const detail::ObjectType& type)
{
    return detail::class_name(*type.type);
}

} // namespace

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

KeyEntry* KeyTable::find(std::uint32_t key)
{
    if (key >= first_dense) {
        const std::size_t index = key - first_dense;
        if (index < m_dense_size) {
            Slot& slot = dense_(index);
            if (slot.used)
                return &slot.entry;
        }
    }
    if (m_sparse.empty())
        return nullptr;
    auto found = m_sparse.find(key);
    return found != m_sparse.end() ? &found->second : nullptr;
}

KeyEntry* KeyTable::insert(std::uint32_t key, const KeyEntry& entry)
{
    if (key >= first_dense) {
        const std::size_t index = key - first_dense;
        // The dense part grows only in step with the keys it holds, so that damaged keys spread far
        // apart cannot make it huge.
        if (index < m_dense_size || index < 2 * m_dense_used + dense_slack) {
            while (index >= m_chunks.size() * chunk_size)
                m_chunks.push_back(std::make_unique<Slot[]>(chunk_size));
            m_dense_size = std::max(m_dense_size, index + 1);
            if (!m_sparse.empty())
                m_sparse.erase(key);
            Slot& slot = dense_(index);
            if (!slot.used)
                ++m_dense_used;
            slot.entry = entry;
            slot.used = true;
            return &slot.entry;
        }
    }
    KeyEntry& stored = m_sparse[key];
    stored = entry;
    return &stored;
}

void KeyTable::erase(std::uint32_t key)
{
    if (key >= first_dense) {
        const std::size_t index = key - first_dense;
        if (index < m_dense_size && dense_(index).used) {
            dense_(index) = Slot{};
            --m_dense_used;
            return;
        }
    }
    m_sparse.erase(key);
}

void KeyTable::clear()
{
    m_chunks.clear();
    m_dense_size = 0;
    m_dense_used = 0;
    m_sparse.clear();
}

std::size_t AddressKeys::slot_of_(const void* address, int shift)
{
    // Fibonacci hashing: the top bits of the product depend on every bit of the address.
    const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(address);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift);
}

std::uint32_t AddressKeys::find(const void* address) const
{
    if (m_slots.empty())
        return 0;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = slot_of_(address, m_shift);; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.address == address)
            return slot.key;
        if (slot.address == nullptr)
            return 0;
    }
}

void AddressKeys::insert(const void* address, std::uint32_t key)
{
    // At most half full, so that probes stay short.
    if ((m_size + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? std::size_t{256} : old.size() * 2, Slot{});
        m_shift = 64 - std::countr_zero(m_slots.size());
        m_size = 0;
        for (const Slot& slot : old)
            if (slot.address != nullptr)
                insert(slot.address, slot.key);
    }
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = slot_of_(address, m_shift);
    while (m_slots[at].address != nullptr)
        at = (at + 1) & mask;
    m_slots[at] = Slot{address, key};
    ++m_size;
}

void AddressKeys::clear()
{
    m_slots.clear();
    m_size = 0;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Registry

void Registry::reset()
{
    reset_objects();
    reset_factories();
}

const std::string& Registry::name_of(const std::type_info& type)
{
    if (&type == m_last_type)
        return *m_last_type_name;
    auto found = m_type_names.find(&type);
    if (found == m_type_names.end())
        found = m_type_names.emplace(&type, stored_name(type)).first;
    m_last_type = &type;
    m_last_type_name = &found->second;
    return found->second;
}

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
    m_names.reserve(100);
}

void BasicRegistry::reset_objects()
{
    m_keys.clear();
    m_written.clear();
    m_next_key = 2;
    m_next_order = 0;
}

void BasicRegistry::reset_factories()
{
    m_factories.clear();
    m_names.clear();
    m_last_name.clear();
    m_last_id = 0;
}

bool BasicRegistry::write_header(OStream& out, const void* address, std::string_view name, bool untracked,
                                 const std::uint32_t* trailer)
{
    if (address == nullptr) {
        out.write(null_key);
        return false;
    }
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
    const std::uint32_t key = m_next_key;
    if (const std::uint32_t id = known_id_(name); id != 0) {
        // One write: most records are of a class named before.
        unsigned char bytes[16];
        detail::store_le(key, bytes);
        std::size_t size = 4 + encode_id_(id, bytes + 4);
        if (trailer) {
            detail::store_le(*trailer, bytes + size);
            size += 4;
        }
        if (!out.write_bytes(bytes, size)) {
            s_log_error << "Failed to write factory id." << std::endl;
            return false;
        }
        remember_(name, id);
    } else if (!out.write(key) || !write_factory(out, name) || (trailer && !out.write(*trailer))) {
        return false;
    }
    // Entered before the data, so that the object's own data can refer to it.
    m_written.insert(address, key);
    ++m_next_key;
    return true;
}

std::uint32_t BasicRegistry::known_id_(std::string_view name) const
{
    if (m_last_id != 0 && name == m_last_name)
        return m_last_id;
    auto found = m_names.find(name);
    return found != m_names.end() ? found->second : 0;
}

void BasicRegistry::remember_(std::string_view name, std::uint32_t id)
{
    if (id != m_last_id) {
        m_last_name.assign(name);
        m_last_id = id;
    }
}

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
    } else {
        unsigned char bytes[8];
        if (!out.write_bytes(bytes, encode_id_(id, bytes))) {
            s_log_error << "Failed to write factory id." << std::endl;
            return false;
        }
    }
    remember_(name, id);
    return true;
}

Registry::Header BasicRegistry::read_header(IStream& in, bool warn)
{
    Header header;
    if (!in.read(header.key) || header.key == null_key)
        return header;
    if (header.key != untracked_key) {
        if (KeyEntry* entry = m_keys.find(header.key)) {
            header.kind = Header::reference;
            header.entry = entry;
            return header;
        }
    }
    header.factory = read_factory(in, warn);
    if (in.usable())
        header.kind = Header::fresh;
    return header;
}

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

void BasicRegistry::lose_keys_since(std::uint64_t mark)
{
    m_keys.for_each([mark](KeyEntry& entry) {
        if (entry.order >= mark)
            entry.kind = KeyEntry::Kind::lost;
    });
}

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
    return out.write(static_cast<std::uint32_t>(name.size())) && out.write_bytes(name.data(), name.size());
}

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
    std::uint32_t value = 0;
    if (!in.read(value))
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
    if (m_registry == nullptr)
        adopt_registry_(new Registry2, &delete_registry);
    return *m_registry;
}

bool OStream::write_object(const Object* object, std::string_view type_name, bool untracked)
{
    Registry& registry = object_registry();
    // The whole object's address: the same object written through any of its bases is one object.
    const void* address = object ? dynamic_cast<const void*>(object) : nullptr;
    const bool tracing = s_tracing.load(std::memory_order_relaxed);
    const bool sized = (flags() & flag_object_sizes) != 0;
    const std::uint32_t placeholder = no_size;
    if (!registry.write_header(*this, address, type_name, untracked, sized ? &placeholder : nullptr)) {
        if (tracing)
            trace_line("<reference/>");
        return usable();
    }
    if (tracing)
        trace_open(type_name);
    if (sized) {
        // Where the placeholder went: just behind the header.
        StreamBufEx* buffer = registry.extended_buffer(rdbuf());
        const std::int64_t after = output_position(*this, buffer);
        const std::int64_t at = after == -1 ? -1 : after - 4;
        if (usable())
            object->write(*this);
        if (usable()) {
            // The size is filled in afterwards: in the buffer while the placeholder still waits
            // there, else by seeking back; a buffer that cannot go back keeps the placeholder,
            // which a reader can read but not skip.
            const std::int64_t end = output_position(*this, buffer);
            const std::int64_t size = end - at - 4;
            unsigned char bytes[4];
            detail::store_le(static_cast<std::uint32_t>(size), bytes);
            if (at == -1 || end == -1 || size < 0 || size >= std::int64_t{no_size}) {
                setstate(datalossbit);
            } else if (buffer != nullptr && buffer->patch(at, bytes, sizeof bytes)) {
                // Filled in where it waits.
            } else if (seek(at) != at) {
                setstate(datalossbit);
            } else {
                write_bytes(bytes, sizeof bytes);
                if (seek(end) != end)
                    setstate(failbit);
            }
        }
    } else {
        object->write(*this);
    }
    if (tracing)
        trace_line("</object>");
    return usable();
}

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
    std::uint32_t length = 0;
    if (!read(length))
        return nullptr;
    AbstractFactory* factory = given ? given : header.factory;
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

void fail(IStream& in, const std::string& message)
{
    s_log_error << message << std::endl;
    const ObjectStreamError error(message);
    in.setstate(Stream::failbit, &error);
}

std::string class_name(const std::type_info& type)
{
    const std::string& stored = stored_name(type);
    return stored.empty() ? type_name(type) : stored;
}

std::string class_name(const Object* object)
{
    return object ? class_name(typeid(*object)) : std::string("null");
}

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

    AbstractFactory* factory = given ? given : header.factory;
    if (factory == nullptr) {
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
    std::uint32_t size = no_size;
    std::int64_t start = -1;
    if (sized) {
        if (!in.read(size))
            return result;
        start = in.tell();
    }
    if (!factory->makes_objects()) {
        fail(in, "Object " + key_text(header.key) + " names the class '" + factory->name() +
                     "', which is not a saved class.");
        return result;
    }
    if (registry.read_depth() >= max_read_depth) {
        fail(in, "Object " + key_text(header.key) + " is nested deeper than " + std::to_string(max_read_depth) +
                     " objects.");
        return result;
    }
    void* address = factory->create_obj();
    Object* object = factory->object_at(address);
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
    result.mark = registry.mark();

    // Entered before its data is read, so that references to it from inside resolve.
    KeyEntry entry;
    entry.kind = KeyEntry::Kind::object;
    entry.address = address;
    entry.object = object;
    entry.factory = factory;
    registry.register_object(header.key, entry);

    DepthGuard depth(registry.read_depth());
    try {
        object->read(in);
        // A read that failed already said why; the position then tells nothing more.
        if (sized && size != no_size && start != -1 && in.usable()) {
            const std::int64_t end = in.tell();
            const std::int64_t expected = start + static_cast<std::int64_t>(size);
            if (end != expected) {
                const std::string line = "Object: " + factory->name() + " - " +
                                         (expected > end ? "loaded less than must" : "loaded more than must");
                error_log() << line << std::endl;
                const ObjectStreamError error(line);
                in.setstate(Stream::badbit | Stream::failbit, &error);
            }
        }
    } catch (...) {
        discard_created(in, result);
        throw;
    }
    return result;
}

void discard_created(IStream& in, const ObjectRead& read) noexcept
{
    if (!read.created || read.object == nullptr)
        return;
    // Whatever was read inside the object may go with it: none of it may be answered again.
    if (Registry* registry = in.registry())
        registry->lose_keys_since(read.mark);
    read.factory->destroy(read.address);
}

} // namespace detail

} // namespace velko::io
