#pragma once
// The set of key names that objects, presentations and places carry. Keys are Windows-1251 bytes,
// ordered byte-wise.
#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class KeysSet {
public:
    using Keys = std::set<std::string>;
    using const_iterator = Keys::const_iterator;

    static constexpr unsigned char version = 0;

    KeysSet();
    KeysSet(std::initializer_list<std::string> keys);
    KeysSet(const KeysSet& other);
    KeysSet(KeysSet&& other) noexcept;
    KeysSet& operator=(const KeysSet& other);
    KeysSet& operator=(KeysSet&& other) noexcept;
    ~KeysSet();

    // A name already present changes nothing.
    void insert(const std::string& name);
    void clear();
    // Every key of other is here; an empty other is always included.
    bool includes(const KeysSet& other) const;
    bool contains(const std::string& name) const;

    bool empty() const { return m_keys->empty(); }
    std::size_t size() const { return m_keys->size(); }
    const_iterator begin() const { return m_keys->begin(); }
    const_iterator end() const { return m_keys->end(); }
    const Keys& keys() const { return *m_keys; }

    bool operator==(const KeysSet& other) const;

    // Version byte 0, int32 count, the keys in order as strings.
    void write(io::OStream& out) const;
    // Clears, then reads keys until the count is reached or the stream fails (keeping those read).
    void read(io::IStream& in);

    // "Dumping keys..." and one line per key on the info level of "Logic.KeysHolder".
    void dump() const;

private:
    // Held on the heap so that records embedding a set stay small; never null.
    std::unique_ptr<Keys> m_keys;
};

} // namespace velko::game::logic
