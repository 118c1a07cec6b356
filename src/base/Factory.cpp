/*
 * Keeps two process-wide registries of factories, one keyed by stored name and one by class, plus
 * each thread's stack of clone maps. A factory registering under a taken name or class shadows the
 * one there and remembers it, and unregistering puts that one back, even when factories leave out
 * of order. find_factory tries the exact name and then its short namespace form. clone_obj finds
 * the factory through the class table and records the copy in the current map before
 * copy-constructing, so copy constructors that reach the same object through clone_shared get the
 * copy in progress.
 */
#include "base/Factory.h"

#include <typeindex>

namespace velko {

namespace {

// Both tables are built during static initialisation and read afterwards, so they take no lock.
// They are never destroyed: static factories unregister while the process ends.
std::unordered_map<std::string, AbstractFactory*>& name_table()
{
    static auto* table = new std::unordered_map<std::string, AbstractFactory*>(100);
    return *table;
}

std::unordered_map<std::type_index, AbstractFactory*>& type_table()
{
    static auto* table = new std::unordered_map<std::type_index, AbstractFactory*>(100);
    return *table;
}

// Takes factory out of the chain of factories shadowing one another under key (newest in the
// table, each linking to the one it shadows through next). The chain is normally undone newest
// first; a factory leaving out of order must not take the others with it.
template <class Table, class Key, class Next>
void unlink(Table& table, const Key& key, AbstractFactory* factory, AbstractFactory* predecessor, Next next)
{
    auto found = table.find(key);
    if (found == table.end())
        return;
    // The factory is the newest in the chain, so its predecessor takes the slot; when it shadowed
    // nothing, the key is erased.
    if (found->second == factory) {
        if (predecessor)
            found->second = predecessor;
        else
            table.erase(found);
        return;
    }
    // Otherwise walk from the newest entry to the factory that shadows this one and link that one
    // past it. For the chain C→B→A, B leaving makes C link to A, and the table keeps C.
    for (AbstractFactory* newer = found->second; newer != nullptr; newer = *next(newer)) {
        if (*next(newer) == factory) {
            *next(newer) = predecessor;
            return;
        }
    }
}

// The top of this thread's stack of clone maps: each CloneMap pushes itself here when made and
// pops itself when destroyed.
thread_local CloneMap* t_current_clone_map = nullptr;

constexpr struct {
    std::string_view from;
    std::string_view to;
} namespace_aliases[] = {
    {"windows::", "win::"},
    {"graphics::", "g::"},
    {"mathematics::", "math::"},
    {"scene_graph::", "sg::"},
    {"direct3d::", "d3d::"},
};

} // namespace

AbstractFactory::~AbstractFactory()
{
    unregister();
}

io::Object* AbstractFactory::object_at(void*) const
{
    return nullptr;
}

void AbstractFactory::register_name(std::string name)
{
    // Dropping any earlier registration first means re-registering under a new name leaves no
    // links in the old chain.
    unregister();
    m_name = std::move(name);
    if (m_name.empty())
        return;
    auto& names = name_table();
    // The newest factory takes the slot and keeps the previous occupant as its predecessor. If A
    // holds "x" and B registers "x", the table maps "x" to B and B's predecessor is A.
    auto [slot, inserted] = names.try_emplace(m_name, this);
    m_predecessor = inserted ? nullptr : slot->second;
    slot->second = this;
    // Factories without a class (helpers) are found only by name; the class table is filled only
    // for a non-empty name.
    if (m_type != nullptr) {
        auto [type_slot, type_inserted] = type_table().try_emplace(std::type_index(*m_type), this);
        m_type_predecessor = type_inserted ? nullptr : type_slot->second;
        type_slot->second = this;
    }
    m_registered = true;
}

void AbstractFactory::unregister()
{
    // The flag makes a second call a no-op, as when the destructor runs after an explicit
    // unregister.
    if (!m_registered)
        return;
    m_registered = false;
    unlink(name_table(), m_name, this, m_predecessor, [](AbstractFactory* f) { return &f->m_predecessor; });
    if (m_type != nullptr)
        unlink(type_table(), std::type_index(*m_type), this, m_type_predecessor,
               [](AbstractFactory* f) { return &f->m_type_predecessor; });
    m_predecessor = nullptr;
    m_type_predecessor = nullptr;
}

std::string normalize_factory_name(std::string_view name)
{
    std::string result(name);
    for (const auto& alias : namespace_aliases) {
        // Aliases are applied in table order, each over the whole text. The search resumes after
        // the inserted short form, so text already replaced is not scanned again: "class
        // velko::graphics::Mesh" becomes "class velko::g::Mesh".
        for (std::size_t at = result.find(alias.from); at != std::string::npos;
             at = result.find(alias.from, at + alias.to.size()))
            result.replace(at, alias.from.size(), alias.to);
    }
    return result;
}

AbstractFactory* find_factory(std::string_view name)
{
    const auto& names = name_table();
    const std::string key(name);
    if (auto found = names.find(key); found != names.end())
        return found->second;
    const std::string normalized = normalize_factory_name(name);
    // A name with no long forms would give the same failed lookup again.
    if (normalized == key)
        return nullptr;
    auto found = names.find(normalized);
    return found != names.end() ? found->second : nullptr;
}

AbstractFactory* factory_of(const std::type_info& type)
{
    const auto& types = type_table();
    auto found = types.find(std::type_index(type));
    return found != types.end() ? found->second : nullptr;
}

const std::string& stored_name(const std::type_info& type)
{
    // A function-level static keeps the returned reference valid after the call.
    static const std::string none;
    const AbstractFactory* factory = factory_of(type);
    return factory ? factory->name() : none;
}

// ---------------------------------------------------------------------------------------------

FactoryExc::FactoryExc(std::string subject, int kind)
    : Exception(("Factory<" + subject + "> not found").c_str()), m_subject(std::move(subject)), m_kind(kind)
{
}

void throw_factory_exception(const std::string& subject)
{
    raise(SourceLocation{"velko\\AbstractFactory", 296, "velko::throw_factory_exception"}, FactoryExc(subject));
}

void throw_factory_exception(const char* subject)
{
    // A null subject is reported as an empty one.
    raise(SourceLocation{"velko\\AbstractFactory", 291, "velko::throw_factory_exception"},
          FactoryExc(subject ? subject : ""));
}

// ---------------------------------------------------------------------------------------------

CloneMap::CloneMap() : m_previous(t_current_clone_map)
{
    t_current_clone_map = this;
}

CloneMap::~CloneMap()
{
    // Restores the map that was current at construction, so maps have to end in reverse order of
    // creation, as scoped locals do.
    t_current_clone_map = m_previous;
}

void* CloneMap::find(const void* source) const
{
    auto found = m_copies.find(source);
    return found != m_copies.end() ? found->second : nullptr;
}

CloneMap* current_clone_map()
{
    return t_current_clone_map;
}

void* clone_obj(const void* whole, const std::type_info& type, CloneMap* map)
{
    // A null source yields a null copy without needing a factory.
    if (whole == nullptr)
        return nullptr;
    AbstractFactory* factory = factory_of(type);
    if (factory == nullptr)
        throw_factory_exception(type_name(type));
    // A factory registered for the class but making another would copy into storage of the wrong size.
    if (factory->type() == nullptr || *factory->type() != type)
        throw_factory_exception(factory->name());
    void* storage = factory->allocate();
    if (storage == nullptr)
        throw_factory_exception(factory->name());
    // The entry goes in before the copy constructor runs, so a nested clone_shared of a
    // back-reference to this object finds the storage instead of copying again.
    if (map)
        map->add(whole, storage);
    try {
        return factory->uninitialized_copy(storage, whole);
    } catch (...) {
        if (map)
            map->remove(whole);
        ::operator delete(storage);
        throw;
    }
}

} // namespace velko
