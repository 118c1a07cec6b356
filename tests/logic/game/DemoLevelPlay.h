#pragma once
// The fixture shared by the tests that play a level of the built demo headless: the demo's folder and
// settings, the objects data reader, a test creator whose object readers go to it as the game
// screen's do, and the moves of a player (clicks on what an object shows, scrolling to it, frames,
// a save and restore). What the tests do differently (clearing the creator's actions, scrolling, the
// grid a point is searched on) each asks for by a parameter or does itself.
//
//     class MyDemoTest : public demo_play::DemoLevelPlay { ... SetUp: enter_demo_folder(),
//         read_catalogue(), make_creator(level), new_game(1) };
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "campaign/ObjsDataReader.h"
#include "logic/GameTestWorld.h"
#include "logic/StreamBytes.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/level/LevelMarking.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/TasksListPairs.h"
#include "platform/CrtRandom.h"

namespace demo_play {

namespace logic = velko::game::logic;

using Types = std::vector<std::int32_t>;
using MaterialPtr = std::shared_ptr<logic::MaterialObj>;

// The test creator, with the readers of the level's object descriptions going to the objects data
// reader, as the game screen's do: a dynamic object's data and pictures are filed in the catalogue.
class DemoCreator : public test_world::TestGameCreator {
public:
    DemoCreator(logic::GamePacketSender& sender, velko::game::core::ObjsDataReader& reader, std::string level)
        : TestGameCreator(sender, reader.data(), std::move(level)), m_reader(reader)
    {
    }

    ReadPresentationFunc read_presentation_func() override { return m_reader.presentation_reader_func(); }
    ReadObjDataFunc read_dyn_obj_data_func() override { return m_reader.dyn_obj_data_reader_func(); }

private:
    velko::game::core::ObjsDataReader& m_reader;
};

// How a test clicks on an object: the grid step its point is searched on, whether the view scrolls
// to an object past the screen's edge (and back afterwards), whether the creator's actions are
// cleared first so that only the click's own remain.
struct ClickWay {
    float step;
    bool scroll;
    bool clear_actions;
};

class DemoLevelPlay : public test_support::FreshLogTest {
protected:
    static constexpr float frame = 0.02f;
    static constexpr float screen_width = 1024.0f;

    void TearDown() override
    {
        m_game.reset();
        m_creator.reset();
        m_reader.reset();
        velko::app_config().clear();
        FreshLogTest::TearDown();
    }

    // Into the demo's folder, with its settings (the objects' default folders) loaded afresh.
    void enter_demo_folder()
    {
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        velko::app_config().clear();
        velko::app_config().load_values();
    }

    // The demo's catalogue of objects, read anew.
    void read_catalogue()
    {
        m_reader = std::make_unique<velko::game::core::ObjsDataReader>();
        m_reader->read_all();
    }

    // A creator of games of the level, over the catalogue read.
    void make_creator(const std::string& level)
    {
        m_creator = std::make_unique<DemoCreator>(m_sender, *m_reader, level);
        m_creator->set_campaign_data(&m_campaign);
    }

    // The built demo's level (its path under the demo's folder, without ".dat") as the game screen
    // prepares it: the catalogue read anew, the level's own objects joining it, a creator over them.
    // Run from the demo's folder.
    void prepare_level(const std::string& level)
    {
        ASSERT_TRUE(std::filesystem::exists(level + ".dat"))
            << "the build writes the demo's markings (target demo_assets)";
        read_catalogue();
        m_reader->read_level_objs(level);
        make_creator(level);
    }

    // A new game of the creator's level, its draws made under the seed.
    void new_game(unsigned seed)
    {
        m_game = std::make_unique<logic::Game>();
        platform::crt_srand(seed);
        m_game->init(*m_creator);
    }

    const logic::LevelMarking& marking() const { return m_game->level_marking(); }

    // One frame of the game, then the in-level interface's part of it: with nothing animating in the
    // on-screen list, the list shows what is left to find.
    void play_frame()
    {
        m_game->update(frame);
        if (const std::shared_ptr<logic::TasksList>& list = m_game->tasks_list()) {
            list->mark_changed();
            list->visible_items();
        }
    }

    // Called once a game is restored from its record.
    virtual void on_restored() { play_frame(); }

    // Saves the running level and goes on in a new game restored from the record.
    void save_and_restore()
    {
        logic_bytes::Output output;
        m_game->save(output.out);
        ASSERT_TRUE(output.out.usable());
        m_saved = std::make_unique<logic_bytes::Input>(output.bytes());
        m_game = std::make_unique<logic::Game>();
        m_game->init(*m_creator, &m_saved->in);
        ASSERT_TRUE(m_saved->in.usable());
        on_restored();
    }

    // A screen point, on a grid of the step, where the object is the first the game finds; none when
    // others cover all of it.
    std::optional<velko::math::Vector2> point_on(const logic::MaterialObj& obj, float step) const
    {
        if (!obj.shape())
            return std::nullopt;
        const logic::BoxF box = obj.shape()->bounds();
        for (float y = box.top + 1.0f; y < box.bottom; y += step) {
            for (float x = box.left + 1.0f; x < box.right; x += step) {
                for (const auto& hit : m_game->hash_ranger().objs_at(*m_game, {x, y})) {
                    const auto live = hit.lock();
                    if (!live)
                        continue;
                    if (live.get() == &obj)
                        return velko::math::Vector2{x, y};
                    break;
                }
            }
        }
        return std::nullopt;
    }

    // Clicks at the point, the creator's actions cleared first when asked; the action types the
    // creator holds afterwards.
    Types click_at(velko::math::Vector2 point, bool clear_actions)
    {
        if (clear_actions)
            m_creator->clear_actions();
        m_creator->set_cursor_pos(point);
        m_game->on_click();
        return m_creator->action_types();
    }

    // Clicks on the object as a player does, in the way given; the action types the creator holds
    // afterwards (none when no point of the object could be clicked).
    Types click_on_way(const logic::MaterialObj& obj, const ClickWay& way)
    {
        float scrolled = 0.0f;
        if (way.scroll && obj.shape()) {
            const logic::BoxF box = obj.shape()->bounds();
            if (box.right > screen_width)
                scrolled = box.right - screen_width;
            else if (box.left < 0.0f)
                scrolled = box.left;
            // The room scrolls no further than its edge: what it moved is what is scrolled back.
            const auto first_x = [this] {
                const auto plane = m_game->planes().at(0);
                return plane ? plane->x() : 0.0f;
            };
            const float before = first_x();
            m_game->scroll(scrolled);
            scrolled = before - first_x();
        }
        const std::optional<velko::math::Vector2> point = point_on(obj, way.step);
        Types sent;
        if (point)
            sent = click_at(*point, way.clear_actions);
        else
            ADD_FAILURE() << "something covers the whole of " << obj.name();
        if (way.scroll)
            m_game->scroll(-scrolled);
        return sent;
    }

    // The first item the list shows; none, and a failure, when none is shown though items are left.
    static std::optional<std::uint32_t> first_shown(logic::TasksList& list)
    {
        const logic::TasksList::Items& shown = list.visible_items();
        if (shown.empty()) {
            ADD_FAILURE() << "items are left, none is shown";
            return std::nullopt;
        }
        return *shown.begin();
    }

    // The material objects of the level, in the game's order.
    std::vector<MaterialPtr> materials() const
    {
        std::vector<MaterialPtr> found;
        for (const logic::ObjPtr& obj : m_game->objs())
            if (auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj))
                found.push_back(std::move(material));
        return found;
    }

    // The first material object the list takes for the item; null when none.
    MaterialPtr obj_for_item(const logic::TasksList& list, std::uint32_t item) const
    {
        for (auto& obj : materials())
            if (list.item_for_obj(*obj) == static_cast<std::int32_t>(item))
                return obj;
        return nullptr;
    }

    // The material object with the name at the point (and, when asked, in the window of the
    // position); null when none.
    MaterialPtr obj_at(const std::string& name, const logic::Position& at, bool same_window) const
    {
        for (auto& obj : materials())
            if (obj->name() == name && (!same_window || obj->position().window() == at.window()) &&
                obj->position().pos().x == at.pos().x && obj->position().pos().y == at.pos().y)
                return obj;
        return nullptr;
    }

    // The first two of the candidates, in their order, that the list takes as a pair; nulls when
    // none are.
    static std::pair<MaterialPtr, MaterialPtr> pair_among(const std::vector<MaterialPtr>& candidates,
                                                          const logic::TasksListPairs& list,
                                                          const logic::ObjsDataManager& data)
    {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const logic::PresentationDataPtr first = data.presentation(candidates[i]->presentation_name());
            for (std::size_t j = i + 1; j < candidates.size() && first; ++j) {
                const logic::PresentationDataPtr second = data.presentation(candidates[j]->presentation_name());
                if (second && list.is_pair(*first, *second))
                    return {candidates[i], candidates[j]};
            }
        }
        return {};
    }

    logic::GamePacketSender m_sender;
    test_world::TestCampaignData m_campaign;
    std::unique_ptr<velko::game::core::ObjsDataReader> m_reader;
    std::unique_ptr<DemoCreator> m_creator;
    std::unique_ptr<logic::Game> m_game;
    std::unique_ptr<logic_bytes::Input> m_saved;  // the record a restored game was read from
};

}  // namespace demo_play
