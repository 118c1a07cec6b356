/*
 * Gives every object default behaviour: the saved record is only a version byte, every hook does
 * nothing, and attach and detach set or clear the game around the hooks.
 */
#include "logic/objects/Obj.h"

#include "base/Stream.h"

namespace velko::game::logic {

void Obj::write(io::OStream& out) const
{
    out << version;
}

void Obj::read(io::IStream& in)
{
    // A read object belongs to no game until set_game or attach gives it one.
    m_game = nullptr;
    unsigned char stored_version = 0;
    in >> stored_version;
}

Obj::~Obj() = default;

bool Obj::on_click()
{
    return false;
}

void Obj::update(float) {}

void Obj::on_attached() {}

void Obj::on_detached() {}

void Obj::on_restored() {}

void Obj::attach(Game* game)
{
    m_game = game;
    on_attached();
}

void Obj::detach()
{
    on_detached();
    m_game = nullptr;
}

} // namespace velko::game::logic
