/*
 * Lets several RefPtr copies share ownership of one object through a counter block holding a use
 * count and a weak count. Each copy raises both counts and each reset lowers both. A pointer made
 * from a bare object creates a PtrRefsImpl block that starts at one and one. Copies, and
 * conversions from a RefPtr<U>, join that same block. When the use count reaches zero, dispose
 * deletes the object, and when the weak count reaches zero, the block deletes itself.
 */
#pragma once
// The library's counted pointer (not thread-safe) with its counter block.
#include <cstdint>

namespace velko {

struct PtrRefsData {
    std::int32_t use_count = 0;
    std::int32_t weak_count = 0;
};

class PtrRefs : public PtrRefsData {
public:
    virtual void dispose() = 0;
    virtual void destroy_block() = 0;
    virtual ~PtrRefs() = default;
};

template <class T>
class PtrRefsImpl final : public PtrRefs {
public:
    explicit PtrRefsImpl(T* object) : m_object(object) {}
    void dispose() override
    {
        // This refuses to compile where T is incomplete, since deleting it there would skip its
        // destructor.
        static_assert(sizeof(T) > 0, "deleting an incomplete type");
        delete m_object;
        m_object = nullptr;
    }
    void destroy_block() override { delete this; }

private:
    T* m_object;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    explicit RefPtr(T* object) { assign(object, nullptr); }
    RefPtr(T* object, PtrRefs* block) { assign(object, block); }
    RefPtr(const RefPtr& other) : m_object(other.m_object), m_refs(other.m_refs) { add_ref_(); }
    template <class U>
    RefPtr(const RefPtr<U>& other) : m_object(other.get()), m_refs(other.refs()) { add_ref_(); }
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& other)
    {
        if (this != &other)
            assign(other.m_object, other.m_refs);
        return *this;
    }

    void reset()
    {
        // Emptied first: the object's destructor may reach this pointer again.
        PtrRefs* refs = m_refs;
        m_object = nullptr;
        m_refs = nullptr;
        if (refs) {
            // For example, a fresh pointer plus one copy has counts 2/2. Resetting one of them
            // leaves 1/1, and resetting the other reaches 0/0, so the object is disposed and then
            // the block is freed.
            if (--refs->use_count <= 0)
                refs->dispose();
            if (--refs->weak_count <= 0)
                refs->destroy_block();
        }
    }

    // Holds object with the given counter block (or a new one when block is null).
    void assign(T* object, PtrRefs* block)
    {
        // Assigning the object already held keeps the present block and counts unchanged, and a
        // null object leaves the pointer empty after the reset.
        if (object == m_object)
            return;
        reset();
        if (!object)
            return;
        m_object = object;
        if (block) {
            m_refs = block;
            add_ref_();
        } else {
            m_refs = new PtrRefsImpl<T>(object);
            m_refs->use_count = 1;
            m_refs->weak_count = 1;
        }
    }

    T* get() const { return m_object; }
    PtrRefs* refs() const { return m_refs; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void add_ref_()
    {
        if (m_refs) {
            ++m_refs->use_count;
            ++m_refs->weak_count;
        }
    }

    T* m_object = nullptr;
    PtrRefs* m_refs = nullptr;
};

} // namespace velko
