// The in-level interface's panel covers the bottom of the screen, and a click there works the panel,
// never the scene. On the built demo: no place a task or a difference can use keeps its object under
// the panel (the panel's rectangle is the interface's own, read from the skin); the tip points at an
// object a click can reach while the task has one; the differences mode's second pointer is not
// drawn on the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "DemoLevelWorld.h"
#include "RecordingImage.h"
#include "DemoFolderTest.h"
#include "support/DemoRooms.h"
#include "base/FreshLogTest.h"
#include "fenwix/gui/Skin.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "gamescreen/CoinRenderer.h"
#include "gamescreen/Interface.h"
#include "gamescreen/MirrorPointer.h"
#include "gamescreen/PurseRenderer.h"
#include "gamescreen/TasksListView.h"
#include "gamescreen/TextRenderer.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/hit/Shape.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/PlayParams.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/KeysHolder.h"
#include "platform/CrtRandom.h"
#include "platform/Folders.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

using DemoLevel = demo_rooms::Room;
const auto& demo_levels = demo_rooms::all;

class DemoPanelReach : public test_support::DemoFolderTest {};

// A task or a difference may use the place: it has no object of its own, or its own object can be
// taken (a fixed piece of scenery cannot).
bool usable(const logic::Place& place, const logic::Game& game)
{
    if (place.obj_name().empty())
        return true;
    const logic::ObjsDataManager& data = game.objs_data_manager();
    const logic::PresentationDataPtr shown = data.presentation(data.presentation_name(place.obj_name()));
    return shown && shown->takeable;
}

// The places of the level whose object the panel would mostly hide: the middle of the picture drawn
// at the place (its size, pivot and scale about the point, carried from its window onto the screen)
// lies under the panel. A plane wider than its window scrolls, so then only the height counts.
std::string places_under_the_panel(const std::string& level, const logic::Game& game,
                                   const velko::fenwix::IntRect& panel)
{
    std::ostringstream found;
    for (const logic::Place& place : game.level_marking().places()) {
        if (!usable(place, game))
            continue;
        for (const logic::Position& position : place.positions()) {
            if (position.window() < 0 || static_cast<std::size_t>(position.window()) >= game.windows().size()) {
                found << level << ": place " << place.id() << " names no window of the level\n";
                continue;
            }
            const auto& window = game.windows().at(static_cast<std::size_t>(position.window()));
            const logic::ObjDrawingParams& params = position.draw_params(0);
            const float width = params.size.x * params.scale;
            const float height = params.size.y * params.scale;
            const logic::Position::Point left_top{position.pos().x - params.pivot.x * width,
                                        position.pos().y - params.pivot.y * height};
            const logic::Position::Point middle = window.to_screen({left_top.x + width / 2, left_top.y + height / 2});
            const auto& planes = game.level_marking().planes();
            const bool scrolls = position.plane() >= 0 && static_cast<std::size_t>(position.plane()) < planes.size() &&
                                 static_cast<float>(planes[static_cast<std::size_t>(position.plane())].width) >
                                     window.dims.x;
            const bool across = scrolls || (middle.x >= static_cast<float>(panel.left) &&
                                            middle.x < static_cast<float>(panel.right));
            if (across && middle.y >= static_cast<float>(panel.top) && middle.y < static_cast<float>(panel.bottom))
                found << level << ": place " << place.id() << " (window " << position.window()
                      << ") has its object's middle at y " << middle.y << ", under the panel from y " << panel.top
                      << "\n";
        }
    }
    return found.str();
}

class DemoPlacesAbovePanel : public DemoPanelReach, public ::testing::WithParamInterface<DemoLevel> {};

TEST_P(DemoPlacesAbovePanel, NoUsablePlaceKeepsItsObjectUnderThePanel)
{
    const DemoLevel& level = GetParam();
    demo_level::DemoLevelWorld world(level.id, level.name);
    const logic::Game& game = world.desktop().game();
    const velko::fenwix::IntRect panel = world.desktop().interface().rect();
    // The skin's panel: somewhere along the screen's bottom, not empty.
    ASSERT_LT(panel.top, panel.bottom);
    ASSERT_LT(panel.left, panel.right);
    ASSERT_FALSE(game.level_marking().places().empty());
    EXPECT_EQ(places_under_the_panel(level.name, game, panel), "");
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DemoPlacesAbovePanel, ::testing::ValuesIn(demo_levels),
                         [](const ::testing::TestParamInfo<DemoLevel>& info) { return std::string(info.param.name); });

// The tasks list's words and pictures are drawn over the scene down the right edge. Where they stand:
// across the list's column, from the top of its title (or of the necessary action's row, which takes
// the title's place) to the bottom of its lowest element, once the level's first elements are shown.
velko::fenwix::IntRect tasks_list_text(const gui::TasksListView& view)
{
    const velko::fenwix::IntRect area = view.area();
    const int title = view.title_picture() ? static_cast<int>(view.title_picture()->GetHeight()) : 0;
    velko::fenwix::IntRect text{area.left, area.top - title, area.right, area.top};
    for (const gui::TasksListView::Element& element : view.elements()) {
        const float top = view.box_position(element).y;
        text.bottom = std::max(text.bottom, static_cast<int>(top) + view.element_size(element).height);
    }
    return text;
}

// The box about the four corners of a parallelogram: left, top, right, bottom.
std::array<float, 4> corner_bounds(const logic::Parallelogram& area)
{
    float left = area.point(0).x, right = left, top = area.point(0).y, bottom = top;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, area.point(i).x);
        right = std::max(right, area.point(i).x);
        top = std::min(top, area.point(i).y);
        bottom = std::max(bottom, area.point(i).y);
    }
    return {left, top, right, bottom};
}

// Where a position draws its object's picture in its window (its size, pivot and scale about the
// point) and how far its plane scrolls (0 for a plane no wider than the window); nothing for a position
// outside the level's windows.
struct PlacedPicture {
    const logic::Window* window;
    float left, top, width, height;
    float scroll_end;
};

std::optional<PlacedPicture> placed_picture(const logic::Game& game, const logic::Position& position)
{
    if (position.window() < 0 || static_cast<std::size_t>(position.window()) >= game.windows().size())
        return std::nullopt;
    const auto& planes = game.level_marking().planes();
    const auto& window = game.windows().at(static_cast<std::size_t>(position.window()));
    const logic::ObjDrawingParams& params = position.draw_params(0);
    PlacedPicture placed{&window, 0.0f, 0.0f, params.size.x * params.scale, params.size.y * params.scale, 0.0f};
    placed.left = position.pos().x - params.pivot.x * placed.width;
    placed.top = position.pos().y - params.pivot.y * placed.height;
    if (position.plane() >= 0 && static_cast<std::size_t>(position.plane()) < planes.size())
        placed.scroll_end = std::max(
            0.0f, static_cast<float>(planes[static_cast<std::size_t>(position.plane())].width) - window.dims.x);
    return placed;
}

// The places whose object's picture would lie under the text: the picture's rectangle (its size,
// pivot and scale about the point, carried from its window onto the screen) overlaps the text's. A
// plane wider than its window is looked at in the view the room opens on (the plane centred on the
// screen, scrolled half way) and in both of its resting views, scrolled to either end. The scenery as
// tall as the window (a backdrop) is the room itself, not a place's object.
std::string places_under_the_list(const std::string& level, const logic::Game& game,
                                  const velko::fenwix::IntRect& text)
{
    std::ostringstream found;
    for (const logic::Place& place : game.level_marking().places()) {
        for (const logic::Position& position : place.positions()) {
            const std::optional<PlacedPicture> placed = placed_picture(game, position);
            if (!placed || placed->height >= placed->window->dims.y)
                continue;
            const auto& window = *placed->window;
            const float width = placed->width, height = placed->height, left = placed->left, top = placed->top;
            for (const float scroll : {0.0f, placed->scroll_end * 0.5f, placed->scroll_end}) {
                const logic::Position::Point at = window.to_screen({left - scroll, top});
                const bool across = at.x < static_cast<float>(text.right) && at.x + width > static_cast<float>(text.left);
                const bool down = at.y < static_cast<float>(text.bottom) && at.y + height > static_cast<float>(text.top);
                const bool seen = at.x + width > window.pos.x && at.x < window.pos.x + window.dims.x;
                if (across && down && seen) {
                    found << level << ": place " << place.id() << " (window " << position.window() << ", scrolled "
                          << scroll << ") has its picture at " << at.x << ", " << at.y << " - " << at.x + width << ", "
                          << at.y + height << ", under the tasks list's text " << text.left << ", " << text.top
                          << " - " << text.right << ", " << text.bottom << "\n";
                    break;
                }
            }
        }
    }
    return found.str();
}

struct DemoListCase {
    const char* name;
    const char* id;
    const char* level;
    const char* mode;  // the play mode preferred, or "" for the level's own
};

void PrintTo(const DemoListCase& c, std::ostream* out)
{
    *out << c.name;
}

const DemoListCase demo_list_cases[] = {
    {"parlour_by_title", "0;0", "parlour", "by_title"},   {"parlour_by_keys", "0;0", "parlour", "by_keys"},
    {"parlour_by_image", "0;0", "parlour", "by_image"},   {"parlour_by_pairs", "0;0", "parlour", "search_pairs"},
    {"attic", "0;1", "attic", ""},     {"kitchen", "0;2", "kitchen", ""}, {"garden", "1;0", "garden", ""},
    {"gallery", "1;1", "gallery", ""}, {"study", "1;2", "study", ""},     {"shed", "1;3", "shed", ""},
    {"pantry", "1;4", "pantry", ""},
};

class DemoPlacesBesideTheTasksList : public DemoPanelReach, public ::testing::WithParamInterface<DemoListCase> {};

TEST_P(DemoPlacesBesideTheTasksList, NoPlaceKeepsItsObjectUnderTheListsText)
{
    const DemoListCase& c = GetParam();
    demo_level::DemoLevelWorld world(c.id, c.level, false, c.mode);
    world.Play(120);
    const gui::TasksListView& view = world.desktop().interface().tasks_list_view();
    ASSERT_FALSE(view.elements().empty());
    const velko::fenwix::IntRect text = tasks_list_text(view);
    ASSERT_LT(text.left, text.right);
    ASSERT_LT(text.top, text.bottom);
    EXPECT_EQ(places_under_the_list(c.level, world.desktop().game(), text), "");
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DemoPlacesBesideTheTasksList, ::testing::ValuesIn(demo_list_cases),
                         [](const ::testing::TestParamInfo<DemoListCase>& info) { return std::string(info.param.name); });

// The places whose object the bonus task's sheet hides wherever the room is scrolled: at no scroll
// does the picture (its size, pivot and scale about the point, carried onto the screen) lie wholly
// on the screen and clear of the sheet. The sheet stays out until its group is found, so such an
// object could be neither seen nor pointed at by a lesson meanwhile. Looked at: the places a task
// may use and those of the candle, the candlestick and the matches, which have lessons of their own.
std::string places_under_the_sheet(const std::string& level, const logic::Game& game,
                                   const velko::fenwix::IntRect& sheet)
{
    const logic::LightObjsTable& lights = logic::LightObjsTable::get(game.objs_data_manager());
    const std::vector<std::string> lesson_objs{lights.item, lights.compound_name, lights.lighter_name};
    std::ostringstream found;
    for (const logic::Place& place : game.level_marking().places()) {
        const bool lesson = std::find(lesson_objs.begin(), lesson_objs.end(), place.obj_name()) != lesson_objs.end();
        if (!usable(place, game) && !lesson)
            continue;
        for (const logic::Position& position : place.positions()) {
            const std::optional<PlacedPicture> placed = placed_picture(game, position);
            if (!placed)
                continue;
            const auto& window = *placed->window;
            const float width = placed->width, height = placed->height, left = placed->left, top = placed->top;
            const int scroll_end = static_cast<int>(placed->scroll_end);
            bool clear = false;
            for (int scroll = 0; scroll <= scroll_end && !clear; ++scroll) {
                const logic::Position::Point at = window.to_screen({left - static_cast<float>(scroll), top});
                const bool on_screen = at.x >= window.pos.x && at.x + width <= window.pos.x + window.dims.x;
                const bool across = at.x < static_cast<float>(sheet.right) && at.x + width > static_cast<float>(sheet.left);
                const bool down = at.y < static_cast<float>(sheet.bottom) && at.y + height > static_cast<float>(sheet.top);
                clear = on_screen && !(across && down);
            }
            if (!clear)
                found << level << ": place " << place.id() << " (" << place.obj_name() << ") at " << left << ", "
                      << top << " - " << left + width << ", " << top + height
                      << " is never seen clear of the bonus task's sheet " << sheet.left << ", " << sheet.top
                      << " - " << sheet.right << ", " << sheet.bottom << "\n";
        }
    }
    return found.str();
}

TEST_F(DemoPanelReach, NoPlaceStaysUnderTheBonusTasksSheet)
{
    for (const DemoLevel& level : demo_levels) {
        SCOPED_TRACE(level.name);
        demo_level::DemoLevelWorld world(level.id, level.name, false, "by_title");
        const logic::Game& game = world.desktop().game();
        const logic::BonusGroupParamsPtr& bonus = game.play_params().bonus_group_params();
        if (!bonus || !bonus->enabled)
            continue;
        const velko::fenwix::IntRect sheet = world.desktop().interface().bonus_task_rect();
        ASSERT_LT(sheet.left, sheet.right);
        ASSERT_LT(sheet.top, sheet.bottom);
        EXPECT_EQ(places_under_the_sheet(level.name, game, sheet), "");
    }
}

// The differences the tip may point at: every difference it names over many tips with any reach.
std::vector<std::shared_ptr<logic::MaterialObj>> differences_of(logic::Game& game)
{
    std::vector<std::shared_ptr<logic::MaterialObj>> found;
    for (int i = 0; i < 200; ++i) {
        game.add_tip_progress(1.0f);
        for (const logic::ObjPtr& obj : game.use_tip()) {
            const auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (material && std::find(found.begin(), found.end(), material) == found.end())
                found.push_back(material);
        }
    }
    return found;
}

TEST_F(DemoPanelReach, TheTipPrefersADifferenceAClickCanReach)
{
    demo_level::DemoLevelWorld world("1;1", "gallery");
    gui::GameDesktop& desktop = world.desktop();
    logic::Game& game = desktop.game();
    world.Play(3);
    const std::vector<std::shared_ptr<logic::MaterialObj>> differences = differences_of(game);
    ASSERT_GE(differences.size(), 2u);
    for (const auto& difference : differences)
        EXPECT_TRUE(desktop.within_reach(*difference)) << difference->name();

    // One difference carried under the panel: once drawn there, no click reaches it.
    const std::shared_ptr<logic::MaterialObj> hidden = differences.front();
    const velko::fenwix::IntRect panel = desktop.interface().rect();
    logic::Position::Point at = hidden->position().pos();
    at.y = static_cast<float>(panel.top + (panel.bottom - panel.top) / 2);
    hidden->position().set_pos(at);
    world.Play(2);
    ASSERT_TRUE(hidden->shape());
    EXPECT_GE(hidden->shape()->bounds().top, static_cast<float>(panel.top));
    EXPECT_FALSE(desktop.within_reach(*hidden));
    EXPECT_TRUE(desktop.within_reach(*differences.back()));

    const auto reachable = [&desktop](const logic::Obj& obj) { return desktop.within_reach(obj); };
    for (int i = 0; i < 60; ++i) {
        game.add_tip_progress(1.0f);
        const logic::TasksList::TipObjs tip = game.use_tip(reachable);
        ASSERT_EQ(tip.size(), 1u);
        EXPECT_NE(tip.front(), hidden) << "tip " << i;
    }
    // With nothing else within reach, the tip still shows what is left.
    game.add_tip_progress(1.0f);
    const logic::TasksList::TipObjs last = game.use_tip([&](const logic::Obj& obj) { return &obj == hidden.get(); });
    EXPECT_EQ(last, logic::TasksList::TipObjs{hidden});
    game.add_tip_progress(1.0f);
    EXPECT_EQ(game.use_tip([](const logic::Obj&) { return false; }).size(), 1u);
}

TEST_F(DemoPanelReach, TheSecondPointerIsNotDrawnOnThePanel)
{
    demo_level::DemoLevelWorld world("1;1", "gallery");
    gui::GameDesktop& desktop = world.desktop();
    ASSERT_EQ(desktop.game().play_params().play_mode(), logic::PlayMode::search_differences);
    ASSERT_EQ(desktop.game().windows().size(), 2u);
    const velko::fenwix::IntRect panel = desktop.interface().rect();
    const auto& left = desktop.game().windows().at(0);
    const auto& right = desktop.game().windows().at(1);
    // The left half reaches under the panel.
    ASSERT_GT(left.pos.y + left.dims.y, static_cast<float>(panel.top + 10));

    gui::MirrorPointer mirror(desktop);
    struct Case {
        const char* what;
        int y;
        bool drawn;
    };
    const int x = static_cast<int>(left.pos.x + left.dims.x / 4);
    for (const Case& c : {Case{"above the panel", panel.top - 100, true}, Case{"on the panel", panel.top + 10, false},
                          Case{"deep in the panel", (panel.top + panel.bottom) / 2, false}}) {
        SCOPED_TRACE(c.what);
        world.app().screen_system()->input().set_position(x, c.y);
        world.Play(2);
        ASSERT_TRUE(mirror.over_window());
        Zest::test::RecordingImage image(1024, 768);
        Zest::Graphics g(&image);
        mirror.draw(g);
        const auto offset = desktop.screen_system().cursor_manager().current_offset();
        const int mirrored_x = x + static_cast<int>(right.pos.x - left.pos.x) - offset.x;
        std::size_t at_mirror = 0;
        for (const auto& call : image.Calls())
            at_mirror += call.x1 == mirrored_x && call.y1 == c.y - offset.y ? 1 : 0;
        EXPECT_EQ(at_mirror, c.drawn ? 1u : 0u);
        EXPECT_EQ(image.Calls().size(), c.drawn ? 1u : 0u);
    }
}

// The clock's and the score's lines are drawn centred on their places. The rectangles the panel gives
// for them, at whose middles the Time and the Score lessons point, are where the lines are drawn.
TEST_F(DemoPanelReach, TheClockAndTheScoreLieWhereThePanelSaysTheyAre)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    world.Play(3);
    gui::Interface& panel = world.desktop().interface();
    Zest::test::RecordingImage image(1024, 768);
    Zest::Graphics g(&image);
    panel.draw(g, 0.0f, 0.01f);

    const struct {
        const char* node;
        velko::fenwix::IntRect shown;
    } lines[] = {{"menu/game/interface/time", panel.time_rect()}, {"menu/game/interface/score", panel.score_rect()}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.node);
        const velko::fenwix::IntRect& shown = line.shown;
        ASSERT_LT(shown.left, shown.right);
        ASSERT_LT(shown.top, shown.bottom);
        const int place = velko::fenwix::skin()->position(line.node).x;
        EXPECT_LE(std::abs((shown.left + shown.right) / 2 - place), 1) << shown.left << " - " << shown.right;
        std::size_t drawn = 0;
        for (const Zest::test::ImageCall& call : image.Calls()) {
            drawn += call.op == Zest::test::ImageOp::BlitImage && call.x1 == shown.left && call.y1 == shown.top &&
                             call.sourceRect.mWidth == shown.right - shown.left &&
                             call.sourceRect.mHeight == shown.bottom - shown.top
                         ? 1
                         : 0;
        }
        EXPECT_EQ(drawn, 1u) << "no line drawn at " << shown.left << ", " << shown.top;
    }
}

// Two boxes, right and bottom edges outside, that share no pixel.
bool apart(const velko::fenwix::IntRect& a, const velko::fenwix::IntRect& b)
{
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

std::string box_text(const velko::fenwix::IntRect& box)
{
    return std::to_string(box.left) + ", " + std::to_string(box.top) + " - " + std::to_string(box.right) + ", " +
           std::to_string(box.bottom);
}

// Where a popped-up amount's last line stands: centred on the renderer's place, its baseline there.
velko::fenwix::IntRect amount_box(const gui::TextRenderer& text, Zest::Font& font)
{
    const int width = font.GetStringWidth(text.lines().back());
    const int x = static_cast<int>(text.position().x - static_cast<float>(width) * 0.5f);
    const int y = static_cast<int>(text.position().y) - font.GetAscent();
    return {x, y, x + width, y + font.GetHeight()};
}

// Won coins land in the panel's coins area, where their share of the score pops up and rises for its
// three seconds of life (15 pixels a second). Wherever a coin lands, the amount (up to "+999!") stays
// clear of the score's line, even of a five-digit score.
TEST_F(DemoPanelReach, ScorePopUpsRiseBesideTheScore)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    world.Play(3);
    const gui::Interface& panel = world.desktop().interface();
    ASSERT_FALSE(panel.score_text().empty());
    Zest::Font* score_font = velko::fenwix::skin()->font_by_id("menu/game/interface/score/font");
    Zest::Font* pop_up_font = velko::fenwix::common_skin()->find_font("pop_up_score");
    ASSERT_NE(score_font, nullptr);
    ASSERT_NE(pop_up_font, nullptr);

    // The score's line, centred on its place, as wide as a five-digit score makes it.
    const velko::fenwix::IntRect shown = panel.score_rect();
    ASSERT_LT(shown.top, shown.bottom);
    std::u16string longest = panel.score_text();
    ASSERT_EQ(longest.back(), u'0');
    longest.replace(longest.size() - 1, 1, u"99999");
    const int half = (score_font->GetStringWidth(longest) + 20) / 2;
    const int middle = velko::fenwix::skin()->position("menu/game/interface/score").x;
    const velko::fenwix::IntRect score{middle - half, shown.top, middle + half, shown.bottom};

    // Where the amounts can be seen: about every corner of the coins area, from landing to fading.
    const logic::Parallelogram& area = panel.coins_area();
    const auto [left, top, right, bottom] = corner_bounds(area);
    const int amount = pop_up_font->GetStringWidth(u"+999!");
    const int ascent = pop_up_font->GetAscent();
    const velko::fenwix::IntRect pop_ups{static_cast<int>(left) - amount / 2, static_cast<int>(top) - 45 - ascent,
                                         static_cast<int>(right) + amount / 2 + 1,
                                         static_cast<int>(bottom) - ascent + pop_up_font->GetHeight()};
    EXPECT_TRUE(apart(pop_ups, score)) << "the amounts " << box_text(pop_ups) << " over the score " << box_text(score);
    // And on the screen.
    EXPECT_GE(pop_ups.left, 0);
    EXPECT_LE(pop_ups.right, 1024);
}

// A find's prize reaches the score as "coins_all" coins, each popping its share up where it lands at
// a random point of the coins area. The area has room for the amounts of two quick finds apart: laid
// out in a grid of amounts as wide as "+99!" and a font height high, with their middles inside the
// area, it holds twice "coins_all" of them.
TEST_F(DemoPanelReach, TheCoinsAreaHasRoomForTwoFindsAmountsApart)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    world.Play(3);
    const velko::fenwix::Skin* common = velko::fenwix::common_skin();
    ASSERT_NE(common, nullptr);
    const int coins = common->int_value("menu/game/PurseRenderer", "coins_all");
    ASSERT_GT(coins, 0);
    Zest::Font* pop_up_font = common->find_font("pop_up_score");
    ASSERT_NE(pop_up_font, nullptr);
    const int amount = pop_up_font->GetStringWidth(u"+99!");
    const int height = pop_up_font->GetHeight();
    ASSERT_GT(amount, 0);
    ASSERT_GT(height, 0);

    const logic::Parallelogram& area = world.desktop().interface().coins_area();
    const auto [left, top, right, bottom] = corner_bounds(area);
    const int across = static_cast<int>(right - left) / amount + 1;
    const int down = static_cast<int>(bottom - top) / height + 1;
    EXPECT_GE(across * down, 2 * coins) << "the area " << left << ", " << top << " - " << right << ", " << bottom
                                        << " holds " << across << " x " << down << " amounts " << amount << " x "
                                        << height << "; a find throws " << coins << " coins";
}

// A find's prize pops up on the panel where its coins land, and each amount rises there for three
// seconds. The amounts of one find never lie on one another: a find of 27 in the parlour, played to
// its last amount's end for several throws of the dice, shows at no frame two amounts that overlap.
TEST_F(DemoPanelReach, OneFindsAmountsOnThePanelNeverCoverOneAnother)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    world.Play(3);
    Zest::Font* font = velko::fenwix::common_skin()->find_font("pop_up_score");
    ASSERT_NE(font, nullptr);

    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        world.app().screen_system()->input().set_position(520, 330);
        desktop.add_renderer(std::make_shared<gui::PurseRenderer>(&desktop, 27));
        std::size_t amounts_seen = 0;
        bool busy = true;
        for (int step = 0; busy && step < 2000; ++step) {
            world.Play(1);
            busy = false;
            std::vector<velko::fenwix::IntRect> amounts;
            for (const auto& renderer : desktop.renderers()) {
                busy = busy || std::dynamic_pointer_cast<gui::PurseRenderer>(renderer) != nullptr ||
                       std::dynamic_pointer_cast<gui::CoinRenderer>(renderer) != nullptr;
                const auto text = std::dynamic_pointer_cast<gui::TextRenderer>(renderer);
                // The amounts of arriving coins hold the level's end; the one at the cursor does not.
                if (text == nullptr || text->detached() || text->is_finished())
                    continue;
                busy = true;
                amounts.push_back(amount_box(*text, *font));
            }
            amounts_seen = std::max(amounts_seen, amounts.size());
            for (std::size_t i = 0; i < amounts.size(); ++i)
                for (std::size_t j = i + 1; j < amounts.size(); ++j)
                    ASSERT_TRUE(apart(amounts[i], amounts[j]))
                        << "step " << step << ": " << box_text(amounts[i]) << " over " << box_text(amounts[j]);
        }
        EXPECT_FALSE(busy) << "the find's coins and amounts never ended";
        EXPECT_GE(amounts_seen, 1u);
    }
}

// A find's prize drops into a purse beside the cursor, where the whole amount pops up and rises. While
// the mouse rests, the purse stays clear of the amount, even of "+999!", from the drop until it is empty.
TEST_F(DemoPanelReach, ThePurseAtTheCursorLeavesTheAmountThereClear)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::GameDesktop& desktop = world.desktop();
    world.Play(3);
    Zest::Font* font = velko::fenwix::common_skin()->find_font("pop_up_score");
    ASSERT_NE(font, nullptr);
    world.app().screen_system()->input().set_position(520, 330);
    auto purse = std::make_shared<gui::PurseRenderer>(&desktop, 999);
    desktop.add_renderer(purse);
    int steps = 0;
    for (; !purse->is_finished() && steps < 2000; ++steps) {
        world.Play(1);
        const velko::fenwix::IntRect& bag = purse->spot().rect();
        ASSERT_LT(bag.left, bag.right);
        for (const auto& renderer : desktop.renderers()) {
            const auto text = std::dynamic_pointer_cast<gui::TextRenderer>(renderer);
            if (text == nullptr || !text->detached())
                continue;
            ASSERT_EQ(text->lines().back(), u"+999!");
            const velko::fenwix::IntRect amount = amount_box(*text, *font);
            ASSERT_TRUE(apart(amount, bag))
                << "step " << steps << ": the amount " << box_text(amount) << " under the purse " << box_text(bag);
        }
    }
    EXPECT_TRUE(purse->is_finished());
    EXPECT_GT(steps, 10);
}

} } // namespace
