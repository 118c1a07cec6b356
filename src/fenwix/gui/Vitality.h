#pragma once
// Weak references to controls: an observer keeps a handle that empties itself once the control is
// destroyed, so event dispatch skips a control that an earlier handler deleted.
#include <memory>

namespace velko::fenwix {

class Control;

struct VitalityRecord {
    bool alive = true;
};

// The first base of every control: hands out the shared record and marks it dead at destruction.
class VitalityInformer {
public:
    VitalityInformer() = default;
    ~VitalityInformer()
    {
        if (m_record)
            m_record->alive = false;
    }
    VitalityInformer(const VitalityInformer&) = delete;
    VitalityInformer& operator=(const VitalityInformer&) = delete;

    // Made on first demand, alive.
    const std::shared_ptr<VitalityRecord>& vitality_record()
    {
        if (!m_record)
            m_record = std::make_shared<VitalityRecord>();
        return m_record;
    }

private:
    std::shared_ptr<VitalityRecord> m_record;
};

// A control while it lives; empty (null) once it has been destroyed.
class VitalityHandle {
public:
    VitalityHandle() = default;
    VitalityHandle(Control* control, std::shared_ptr<VitalityRecord> record)
        : m_record(std::move(record)), m_control(control)
    {
    }

    Control* get() const { return m_record && m_record->alive ? m_control : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::shared_ptr<VitalityRecord> m_record;
    Control* m_control = nullptr;
};

} // namespace velko::fenwix
