/*
 * Wraps a heap-held std::set of key names that every constructor and both assignments keep
 * non-null, so each member dereferences m_keys without a check. Copies duplicate the set, while
 * moves swap pointers and leave the source holding an empty set. The binary form and the dump walk
 * the keys in the set's byte-wise order.
 */
#include "logic/catalogue/KeysSet.h"

#include <algorithm>
#include <ostream>

#include "base/Log.h"
#include "base/Stream.h"

namespace velko::game::logic {

namespace {
const Logger s_log_info("Logic.KeysHolder", Logger::info_flag);
}

KeysSet::KeysSet() : m_keys(std::make_unique<Keys>()) {}

KeysSet::KeysSet(std::initializer_list<std::string> keys) : m_keys(std::make_unique<Keys>(keys)) {}

KeysSet::KeysSet(const KeysSet& other) : m_keys(std::make_unique<Keys>(*other.m_keys)) {}

// The moved-from set stays valid and empty.
KeysSet::KeysSet(KeysSet&& other) noexcept : m_keys(std::make_unique<Keys>())
{
    m_keys.swap(other.m_keys);
}

KeysSet& KeysSet::operator=(const KeysSet& other)
{
    if (this != &other)
        *m_keys = *other.m_keys;
    return *this;
}

KeysSet& KeysSet::operator=(KeysSet&& other) noexcept
{
    if (this != &other) {
        // After the swap, the source holds this set's old keys, and clearing them leaves the
        // source empty but still allocated.
        m_keys.swap(other.m_keys);
        other.m_keys->clear();
    }
    return *this;
}

KeysSet::~KeysSet() = default;

void KeysSet::insert(const std::string& name)
{
    m_keys->insert(name);
}

void KeysSet::clear()
{
    m_keys->clear();
}

bool KeysSet::includes(const KeysSet& other) const
{
    // std::includes needs both ranges sorted by one order; two std::set<std::string> always are,
    // so this is a single merge walk.
    return std::includes(m_keys->begin(), m_keys->end(), other.m_keys->begin(), other.m_keys->end());
}

bool KeysSet::contains(const std::string& name) const
{
    return m_keys->count(name) != 0;
}

bool KeysSet::operator==(const KeysSet& other) const
{
    return *m_keys == *other.m_keys;
}

void KeysSet::write(io::OStream& out) const
{
    out.write(version);
    if (!out.write_count(m_keys->size()))
        return;
    for (const std::string& key : *m_keys) {
        if (!out.usable())
            break;
        out.write_string(key);
    }
}

void KeysSet::read(io::IStream& in)
{
    m_keys->clear();
    unsigned char stored_version = 0;
    if (!in.read(stored_version))
        return;
    std::uint32_t count = 0;
    if (!in.read_count(count, false))
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        if (!in.read_string(key) || !in.usable())
            break;
        // Repeated keys in the stream collapse: a count of 3 with one key given twice leaves two
        // keys.
        m_keys->insert(std::move(key));
    }
}

void KeysSet::dump() const
{
    s_log_info << "Dumping keys..." << std::endl;
    for (const std::string& key : *m_keys)
        s_log_info << key << std::endl;
}

} // namespace velko::game::logic
