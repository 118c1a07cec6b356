// The three bonuses of a level, driven through a real game: when the bonus group starts its groups,
// how it guards their order, the prizes of the two small bonuses, their saved forms and a restored
// level's counters, and the bonuses a level does not play.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "logic/bonuses/BonusGoodClicks.h"
#include "logic/bonuses/BonusGroup.h"
#include "logic/bonuses/BonusWithoutTips.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/ObjData.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::BonusGoodClicks;
using logic::BonusGroup;
using logic::BonusWithoutTips;
using logic::Game;
using logic::GameAction;
using logic::TasksList;
using logic::TasksListTitles;
using Items = TasksList::Items;
using Erasures = std::vector<std::pair<std::int32_t, std::int32_t>>;
using Types = std::vector<std::int32_t>;

using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

// Every BonusGroupParams element that group_xml writes carries this score_prize, so each completed
// group is expected to pay exactly this amount in its action_bonus_task_complete record.
constexpr std::int32_t group_prize = 250;

// Objects o0 ... o19, each the only one of its title "menu/objs/oN", and a stone no item asks for.
std::vector<test_world::CatalogueEntry> catalogue()
{
    // An entry's index fixes its name and title: entry i is "oi" with title "menu/objs/oi", the
    // same text title_of(i) gives, so list item i is answered by object oi.
    std::vector<test_world::CatalogueEntry> entries;
    for (int i = 0; i < 20; ++i) {
        test_world::CatalogueEntry entry;
        entry.name = "o" + std::to_string(i);
        entry.title = "menu/objs/" + entry.name;
        entries.push_back(entry);
    }
    // No list here is given the stone's title, so taking it is a take that belongs to no item.
    test_world::CatalogueEntry stone;
    stone.name = "stone";
    stone.title = "menu/objs/stone";
    entries.push_back(stone);
    return entries;
}

std::string title_of(std::uint32_t item)
{
    // Must stay the same formula as the titles built in catalogue(): item 7 gives "menu/objs/o7",
    // which only object o7 carries.
    return "menu/objs/o" + std::to_string(item);
}

// A by-title level whose play parameters hold the bonus elements given.
std::string level_xml(const std::string& bonuses)
{
    // The bonus elements go inside play_params after necessary_objects, so an empty string gives a
    // level whose play parameters hold no bonus element at all. The rest (by-title play, one 1024
    // x 768 window and plane) is the same for every test.
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
           "<root><level prize=\"100\">"
           "<play_params play_mode=\"by_title\" random_filling_percentage=\"0\""
           " not_everpresent_objects_percentage=\"100\">"
           "<necessary_objects num=\"3\" output_group=\"3\"/>" +
           bonuses +
           "</play_params>"
           "<window0 position=\"0;0\" dimensions=\"1024;768\"/><plane0 dimensions=\"1024;768\"/>"
           "<results-default result_default=\"10\" result_default_delta=\"2\"/></level></root>\n";
}

std::string group_xml(std::uint32_t group_size, std::uint32_t groups_num)
{
    // For example, group_xml(3, 2) gives group_size="3" groups_num="2" score_prize="250"; only the
    // prize is fixed.
    return "<BonusGroupParams group_size=\"" + std::to_string(group_size) + "\" groups_num=\"" +
           std::to_string(groups_num) + "\" score_prize=\"" + std::to_string(group_prize) + "\"/>";
}

// Three limits of 0, 3 and 6 bad clicks, paying 500, 300 and 100; PrizeTest traces which limit a
// count of bad clicks selects.
const std::string good_clicks_xml = "<BonusGoodClicksParams><prize0 bad_clicks_max=\"0\" score_prize=\"500\"/>"
                                    "<prize1 bad_clicks_max=\"3\" score_prize=\"300\"/>"
                                    "<prize2 bad_clicks_max=\"6\" score_prize=\"100\"/></BonusGoodClicksParams>";
const std::string without_tips_xml = "<BonusWithoutTipsParams score_prize=\"400\"/>";

// With the defaults: groups of three items, two of them, plus both small bonuses. OrderTest,
// BadActionTest and the restore tests all play this set.
std::string all_bonuses_xml(std::uint32_t group_size = 3, std::uint32_t groups_num = 2)
{
    return group_xml(group_size, groups_num) + good_clicks_xml + without_tips_xml;
}

std::string items_bytes(const Items& items)
{
    // A count followed by each item, all as u32: {3, 7, 9} becomes the four words 3, 3, 7, 9.
    std::string bytes = u32(static_cast<std::uint32_t>(items.size()));
    for (const std::uint32_t item : items)
        bytes += u32(item);
    return bytes;
}

// The saved form of a titles list of items o0 ... o(count - 1), not to be refilled.
std::string list_bytes(std::uint32_t count, std::uint32_t output_group_size, const Items& shown, const Items& group,
                       const Items& done)
{
    // Fields in the order the titles list reads them: two version bytes, the output group size,
    // the shown items, the group twice (as output group 1 current and as output group 1 all, so
    // the group starts with nothing taken), the done items, refill 0, one more zero byte, three
    // empty texts, then the title count.
    std::string bytes = u8(0) + u8(0) + u32(output_group_size) + items_bytes(shown) + items_bytes(group) +
                        items_bytes(group) + items_bytes(done) + u8(0) + u8(0) + str("") + str("") + str("") +
                        u32(count);
    // Titles follow in item order, so the i-th title read is title_of(i) and matches object oi.
    for (std::uint32_t i = 0; i < count; ++i)
        bytes += str(title_of(i));
    return bytes;
}

template <class T>
std::shared_ptr<T> find_obj(const Game& game)
{
    // Returns the first object, in the game's order, whose dynamic type is T. It returns an empty
    // pointer when there is none, for instance after a disabled bonus was removed.
    for (const logic::ObjPtr& obj : game.objs()) {
        if (auto found = std::dynamic_pointer_cast<T>(obj))
            return found;
    }
    return {};
}

std::string written(const logic::Obj& obj)
{
    // The object's saved form as raw bytes, so a test can compare it with a byte string built by
    // hand.
    logic_bytes::Output output;
    obj.write(output.out);
    return output.bytes();
}

// A game of the catalogue above whose tasks list the test sets; the bonuses are those init made.
class BonusTest : public test_support::FreshLogTest {
protected:
    void TearDown() override
    {
        // The restored game was built over the world's object data and campaign, so it is
        // destroyed before the world.
        m_restored.reset();
        m_world.reset();
        FreshLogTest::TearDown();
    }

    void start(const std::string& bonuses)
    {
        // Each start builds a fresh world; a second call in one test replaces the first.
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"), catalogue(), level_xml(bonuses));
        // Reseeding after the game seeded itself from the clock makes the game's draws the same
        // from run to run.
        platform::crt_srand(1);
        // Lines logged while the world was built fall before this mark, so they never reach
        // expectations().
        m_log_mark = log_text().size();
    }

    // The game's list replaced by one of count items (output group of the size given), shown.
    std::shared_ptr<TasksListTitles> use_list(std::uint32_t count, std::uint32_t output_group_size)
    {
        auto list = std::make_shared<TasksListTitles>();
        for (std::uint32_t i = 0; i < count; ++i)
            list->add_title(title_of(i));
        list->set_output_group_size(output_group_size);
        // The returned items are dropped. The call is made for its effect of putting the first
        // items on the screen before the list is installed.
        list->visible_items();
        return install(list);
    }

    // The game's list replaced by one read from its saved form.
    std::shared_ptr<TasksListTitles> use_saved_list(const std::string& bytes)
    {
        auto list = std::make_shared<TasksListTitles>();
        logic_bytes::Input input(bytes);
        list->read(input.in);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void. A bad read is reported, and the list is still installed.
        EXPECT_TRUE(input.in.good());
        return install(list);
    }

    std::shared_ptr<TasksListTitles> install(std::shared_ptr<TasksListTitles> list)
    {
        // Replacing the game's list drops the one the game held; connecting then subscribes the
        // new list to the game's actions.
        game().set_tasks_list(list);
        list->connect(game());
        // Actions sent during setup are cleared, so actions_of, prizes_paid and taken see only
        // what the test itself causes.
        creator().clear_actions();
        return list;
    }

    Game& game() { return m_world->game; }
    test_world::TestGameCreator& creator() { return m_world->creator; }
    // Dereferences the game's list, so it may only be called while a list is set.
    TasksList& list() { return *game().tasks_list(); }
    std::shared_ptr<BonusGroup> group() { return find_obj<BonusGroup>(game()); }

    // The catalogue object of the name in the game's list; one per name.
    logic::MaterialObj& obj(const std::string& name)
    {
        auto& held = m_objs[name];
        if (!held) {
            // A name missing from the catalogue gives a null record. The object is then made with
            // an empty presentation name rather than failing.
            const logic::ObjDataPtr record = m_world->data.data(name);
            held = std::make_shared<test_world::TestObj>(name, record ? record->presentation_name() : std::string());
            // The map keeps the shared pointer, so later calls with the same name return this same
            // object instead of appending another.
            game().append_obj(held);
        }
        return *held;
    }
    logic::MaterialObj& item_obj(std::uint32_t item) { return obj("o" + std::to_string(item)); }

    // The test's objects out of the game (they cannot be saved).
    void clear_bodies()
    {
        // Each object is erased and the pending erasures are then carried out, so none is left in
        // objs() when the game is saved. The map is emptied so that obj() makes fresh objects
        // afterwards.
        for (const auto& [name, body] : m_objs)
            game().erase_obj(body.get());
        game().remove_pending_objs();
        m_objs.clear();
    }

    // Takes the lowest item of the on-screen list (refilled first, as the interface has it after
    // every removal), as a take nobody vetoes.
    void remove_ordinary()
    {
        // Marking the list changed makes visible_items() refill. The lowest item is then taken
        // from the list as the screen would show it after the previous removal.
        list().mark_changed();
        const Items& shown = list().visible_items();
        ASSERT_FALSE(shown.empty());
        // take_obj, unlike try_take_obj, asks for no veto, so a running group cannot hold this
        // take back.
        game().take_obj(item_obj(*shown.begin()));
    }

    // The player's answer to the confirmation (action_confirm_take_answer).
    void answer(bool yes)
    {
        // Sent through the game, so every subscriber to action_confirm_take_answer gets the
        // answer, the bonus group among them.
        game().send_action(GameAction(logic::action_confirm_take_answer, std::make_shared<logic::GameActionData_Bool>(yes)));
    }

    // Actions of the types given, in order.
    Types actions_of(const std::set<std::int32_t>& types) const
    {
        Types found;
        // Types keep the order the creator received them, and repeats are kept, so two questions
        // show as two entries.
        for (const std::int32_t type : m_world->creator.action_types()) {
            if (types.count(type) != 0)
                found.push_back(type);
        }
        return found;
    }

    // The prizes of the action_bonus_task_complete actions received, in order.
    std::vector<std::int32_t> prizes_paid() const
    {
        std::vector<std::int32_t> found;
        for (const auto& action : m_world->creator.actions()) {
            if (action->type() != logic::action_bonus_task_complete)
                continue;
            const auto data = action->data<logic::GameActionData_BonusTaskComplete>();
            // An action without a BonusTaskComplete record is listed as -1. It then fails the
            // comparison instead of being skipped.
            found.push_back(data ? data->score : -1);
        }
        return found;
    }

    // The names of the objects taken (action_take_obj), in order.
    std::vector<std::string> taken() const { return m_world->creator.taken_names(); }

    // The "EXPECT: ..." lines logged since the start.
    std::string expectations() const { return test_world::expectation_lines_since(log_text(), m_log_mark); }

    // The game saved and restored into a new game of its own sender and creator.
    Game& save_and_restore()
    {
        logic_bytes::Output output;
        // Saves the live game; objects the test appended must already be out of it (see
        // clear_bodies).
        game().save(output.out);
        // A second call replaces the earlier restored game, which is then destroyed.
        m_restored = std::make_unique<Restored>(m_world->data, m_world->creator.level_name(), &m_world->campaign);
        // The input is held in Restored, so the stream the game is initialised from lives as long
        // as the restored game.
        m_restored->input = std::make_unique<logic_bytes::Input>(output.bytes());
        m_restored->game.init(m_restored->creator, &m_restored->input->in);
        // Actions sent during the restore are dropped, so checks on m_restored->creator see only
        // later actions.
        m_restored->creator.clear_actions();
        return m_restored->game;
    }

    // Members are built in declaration order, so the sender exists before the creator made from
    // it. The game comes last, so it is destroyed first, before the creator, input and sender it
    // uses.
    struct Restored {
        Restored(const logic::ObjsDataManager& data, const std::string& level, logic::CampaignProgressData* campaign)
            : creator(sender, data, level)
        {
            creator.set_campaign_data(campaign);
        }
        logic::GamePacketSender sender;
        test_world::TestGameCreator creator;
        std::unique_ptr<logic_bytes::Input> input;
        Game game;
    };

    std::unique_ptr<test_world::GameTestWorld> m_world;
    std::unique_ptr<Restored> m_restored;
    std::map<std::string, std::shared_ptr<test_world::TestObj>> m_objs;
    std::size_t m_log_mark = 0;
};

// ---------------------------------------------------------------------------------------------
// When groups start.

struct Step {
    // Only the fields of the step's kind are read: n for remove, groups_made and running for
    // update. take_group uses none of them.
    enum Kind { remove, take_group, update } kind;
    std::uint32_t n = 1;                 // remove: how many
    std::uint32_t groups_made = 0;       // update: expected afterwards
    std::size_t running = 0;             // update: size of output group 1 current afterwards
};

Step remove(std::uint32_t n)
{
    // Aggregate initialisation fills kind and n; the other fields keep their defaults.
    return {Step::remove, n};
}
Step take_group()
{
    return {Step::take_group};
}
Step update(std::uint32_t groups_made, std::size_t running)
{
    // n is unused for an update; it is given 0 only to reach the later fields.
    return {Step::update, 0, groups_made, running};
}

struct ThresholdCase {
    const char* name;
    std::uint32_t items;
    std::uint32_t output_group_size;
    std::uint32_t group_size;
    std::uint32_t groups_num;
    // When set, the list is read from these bytes, and items and output_group_size go unused.
    std::optional<std::string> saved_list;    // instead of a new list
    // The bonus group's saved form: two version bytes, groups made, erased items. So u32(1) +
    // u32(12) means one group made and twelve items erased.
    std::optional<std::string> saved_bonus;   // read into the bonus group
    std::vector<Step> steps;
    bool shortage;                            // the once-a-run warning is due
    std::string log;                          // other expectation lines
    std::vector<std::int32_t> prizes;
};

std::ostream& operator<<(std::ostream& out, const ThresholdCase& c)
{
    // Printing the name lets gtest show a failing case by its name rather than its raw bytes.
    return out << c.name;
}

class ThresholdTest : public BonusTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, GroupsStartWhenEnoughItemsLeftTheList)
{
    const ThresholdCase& c = GetParam();
    start(group_xml(c.group_size, c.groups_num));
    if (c.saved_list)
        use_saved_list(*c.saved_list);
    else
        use_list(c.items, c.output_group_size);
    const auto bonus = group();
    ASSERT_TRUE(bonus);
    if (c.saved_bonus) {
        logic_bytes::Input input(*c.saved_bonus);
        bonus->read(input.in);
        // The counters just read replace those of the game's bonus group, which is then pointed at
        // this game again before any step runs.
        bonus->set_game(&game());
    }
    // shortage_logged() is state of the whole run. An earlier test may already have logged the
    // warning, so a case can expect the line only if it had not.
    const bool warned_before = BonusGroup::shortage_logged();

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.kind) {
        case Step::remove:
            for (std::uint32_t n = 0; n < step.n; ++n)
                remove_ordinary();
            break;
        case Step::take_group: {
            // The items are copied first because each take changes output group 1 current while
            // the loop runs.
            const Items items = list().output_group_1_cur();
            for (const std::uint32_t item : items)
                EXPECT_TRUE(game().try_take_obj(item_obj(item)));
            break;
        }
        case Step::update:
            // A frame of 0.1 seconds. The bonus group decides at updates whether a new group
            // starts, and the step checks the count right after.
            game().update(0.1f);
            EXPECT_EQ(bonus->groups_made(), step.groups_made);
            EXPECT_EQ(list().output_group_1_cur().size(), step.running);
            break;
        }
    }

    std::string log = c.log;
    // The warning line is put ahead of any other expected line of the case.
    if (c.shortage && !warned_before)
        log = "EXPECT: Не хватает объектов в задании на все бонусные группы\n" + log;
    EXPECT_EQ(expectations(), log);
    EXPECT_EQ(BonusGroup::shortage_logged(), warned_before || c.shortage);
    EXPECT_EQ(prizes_paid(), c.prizes);
    // No case in this table fails a group, so action_bonus_task_failed must never appear.
    EXPECT_EQ(actions_of({logic::action_bonus_task_failed}), Types{});
}

// Group items taken count as items gone from the list. In two_groups_of_twenty, group 1 starts
// only after 2 + 3 + 6 + 1 = 12 items have left, 3 of them the first group's.
INSTANTIATE_TEST_SUITE_P(
    Bonus, ThresholdTest,
    ::testing::Values(
        // Per group 20 / 2 = 10: group 0 at 10 - 3 - 5 = 2 removals, group 1 at 20 - 8 = 12; no third.
        ThresholdCase{"two_groups_of_twenty",
                      20, 5, 3, 2, std::nullopt, std::nullopt,
                      {update(0, 0), remove(1), update(0, 0), remove(1), update(1, 3), take_group(), update(1, 0),
                       remove(6), update(1, 0), remove(1), update(2, 3), take_group(), remove(3), update(2, 0)},
                      false, "", {group_prize, group_prize}},
        // Per group 6 < 3 + 4: the first threshold wraps around and no group ever starts.
        ThresholdCase{"too_few_items",
                      12, 4, 3, 2, std::nullopt, std::nullopt,
                      {update(0, 0), remove(4), update(0, 0), remove(4), update(0, 0), update(0, 0)},
                      true, "", {}},
        // A group size past any list's: 10 - 4294967290 - 5 wraps to a threshold of 11, and the list
        // refuses the group at each update after it; said once.
        ThresholdCase{"group_larger_than_the_list",
                      20, 5, 4294967290u, 2, std::nullopt, std::nullopt,
                      {remove(11), update(0, 0), update(0, 0), update(0, 0)},
                      true, "EXPECT: the list has no group of 4294967290 objects\n", {}},
        ThresholdCase{"no_groups",
                      20, 5, 3, 0, std::nullopt, std::nullopt,
                      {update(0, 0), remove(5), update(0, 0), update(0, 0)},
                      false, "EXPECT: bonus_group_params->groups_num != 0\n", {}},
        // Twelve items gone and group 0 still runs: group 1 waits for it, then starts.
        ThresholdCase{"first_group_still_runs",
                      20, 5, 3, 2,
                      list_bytes(20, 5, {12, 13}, {17, 18, 19}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
                      u8(0) + u8(0) + u32(1) + u32(12),
                      {update(1, 3), update(1, 3), take_group(), update(2, 3)},
                      false,
                      "EXPECT: tasks_list->output_group_1_cur().empty()\n"
                      "EXPECT: tasks_list->output_group_1_cur().empty()\n",
                      {group_prize}}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The order of a running group {3, 7, 9}; 0, 1 and 2 are on the screen.

struct Move {
    enum Kind { attempt, yes, no, take, drop } kind;
    std::string obj = {};
    // The result try_take_obj must return; false means the take was held back or refused.
    bool allowed = false;  // attempt: the take went ahead
};

// Defaults to false, as most attempts in the table are held back.
Move attempt(std::string obj, bool allowed = false)
{
    return {Move::attempt, std::move(obj), allowed};
}
Move take(std::string obj)
{
    return {Move::take, std::move(obj)};
}
// The object leaves the game without being taken.
Move drop(std::string obj)
{
    // Only the object name is set; allowed stays false and is not read for a drop.
    return {Move::drop, std::move(obj)};
}
// Moves with no object; yes and no send the player's answer through answer().
const Move yes{Move::yes};
const Move no{Move::no};

struct OrderCase {
    const char* name;
    std::vector<Move> moves;
    Types actions;  // of 28, 29, 30
    std::vector<std::string> taken;
    // In these cases the first number is 1 for an item of the running group and 0 for one of the
    // on-screen list, the second the item: o7 gives {1, 7}, o0 gives {0, 0}.
    Erasures erasures;
    // Output group 1 current at the end; pending is the bonus group's count of objects held back.
    Items running;
    std::size_t pending;
    std::string log;
};

std::ostream& operator<<(std::ostream& out, const OrderCase& c)
{
    return out << c.name;
}

class OrderTest : public BonusTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderTest, TakesOutOfOrderWaitForTheAnswer)
{
    const OrderCase& c = GetParam();
    start(all_bonuses_xml());
    // Ten items: 0, 1 and 2 on the screen, the running group {3, 7, 9} untouched and nothing done,
    // so o3 is the only in-order take.
    use_saved_list(list_bytes(10, 3, {0, 1, 2}, {3, 7, 9}, {}));
    const auto bonus = group();
    ASSERT_TRUE(bonus);
    for (const Move& move : c.moves) {
        switch (move.kind) {
        case Move::attempt:
            EXPECT_EQ(game().try_take_obj(obj(move.obj)), move.allowed) << move.obj;
            break;
        case Move::yes:
            answer(true);
            break;
        case Move::no:
            answer(false);
            break;
        case Move::take:
            game().take_obj(obj(move.obj));
            break;
        case Move::drop: {
            // The entry stays in m_objs as an empty pointer, so a later obj() with that name makes
            // and appends a new object.
            auto& held = m_objs[move.obj];
            game().erase_obj(held.get());
            game().remove_pending_objs();
            held.reset();
            break;
        }
        }
    }
    EXPECT_EQ(actions_of({logic::action_bonus_task_complete, logic::action_bonus_task_failed,
                          logic::action_confirm_take_request}),
              c.actions);
    EXPECT_EQ(taken(), c.taken);
    EXPECT_EQ(creator().erasures(), c.erasures);
    EXPECT_EQ(list().output_group_1_cur(), c.running);
    // A failed group leaves nothing of itself; a running or completed one keeps its items.
    const bool failed = !c.actions.empty() && c.actions.back() == logic::action_bonus_task_failed;
    EXPECT_EQ(list().output_group_1_all(), failed ? Items{} : Items({3, 7, 9}));
    EXPECT_EQ(bonus->pending_count(), c.pending);
    // Each erasure the creator recorded must have been counted once by the bonus group.
    EXPECT_EQ(bonus->erased_items(), c.erasures.size());
    EXPECT_EQ(expectations(), c.log);
    const bool completed = !c.actions.empty() && c.actions.back() == logic::action_bonus_task_complete;
    EXPECT_EQ(prizes_paid(), completed ? std::vector<std::int32_t>{group_prize} : std::vector<std::int32_t>{});
}

// Short names for the case tables.
constexpr std::int32_t paid = logic::action_bonus_task_complete;
constexpr std::int32_t failed = logic::action_bonus_task_failed;
constexpr std::int32_t ask = logic::action_confirm_take_request;

// In the first case o7 and o0 are held (pending 2). The repeated o7 adds neither a third held
// object nor a second question.
INSTANTIATE_TEST_SUITE_P(
    Bonus, OrderTest,
    ::testing::Values(
        OrderCase{"out_of_order_is_held_and_asked_once",
                  {attempt("o7"), attempt("o0"), attempt("o7")}, {ask}, {}, {}, {3, 7, 9}, 2, ""},
        OrderCase{"yes_takes_it_and_the_group_fails",
                  {attempt("o7"), yes}, {ask, failed}, {"o7"}, {{1, 7}}, {}, 0, ""},
        OrderCase{"no_forgets_the_held_objects",
                  {attempt("o7"), attempt("stone"), no}, {ask}, {}, {}, {3, 7, 9}, 0, ""},
        OrderCase{"a_new_question_after_an_answer",
                  {attempt("o7"), no, attempt("o9")}, {ask, ask}, {}, {}, {3, 7, 9}, 1, ""},
        OrderCase{"in_order_pays_the_prize",
                  {attempt("o3", true), attempt("o7", true), attempt("o9", true)},
                  {paid}, {"o3", "o7", "o9"}, {{1, 3}, {1, 7}, {1, 9}}, {}, 0, ""},
        OrderCase{"a_removal_from_the_list_fails_the_group",
                  {attempt("o3", true), take("o0")}, {failed}, {"o3", "o0"}, {{1, 3}, {0, 0}}, {}, 0, ""},
        OrderCase{"an_object_of_no_item_is_taken_and_the_group_goes_on",
                  {attempt("stone"), yes, attempt("o3", true)}, {ask}, {"stone", "o3"}, {{1, 3}}, {7, 9}, 0, ""},
        // Taken in the order first held back, a repeat keeping its place; o0 ends the group.
        OrderCase{"yes_takes_in_the_order_first_held",
                  {attempt("o2"), attempt("stone"), attempt("o0"), attempt("o2"), yes},
                  {ask, failed}, {"o2", "stone", "o0"}, {{0, 2}, {0, 0}}, {}, 0, ""},
        OrderCase{"an_object_gone_meanwhile_is_skipped",
                  {attempt("o1"), attempt("stone"), drop("o1"), yes},
                  {ask}, {"stone"}, {}, {3, 7, 9}, 0, "EXPECT: obj && game()->obj_shared_ptr(obj)\n"}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(BonusTest, AnAnswerGivenAtOnceFindsTheHeldObject)
{
    start(all_bonuses_xml());
    use_saved_list(list_bytes(10, 3, {0, 1, 2}, {3, 7, 9}, {}));
    // A screen that says yes while it is still being asked.
    logic::GamePacketClient screen(&m_world->sender);
    // The answer arrives while the request is still being sent, before try_take_obj returns.
    screen.subscribe(logic::action_confirm_take_request, [this](const GameAction&) { answer(true); });

    // The take is still reported as held back, though the answer has already taken o7 and failed
    // the group.
    EXPECT_FALSE(game().try_take_obj(obj("o7")));

    EXPECT_EQ(taken(), std::vector<std::string>{"o7"});
    EXPECT_EQ(creator().erasures(), (Erasures{{1, 7}}));
    EXPECT_EQ(actions_of({paid, failed, ask}), (Types{ask, failed}));
    EXPECT_EQ(group()->pending_count(), 0u);
    EXPECT_EQ(expectations(), "");
}

TEST_F(BonusTest, WithoutAGroupEveryTakeGoesAhead)
{
    start(all_bonuses_xml());
    // Both group lists are empty, so no group runs and nothing is held back.
    use_saved_list(list_bytes(10, 3, {0, 1, 2}, {}, {}));
    EXPECT_TRUE(game().try_take_obj(obj("stone")));
    EXPECT_TRUE(game().try_take_obj(obj("o2")));
    EXPECT_EQ(taken(), (std::vector<std::string>{"stone", "o2"}));
    EXPECT_EQ(actions_of({paid, failed, ask}), Types{});
    // Only o2 is an item, so the stone's take adds nothing to the erased count, which ends at 1.
    EXPECT_EQ(group()->erased_items(), 1u);
    EXPECT_EQ(expectations(), "");
}

// ---------------------------------------------------------------------------------------------
// Actions the handlers cannot use.

struct BadActionCase {
    const char* name;
    std::int32_t type;
    bool with_data;     // the action's usual record
    bool tasks_list;
    std::string log;
    // The bonus group's erased_items() expected after the action.
    std::uint32_t erased;
};

std::ostream& operator<<(std::ostream& out, const BadActionCase& c)
{
    return out << c.name;
}

class BadActionTest : public BonusTest, public ::testing::WithParamInterface<BadActionCase> {};

TEST_P(BadActionTest, IsLoggedAndChangesNothingElse)
{
    const BadActionCase& c = GetParam();
    start(all_bonuses_xml());
    use_saved_list(list_bytes(10, 3, {0, 1, 2}, {3, 7, 9}, {}));
    const auto bonus = group();
    ASSERT_TRUE(bonus);
    ASSERT_TRUE(game().tasks_list());
    // The list goes only after the bonus group was set up, so the handlers meet an action with no
    // list to work on.
    if (!c.tasks_list)
        game().set_tasks_list(nullptr);

    std::shared_ptr<logic::GameActionData> data;
    if (c.with_data) {
        // Only these three types get a record. Other types, and every case without with_data, are
        // sent with a null record.
        if (c.type == logic::action_before_take_obj)
            data = std::make_shared<logic::GameActionBeforeTakeObj>(nullptr, 0);
        else if (c.type == logic::action_erase_from_task)
            data = std::make_shared<logic::GameActionData_EraseFromTask>(0, 0);
        else if (c.type == logic::action_confirm_take_answer)
            data = std::make_shared<logic::GameActionData_Bool>(true);
    }
    game().send_action(GameAction(c.type, data));

    EXPECT_EQ(expectations(), c.log);
    EXPECT_EQ(bonus->erased_items(), c.erased);
    EXPECT_EQ(actions_of({paid, failed, ask}), Types{});
    // A take record that reached the handlers must still allow the take; a failed check vetoes
    // nothing.
    if (const auto before = std::dynamic_pointer_cast<logic::GameActionBeforeTakeObj>(data)) {
        EXPECT_TRUE(before->allowed);
    }
}

// A removal is counted even when its record or the list is lacking. Of those two, only a lacking
// list is logged.
INSTANTIATE_TEST_SUITE_P(
    Bonus, BadActionTest,
    ::testing::Values(
        BadActionCase{"take_without_record", logic::action_before_take_obj, false, true,
                      "EXPECT: action.data<GameActionBeforeTakeObj>()\n", 0},
        BadActionCase{"take_without_list", logic::action_before_take_obj, true, false, "EXPECT: tasks_list\n", 0},
        BadActionCase{"answer_without_record", logic::action_confirm_take_answer, false, true,
                      "EXPECT: action.data<GameActionData_Bool>()\n", 0},
        BadActionCase{"answer_without_list", logic::action_confirm_take_answer, true, false, "EXPECT: tasks_list\n", 0},
        BadActionCase{"removal_without_record_is_counted", logic::action_erase_from_task, false, true, "", 1},
        BadActionCase{"removal_without_list_is_counted", logic::action_erase_from_task, true, false,
                      "EXPECT: tasks_list\n", 1},
        BadActionCase{"good_clicks_query_without_record", logic::action_bonus_good_clicks_query, false, true,
                      "EXPECT: action.data<GameActionData_BonusGoodClicks>()\n", 0},
        BadActionCase{"without_tips_query_without_record", logic::action_bonus_without_tips_query, false, true,
                      "EXPECT: action.data<GameActionData_BonusWithoutTips>()\n", 0}),
    [](const ::testing::TestParamInfo<BadActionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Prizes of the small bonuses.

std::int32_t good_clicks_answer(Game& game)
{
    const auto query = std::make_shared<logic::GameActionData_BonusGoodClicks>();
    // Any bonus that answers fills the prize into the record while the action is sent; it is read
    // afterwards.
    game.send_action(GameAction(logic::action_bonus_good_clicks_query, query));
    // When no bonus listens, the record's starting prize comes back, which PlayedTest expects to
    // be 0.
    return query->prize;
}

std::int32_t without_tips_answer(Game& game)
{
    const auto query = std::make_shared<logic::GameActionData_BonusWithoutTips>();
    game.send_action(GameAction(logic::action_bonus_without_tips_query, query));
    return query->prize;
}

struct PrizeCase {
    const char* name;
    std::string prizes;  // the entries of the good-clicks element
    int bad_clicks;
    std::int32_t prize;
};

std::ostream& operator<<(std::ostream& out, const PrizeCase& c)
{
    return out << c.name;
}

class PrizeTest : public BonusTest, public ::testing::WithParamInterface<PrizeCase> {};

TEST_P(PrizeTest, TheLowestLimitNotPassedPays)
{
    const PrizeCase& c = GetParam();
    // Only the good-clicks element, so neither a group bonus nor a tips bonus is played.
    start("<BonusGoodClicksParams>" + c.prizes + "</BonusGoodClicksParams>");
    // Nothing under the cursor: every click is bad.
    creator().set_cursor_pos({-5000.0f, -5000.0f});
    // With nothing under the cursor, each click counts as one bad click.
    for (int i = 0; i < c.bad_clicks; ++i)
        game().on_click();
    const auto bonus = find_obj<BonusGoodClicks>(game());
    ASSERT_TRUE(bonus);
    EXPECT_EQ(bonus->bad_clicks(), static_cast<std::uint32_t>(c.bad_clicks));
    // For three_prizes with 2 bad clicks, limit 0 is passed but limit 3 is not, so 300 is paid. At
    // 7 bad clicks every limit is passed, so 0 is paid.
    EXPECT_EQ(good_clicks_answer(game()), c.prize);
    EXPECT_EQ(expectations(), "");
}

const std::string three_prizes = "<prize0 bad_clicks_max=\"0\" score_prize=\"500\"/>"
                                 "<prize1 bad_clicks_max=\"3\" score_prize=\"300\"/>"
                                 "<prize2 bad_clicks_max=\"6\" score_prize=\"100\"/>";
// The third entry is numbered 3: reading stops at the missing 2.
const std::string gap_prizes = "<prize0 bad_clicks_max=\"0\" score_prize=\"500\"/>"
                               "<prize1 bad_clicks_max=\"3\" score_prize=\"300\"/>"
                               "<prize3 bad_clicks_max=\"6\" score_prize=\"100\"/>";

// gap_prizes reads only prize0 and prize1, so 3 bad clicks still pay 300 and 4 pay nothing.
INSTANTIATE_TEST_SUITE_P(
    Bonus, PrizeTest,
    ::testing::Values(PrizeCase{"none", three_prizes, 0, 500}, PrizeCase{"two", three_prizes, 2, 300},
                      PrizeCase{"three", three_prizes, 3, 300}, PrizeCase{"six", three_prizes, 6, 100},
                      PrizeCase{"seven", three_prizes, 7, 0}, PrizeCase{"gap_three", gap_prizes, 3, 300},
                      PrizeCase{"gap_four", gap_prizes, 4, 0}),
    [](const ::testing::TestParamInfo<PrizeCase>& info) { return std::string(info.param.name); });

TEST_F(BonusTest, OneTipCostsTheNoTipsPrizeAlsoAfterARestore)
{
    start(all_bonuses_xml());
    use_list(5, 3);
    const auto bonus = find_obj<BonusWithoutTips>(game());
    ASSERT_TRUE(bonus);
    // Objects are made for every item so the tip has an object to point at, and use_tip returns
    // one.
    for (std::uint32_t item = 0; item < 5; ++item)
        item_obj(item);
    EXPECT_EQ(without_tips_answer(game()), 400);

    // A single tip drops the answer from 400 to 0 at once.
    ASSERT_EQ(game().use_tip().size(), 1u);
    EXPECT_EQ(bonus->tips_used(), 1u);
    EXPECT_EQ(without_tips_answer(game()), 0);
    // Test objects cannot be saved, so they leave the game before the save.
    clear_bodies();

    Game& restored = save_and_restore();
    const auto restored_bonus = find_obj<BonusWithoutTips>(restored);
    ASSERT_TRUE(restored_bonus);
    EXPECT_EQ(restored_bonus->tips_used(), 1u);
    // The counter read back keeps the prize at 0.
    EXPECT_EQ(without_tips_answer(restored), 0);
    EXPECT_EQ(expectations(), "");
}

TEST_F(BonusTest, ANoTipsPrizeOfZeroAnswersZero)
{
    start("<BonusWithoutTipsParams score_prize=\"0\"/>");
    const auto bonus = find_obj<BonusWithoutTips>(game());
    ASSERT_TRUE(bonus);
    // A score_prize of 0 keeps the bonus through the first frame, unlike a missing score_prize,
    // which PlayedTest sees removed. The bonus then answers 0.
    game().update(0.1f);
    EXPECT_EQ(find_obj<BonusWithoutTips>(game()), bonus);
    EXPECT_EQ(without_tips_answer(game()), 0);
}

// ---------------------------------------------------------------------------------------------
// Saved forms and restored levels.

TEST_F(BonusTest, SavedFormsHoldTheCounters)
{
    start(all_bonuses_xml());
    use_list(20, 5);
    creator().set_cursor_pos({-5000.0f, -5000.0f});
    game().on_click();
    game().on_click();
    game().on_click();
    remove_ordinary();
    remove_ordinary();
    // With 20 items, an output group of 5 and groups of 3, the first threshold is 10 - 3 - 5 = 2
    // removals. This update therefore makes one group, giving groups made 1 and erased items 2.
    game().update(0.1f);

    // Obj version, own version, groups made, erased items.
    const auto group_bonus = group();
    ASSERT_TRUE(group_bonus);
    EXPECT_EQ(written(*group_bonus), u8(0) + u8(0) + u32(1) + u32(2));
    // Obj version, own version, the counter.
    const auto good_clicks = find_obj<BonusGoodClicks>(game());
    ASSERT_TRUE(good_clicks);
    EXPECT_EQ(written(*good_clicks), u8(0) + u8(0) + u32(3));
    const auto without_tips = find_obj<BonusWithoutTips>(game());
    ASSERT_TRUE(without_tips);
    EXPECT_EQ(written(*without_tips), u8(0) + u8(0) + u32(0));

    BonusGroup read_group;
    // The counters are read as full 32-bit values, the largest included.
    logic_bytes::Input group_input(u8(0) + u8(0) + u32(0x01020304) + u32(0xFFFFFFFF));
    read_group.read(group_input.in);
    EXPECT_TRUE(group_input.in.good());
    EXPECT_EQ(read_group.groups_made(), 0x01020304u);
    EXPECT_EQ(read_group.erased_items(), 0xFFFFFFFFu);

    BonusWithoutTips read_tips;
    logic_bytes::Input tips_input(u8(0) + u8(0) + u32(7));
    read_tips.read(tips_input.in);
    EXPECT_TRUE(tips_input.in.good());
    EXPECT_EQ(read_tips.tips_used(), 7u);
    BonusGoodClicks read_clicks;
    logic_bytes::Input clicks_input(u8(0) + u8(0) + u32(9));
    read_clicks.read(clicks_input.in);
    // For the clicks, only the counter read is checked, not the stream's state.
    EXPECT_EQ(read_clicks.bad_clicks(), 9u);
}

TEST_F(BonusTest, ARestoredLevelCountsEachActionOnce)
{
    start(all_bonuses_xml());
    use_list(20, 5);
    creator().set_cursor_pos({-5000.0f, -5000.0f});
    game().on_click();
    game().on_click();
    // Objects for the shown items, so use_tip finds one to point at.
    for (const std::uint32_t item : list().visible_items())
        item_obj(item);
    ASSERT_EQ(game().use_tip().size(), 1u);
    remove_ordinary();
    remove_ordinary();
    game().update(0.1f);
    // The update started a group of three, which the save must carry.
    ASSERT_EQ(list().output_group_1_cur().size(), 3u);
    clear_bodies();

    Game& restored = save_and_restore();
    const auto group_bonus = find_obj<BonusGroup>(restored);
    const auto good_clicks = find_obj<BonusGoodClicks>(restored);
    const auto without_tips = find_obj<BonusWithoutTips>(restored);
    ASSERT_TRUE(group_bonus && good_clicks && without_tips);
    EXPECT_EQ(group_bonus->groups_made(), 1u);
    EXPECT_EQ(group_bonus->erased_items(), 2u);
    EXPECT_EQ(good_clicks->bad_clicks(), 2u);
    EXPECT_EQ(without_tips->tips_used(), 1u);
    EXPECT_TRUE(group_bonus->connected() && good_clicks->connected() && without_tips->connected());
    // One subscription each, though restoring and attaching both connect.
    const logic::GamePacketSender& sender = m_restored->sender;
    for (const std::int32_t type : {logic::action_erase_from_task, logic::action_before_take_obj,
                                    logic::action_confirm_take_answer, logic::action_bad_click,
                                    logic::action_bonus_good_clicks_query, logic::action_tip_used,
                                    logic::action_bonus_without_tips_query})
        EXPECT_EQ(sender.handler_count(type), 1u) << type;

    // One bad click, one tip and one on-screen take while the group runs must each move a counter
    // by exactly one.
    restored.send_action(GameAction(logic::action_bad_click, std::make_shared<logic::GameActionData_BadClick>()));
    restored.send_action(GameAction(logic::action_tip_used));
    // An item of the on-screen list while the group runs: counted once, failed once.
    const std::uint32_t item = *restored.tasks_list()->visible_items().begin();
    const std::string name = "o" + std::to_string(item);
    // A fresh object is made, since clear_bodies emptied the test's own objects before the save.
    auto body = std::make_shared<test_world::TestObj>(name, m_world->data.data(name)->presentation_name());
    restored.append_obj(body);
    restored.take_obj(*body);

    EXPECT_EQ(group_bonus->erased_items(), 3u);
    EXPECT_EQ(good_clicks->bad_clicks(), 3u);
    EXPECT_EQ(without_tips->tips_used(), 2u);
    Types failures;
    for (const std::int32_t type : m_restored->creator.action_types()) {
        if (type == failed)
            failures.push_back(type);
    }
    // A single failure shows the take reached the restored group's handler only once.
    EXPECT_EQ(failures, Types{failed});
    EXPECT_TRUE(restored.tasks_list()->output_group_1_all().empty());
    EXPECT_EQ(expectations(), "");
}

TEST_F(BonusTest, CopiesStartUnconnected)
{
    start(all_bonuses_xml());
    use_list(20, 5);
    remove_ordinary();
    creator().set_cursor_pos({-5000.0f, -5000.0f});
    game().on_click();
    const auto group_bonus = group();
    const auto good_clicks = find_obj<BonusGoodClicks>(game());
    ASSERT_TRUE(group_bonus && good_clicks);
    const std::size_t handlers = m_world->sender.handler_count(logic::action_erase_from_task);

    {
        // Copies take the counters but no subscription, so the handler count does not change while
        // they live.
        const BonusGroup group_copy(*group_bonus);
        const BonusGoodClicks clicks_copy(*good_clicks);
        EXPECT_FALSE(group_copy.connected());
        EXPECT_FALSE(clicks_copy.connected());
        EXPECT_EQ(group_copy.erased_items(), 1u);
        EXPECT_EQ(clicks_copy.bad_clicks(), 1u);
        EXPECT_EQ(m_world->sender.handler_count(logic::action_erase_from_task), handlers);
    }
    // The copies went without touching the originals' subscriptions.
    EXPECT_TRUE(group_bonus->connected());
    EXPECT_TRUE(good_clicks->connected());
    EXPECT_EQ(m_world->sender.handler_count(logic::action_erase_from_task), handlers);
    // The original still counts after the copies are gone.
    game().on_click();
    EXPECT_EQ(good_clicks->bad_clicks(), 2u);
}

TEST_F(BonusTest, ConnectingAgainSubscribesNothingMore)
{
    start(all_bonuses_xml());
    const auto good_clicks = find_obj<BonusGoodClicks>(game());
    const auto group_bonus = group();
    ASSERT_TRUE(good_clicks && group_bonus);
    // connect and on_restored are called on a bonus already connected. Neither adds a second
    // handler, so one bad click counts once.
    good_clicks->connect();
    good_clicks->on_restored();
    group_bonus->connect();
    EXPECT_EQ(m_world->sender.handler_count(logic::action_bad_click), 1u);
    EXPECT_EQ(m_world->sender.handler_count(logic::action_before_take_obj), 1u);
    game().send_action(GameAction(logic::action_bad_click, std::make_shared<logic::GameActionData_BadClick>()));
    EXPECT_EQ(good_clicks->bad_clicks(), 1u);
}

TEST_F(BonusTest, WithoutASenderABonusNeverCounts)
{
    start("");
    // The creator no longer answers the request for a sender, so a bonus added now has nothing to
    // subscribe to.
    creator().set_answer_sender(false);
    auto bonus = std::make_shared<BonusGoodClicks>();
    // The empty level enables no bonus, so the flag is set by hand to make this one a bonus the
    // level plays.
    game().play_params().bonus_good_clicks_params()->enabled = true;
    game().append_obj(bonus);
    EXPECT_FALSE(bonus->connected());
    // The unanswered request, then each of its two subscriptions.
    EXPECT_EQ(expectations(), "EXPECT: data->game_packet_sender\nEXPECT: m_sender\nEXPECT: m_sender\n");
    game().send_action(GameAction(logic::action_bad_click, std::make_shared<logic::GameActionData_BadClick>()));
    // With no handler subscribed, the bad click reaches no counter.
    EXPECT_EQ(bonus->bad_clicks(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Bonuses the level does not play.

struct PlayedCase {
    const char* name;
    std::string bonuses;
    bool group;
    bool good_clicks;
    bool without_tips;
};

std::ostream& operator<<(std::ostream& out, const PlayedCase& c)
{
    return out << c.name;
}

class PlayedTest : public BonusTest, public ::testing::WithParamInterface<PlayedCase> {};

TEST_P(PlayedTest, DisabledBonusesAreGoneAfterTheFirstFrame)
{
    const PlayedCase& c = GetParam();
    start(c.bonuses);
    // All three were made, in this order.
    ASSERT_TRUE(find_obj<BonusGroup>(game()) && find_obj<BonusGoodClicks>(game()) && find_obj<BonusWithoutTips>(game()));

    // The first frame removes the bonuses whose parameters the level does not play.
    game().update(0.1f);

    EXPECT_EQ(static_cast<bool>(find_obj<BonusGroup>(game())), c.group);
    EXPECT_EQ(static_cast<bool>(find_obj<BonusGoodClicks>(game())), c.good_clicks);
    EXPECT_EQ(static_cast<bool>(find_obj<BonusWithoutTips>(game())), c.without_tips);
    // Only those kept listen.
    EXPECT_EQ(m_world->sender.handler_count(logic::action_before_take_obj), c.group ? 1u : 0u);
    EXPECT_EQ(m_world->sender.handler_count(logic::action_bad_click), c.good_clicks ? 1u : 0u);
    EXPECT_EQ(m_world->sender.handler_count(logic::action_tip_used), c.without_tips ? 1u : 0u);
    // A removed bonus leaves the query unanswered, so the answer comes back as 0.
    EXPECT_EQ(good_clicks_answer(game()), c.good_clicks ? 500 : 0);
    EXPECT_EQ(without_tips_answer(game()), c.without_tips ? 400 : 0);
    // The level's own list is too small for two groups: that line may come, once a run.
    std::string log = expectations();
    const std::string shortage = "EXPECT: Не хватает объектов в задании на все бонусные группы\n";
    // The line is removed only once, whether this test logged it or an earlier test of the run
    // did.
    if (const std::size_t at = log.find(shortage); at != std::string::npos)
        log.erase(at, shortage.size());
    EXPECT_EQ(log, "");
}

// Three cases are dropped at the first frame: a group without score_prize, good clicks with no
// prize0 entry, and tips without score_prize. The other bonuses in the same level stay.
INSTANTIATE_TEST_SUITE_P(
    Bonus, PlayedTest,
    ::testing::Values(
        PlayedCase{"none", "", false, false, false},
        PlayedCase{"all", all_bonuses_xml(), true, true, true},
        PlayedCase{"group_without_prize", "<BonusGroupParams group_size=\"3\" groups_num=\"2\"/>" + good_clicks_xml,
                   false, true, false},
        PlayedCase{"prizes_not_from_zero",
                   group_xml(3, 2) + "<BonusGoodClicksParams><prize1 bad_clicks_max=\"0\" score_prize=\"500\"/>"
                                     "</BonusGoodClicksParams>",
                   true, false, false},
        PlayedCase{"no_tips_without_prize", "<BonusWithoutTipsParams/>", false, false, false}),
    [](const ::testing::TestParamInfo<PlayedCase>& info) { return std::string(info.param.name); });

} } // namespace
