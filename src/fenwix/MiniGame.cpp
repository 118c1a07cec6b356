/*
 * Keeps the state every mini-game shares in a Record that the game creates and reaches through one
 * pointer. Only update changes more than one field at a time. It stops at once while the pause
 * counter is positive. Otherwise it adds dt to the play time, resets the cursor and calls
 * on_update.
 */
#include "fenwix/MiniGame.h"

namespace velko::fenwix {

struct MiniGameBase::Record {
    explicit Record(MiniGameBase* owner_game) : owner(owner_game) {}

    MiniGameBase* owner;
    Input* input = nullptr;
    float time = 0.0f;
    std::int32_t pause_count = 0;  // 0 when running
    std::int32_t cursor = 0;
};

MiniGameBase::MiniGameBase() : m_record(std::make_unique<Record>(this)) {}

MiniGameBase::~MiniGameBase() = default;

void MiniGameBase::set_input(Input* input)
{
    m_record->input = input;
}

Input* MiniGameBase::input() const
{
    return m_record->input;
}

float MiniGameBase::time() const
{
    return m_record->time;
}

void MiniGameBase::pause()
{
    ++m_record->pause_count;
}

void MiniGameBase::resume()
{
    --m_record->pause_count;
}

bool MiniGameBase::is_paused() const
{
    return m_record->pause_count > 0;
}

void MiniGameBase::set_cursor(std::int32_t kind)
{
    m_record->cursor = kind;
}

std::int32_t MiniGameBase::cursor() const
{
    return m_record->cursor;
}

void MiniGameBase::update(float dt)
{
    if (is_paused())
        return;
    m_record->time += dt;
    // Reset before on_update, so a game that sets no cursor in this step gets the default one.
    m_record->cursor = 0;
    on_update(dt);
}

} // namespace velko::fenwix
