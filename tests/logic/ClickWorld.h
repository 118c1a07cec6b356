#pragma once
// The fixture shared by the click tests: a game of the test world whose objects answer clicks as the
// test sets, the settings cleared around every test and the log read from a mark the test sets.
//
//     class MyClickTest : public click_world::ClickWorldTest { ... SetUp: start_world(), then mark_log() };
//     auto apple = place("apple", Position(0, 0, {80, 80}, 1, true));
//     refile();
//     click({100, 100});
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/ObjData.h"
#include "logic/WorldFixture.h"

namespace click_world {

namespace logic = velko::game::logic;

// An object whose answer to a click the test sets; counts the clicks it receives. Everything else
// is the base object's.
template <class Base>
class Clickable : public Base {
public:
    using Base::Base;
    bool on_click() override
    {
        ++clicks;
        return answer;
    }

    int clicks = 0;
    bool answer = false;
};

// A catalogue object, and a dynamic object, with that answer.
using ClickObj = Clickable<test_world::TestObj>;
using ClickDynObj = Clickable<test_world::TestDynamicObj>;

// The world is the derived fixture's to start; everything here works on it once started.
class ClickWorldTest : public world_fixture::WorldTest {
protected:
    void TearDown() override
    {
        m_listener.unsubscribe_all();
        WorldTest::TearDown();
    }

    // From now on expectations() reads the log from here.
    void mark_log() { m_log_mark = log_text().size(); }
    // The "EXPECT: ..." lines logged since the mark.
    std::string expectations() const { return test_world::expectation_lines_since(log_text(), m_log_mark); }

    // A catalogue object in the game's list, showing its presentation; filed by the next refile.
    template <class T = ClickObj>
    std::shared_ptr<T> place(const std::string& name, const logic::Position& position)
    {
        const logic::ObjDataPtr record = m_world->data.data(name);
        auto obj = std::make_shared<T>(name, record ? record->presentation_name() : std::string());
        obj->set_position(position);
        game().append_obj(obj);
        return obj;
    }

    // One update without time, so that the hash files the objects placed; the actions sent so far
    // are forgotten.
    void refile()
    {
        game().update(0.0f);
        creator().clear_actions();
    }

    void click(velko::math::Vector2 at)
    {
        creator().set_cursor_pos(at);
        game().on_click();
    }

    // How many actions of the type the game sent since they were last cleared.
    int count(std::int32_t type) const { return m_world->creator.action_count(type); }

    bool in_list(const logic::Obj* obj) const
    {
        for (const logic::ObjPtr& held : m_world->game.objs()) {
            if (held.get() == obj)
                return true;
        }
        return false;
    }

    logic::GamePacketClient m_listener;
    std::size_t m_log_mark = 0;
};

} // namespace click_world
