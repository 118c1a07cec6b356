#pragma once
// Factories of the saved classes: one static factory per class, registered under the class's stored
// name. Object streams create the objects they read through them, found by the name in the stream,
// and graph copies go through them so that an object shared inside a graph is copied once.
//
// The stored name is a literal of the form "class velko::game::logic::Mission", never the compiler's
// type name, so that files stay the same on every platform:
//     namespace { velko::Factory<Mission> s_factory("class velko::game::logic::Mission"); }
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "base/Error.h"

namespace velko {

namespace io {
class Object;
}

class AbstractFactory {
public:
    AbstractFactory(const AbstractFactory&) = delete;
    AbstractFactory& operator=(const AbstractFactory&) = delete;
    // Unregisters the name.
    virtual ~AbstractFactory();

    // Raw storage for one object, not constructed, from plain operator new.
    virtual void* allocate() = 0;
    // Destroys and frees an object this factory made.
    virtual void destroy(void* object) = 0;
    // A new default-constructed object.
    virtual void* create_obj() = 0;
    // Copy-constructs the class in raw storage from source; answers the copy.
    virtual void* uninitialized_copy(void* target, const void* source) = 0;

    // The saved object at an address this factory answered; null for factories of plain data.
    virtual io::Object* object_at(void* object) const;
    // Whether the factory makes saved objects (io::Object) rather than plain data.
    virtual bool makes_objects() const { return false; }
    // Bytes of one object; 0 when not fixed. Plain data read into the factory's storage must have
    // exactly this length.
    virtual std::size_t object_size() const { return 0; }

    // Registers the factory under the name (and its class under it, for writers). A factory already
    // registered under the name is shadowed until this one is unregistered.
    void register_name(std::string name);
    // Takes the name back, putting back the factory it shadowed.
    void unregister();

    const std::string& name() const { return m_name; }
    // The factory this one shadows; null when none.
    AbstractFactory* predecessor() const { return m_predecessor; }
    // The class made; null for helper factories.
    const std::type_info* type() const { return m_type; }

protected:
    explicit AbstractFactory(const std::type_info* type = nullptr) : m_type(type) {}

private:
    std::string m_name;
    AbstractFactory* m_predecessor = nullptr;
    const std::type_info* m_type;
    AbstractFactory* m_type_predecessor = nullptr;
    bool m_registered = false;
};

// The factory registered under the name; a name with long namespace forms ("windows::",
// "graphics::", "mathematics::", "scene_graph::", "direct3d::") is also looked up in the short forms.
// Null when none.
AbstractFactory* find_factory(std::string_view name);
// The name with the long namespace forms replaced by the short ones.
std::string normalize_factory_name(std::string_view name);
// The name the class was registered under; empty when it has no factory.
const std::string& stored_name(const std::type_info& type);
// The factory registered for the class; null when none.
AbstractFactory* factory_of(const std::type_info& type);

// "Factory<subject> not found".
class FactoryExc : public Exception {
public:
    explicit FactoryExc(std::string subject, int kind = 0);
    const std::string& subject() const { return m_subject; }
    int kind() const { return m_kind; }

private:
    std::string m_subject;
    int m_kind;
};

// Reports and throws FactoryExc with the subject.
[[noreturn]] void throw_factory_exception(const std::string& subject);
[[noreturn]] void throw_factory_exception(const char* subject);

// What a factory can do with its class.
enum FactoryFeature : int { factory_creates = 1, factory_copies = 2 };

// The factory of class T, registered under the name given. Objects are made with new T and freed with
// delete, so that a counted or shared pointer may own what the factory made.
template <class T, int Features = factory_creates | factory_copies>
class Factory final : public AbstractFactory {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "storage comes from plain operator new");

public:
    explicit Factory(const char* name) : AbstractFactory(&typeid(T)) { register_name(name); }

    void* allocate() override { return ::operator new(sizeof(T)); }

    void destroy(void* object) override { delete static_cast<T*>(object); }

    void* create_obj() override
    {
        if constexpr ((Features & factory_creates) != 0)
            return new T();
        else
            throw_factory_exception("vk::Factory::create_obj(): The factory does not support this method.");
    }

    void* uninitialized_copy(void* target, const void* source) override
    {
        if constexpr ((Features & factory_copies) != 0)
            return ::new (target) T(*static_cast<const T*>(source));
        else
            throw_factory_exception(
                "vk::Factory::uninitialized_copy(): The factory does not support this method.");
    }

    io::Object* object_at(void* object) const override
    {
        if constexpr (std::is_base_of_v<io::Object, T>)
            return static_cast<T*>(object);
        else
            return nullptr;
    }

    bool makes_objects() const override { return std::is_base_of_v<io::Object, T>; }
    std::size_t object_size() const override { return sizeof(T); }
};

// Graph copies: each source object and its copy, for one copy of a graph. A clone map becomes current
// when made and puts the one before it back when destroyed; maps nest. Addresses are those of the
// whole (most derived) objects.
class CloneMap {
public:
    CloneMap();
    ~CloneMap();
    CloneMap(const CloneMap&) = delete;
    CloneMap& operator=(const CloneMap&) = delete;

    // The copy already made of the source, or null.
    void* find(const void* source) const;
    template <class T>
    T* find(const T* source) const
    {
        if (source == nullptr)
            return nullptr;
        const void* whole = dynamic_cast<const void*>(source);
        void* copy = find(whole);
        // The copy has the source's dynamic type, so T lies at the same offset in both; the copy may
        // still be under construction, so it is not asked for its type.
        return copy ? static_cast<T*>(offset_(copy, source, whole)) : nullptr;
    }

    void add(const void* source, void* copy) { m_copies[source] = copy; }
    void remove(const void* source) { m_copies.erase(source); }
    CloneMap* previous() const { return m_previous; }

private:
    template <class T>
    friend T* clone_obj(const T* object, CloneMap* map);

    static void* offset_(void* copy, const void* source, const void* whole)
    {
        return static_cast<char*>(copy) + (static_cast<const char*>(source) - static_cast<const char*>(whole));
    }

    std::unordered_map<const void*, void*> m_copies;
    CloneMap* m_previous;
};

// The clone map of the graph copy in progress on this thread, or null.
CloneMap* current_clone_map();

// Copies one object (given by its whole address) through the factory of its class and records the
// copy in the map before copying. A class without a factory, or whose factory makes another class,
// throws FactoryExc. Answers the copy's whole address.
void* clone_obj(const void* whole, const std::type_info& type, CloneMap* map);

template <class T>
T* clone_obj(const T* object, CloneMap* map)
{
    if (object == nullptr)
        return nullptr;
    const void* whole = dynamic_cast<const void*>(object);
    void* copy = clone_obj(whole, typeid(*object), map);
    return static_cast<T*>(CloneMap::offset_(copy, object, whole));
}

// Copies an object with a fresh clone map, so that objects shared inside the graph are copied once.
template <class T>
T* clone_graph(const T* object)
{
    CloneMap map;
    return clone_obj(object, &map);
}

// For copy constructors copying a pointer to an object shared inside a graph: the copy already made
// in the graph copy in progress, a new copy in it, or, outside one, a graph copy of its own.
template <class T>
T* clone_shared(const T* object)
{
    if (CloneMap* map = current_clone_map()) {
        if (T* copy = map->find(object))
            return copy;
        return clone_obj(object, map);
    }
    return clone_graph(object);
}

} // namespace velko
