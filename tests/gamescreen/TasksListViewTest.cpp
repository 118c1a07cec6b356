// The tasks list of the in-level interface on a headless level: the item texts of every play mode,
// the refill at rest, elements given back when they do not fit, the joining onto the slots, the
// fade of an element done while it appears, the necessary action's row, the object pictures, and
// the two disappearances (fade and brush wipe) with their overlays.
#include "gamescreen/TasksListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FixedWidthFont.h"
#include "GameWorld.h"
#include "RecordingImage.h"
#include "base/Encoding.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resources/ResourceManager.h"
#include "gamescreen/BrushEffect.h"
#include "gamescreen/ElementDisappearance.h"
#include "gamescreen/Interface.h"
#include "logic/level/PlayParams.h"
#include "logic/tasks/TasksListDifferences.h"
#include "logic/tasks/TasksListGroups.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListPairs.h"
#include "logic/tasks/TasksListTitles.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace logic = game_world::logic;
using Element = gui::TasksListView::Element;
using Zest::test::ImageCall;
using Zest::test::ImageOp;

// A tasks list of the kind whose items the test marks done as a take would: out of the shown set,
// into the done set.
template <class Kind>
class Finishing : public Kind {
public:
    using Kind::Kind;

    void finish(std::uint32_t item)
    {
        typename Kind::BaseForm form;
        form.output_group_size = this->output_group_size();
        form.shown = this->output_group(0);
        form.shown.erase(item);
        form.output_group_1_cur = this->output_group_1_cur();
        form.output_group_1_all = this->output_group_1_all();
        form.done = this->done_items();
        form.done.insert(item);
        form.refill = this->refill_pending();
        form.necessary_action = this->necessary_action();
        form.spare_text = this->spare_text();
        this->assign_base_(std::move(form));
    }
};

using Titles = Finishing<logic::TasksListTitles>;

const char* const texts = R"(
  <objs><obj><cup>Cup<pair>Two cups</pair></cup></obj></objs>
  <actions><task><open_chest>Open the chest</open_chest></task></actions>
  <groups><fruit>Fruit</fruit></groups>
  <game><interface><tasks_list><pairs><left>Pairs left:</left></pairs>
    <differences><left>Differences left:</left></differences></tasks_list></interface></game>
)";

// The game world's list: the area (300, 10) 90 x 200, elements 4 apart, pictures 30 high, fading in
// at 510 a second, joining at 400 / 200 / 400; the elements' font 10 pixels a character, lines of 16.
class TasksListViewTest : public game_world::GameWorld {
protected:
    void SetUp() override
    {
        m_texts_extra = texts;
        GameWorld::SetUp();
        auto* record = static_cast<Zest::ResourceManager::FontRes*>(m_resources->mFontMap.at("TasksFont"));
        delete record->mFont;
        record->mFont = new Zest::test::FixedWidthFont(10, 12, 2, 16, 2);
        Show();
        // What the interface's other panels miss in this world is reported as the screen is made.
        m_shown = log_mark();
    }

    std::size_t m_shown = 0;

    gui::TasksListView& View() { return Desktop().interface().tasks_list_view(); }

    // A list of the titles showing n at a time, in the mode.
    std::shared_ptr<Titles> UseTitles(int count, std::uint32_t shown,
                                      logic::PlayMode mode = logic::PlayMode::by_title)
    {
        auto list = std::make_shared<Titles>();
        for (int i = 0; i < count; ++i)
            list->add_title("t" + std::to_string(i));
        list->set_output_group_size(shown);
        Use(list, mode);
        return list;
    }

    void Use(std::shared_ptr<logic::TasksList> list, logic::PlayMode mode)
    {
        Game().play_params().set_play_mode(mode);
        Game().play_params().set_tasks_list_title_key("");
        Game().set_tasks_list(std::move(list));
        View().clear();
    }

    // One frame of the view; what it asked of the picture.
    std::vector<ImageCall> Frame(float dt)
    {
        Zest::test::RecordingImage image(400, 300);
        Zest::Graphics g(&image);
        View().update_and_draw(g, dt);
        return image.Calls();
    }

    // One frame of the view; whether it changed the elements beyond their motion.
    bool Changed(float dt)
    {
        Zest::test::RecordingImage image(400, 300);
        Zest::Graphics g(&image);
        return View().update_and_draw(g, dt);
    }

    // Each element's item and state, in order.
    std::vector<std::pair<std::int32_t, int>> States()
    {
        std::vector<std::pair<std::int32_t, int>> states;
        for (const Element& element : View().elements())
            states.emplace_back(element.task_index, static_cast<int>(element.state));
        return states;
    }

    std::vector<std::int32_t> Indexes()
    {
        std::vector<std::int32_t> indexes;
        for (const Element& element : View().elements())
            indexes.push_back(element.task_index);
        return indexes;
    }

    const Element& At(std::size_t position) { return *std::next(View().elements().begin(), position); }

    static std::shared_ptr<Zest::MemoryImage> Picture(int width, int height, std::uint32_t argb = 0xFF8040C0u)
    {
        auto image = std::make_shared<Zest::MemoryImage>();
        image->Create(width, height);
        std::uint32_t* bits = image->GetBits();
        std::fill(bits, bits + width * height, argb);
        image->BitsChanged();
        return image;
    }

    void WritePng(const std::string& relative, int width, int height)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xFF30A050u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }
};

TEST_F(TasksListViewTest, EachModeNamesItsItems)
{
    auto titles = std::make_shared<logic::TasksListTitles>();
    titles->add_title("obj/cup");
    titles->add_title("obj/key");
    titles->set_necessary_action({"task/open_chest", "chest"});
    auto pairs_by_title = std::make_shared<logic::TasksListPairs>(logic::SearchPairsTaskMode::titles);
    pairs_by_title->add_pair("obj/cup");
    auto pairs_by_count = std::make_shared<logic::TasksListPairs>(logic::SearchPairsTaskMode::num);
    for (int i = 0; i < 3; ++i)
        pairs_by_count->add_pair("obj/cup");
    auto groups = std::make_shared<logic::TasksListGroups>();
    groups->add_obj("fruit", {"apple"});
    groups->add_obj("fruit", {"apple"});
    auto images = std::make_shared<logic::TasksListImages>();
    images->add_item({"cup.png", 0.0f, false, false});

    const struct {
        const char* name;
        logic::PlayMode mode;
        std::shared_ptr<logic::TasksList> list;
        std::int32_t index;
        std::u16string text;
    } cases[] = {
        {"the necessary action", logic::PlayMode::by_title, titles, -1, u"Open the chest"},
        {"a title", logic::PlayMode::by_title, titles, 0, u"Cup"},
        {"a title without a text shows its key", logic::PlayMode::by_title, titles, 1, u"menu/objs/obj/key"},
        {"a pair by its title", logic::PlayMode::search_pairs, pairs_by_title, 0, u"Two cups"},
        {"pairs by their count", logic::PlayMode::search_pairs, pairs_by_count, 0, u"Pairs left:3"},
        {"differences", logic::PlayMode::search_differences, std::make_shared<logic::TasksListDifferences>(5), 0,
         u"Differences left:5"},
        {"a group and its count", logic::PlayMode::by_keys, groups, 0, u"Fruit 2"},
        {"by image: no text", logic::PlayMode::by_image, images, 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.list, c.mode);
        EXPECT_EQ(View().item_text(c.index), c.text);
    }
}

// While an element moves, or one's item is done, the list is not refilled: a new item comes only
// once everything rests.
TEST_F(TasksListViewTest, TheListIsRefilledOnlyAtRest)
{
    const auto list = UseTitles(4, 2);
    Frame(0.1f);
    ASSERT_EQ(View().element_count(), 2u);
    const std::vector<std::int32_t> first = Indexes();
    EXPECT_EQ(At(0).y, 10.0f);
    EXPECT_EQ(At(1).y, 30.0f);  // 16 high, 4 apart

    list->finish(static_cast<std::uint32_t>(first[0]));
    bool moved = false;
    for (int frame = 0; frame < 200; ++frame) {
        // A frame that begins with something moving, or an item done, brings no new element.
        bool busy = false;
        for (const Element& element : View().elements())
            busy = busy || element.speed != 0.0f || list->is_done(element.task_index);
        moved = moved || std::any_of(View().elements().begin(), View().elements().end(),
                                     [](const Element& element) { return element.speed != 0.0f; });
        const std::vector<std::int32_t> before = Indexes();
        Frame(0.02f);
        for (const std::int32_t index : Indexes()) {
            if (std::find(before.begin(), before.end(), index) == before.end()) {
                EXPECT_FALSE(busy) << "frame " << frame;
            }
        }
    }
    EXPECT_TRUE(moved);
    ASSERT_EQ(View().element_count(), 2u);
    EXPECT_EQ(At(0).task_index, first[1]);
    EXPECT_EQ(At(0).y, 10.0f);
    EXPECT_NE(At(1).task_index, first[0]);
    EXPECT_EQ(At(1).y, 30.0f);
}

// A frame says when it changed the elements otherwise than by the time it was given (an element came,
// went or changed its state, or they came to rest): a frame after it by no time carries that on (the
// refill once the others joined up). After a frame that says nothing changed, a frame by no time
// changes nothing.
TEST_F(TasksListViewTest, AFrameTellsWhenItChangedTheElementsBeyondTheirMotion)
{
    const auto list = UseTitles(4, 2);
    EXPECT_TRUE(Changed(0.1f));
    EXPECT_EQ(View().element_count(), 2u);
    EXPECT_FALSE(Changed(0.0f));
    EXPECT_FALSE(Changed(0.1f));

    list->finish(static_cast<std::uint32_t>(At(0).task_index));
    int changes = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const auto before = States();
        const bool changed = Changed(0.02f);
        if (States() != before) {
            EXPECT_TRUE(changed) << "frame " << frame;
        }
        changes += changed ? 1 : 0;
        if (!changed) {
            const auto after = States();
            EXPECT_FALSE(Changed(0.0f)) << "frame " << frame;
            EXPECT_EQ(States(), after) << "frame " << frame;
        }
    }
    // The disappearance began, the element went, the refill came and its element faded in.
    EXPECT_GE(changes, 3);
    EXPECT_EQ(View().element_count(), 2u);
    EXPECT_FALSE(Changed(0.0f));
}

TEST_F(TasksListViewTest, AnElementThatDoesNotFitGoesBackToTheList)
{
    // Ten elements of 16 + 4 fill the 200 pixels; two more are shown by the list.
    const auto list = UseTitles(12, 12);
    Frame(0.1f);
    EXPECT_EQ(View().element_count(), 10u);
    EXPECT_EQ(list->output_group(0).size(), 10u);
    EXPECT_EQ(expectations(m_shown), "");

    // By image the text is logged as well.
    auto images = std::make_shared<logic::TasksListImages>();
    for (int i = 0; i < 8; ++i)
        images->add_item({"missing" + std::to_string(i) + ".png", 0.0f, false, false});
    images->set_output_group_size(8);
    Use(images, logic::PlayMode::by_image);
    const std::size_t mark = log_mark();
    Frame(0.1f);
    // Pictures 30 high, 4 apart: six fit.
    EXPECT_EQ(View().element_count(), 6u);
    EXPECT_EQ(images->output_group(0).size(), 6u);
    const std::string lines = expectations(mark);
    // The log writes it in UTF-8.
    const std::string does_not_fit = "EXPECT: В список задания не влезла картинка объекта";
    std::size_t count = 0;
    for (std::size_t at = lines.find(does_not_fit); at != std::string::npos; at = lines.find(does_not_fit, at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << lines;
}

// The elements below a vanished one move up with acceleration and braking and stop exactly on their
// slots, never past them.
TEST_F(TasksListViewTest, JoiningStopsExactlyOnTheSlot)
{
    const auto list = UseTitles(3, 3);
    Frame(1.0f);
    ASSERT_EQ(View().element_count(), 3u);
    list->finish(static_cast<std::uint32_t>(At(0).task_index));
    std::vector<float> ys;
    float fastest = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
        Frame(0.02f);
        if (View().element_count() == 2) {
            ys.push_back(At(0).y);
            fastest = std::max(fastest, At(0).speed);
            EXPECT_GE(At(0).y, 10.0f);
            EXPECT_GE(At(1).y, 30.0f);
        }
    }
    ASSERT_GE(ys.size(), 3u);
    EXPECT_TRUE(std::is_sorted(ys.rbegin(), ys.rend()));
    EXPECT_EQ(ys.back(), 10.0f);
    EXPECT_EQ(At(0).speed, 0.0f);
    EXPECT_EQ(At(1).y, 30.0f);
    EXPECT_LE(fastest, 200.0f);
    EXPECT_GT(fastest, 0.0f);
}

// Under the game's skin: the necessary action's row takes the list's place and the title's room.
TEST_F(TasksListViewTest, TheActionRowHidesTheTitleAndRestoresTheSkinArea)
{
    const auto list = UseTitles(1, 1);
    list->set_necessary_action({"task/open_chest", "chest"});
    Game().play_params().set_tasks_list_title_key("menu/objs/obj/cup");
    std::vector<ImageCall> calls = Frame(1.0f);
    ASSERT_NE(View().title_picture(), nullptr);
    const int title_height = View().title_picture()->GetHeight();
    EXPECT_EQ(title_height, 16);
    EXPECT_EQ(View().area(), (velko::fenwix::IntRect{300, 26, 390, 210}));
    // The title over the area, centred: "Cup" is 30 wide, the picture 30.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].source, View().title_picture().get());
    EXPECT_EQ(calls[0].x1, 300 + (90 - 30) / 2);
    EXPECT_EQ(calls[0].y1, 10);
    ASSERT_EQ(Indexes(), std::vector<std::int32_t>{0});
    EXPECT_EQ(At(0).y, 26.0f);

    list->finish(0);
    for (int frame = 0; frame < 5; ++frame)
        calls = Frame(0.1f);
    EXPECT_EQ(Indexes(), std::vector<std::int32_t>{-1});
    EXPECT_EQ(At(0).text, u"Open the chest");
    EXPECT_EQ(View().area(), (velko::fenwix::IntRect{300, 10, 390, 210}));
    EXPECT_EQ(At(0).y, 10.0f);
    for (const ImageCall& call : calls)
        EXPECT_NE(call.source, View().title_picture().get());
}

// A restart plays the level anew, in the same mode or another one under another title, after the
// necessary action's row gave the title's room back: each time the list shows the title the level
// now has, in its room above the elements.
TEST_F(TasksListViewTest, ARestartShowsTheTitleTheLevelNowHasInItsRoom)
{
    const auto list = UseTitles(1, 1);
    list->set_necessary_action({"task/open_chest", "chest"});
    Game().play_params().set_tasks_list_title_key("menu/objs/obj/cup");
    Frame(1.0f);
    list->finish(0);
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1f);
    ASSERT_EQ(View().area(), (velko::fenwix::IntRect{300, 10, 390, 210}));

    const struct {
        const char* name;
        const char* key;
        int width; // 10 pixels a character
    } cases[] = {
        {"the same title", "menu/objs/obj/cup", 30},
        {"another title", "menu/groups/fruit", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto again = std::make_shared<Titles>();
        again->add_title("t0");
        again->set_output_group_size(1);
        Game().play_params().set_tasks_list_title_key(c.key);
        Game().set_tasks_list(again);
        Desktop().interface().reset();
        const std::vector<ImageCall> calls = Frame(1.0f);
        ASSERT_NE(View().title_picture(), nullptr);
        EXPECT_EQ(View().title_picture()->GetWidth(), c.width);
        EXPECT_EQ(View().area(), (velko::fenwix::IntRect{300, 26, 390, 210}));
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].source, View().title_picture().get());
        EXPECT_EQ(calls[0].y1, 10);
        ASSERT_EQ(Indexes(), std::vector<std::int32_t>{0});
        EXPECT_EQ(At(0).y, 26.0f);
    }
}

// Contour pictures are fitted into the box less the outline on both sides, keeping their shape; a
// picture that does not load, or a box too small for the outline, gives no picture.
TEST_F(TasksListViewTest, ObjectPicturesAreFittedIntoTheBoxOrLeftOut)
{
    WritePng("data/Gui/Objects/wide.png", 172, 26);
    WritePng("data/Gui/Objects/tall.png", 10, 52);
    const struct {
        const char* name;
        const char* presentation;
        float angle;
        int plain_width, plain_height;
    } cases[] = {
        // the box: 90 - 2 x 2 by 30 - 2 x 2
        {"wider than the box", "wide.png", 0.0f, 86, 13},
        {"taller than the box", "tall.png", 0.0f, 5, 26},
        // turned a quarter: 53 x 11 (one more each way), then fitted into 86 x 26
        {"turned", "tall.png", 1.5707964f, 86, 17},
    };
    Use(std::make_shared<logic::TasksListImages>(), logic::PlayMode::by_image);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const gui::TasksListView::ElementImage image = View().object_image({c.presentation, c.angle, false, false});
        ASSERT_NE(image.picture, nullptr);
        ASSERT_NE(image.plain, nullptr);
        EXPECT_EQ(image.plain->GetWidth(), c.plain_width);
        EXPECT_EQ(image.plain->GetHeight(), c.plain_height);
        EXPECT_EQ(image.picture->GetWidth(), c.plain_width + 4);
        EXPECT_EQ(image.picture->GetHeight(), c.plain_height + 4);
        EXPECT_EQ(image.plain_offset, (velko::math::Point2<int>{2, 2}));
    }

    // Without the mend a missing picture was used anyway.
    const std::size_t mark = log_mark();
    const gui::TasksListView::ElementImage none = View().object_image({"gone.png", 0.0f, false, false});
    EXPECT_EQ(none.picture, nullptr);
    EXPECT_NE(expectations(mark).find("(presentation gone.png)"), std::string::npos) << expectations(mark);
}

class NarrowTasksListTest : public TasksListViewTest {
protected:
    NarrowTasksListTest()
    {
        // An outline wider than half the box.
        m_tasks_list_extra = R"(<contour_params color="255;255;255" width="50" alpha0="255" alpha1="0"/>)";
    }
};

// Without the mend the box less the outline wrapped in the unsigned fit.
TEST_F(NarrowTasksListTest, ABoxSmallerThanTwiceTheOutlineGivesNoPicture)
{
    WritePng("data/Gui/Objects/wide.png", 172, 26);
    Use(std::make_shared<logic::TasksListImages>(), logic::PlayMode::by_image);
    const std::size_t mark = log_mark();
    const gui::TasksListView::ElementImage none = View().object_image({"wide.png", 0.0f, false, false});
    EXPECT_EQ(none.picture, nullptr);
    EXPECT_NE(expectations(mark).find("(presentation wide.png)"), std::string::npos) << expectations(mark);
}

// ---- Disappearances --------------------------------------------------------------------------

const char* const alpha_block = R"(<DisappearanceByAlphaParams alpha_dst="0" alpha_speed="510"/>)";
const char* const brush_block = R"(<DisappearanceByBrushParams brush_path_fname="data/strokes" playing_time="0.5")"
                                R"( image1_appear_time="0.2" brush_shift="-4;-4"/>)";

class FadingTasksListTest : public TasksListViewTest {
protected:
    FadingTasksListTest() { m_tasks_list_extra = std::string(alpha_block) + brush_block; }
};

TEST_F(FadingTasksListTest, AnItemDoneWhileFadingInFadesOutFromItsAlpha)
{
    const auto list = UseTitles(1, 1);
    Frame(0.1f);
    ASSERT_EQ(View().element_count(), 1u);
    EXPECT_EQ(At(0).state, Element::appearing);
    EXPECT_FLOAT_EQ(At(0).alpha, 51.0f);
    list->finish(0);
    Frame(0.1f);
    // Faded in a step more, then the fade out starts from there; with both blocks the fade wins.
    EXPECT_EQ(At(0).state, Element::disappearing);
    const auto* fade = dynamic_cast<const gui::DisappearanceByAlpha*>(At(0).disappearance.get());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->alpha(), 102.0f);
    int frames = 0;
    while (View().element_count() > 0 && frames < 100) {
        Frame(0.1f);
        ++frames;
    }
    // 102 at 510 a second: two frames of 0.1 s, then removed.
    EXPECT_EQ(frames, 2);
}

class InstantFadeTasksListTest : public TasksListViewTest {
protected:
    InstantFadeTasksListTest() { m_tasks_list_extra = R"(<DisappearanceByAlphaParams alpha_dst="300" alpha_speed="1"/>)"; }
};

TEST_F(InstantFadeTasksListTest, AFadeEndingAboveTheStartRemovesTheElementOnItsNextUpdate)
{
    const auto list = UseTitles(2, 2);
    Frame(1.0f);
    list->finish(static_cast<std::uint32_t>(At(0).task_index));
    Frame(0.01f);
    EXPECT_EQ(View().element_count(), 2u);
    EXPECT_EQ(At(0).state, Element::disappearing);
    Frame(0.01f);
    EXPECT_EQ(View().element_count(), 1u);
}

class BrushedTasksListTest : public TasksListViewTest {
protected:
    BrushedTasksListTest() { m_tasks_list_extra = brush_block; }

    void SetUp() override
    {
        TasksListViewTest::SetUp();
        WriteStroke("data/strokes/brush_data__element_text.dat");
        WriteStroke("data/strokes/brush_data__element_image.dat");
        WritePng("data/gui/effects/TaskElementDisappearance/brush.png", 8, 8);
    }

    // A stroke across a 40 x 16 picture in 1 s.
    void WriteStroke(const std::string& relative)
    {
        gui::BrushEffect effect;
        effect.set_image(Picture(40, 16));
        gui::BrushParams params;
        params.size = 12.0f;
        params.alpha_max = 255.0f;
        params.smooth_len = 3.0f;
        effect.start_record({0, 8}, params);
        for (int i = 1; i <= 10; ++i)
            effect.add_record_point(0.1f, {4.0f * static_cast<float>(i), 8});
        std::filesystem::create_directories(std::filesystem::path(work_path(relative)).parent_path());
        ASSERT_TRUE(effect.save(work_path(relative)));
    }
};

TEST_F(BrushedTasksListTest, ATextElementIsWipedAtOnceAlongTheTextStroke)
{
    const auto list = UseTitles(1, 1);
    Frame(1.0f);
    list->finish(0);
    Frame(0.1f);
    const auto* brush = dynamic_cast<const gui::DisappearanceByBrush*>(At(0).disappearance.get());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->phase(), gui::DisappearanceByBrush::brush_phase);
    EXPECT_EQ(brush->stroke_file(), "data/strokes/brush_data__element_text.dat");
    EXPECT_EQ(brush->effect().play_duration(), 0.5f);
    // The element's box: its text, the key "menu/objs/t0" (no text of its own), is 122 x 16.
    EXPECT_EQ(brush->effect().image()->GetWidth(), 122);
    EXPECT_EQ(brush->effect().image()->GetHeight(), 16);
    int frames = 0;
    while (View().element_count() > 0 && frames < 100) {
        Frame(0.05f);
        ++frames;
    }
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 12);
    EXPECT_EQ(expectations(m_shown), "");
}

TEST_F(BrushedTasksListTest, AnOutlinedObjectFadesItsPictureInThenIsWipedAlongTheImageStroke)
{
    WritePng("data/Gui/Objects/cup.png", 40, 40);
    auto images = std::make_shared<Finishing<logic::TasksListImages>>();
    images->add_item({"cup.png", 0.0f, false, false});
    images->set_output_group_size(1);
    Use(images, logic::PlayMode::by_image);
    Frame(1.0f);
    ASSERT_EQ(View().element_count(), 1u);
    ASSERT_NE(At(0).plain, nullptr);
    images->finish(0);
    Frame(0.05f);
    const auto* brush = dynamic_cast<const gui::DisappearanceByBrush*>(At(0).disappearance.get());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->phase(), gui::DisappearanceByBrush::image_appear_phase);
    EXPECT_EQ(brush->appear_alpha(), 0.0f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(brush->appear_alpha(), 127.5f);
    Frame(0.1f);
    EXPECT_EQ(brush->phase(), gui::DisappearanceByBrush::brush_phase);
    EXPECT_EQ(brush->stroke_file(), "data/strokes/brush_data__element_image.dat");
    // The plain picture now lies over the outline in the wiped picture: opaque where the object is.
    const Zest::MemoryImage& wiped = *brush->effect().original();
    const int centre = (wiped.GetHeight() / 2) * wiped.GetWidth() + wiped.GetWidth() / 2;
    // (the outline alone is transparent there; blending may leave the alpha a little short of 255)
    EXPECT_GE(const_cast<Zest::MemoryImage&>(wiped).GetBits()[centre] >> 24, 250u);
    EXPECT_EQ(m_sounds->count("image_appear"), 1);
    EXPECT_EQ(m_sounds->count("brush"), 1);
}

// The brush over a wiped element lies above the element below it that closes the gap.
TEST_F(BrushedTasksListTest, TheBrushLiesAboveEveryElement)
{
    const auto list = UseTitles(2, 2);
    Frame(1.0f);
    list->finish(static_cast<std::uint32_t>(At(0).task_index));
    Frame(0.1f);
    std::vector<ImageCall> calls = Frame(0.1f);
    ASSERT_EQ(View().element_count(), 2u);
    ASSERT_GE(calls.size(), 3u);
    // The wiped element, the element below, then the brush picture.
    const ImageCall& last = calls.back();
    ASSERT_NE(last.source, nullptr);
    EXPECT_EQ(last.source->GetWidth(), 8);
    EXPECT_EQ(calls[calls.size() - 2].source, At(1).picture.get());
}

}} // namespace
