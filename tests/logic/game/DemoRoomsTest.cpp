// The second chapter's rooms of the demo, loaded from the built demo as the game loads them: each
// with its own objects (<room>_objs.xml, added to the catalogue as the game screen adds them), the
// marking the build writes, its play mode, and a game played to its end by clicks, also across a
// save. The study is played by icons, the shed by parts, the pantry by pairs of equal objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/XmlNodeReader.h"
#include "base/XmlTree.h"
#include "base/FreshLogTest.h"
#include "campaign/ObjsDataReader.h"
#include "logic/GameTestWorld.h"
#include "logic/LevelFixture.h"
#include "logic/StreamBytes.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/DemoLevelPlay.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "logic/level/DynObjDesc.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/PlayParams.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/tasks/NecessaryObjectsPairs.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListPairs.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
namespace fs = std::filesystem;

// A room: its name, the key its places ask for, how it is played, how many items its task holds,
// and the dynamic object locked by a mini-game ("" for none).
struct Room {
    const char* name;
    logic::PlayMode mode;
    // The by-image task's picture kind, or the pairs' task mode.
    std::int32_t kind;
    std::int32_t num;
    const char* locked_id;
    const char* locked_game;
};

const Room rooms[] = {
    {"study", logic::PlayMode::by_image, static_cast<std::int32_t>(logic::ImageType::icon), 6, "easel", "painter"},
    {"shed", logic::PlayMode::by_image, static_cast<std::int32_t>(logic::ImageType::part), 6, "", ""},
    {"pantry", logic::PlayMode::search_pairs, static_cast<std::int32_t>(logic::SearchPairsTaskMode::titles), 4, "", ""},
};

class DemoRoomsTest : public demo_play::DemoLevelPlay, public ::testing::WithParamInterface<Room> {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        const Room& room = GetParam();
        m_level = std::string("data/logic/levels/") + room.name;
        enter_demo_folder();
        ASSERT_NO_FATAL_FAILURE(prepare_level(m_level));
        restart(1);
    }

    void restart(unsigned seed) { new_game(seed); }

    logic::ObjsDataManager data() const { return m_reader->data(); }

    // The keys of the object's presentation; empty when the catalogue lacks it.
    logic::KeysSet keys_of(const logic::MaterialObj& obj) const
    {
        const logic::PresentationDataPtr shown = data().presentation(obj.presentation_name());
        return shown ? shown->keys : logic::KeysSet{};
    }

    std::vector<std::shared_ptr<logic::MaterialObj>> takeable_objs() const
    {
        std::vector<std::shared_ptr<logic::MaterialObj>> found;
        for (const logic::ObjPtr& obj : m_game->objs()) {
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (!material || std::dynamic_pointer_cast<logic::DynamicObj>(obj))
                continue;
            const logic::PresentationDataPtr shown = data().presentation(material->presentation_name());
            if (shown && shown->takeable)
                found.push_back(std::move(material));
        }
        return found;
    }

    // Clicks on the object as a player does, scrolling to it first and back afterwards.
    void click_on(const logic::MaterialObj& obj)
    {
        click_on_way(obj, {.step = 4.0f, .scroll = true, .clear_actions = false});
    }

    void update() { play_frame(); }

    // By image: the object of the first item shown, clicked, until none is left; the game is saved
    // and restored after the second take. The number of takes.
    int take_images()
    {
        int takes = 0;
        while (m_game->tasks_list()->num_left() > 0 && takes < 20) {
            if (takes == 2)
                save_and_restore();
            const std::shared_ptr<logic::TasksList> list = m_game->tasks_list();
            const std::optional<std::uint32_t> item = first_shown(*list);
            if (!item)
                break;
            std::shared_ptr<logic::MaterialObj> found;
            for (const auto& obj : takeable_objs())
                if (list->item_for_obj(*obj) == static_cast<std::int32_t>(*item))
                    found = obj;
            if (!found) {
                ADD_FAILURE() << "no object completes item " << *item;
                break;
            }
            click_on(*found);
            update();
            EXPECT_EQ(m_game->obj_shared_ptr(found.get()), nullptr) << found->name() << " was not taken";
            ++takes;
        }
        return takes;
    }

    // By pairs: two objects the list takes as a pair, clicked one after the other, until none is
    // left; saved and restored between the two clicks of the second pair. The pairs found.
    int take_pairs()
    {
        int found = 0;
        while (m_game->tasks_list()->num_left() > 0 && found < 20) {
            const auto* list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
            if (!list) {
                ADD_FAILURE() << "no pairs list";
                break;
            }
            std::shared_ptr<logic::MaterialObj> first, second;
            const auto candidates = takeable_objs();
            for (std::size_t i = 0; i < candidates.size() && !second; ++i)
                for (std::size_t j = i + 1; j < candidates.size() && !second; ++j) {
                    const auto a = data().presentation(candidates[i]->presentation_name());
                    const auto b = data().presentation(candidates[j]->presentation_name());
                    if (a && b && !list->candidate_items(*candidates[i]).empty() && list->is_pair(*a, *b)) {
                        first = candidates[i];
                        second = candidates[j];
                    }
                }
            if (!second) {
                ADD_FAILURE() << "pairs are left, none stands in the room";
                break;
            }
            click_on(*first);
            update();
            if (found == 1) {
                const logic::Position first_at = first->position(), second_at = second->position();
                const std::string first_name = first->name(), second_name = second->name();
                save_and_restore();
                first = second = nullptr;
                for (const auto& obj : takeable_objs()) {
                    if (obj->name() == first_name && obj->position().pos().x == first_at.pos().x &&
                        obj->position().pos().y == first_at.pos().y)
                        first = obj;
                    if (obj->name() == second_name && obj->position().pos().x == second_at.pos().x &&
                        obj->position().pos().y == second_at.pos().y)
                        second = obj;
                }
                if (!first || !second) {
                    ADD_FAILURE() << "the restored game lost the pair";
                    break;
                }
            }
            click_on(*second);
            update();
            EXPECT_EQ(m_game->obj_shared_ptr(first.get()), nullptr) << first->name();
            EXPECT_EQ(m_game->obj_shared_ptr(second.get()), nullptr) << second->name();
            ++found;
        }
        return found;
    }

    std::string m_level;
};

TEST_P(DemoRoomsTest, TheRoomHoldsOnlyItsOwnObjectsOverItsBackdrop)
{
    const Room& room = GetParam();
    // Loaded without repairs of ids or levels and with every object the task names.
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
    ASSERT_EQ(marking().play_params().size(), 1u);
    EXPECT_EQ(marking().play_params()[0].play_mode(), room.mode);
    EXPECT_EQ(marking().planes(), (std::vector<logic::IntSize>{{1400, 768}}));

    // Every free place asks for the room's key; the backdrop is fixed in two pieces, its first screen
    // at the plane's corner and the columns past it beside that.
    const std::string backdrop = std::string(room.name) + "_backdrop";
    std::size_t free_places = 0;
    bool backdrop_fixed = false;
    bool rest_fixed = false;
    for (const logic::Place& place : marking().places()) {
        SCOPED_TRACE("place " + std::to_string(place.id()));
        if (place.obj_name().empty()) {
            ++free_places;
            EXPECT_EQ(place.keys(), logic::KeysSet{std::string(room.name)});
            const logic::Position& at = place.positions().front();
            // On the plane, and above the panel that covers the screen's bottom.
            EXPECT_GE(at.pos().x, 36.0f);
            EXPECT_LE(at.pos().x, 1364.0f);
            EXPECT_LE(at.pos().y, 612.0f);
        } else {
            const logic::Position& at = place.positions().front();
            if (place.obj_name() == backdrop) {
                backdrop_fixed = at.pos().x == 0.0f && at.pos().y == 0.0f;
            } else {
                EXPECT_EQ(place.obj_name(), backdrop + "_right");
                rest_fixed = at.pos().x == 1024.0f && at.pos().y == 0.0f;
            }
        }
    }
    EXPECT_TRUE(backdrop_fixed);
    EXPECT_TRUE(rest_fixed);
    EXPECT_GE(free_places, 15u);

    // The room's objects carry its key, the catalogue's others do not: no parlour cup in the study.
    for (unsigned seed = 1; seed <= 5; ++seed) {
        restart(seed);
        std::set<std::string> shown;
        for (const auto& obj : takeable_objs()) {
            EXPECT_TRUE(keys_of(*obj).includes(logic::KeysSet{std::string(room.name)})) << obj->name();
            shown.insert(obj->name());
        }
        EXPECT_GE(shown.size(), 8u) << "seed " << seed;
        EXPECT_NE(test_world::obj_named(*m_game, backdrop), nullptr);
    }

    // The object a mini-game locks, which no task needs.
    if (*room.locked_id != '\0') {
        const logic::DynObjDesc* desc = marking().find_dyn_obj(room.locked_id);
        ASSERT_NE(desc, nullptr);
        EXPECT_TRUE(desc->locked);
        EXPECT_EQ(desc->mini_game_type, room.locked_game);
        EXPECT_EQ(desc->mini_game_id, std::string("mini_games/") + room.locked_game + "_demo");
        EXPECT_FALSE(marking().play_params()[0].necessary_action().present());
    }
}

TEST_P(DemoRoomsTest, PlaysToItsEnd)
{
    const Room& room = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart(seed);
        update();
        // A restart reads the level anew: its play modes are taken after it.
        const logic::PlayParams& params = marking().play_params()[0];
        if (room.mode == logic::PlayMode::by_image) {
            const auto* generator = dynamic_cast<const logic::NecessaryObjectsImages*>(params.necessary_objects().get());
            ASSERT_NE(generator, nullptr);
            EXPECT_EQ(generator->image_type(), room.kind);
            const auto* list = dynamic_cast<const logic::TasksListImages*>(m_game->tasks_list().get());
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->items().size(), static_cast<std::size_t>(room.num));
            // Each item's picture of its kind is drawn where the game looks for it.
            const char* folder = room.kind == static_cast<std::int32_t>(logic::ImageType::icon) ? "Icons" : "Parts";
            for (const logic::ImageTaskItem& item : list->items())
                EXPECT_TRUE(fs::exists(fs::path("data/gui/objects/Representations") / folder /
                                       fs::path(item.presentation_name).replace_extension(".png")))
                    << item.presentation_name;
            EXPECT_EQ(take_images(), room.num);
        } else {
            const auto* generator = dynamic_cast<const logic::NecessaryObjectsPairs*>(params.necessary_objects().get());
            ASSERT_NE(generator, nullptr);
            EXPECT_EQ(static_cast<std::int32_t>(generator->task_mode()), room.kind);
            const auto* list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->pairs_left(), static_cast<std::uint32_t>(room.num));
            EXPECT_EQ(take_pairs(), room.num);
        }
        EXPECT_EQ(m_game->tasks_list()->num_left(), 0);
        update();
        EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

INSTANTIATE_TEST_SUITE_P(Rooms, DemoRoomsTest, ::testing::ValuesIn(rooms),
                         [](const ::testing::TestParamInfo<Room>& info) { return std::string(info.param.name); });

// The pantry played by pairs: whatever the draw, each object in the room pairs with one other at
// most, so no three alike stand where only two count, and every pair the room shows is one the
// tasks list takes.
class DemoPantryTest : public DemoRoomsTest {};

TEST_P(DemoPantryTest, EachObjectPairsWithOneOtherAtMostAndEveryPairCounts)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart(seed);
        auto* list = dynamic_cast<logic::TasksListPairs*>(m_game->tasks_list().get());
        ASSERT_NE(list, nullptr);
        const auto shown = takeable_objs();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto a = data().presentation(shown[i]->presentation_name());
            ASSERT_NE(a, nullptr) << shown[i]->name();
            std::vector<std::string> partners;
            for (std::size_t j = 0; j < shown.size(); ++j) {
                const auto b = data().presentation(shown[j]->presentation_name());
                if (j != i && b && list->is_pair(*a, *b))
                    partners.push_back(shown[j]->name());
            }
            EXPECT_LE(partners.size(), 1u) << shown[i]->name() << " pairs with " << partners.size() << " others";
            if (!partners.empty()) {
                EXPECT_TRUE(list->contains(*shown[i])) << shown[i]->name() << " and " << partners.front()
                                                       << " make a pair the list does not take";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pantry, DemoPantryTest, ::testing::Values(rooms[2]),
                         [](const ::testing::TestParamInfo<Room>& info) { return std::string(info.param.name); });

class DemoCatalogueTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        fs::current_path(SEEKSCAPE_DEMO_DIR);
        velko::app_config().clear();
        velko::app_config().load_values();
    }

    void TearDown() override
    {
        velko::app_config().clear();
        FreshLogTest::TearDown();
    }
};

// A session keeps the objects of every level it has played in one catalogue, where a name read again
// replaces the record filed before, and a picture's file name carries its title and keys. So no two
// levels (nor a level and the catalogue) may file an object or a picture of the same name: the later
// level would change the earlier one's objects, and the generator would draw one picture over the
// other.
TEST_F(DemoCatalogueTest, EveryObjectAndPictureIsFiledByOneFileOnly)
{
    std::map<std::string, std::string> object_files, picture_files;
    const auto file = [&](const std::string& source, const logic::ObjsDataManager& data) {
        for (const auto& [name, obj] : data.contents().objs) {
            const auto [filed, fresh] = object_files.emplace(name, source);
            EXPECT_TRUE(fresh) << "the object \"" << name << "\" of " << source << " is filed by " << filed->second;
        }
        for (const auto& [name, shown] : data.contents().presentations) {
            const auto [filed, fresh] = picture_files.emplace(name, source);
            EXPECT_TRUE(fresh) << "the picture " << name << " of " << source << " is filed by " << filed->second;
        }
    };
    {
        velko::game::core::ObjsDataReader reader;
        reader.read_all();
        file("the catalogue", reader.data());
    }
    std::vector<fs::path> level_files;
    for (const fs::directory_entry& entry : fs::directory_iterator("data/logic/levels"))
        if (entry.path().filename().string().ends_with("_objs.xml"))
            level_files.push_back(entry.path());
    std::sort(level_files.begin(), level_files.end());
    // The attic, the kitchen, the garden, the study, the shed and the pantry at least.
    EXPECT_GE(level_files.size(), 6u);
    for (const fs::path& objs_file : level_files) {
        const std::string name = objs_file.filename().string();
        velko::game::core::ObjsDataReader reader;
        reader.read_level_objs((objs_file.parent_path() / name.substr(0, name.size() - 9)).string());
        EXPECT_FALSE(reader.data().contents().objs.empty()) << name;
        file(name, reader.data());
    }
}

// Every level description of the demo: the tree and the document from one parse are what their
// own loads give.
std::string document_text(const std::vector<velko::fenwix::xml::NodePtr>& nodes)
{
    std::string out;
    for (const velko::fenwix::xml::NodePtr& node : nodes) {
        out += node->name() + "[";
        for (const auto& [name, attribute] : node->attributes())
            out += name + "=" + velko::utf16_to_utf8(attribute.value()) + ",";
        out += "]'" + velko::utf16_to_utf8(node->text()) + "'(" + document_text(node->children()) + ") ";
    }
    return out;
}

TEST(DemoLevelDescriptions, OneParseGivesTheTreeAndTheDocumentOfTwo)
{
    std::size_t levels = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(SEEKSCAPE_DEMO_DIR "/data/logic/levels")) {
        fs::path marking = entry.path();
        if (entry.path().extension() != ".xml" || !fs::exists(marking.replace_extension(".dat")))
            continue;
        ++levels;
        const std::string path = entry.path().string();
        velko::XmlTree own_tree;
        ASSERT_TRUE(own_tree.load(path.c_str())) << path;
        const velko::fenwix::xml::XmlNodeReader own_document(path);
        velko::XmlTree tree;
        velko::fenwix::xml::XmlNodeReader document;
        ASSERT_TRUE(tree.load(path.c_str(), document)) << path;
        EXPECT_TRUE(tree.values() == own_tree.values()) << path;
        EXPECT_EQ(document_text(document.nodes()), document_text(own_document.nodes())) << path;
        EXPECT_TRUE(document.whole()) << path;
    }
    EXPECT_GE(levels, 8u);
}

} } // namespace
