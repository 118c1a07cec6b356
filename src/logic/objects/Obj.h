#pragma once
// The base of every object a level holds: the things on the scene and the rule objects without a
// body (the bonuses). Objects are held by shared pointers in the game's object list and are saved
// with the running level through their factories.
#include <list>
#include <memory>

#include "base/ObjectStream.h"

namespace velko::game::logic {

class Game;

class Obj : public io::Object {
public:
    static constexpr unsigned char version = 0;

    Obj() = default;
    Obj(const Obj&) = default;
    Obj& operator=(const Obj&) = delete;

    // The version byte.
    void write(io::OStream& out) const override;
    // Forgets the game, then reads and ignores the version byte.
    void read(io::IStream& in) override;
    ~Obj() override;

    // The player clicked the object; true when the click was used.
    virtual bool on_click();
    // One step of level time, in seconds.
    virtual void update(float dt);
    // Right after the game was set.
    virtual void on_attached();
    // Right before the game is cleared.
    virtual void on_detached();
    // On an object read back from a running-level save, after its game was set and before it is
    // announced and attached.
    virtual void on_restored();

    // Sets the game, then runs on_attached.
    void attach(Game* game);
    // Runs on_detached, then forgets the game.
    void detach();

    Game* game() const { return m_game; }
    // Sets the game without the attach hook (a restored object gets its game before on_restored).
    void set_game(Game* game) { m_game = game; }

protected:
    Game* m_game = nullptr;  // not owned; null while detached
};

using ObjPtr = std::shared_ptr<Obj>;
// The level's object list, in creation order.
using ObjList = std::list<ObjPtr>;

} // namespace velko::game::logic
