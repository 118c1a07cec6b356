// A by-title level loaded from its files through the objects data reader and played to its end by
// clicks alone, as the game screen drives it: init, an update per frame, a click at the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "campaign/ByTitleLevel.h"
#include "campaign/ObjsDataReader.h"
#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/MaterialObj.h"
#include "logic/game/Mission.h"
#include "logic/objects/StaticObj.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using by_title_level::ReaderCreator;
using Types = std::vector<std::int32_t>;

// The time step given to every update, the same in each test so that games under one seed play
// alike.
constexpr float frame = 0.02f;

// What one take announced: the task item of action_before_take_obj, the object of action_take_obj, the item of action_erase_from_task.
struct Take {
    std::string obj_name;
    // Each field starts at -100 so that an action the click never announced shows as -100 and not
    // as item or group 0.
    std::int32_t before_item = -100;
    const logic::MaterialObj* taken = nullptr;
    std::int32_t erased_group = -100;
    std::int32_t erased_item = -100;
};

// A game of the level on disk: the reader's catalogue, a creator of its own, and the game.
struct Session {
    // The creator keeps a reference to the reader, so the reader must outlive the session;
    // TearDown clears the sessions first for this reason.
    Session(velko::game::core::ObjsDataReader& reader, const std::string& level) : creator(reader, level) {}

    // Declared before the game, so it is destroyed after it; the action and cursor functions it
    // hands out capture the creator by this.
    ReaderCreator creator;
    logic::Game game;
};

class ByTitleLevelTest : public test_support::FreshLogTest {
protected:
    // The files are written and the folders set before read_all, because read_all reads the
    // objects files from the folders the settings name.
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_root = work_path("game");
        by_title_level::write_level_files(m_root);
        by_title_level::configure_objects_folders(m_root);
        m_reader = std::make_unique<velko::game::core::ObjsDataReader>();
        m_reader->read_all();
    }

    void TearDown() override
    {
        // Sessions go before the reader they refer to, and the settings are emptied so the next
        // test does not read this test's folders.
        m_sessions.clear();
        m_reader.reset();
        test_world::configure_settings({});
        FreshLogTest::TearDown();
    }

    // A new game of the level under the seed (set after the game seeded the generator itself);
    // restored from the stream when one is given.
    Session& start(unsigned seed, velko::io::IStream* saved = nullptr)
    {
        // Held by unique_ptr so that the returned reference stays valid when a later start grows
        // the vector, as the save test's second start does.
        m_sessions.push_back(std::make_unique<Session>(*m_reader, by_title_level::level_path(m_root)));
        Session& session = *m_sessions.back();
        // init draws the titles and places, so the seed must be set before it; the same seed gives
        // the same layout.
        platform::crt_srand(seed);
        session.game.init(session.creator, saved);
        return session;
    }

    static std::vector<std::shared_ptr<logic::MaterialObj>> material_objs(const logic::Game& game)
    {
        std::vector<std::shared_ptr<logic::MaterialObj>> found;
        for (const logic::ObjPtr& obj : game.objs()) {
            // Anything in the game that is not a material object is skipped.
            if (auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj))
                found.push_back(std::move(material));
        }
        return found;
    }

    // The objects of the list that complete a shown item, in list order.
    static std::vector<std::shared_ptr<logic::MaterialObj>> task_objs(const logic::Game& game)
    {
        std::vector<std::shared_ptr<logic::MaterialObj>> found;
        for (const auto& obj : material_objs(game)) {
            // tasks_list is checked on every object because a game without a list has no task
            // objects.
            if (game.tasks_list() && game.tasks_list()->contains(*obj))
                found.push_back(obj);
        }
        return found;
    }

    static std::vector<std::string> names_of(const std::vector<std::shared_ptr<logic::MaterialObj>>& objs)
    {
        std::vector<std::string> names;
        for (const auto& obj : objs)
            names.push_back(obj->name());
        return names;
    }

    // The title the object's presentation shows.
    std::string title_of(const logic::MaterialObj& obj) const
    {
        // The presentation is looked up by name in the reader's data; when none is found the empty
        // string is returned, which matches no list title.
        const logic::PresentationDataPtr shown = m_reader->data().presentation(obj.presentation_name());
        return shown ? shown->title_key : std::string();
    }

    // The middle of the object's shape on the screen.
    static velko::math::Vector2 middle_of(const logic::MaterialObj& obj)
    {
        // An object without a shape is measured on a default box, so its middle is that box's
        // middle.
        const logic::BoxF box = obj.shape() ? obj.shape()->bounds() : logic::BoxF{};
        return {(box.left + box.right) * 0.5f, (box.top + box.bottom) * 0.5f};
    }

    // Clicks on the middle of the object and reads what the click announced; the actions are
    // cleared first.
    static Take click_on(Session& session, const std::shared_ptr<logic::MaterialObj>& obj)
    {
        // Clearing first leaves only this click's actions to read below.
        session.creator.clear_actions();
        session.creator.set_cursor(middle_of(*obj));
        session.game.on_click();
        Take take;
        take.obj_name = obj->name();
        for (const auto& action : session.creator.actions()) {
            // Each action is matched against one kind at a time, so an action fills at most one
            // part of the Take.
            if (auto before = action->data<logic::GameActionBeforeTakeObj>()) {
                EXPECT_EQ(before->obj, obj);
                take.before_item = before->task_item;
            } else if (auto taken = action->data<logic::GameActionTakeObj>()) {
                take.taken = taken->obj;
                EXPECT_FALSE(taken->to_inventory);
            } else if (auto erased = action->data<logic::GameActionData_EraseFromTask>()) {
                take.erased_group = erased->group;
                take.erased_item = erased->item_index;
            }
        }
        return take;
    }

    static bool listed(const logic::Game& game, const logic::MaterialObj* obj)
    {
        // Pointers are compared because the caller's shared_ptr keeps the taken object alive after
        // the game drops it.
        return std::any_of(game.objs().begin(), game.objs().end(),
                           [obj](const logic::ObjPtr& listed_obj) { return listed_obj.get() == obj; });
    }

    // Takes every task object left, in list order, each by a click followed by an update; every
    // click announces 8, 9, 33 and the update after the last take completes the mission. Returns
    // the takes.
    std::vector<Take> take_all(Session& session)
    {
        std::vector<Take> takes;
        // The list is read again after every take, because only the update after a click removes
        // the taken object.
        for (auto objs = task_objs(session.game); !objs.empty(); objs = task_objs(session.game)) {
            const std::shared_ptr<logic::MaterialObj> obj = objs.front();
            SCOPED_TRACE("take of " + obj->name());
            // Decided before the click, while the taken object is still counted.
            const bool last = objs.size() == 1;
            takes.push_back(click_on(session, obj));
            EXPECT_EQ(session.creator.action_types(), (Types{8, 9, 33}));
            EXPECT_EQ(takes.back().taken, obj.get());
            EXPECT_EQ(takes.back().erased_group, 0);
            // The item erased from the task is the one announced before the take, in group 0.
            EXPECT_EQ(takes.back().erased_item, takes.back().before_item);

            session.creator.clear_actions();
            // The removal and, after the last take, the mission's completion happen on this
            // update, not on the click.
            session.game.update(frame);
            EXPECT_FALSE(listed(session.game, obj.get()));
            EXPECT_EQ(session.creator.action_types(), last ? Types{17} : Types{});
            EXPECT_EQ(session.game.mission()->state(),
                      last ? logic::Mission::state_completed : logic::Mission::state_playing);
            // The marking has five places, so more takes than places means a take removed nothing.
            if (takes.size() > by_title_level::place_points().size())
                break;  // a take that removes nothing would loop for ever
        }
        return takes;
    }

    // The folder below the work path that holds every file of the level.
    std::string m_root;
    std::unique_ptr<velko::game::core::ObjsDataReader> m_reader;
    std::vector<std::unique_ptr<Session>> m_sessions;
};

// Three seeds give three layouts; each must announce the same action types and place three
// objects.
TEST_F(ByTitleLevelTest, InitAnnouncesTheTasksListThenTheLevelThenTheGameAndPlacesThreeTaskObjects)
{
    for (const unsigned seed : {1u, 7u, 4242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Session& session = start(seed);
        EXPECT_TRUE(session.game.started());
        EXPECT_EQ(session.creator.action_types(), (Types{32, 5, 32}));
        ASSERT_NE(session.game.mission(), nullptr);
        EXPECT_EQ(session.game.mission()->state(), logic::Mission::state_playing);

        const auto* list = dynamic_cast<const logic::TasksListTitles*>(session.game.tasks_list().get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), 3u);
        EXPECT_EQ(list->num_left(), 3);
        EXPECT_EQ(session.game.tasks_list()->visible_items().size(), 3u);
        // A set of the list's titles; a size of three means no title is listed twice.
        const std::set<std::string> titles(list->titles().begin(), list->titles().end());
        EXPECT_EQ(titles.size(), 3u);

        // No decoration: the three task objects alone, static, each at a place of its own.
        const auto objs = material_objs(session.game);
        ASSERT_EQ(objs.size(), 3u);
        EXPECT_EQ(task_objs(session.game).size(), 3u);
        std::set<std::pair<float, float>> points;
        std::set<std::string> shown;
        for (const auto& obj : objs) {
            SCOPED_TRACE(obj->name());
            EXPECT_NE(std::dynamic_pointer_cast<logic::StaticObj>(obj), nullptr);
            EXPECT_EQ(obj->game(), &session.game);
            const auto& position = obj->position();
            EXPECT_EQ(position.window(), 0);
            EXPECT_EQ(position.plane(), 0);
            // insert returns false in second for a point already used, so two objects on one place
            // fail here.
            EXPECT_TRUE(points.insert({position.pos().x, position.pos().y}).second);
            const auto& places = by_title_level::place_points();
            EXPECT_NE(std::find(places.begin(), places.end(), position.pos()), places.end());
            shown.insert(title_of(*obj));
        }
        // Every object shows one of the list's titles, and every title is shown by an object.
        EXPECT_EQ(shown, titles);
    }
}

TEST_F(ByTitleLevelTest, ClicksTakeEveryTaskObjectAndTheUpdateAfterTheLastCompletesTheMission)
{
    for (const unsigned seed : {1u, 7u, 4242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Session& session = start(seed);
        // The first update files the objects in the hash (and lets the unused bonuses go).
        session.game.update(frame);

        const std::vector<Take> takes = take_all(session);
        ASSERT_EQ(takes.size(), 3u);
        std::set<std::int32_t> items;
        for (const Take& take : takes)
            items.insert(take.before_item);
        // The three takes announce items 0, 1 and 2, each once, in whatever order the list gives.
        EXPECT_EQ(items, (std::set<std::int32_t>{0, 1, 2}));
        EXPECT_EQ(session.game.tasks_list()->num_left(), 0);
        EXPECT_TRUE(material_objs(session.game).empty());

        // Completion is announced once.
        session.creator.clear_actions();
        session.game.update(frame);
        EXPECT_EQ(session.creator.action_types(), Types{});
        EXPECT_EQ(session.game.mission()->state(), logic::Mission::state_completed);
    }
    // Nothing on the way was repaired or out of order.
    EXPECT_EQ(test_world::expectation_lines(log_text()), "");
}

TEST_F(ByTitleLevelTest, AClickWhereATakenObjectStoodIsBadOnceTheUpdateRemovedIt)
{
    Session& session = start(1);
    session.game.update(frame);
    const auto objs = task_objs(session.game);
    ASSERT_FALSE(objs.empty());
    // The point is kept so the later click hits the same screen place after the object is gone.
    const velko::math::Vector2 point = middle_of(*objs.front());
    click_on(session, objs.front());
    EXPECT_EQ(session.creator.action_types(), (Types{8, 9, 33}));
    session.game.update(frame);

    session.creator.clear_actions();
    session.creator.set_cursor(point);
    session.game.on_click();
    // With nothing left at the point, the click announces only type 23 and takes nothing.
    EXPECT_EQ(session.creator.action_types(), Types{23});
    EXPECT_EQ(task_objs(session.game).size(), objs.size() - 1);
    EXPECT_EQ(session.game.tasks_list()->num_left(), 2);
}

TEST_F(ByTitleLevelTest, ThreeEmptyClicksAreBadAndTheThirdIsAFoul)
{
    Session& session = start(1);
    session.game.update(frame);
    const velko::math::Vector2 empty = by_title_level::empty_point();
    // The test relies on no object covering the empty point under this seed.
    ASSERT_TRUE(session.game.hash_ranger().objs_at(session.game, empty).empty());
    // The point is empty, not out of the hash's reach: an object's middle is found.
    ASSERT_FALSE(task_objs(session.game).empty());
    EXPECT_FALSE(session.game.hash_ranger().objs_at(session.game, middle_of(*task_objs(session.game).front())).empty());

    session.creator.clear_actions();
    session.creator.set_cursor(empty);
    for (int click = 0; click < 3; ++click) {
        session.game.on_click();
        session.game.update(frame);
    }
    // Three clicks give three 23s, then a 6 after the third; no object or task is lost.
    EXPECT_EQ(session.creator.action_types(), (Types{23, 23, 23, 6}));
    EXPECT_EQ(material_objs(session.game).size(), 3u);
    EXPECT_EQ(session.game.tasks_list()->num_left(), 3);
    EXPECT_EQ(session.game.mission()->state(), logic::Mission::state_playing);
}

TEST_F(ByTitleLevelTest, ASaveAfterTheFirstTakeLoadsIntoAFreshGameThatFinishesTheSameWay)
{
    for (const unsigned seed : {1u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Session& played = start(seed);
        played.game.update(frame);
        const auto first = task_objs(played.game);
        ASSERT_EQ(first.size(), 3u);
        // The click is not followed by an update before the save.
        const Take first_take = click_on(played, first.front());
        EXPECT_EQ(played.creator.action_types(), (Types{8, 9, 33}));

        std::stringbuf buffer;
        velko::io::OStream out(&buffer);
        played.game.save(out);
        const auto left = task_objs(played.game);
        ASSERT_EQ(left.size(), 2u);
        EXPECT_FALSE(listed(played.game, first.front().get()));

        // The game played on is what the restored one must do.
        const std::vector<Take> expected = take_all(played);
        ASSERT_EQ(expected.size(), 2u);

        // The saved text is copied into a new buffer to read from.
        std::stringbuf saved(buffer.str());
        velko::io::IStream in(&saved);
        // A different seed, so that whatever matches the played game must come from the stream and
        // not from the generator.
        Session& restored = start(seed + 100, &in);
        EXPECT_TRUE(restored.game.started());
        EXPECT_EQ(restored.creator.action_types(), (Types{32, 5, 32}));
        ASSERT_NE(restored.game.mission(), nullptr);
        EXPECT_EQ(restored.game.mission()->game(), &restored.game);
        EXPECT_EQ(restored.game.mission()->state(), logic::Mission::state_playing);
        ASSERT_NE(restored.game.tasks_list(), nullptr);
        EXPECT_EQ(restored.game.tasks_list()->num_left(), 2);
        // The item of the first take is done in the restored list as well.
        EXPECT_TRUE(restored.game.tasks_list()->is_done(first_take.before_item));

        const auto restored_left = task_objs(restored.game);
        EXPECT_EQ(names_of(restored_left), names_of(left));
        ASSERT_EQ(restored_left.size(), left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            // Objects are compared pair by pair in list order; the names were checked equal above.
            EXPECT_EQ(restored_left[i]->position(), left[i]->position());
            EXPECT_EQ(restored_left[i]->game(), &restored.game);
        }

        // As the played game had its first update, the restored one gets one before its clicks.
        restored.game.update(frame);
        const std::vector<Take> takes = take_all(restored);
        ASSERT_EQ(takes.size(), expected.size());
        // Taken pointers are not compared, since the two games hold different objects.
        for (std::size_t i = 0; i < takes.size(); ++i) {
            EXPECT_EQ(takes[i].obj_name, expected[i].obj_name);
            EXPECT_EQ(takes[i].before_item, expected[i].before_item);
            EXPECT_EQ(takes[i].erased_item, expected[i].erased_item);
        }
        EXPECT_EQ(restored.game.mission()->state(), logic::Mission::state_completed);
        EXPECT_TRUE(material_objs(restored.game).empty());
    }
    // Checks the log of both the played and the restored games of every seed.
    EXPECT_EQ(test_world::expectation_lines(log_text()), "");
}

} } // namespace
