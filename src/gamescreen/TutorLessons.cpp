// The desktop's lessons and the three lesson lists.
#include "gamescreen/TutorLessons.h"

#include <cmath>
#include <ostream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "campaign/CampaignPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GuiGameActionData.h"
#include "gamescreen/Interface.h"
#include "gamescreen/InterfacePanels.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TutorTooltip.h"
#include "logic/game/Game.h"
#include "logic/hit/Shape.h"
#include "logic/objects/CompoundObj.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/KeysHolder.h"
#include "shell/ScreenControls.h"

namespace velko::game::gui {

namespace {

// The two bad-click values only matter as a difference: with the defaults the BadClicks lesson's
// gate is 5 - 2 = 3 units of the game's click error.
fenwix::ConfigValueReadOnly<float> s_click_error("bad_clicks/@click_error", 2.0f);
fenwix::ConfigValueReadOnly<float> s_error_for_foul("bad_clicks/@error_for_foul", 5.0f);
// Seconds of the owner's clock that a closed bubble of TasksList, DynObj or Obj waits before that
// lesson may show again; for example, closed at 42.0 s, it may come back from 45.0 s.
fenwix::ConfigValueReadOnly<float> s_remind_interval("tutor/@remind_interval", 3.0f);
// Thresholds compared with Tutor::time(): DynObj waits for 15 s, Ghosts for 90 s and Time for 30
// s, while Tip's 10 s is added to the clock when the level's objects are created, so it counts
// from then.
fenwix::ConfigValueReadOnly<float> s_dyn_obj_time_to_teach("tutor_lesson_dyn_obj/@time_to_teach", 15.0f);
fenwix::ConfigValueReadOnly<float> s_ghosts_time_to_teach("tutor_lesson_ghosts/@time_to_teach", 90.0f);
fenwix::ConfigValueReadOnly<float> s_time_time_to_teach("tutor_lesson_time/@time_to_teach", 30.0f);
fenwix::ConfigValueReadOnly<float> s_tip_time_to_teach("tutor_lesson_tip/@time_to_teach", 10.0f);
// After the tip is used, an object is taken or the tip bubble closes, the tip lesson waits 180 s;
// it keeps coming back until the player's record counts 3 showings.
fenwix::ConfigValueReadOnly<float> s_tip_remind_interval("tutor_lesson_tip/@remind_interval", 180.0f);
fenwix::ConfigValueReadOnly<unsigned int> s_tip_teach_times("tutor_lesson_tip/@teach_times", 3u);
// The screen that the fairy's whole picture must lie inside before her lesson teaches.
fenwix::ConfigValueReadOnly<int> s_screen_width("screen/@lx", 1024);
fenwix::ConfigValueReadOnly<int> s_screen_height("screen/@ly", 768);

// By play mode 0-3; by keys (4) has no lesson.
const char* const kPlayModeNames[] = {"search_by_title", "search_pairs", "search_differences", "search_by_image"};

// Looked up through existing_skin, used without a null check, unlike the skin() and common_skin()
// pointers used below.
std::u16string tutor_text(const std::string& key)
{
    return fenwix::existing_skin().text(key);
}

math::Point2<std::int32_t> centre(const fenwix::IntRect& rect)
{
    // Integer division truncates toward zero, so a rectangle from 10 to 15 has its centre at 12;
    // for non-negative coordinates an odd size always leans left or up.
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool has_area(const fenwix::IntRect& rect)
{
    // At least one pixel in both directions; Ghosts and Time use it so that a panel region of
    // width or height 0 keeps their lessons from teaching.
    return rect.right - rect.left >= 1 && rect.bottom - rect.top >= 1;
}

// The picture file through the resources skin's loader, not cached; empty when it does not load.
std::shared_ptr<Zest::Image> uncached_picture(const std::string& path)
{
    // Without a resources skin the result is empty and the bubble shows with nothing lit.
    const fenwix::Skin* skin = fenwix::skin();
    if (skin == nullptr)
        return nullptr;
    auto handle = std::make_shared<Zest::SharedImageHandle>(skin->animation(path, true));
    Zest::Image* image = handle->GetImage();
    // A handle without an image also gives null, so callers see a single empty case whether the
    // skin or the file is missing.
    if (image == nullptr)
        return nullptr;
    // The pointer keeps the handle, which keeps the picture.
    return std::shared_ptr<Zest::Image>(handle, image);
}

// A new picture with the image's pixels.
std::shared_ptr<Zest::Image> copy_picture(Zest::Image* image)
{
    if (image == nullptr)
        return nullptr;
    // A memory image is copied whole; any other kind is drawn onto a cleared memory image of the
    // same size, so the copy holds its own pixels.
    if (auto* memory = dynamic_cast<Zest::MemoryImage*>(image))
        return std::make_shared<Zest::MemoryImage>(*memory);
    auto copy = std::make_shared<Zest::MemoryImage>();
    copy->Create(image->GetWidth(), image->GetHeight());
    copy->Clear();
    Zest::Graphics g(copy.get());
    g.DrawImage(image, 0, 0);
    return copy;
}

// The centre of the shape's box, truncated.
math::Point2<std::int32_t> shape_centre(const logic::Shape& shape)
{
    // The halves of the float bounds are truncated toward zero: a box from 10.0 to 15.0 gives 12,
    // and a centre of -0.5 gives 0.
    const logic::BoxF box = shape.bounds();
    return {static_cast<std::int32_t>(std::trunc((box.left + box.right) / 2.0f)),
            static_cast<std::int32_t>(std::trunc((box.top + box.bottom) / 2.0f))};
}

bool shape_drawn(const logic::MaterialObj& obj)
{
    const std::shared_ptr<logic::Shape>& shape = obj.shape();
    // An object without a shape, or whose shape is not ready, is not pointed at, because
    // shape_centre needs the shape's bounds.
    return shape && shape->is_ready();
}

// Whether a lesson may point at the point: it lies on the desktop, off the panel, and off the bonus
// task's sheet while the sheet is out. An object scrolled out of view or lying under the panel or the
// sheet cannot be clicked where the bubble points, so its lesson waits until it can. So does one whose
// bubble would not fit on the screen at the point (pointer_tooltip_fits): it would stand in the
// corner, pointing at nothing there.
bool may_point_at(GameDesktop& desktop, math::Point2<std::int32_t> point)
{
    // Half-open bounds: a desktop at x 0 with width 1024 accepts x 0 through 1023 and rejects
    // 1024.
    const math::Point2<int> at = desktop.position();
    const math::Dimensions2<int> size = desktop.dimensions();
    if (point.x < at.x || point.y < at.y || point.x >= at.x + size.width || point.y >= at.y + size.height)
        return false;
    const Interface& interface = desktop.interface();
    if (interface.covers(point.x, point.y))
        return false;
    // While the sheet is hidden its rectangle is not consulted at all.
    if (interface.bonus_task().state() == BonusTask::hidden)
        return true;
    // Half-open like the desktop test above, so the sheet's right and bottom edges count as
    // outside it.
    const fenwix::IntRect sheet = interface.bonus_task_rect();
    return point.x < sheet.left || point.x >= sheet.right || point.y < sheet.top || point.y >= sheet.bottom;
}

// A bubble lit at the point, highlighting the object's picture where its renderer drew it; none when
// no renderer shows the object.
Tutor::Tooltips lit_object_tooltip(Tutor& tutor, const logic::MaterialObj& obj, const std::u16string& text,
                                   math::Point2<std::int32_t> point)
{
    // Precondition: the tutor belongs to a level, because desktop() is null for any other tutor.
    GameDesktop& desktop = *tutor.desktop();
    const std::shared_ptr<ObjRenderer> renderer = desktop.obj_renderer(&obj);
    if (!renderer)
        return {};
    const ObjDrawer& drawer = renderer->drawer();
    TutorHighlight highlight;
    // The highlight's corner is where the drawer placed the current picture, truncated, so the
    // bright cut-out matches what is drawn rather than the shape's box.
    highlight.x = static_cast<std::int32_t>(std::trunc(drawer.position().x));
    highlight.y = static_cast<std::int32_t>(std::trunc(drawer.position().y));
    highlight.image = drawer.presentation_curr();
    return {make_lit_pointer_tooltip(text, desktop, point, highlight)};
}

} // namespace

// ---- Lists --------------------------------------------------------------------------------------

Tutor::Lessons desktop_lessons()
{
    // The order sets the priority, because update shows the first lesson here that produces
    // tooltips. BadClicks therefore wins over every other desktop lesson in the same step, and the
    // ids do not follow the order: Ghosts (19) comes before Tip (11).
    Tutor::Lessons lessons;
    lessons.push_back(std::make_shared<TutorLesson_BadClicks>());
    for (std::int32_t id = 1; id <= 4; ++id)
        lessons.push_back(std::make_shared<TutorLesson_TasksList>(id));
    lessons.push_back(std::make_shared<TutorLesson_Ghost>());
    lessons.push_back(std::make_shared<TutorLesson_Ghosts>());
    lessons.push_back(std::make_shared<TutorLesson_Tip>());
    lessons.push_back(std::make_shared<TutorLesson_DynObj>());
    lessons.push_back(std::make_shared<TutorLesson_CompoundObj>());
    for (std::int32_t id = 14; id <= 16; ++id)
        lessons.push_back(std::make_shared<TutorLesson_Obj>(id));
    lessons.push_back(std::make_shared<TutorLesson_LightingObj>());
    lessons.push_back(std::make_shared<TutorLesson_Time>());
    lessons.push_back(std::make_shared<TutorLesson_Fairy>());
    lessons.push_back(std::make_shared<TutorLesson_Score>());
    lessons.push_back(std::make_shared<TutorLesson_BonusTask>());
    return lessons;
}

Tutor::Lessons mini_game_lessons()
{
    // Ids 6 to 9 are the four TutorLesson_MiniGame lessons, ahead of the pipe test.
    Tutor::Lessons lessons;
    for (std::int32_t id = 6; id <= 9; ++id)
        lessons.push_back(std::make_shared<TutorLesson_MiniGame>(id));
    lessons.push_back(std::make_shared<TutorLesson_PipeTest>());
    return lessons;
}

Tutor::Lessons trophy_room_lessons()
{
    // A single lesson, matching the trophy room tutor's one lesson.
    return {std::make_shared<TutorLesson_TrophyRoom>()};
}

// ---- Panel lessons ------------------------------------------------------------------------------

std::shared_ptr<TutorTooltip> TutorLesson_Panel::region_tooltip(const std::string& region_node,
                                                                const std::string& image_path)
{
    TutorHighlight highlight;
    // Without a common skin the highlight's corner stays at (0, 0); with one it is the skin's
    // position for the region node.
    if (const fenwix::Skin* common = fenwix::common_skin()) {
        const math::Point2<std::int32_t> at = common->position(region_node);
        highlight.x = at.x;
        highlight.y = at.y;
    }
    highlight.image = uncached_picture(image_path);
    // The bubble still shows, only nothing stays bright around it.
    if (!highlight.image)
        expect_failed("region_without_dark.mask");
    // The bubble uses the subclass's text and pointer_point; each caller then adds what happens on
    // close.
    return make_pointer_tooltip(text(), pointer_point(), highlight);
}

// ---- BadClicks ----------------------------------------------------------------------------------

TutorLesson_BadClicks::TutorLesson_BadClicks() : TutorLesson(0)
{
}

TutorLesson::Tooltips TutorLesson_BadClicks::make_tooltips()
{
    // With the defaults the lesson waits until the click error reaches 3. At 2.9 it shows nothing;
    // at 3.0 it is marked taught and shown at once, so closing the bubble has no effect on whether
    // it counts as taught.
    if (tutor()->game().click_error() < s_error_for_foul.value() - s_click_error.value())
        return {};
    mark_taught();
    return build_tooltips();
}

TutorLesson::Tooltips TutorLesson_BadClicks::build_tooltips()
{
    std::shared_ptr<TutorTooltip> tooltip =
        make_tutor_tooltip(tutor_text("menu/tutor/bad_clicks"), control_rect(tutor()->control()));
    // The player reads it before the error level can reach a foul.
    tooltip->pause_owner(*tutor());
    return {tooltip};
}

bool TutorLesson_BadClicks::may_count_bad_click() const
{
    // Once the lesson is taught, every bad click counts.
    if (!untaught())
        return true;
    // While untaught, counting stops at the same gate make_tooltips uses. A caller that respects
    // this holds the error at 3 with the defaults until the lesson has been shown, short of the
    // foul at 5.
    return tutor()->game().click_error() < s_error_for_foul.value() - s_click_error.value();
}

// ---- TasksList ----------------------------------------------------------------------------------

TutorLesson_TasksList::TutorLesson_TasksList(std::int32_t id) : TutorLesson_Panel(id), m_play_mode(id - 1)
{
}

void TutorLesson_TasksList::on_attached()
{
    // The sender is set before subscribing, as every subscribing lesson here does with the tutor's
    // packet sender.
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_take_obj, [this](const logic::GameAction&) {
        // The mode is read from the game at the time of the action, so only the lesson for the
        // mode being played is taught. For example, lesson 2 has mode 1 and name search_pairs.
        if (static_cast<std::int32_t>(tutor()->game().play_params().play_mode()) != m_play_mode)
            return;
        close_tooltips();
        mark_taught();
    });
}

TutorLesson::Tooltips TutorLesson_TasksList::make_tooltips()
{
    const Interface& interface = tutor()->desktop()->interface();
    // Five conditions must all hold in the same step: the remind time has passed, the mode
    // matches, the interface has an element, its first element has alpha 255, and no bubble of
    // this lesson is still visible.
    if (tutor()->time() >= m_next_time &&
        static_cast<std::int32_t>(tutor()->game().play_params().play_mode()) == m_play_mode &&
        interface.element_count() != 0 && interface.element_alpha(0) == 255 && !tooltip_visible())
        return build_tooltips();
    return {};
}

std::u16string TutorLesson_TasksList::text()
{
    // m_play_mode runs from 0 to 3 for ids 1 to 4, which is exactly the range of kPlayModeNames.
    return tutor_text(std::string("menu/tutor/") + kPlayModeNames[m_play_mode]);
}

math::Point2<std::int32_t> TutorLesson_TasksList::pointer_point()
{
    return centre(tutor()->desktop()->interface().tasks_list_rect());
}

TutorLesson::Tooltips TutorLesson_TasksList::build_tooltips()
{
    std::shared_ptr<TutorTooltip> tooltip = region_tooltip("menu/game/interface/tasks_list/region_without_dark",
                                                           "data\\Gui\\Images\\tasks_list_region_without_dark");
    // Not taught by reading: it comes back until an object is taken.
    tooltip->set_on_close(while_alive([this] {
        // A bubble closed at 42.0 s can return from 45.0 s with the default remind interval.
        m_next_time = tutor()->time() + s_remind_interval.value();
    }));
    return {tooltip};
}

// ---- Ghost --------------------------------------------------------------------------------------

TutorLesson_Ghost::TutorLesson_Ghost() : TutorLesson(10)
{
}

void TutorLesson_Ghost::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    // The shown code only ever sets this flag, so after the first ghost the lesson teaches at the
    // next step that reaches it.
    m_client.subscribe(logic::action_ghost_appeared, [this](const logic::GameAction&) { m_ghost_appeared = true; });
}

TutorLesson::Tooltips TutorLesson_Ghost::make_tooltips()
{
    if (!m_ghost_appeared)
        return {};
    // Marked taught before the bubble is built, so the lesson counts as taught once shown, not
    // once closed.
    mark_taught();
    return build_tooltips();
}

TutorLesson::Tooltips TutorLesson_Ghost::build_tooltips()
{
    return {make_tutor_tooltip(tutor_text("menu/tutor/ghost"), control_rect(tutor()->control()))};
}

// ---- Ghosts -------------------------------------------------------------------------------------

TutorLesson_Ghosts::TutorLesson_Ghosts() : TutorLesson_Panel(19)
{
}

bool TutorLesson_Ghosts::can_teach()
{
    // Checked before the base gate: a ghosts region with no area keeps this lesson away whatever
    // the base gate says.
    return has_area(tutor()->desktop()->interface().ghosts_rect()) && TutorLesson::can_teach();
}

TutorLesson::Tooltips TutorLesson_Ghosts::make_tooltips()
{
    // Shown after 90 s with the defaults, and offered again each step until its bubble is closed,
    // which is what teaches it.
    if (tutor()->time() >= s_ghosts_time_to_teach.value() && !tooltip_visible())
        return build_tooltips();
    return {};
}

std::u16string TutorLesson_Ghosts::text()
{
    return tutor_text("menu/tutor/ghosts");
}

math::Point2<std::int32_t> TutorLesson_Ghosts::pointer_point()
{
    return centre(tutor()->desktop()->interface().ghosts_rect());
}

TutorLesson::Tooltips TutorLesson_Ghosts::build_tooltips()
{
    std::shared_ptr<TutorTooltip> tooltip = region_tooltip("menu/game/interface/ghosts/region_without_dark",
                                                           "data\\Gui\\Images\\ghosts_region_without_dark");
    tooltip->set_on_close(while_alive([this] { mark_taught(); }));
    return {tooltip};
}

// ---- Tip ----------------------------------------------------------------------------------------

TutorLesson_Tip::TutorLesson_Tip() : TutorLesson_Panel(11)
{
}

void TutorLesson_Tip::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_level_objs_created, [this](const logic::GameAction&) {
        // The first tip bubble waits 10 s after the level's objects exist; for example, objects
        // created at 4.0 s give an earliest showing at 14.0 s.
        m_next_time = tutor()->time() + s_tip_time_to_teach.value();
    });
    m_client.subscribe(logic::action_take_obj, [this](const logic::GameAction&) {
        // Taking an object pushes the bubble 180 s further away, so a player who is finding
        // objects is not pointed to the tip.
        m_next_time = tutor()->time() + s_tip_remind_interval.value();
    });
    m_client.subscribe(logic::action_tip_used, [this](const logic::GameAction&) {
        // Using the tip both closes any visible bubble and waits 180 s.
        close_tooltips();
        m_next_time = tutor()->time() + s_tip_remind_interval.value();
    });
}

TutorLesson::Tooltips TutorLesson_Tip::make_tooltips()
{
    const core::CampaignPlayer* player = tutor()->player();
    // Without a player the count reads 0, so this check never teaches the lesson. With a player
    // the count rises as teach makes tooltips: with the default 3 the bubble shows at counts 0, 1
    // and 2, and the step after the third showing marks the lesson taught and shows nothing.
    const std::int32_t shown = player != nullptr ? player->lesson_shown_count(static_cast<std::uint32_t>(id())) : 0;
    if (static_cast<unsigned int>(shown) >= s_tip_teach_times.value()) {
        mark_taught();
        return {};
    }
    if (tutor()->time() >= m_next_time && !tooltip_visible())
        return build_tooltips();
    return {};
}

std::u16string TutorLesson_Tip::text()
{
    return tutor_text("menu/tutor/tip");
}

math::Point2<std::int32_t> TutorLesson_Tip::pointer_point()
{
    return centre(tutor()->desktop()->interface().tip_button_rect());
}

TutorLesson::Tooltips TutorLesson_Tip::build_tooltips()
{
    const Interface& interface = tutor()->desktop()->interface();
    const fenwix::IntRect button = interface.tip_button_rect();
    TutorHighlight highlight;
    highlight.x = button.left;
    highlight.y = button.top;
    // The button's normal-state picture is copied, so the highlight holds its own pixels.
    highlight.image = copy_picture(interface.tip_button().state_image(fenwix::normal_state));
    std::shared_ptr<TutorTooltip> tooltip = make_pointer_tooltip(text(), pointer_point(), highlight);
    tooltip->set_on_close(while_alive([this] {
        // Closing only delays the lesson by 180 s; the lesson is taught only through the showing
        // count.
        m_next_time = tutor()->time() + s_tip_remind_interval.value();
    }));
    return {tooltip};
}

// ---- DynObj -------------------------------------------------------------------------------------

TutorLesson_DynObj::TutorLesson_DynObj() : TutorLesson(12)
{
}

void TutorLesson_DynObj::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_level_objs_created, [this](const logic::GameAction&) {
        // The last of the leading run of enabled dynamic objects.
        const logic::Game& game = tutor()->game();
        // Walks n from 0 until the first missing or disabled object, so with enabled, enabled,
        // disabled, enabled it watches the second one. When the very first is missing or disabled,
        // m_watched keeps what it held.
        for (std::size_t n = 0;; ++n) {
            const std::shared_ptr<logic::DynamicObj> obj = game.nth_dyn_obj(n).lock();
            if (!obj || !obj->status().enable)
                break;
            m_watched = obj;
        }
    });
    m_client.subscribe(logic::action_dyn_obj_enabled, [this](const logic::GameAction& action) {
        if (const auto data = action.data<logic::GameActionData_DynObj>())
            m_watched = data->obj;
    });
    m_client.subscribe(logic::action_dyn_obj_next_state, [this](const logic::GameAction&) {
        // Any dynamic object reaching its next state teaches this lesson, not only the watched
        // one.
        close_tooltips();
        mark_taught();
    });
}

TutorLesson::Tooltips TutorLesson_DynObj::make_tooltips()
{
    const float now = tutor()->time();
    // No bubble in the first 15 s of the owner's clock with the defaults.
    if (now < s_dyn_obj_time_to_teach.value())
        return {};
    const std::shared_ptr<logic::DynamicObj> obj = m_watched.lock();
    // The watched object must still exist, be enabled and be drawn, the remind time must have
    // passed, and no bubble of this lesson may still show.
    if (!obj || !obj->status().enable || !shape_drawn(*obj) || now < m_next_time || tooltip_visible())
        return {};
    const math::Point2<std::int32_t> point = shape_centre(*obj->shape());
    // The point must be reachable and its bubble must fit there; otherwise the lesson tries again
    // on a later step.
    if (!may_point_at(*tutor()->desktop(), point) || !pointer_tooltip_fits(tutor_text("menu/tutor/dyn_obj"), point))
        return {};
    // Kept for build_tooltips, which places the bubble at this point without checking it again.
    m_point = point;
    return build_tooltips();
}

TutorLesson::Tooltips TutorLesson_DynObj::build_tooltips()
{
    const std::shared_ptr<logic::DynamicObj> obj = m_watched.lock();
    // The object may have gone since it was last seen; then nothing is shown.
    if (!obj)
        return {};
    Tooltips tooltips = lit_object_tooltip(*tutor(), *obj, tutor_text("menu/tutor/dyn_obj"), m_point);
    // lit_object_tooltip gives one bubble or none, so the reminder is only set when a renderer
    // showed the object.
    for (const std::shared_ptr<TutorTooltip>& tooltip : tooltips)
        tooltip->set_on_close(while_alive([this] {
            m_next_time = tutor()->time() + s_remind_interval.value();
        }));
    return tooltips;
}

// ---- CompoundObj --------------------------------------------------------------------------------

TutorLesson_CompoundObj::TutorLesson_CompoundObj() : TutorLesson(13)
{
}

void TutorLesson_CompoundObj::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_level_objs_created, [this](const logic::GameAction&) {
        // Rebuilt from scratch each time a level's objects are created, keeping only the compound
        // objects.
        m_objs.clear();
        for (const logic::ObjPtr& obj : tutor()->game().objs())
            if (std::dynamic_pointer_cast<logic::CompoundObj>(obj))
                m_objs.push_back(obj);
    });
}

// ---- Obj ----------------------------------------------------------------------------------------

TutorLesson_Obj::TutorLesson_Obj(std::int32_t id) : TutorLesson(id)
{
}

void TutorLesson_Obj::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_level_objs_created, [this](const logic::GameAction&) { on_level_objs_created(); });
    m_client.subscribe(logic::action_take_obj, [this](const logic::GameAction& action) {
        if (const auto data = action.data<logic::GameActionTakeObj>(); data && data->obj != nullptr)
            on_watched_changed(data->obj->name(), true);
    });
    m_client.subscribe(logic::action_light_source_change, [this](const logic::GameAction& action) {
        if (const auto data = action.data<logic::GameActionLightSourceChange>())
            if (const std::shared_ptr<logic::MaterialObj> obj = data->obj.lock())
                on_watched_changed(obj->name(), true);
    });
    m_client.subscribe(logic::action_compound_obj_changed, [this](const logic::GameAction& action) {
        if (const auto data = action.data<logic::GameActionCompoundObjChanged>(); data && data->obj != nullptr)
            on_watched_changed(data->obj->name(), false);
    });
}

void TutorLesson_Obj::on_level_objs_created()
{
    const logic::Game& game = tutor()->game();
    const logic::LightObjsTable& lights = logic::LightObjsTable::get(game.objs_data_manager());
    switch (id()) {
    // Each id watches a different name from the game's light table: 14 the compound name, 15 the
    // item, and any other id (16 in the lists) the lighter.
    case 14:
        m_obj_name = lights.compound_name;
        m_text = tutor_text("menu/tutor/candlestick");
        break;
    case 15:
        m_obj_name = lights.item;
        m_text = tutor_text("menu/tutor/candle");
        break;
    default:
        m_obj_name = lights.lighter_name;
        m_text = tutor_text("menu/tutor/match");
        break;
    }
    // The last visible one of that name.
    m_watched.reset();
    // There is no break, so the last visible object of that name in objs() order is the one
    // watched.
    for (const logic::ObjPtr& obj : game.objs()) {
        auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
        if (material && material->name() == m_obj_name && material->position().visible())
            m_watched = material;
    }
}

void TutorLesson_Obj::on_watched_changed(const std::string& name, bool taught)
{
    // An empty name matches nothing, so actions before the level's objects are created are
    // ignored.
    if (m_obj_name.empty() || name != m_obj_name)
        return;
    if (taught) {
        close_tooltips();
        mark_taught();
        return;
    }
    // The object changed its part: the bubble goes, and may come back at once.
    m_postpone_on_close = false;
    close_tooltips();
    m_postpone_on_close = true;
}

TutorLesson::Tooltips TutorLesson_Obj::make_tooltips()
{
    const std::shared_ptr<logic::MaterialObj> obj = m_watched.lock();
    if (!obj || !shape_drawn(*obj) || tutor()->time() < m_next_time || tooltip_visible())
        return {};
    // The candlestick lesson depends on the object's presentation. The main presentation needs the
    // candle key (lights.item) held; the lit one needs the lighter key and switches the text; any
    // other presentation shows nothing. The text is chosen before the fit check below measures it.
    if (id() == 14) {
        const logic::Game& game = tutor()->game();
        const logic::LightObjsTable& lights = logic::LightObjsTable::get(game.objs_data_manager());
        const std::string presentation = obj->presentation_name();
        if (presentation == lights.main_presentation) {
            m_text = tutor_text("menu/tutor/candlestick");
            if (!game.keys_holder().has_key(lights.item))
                return {};
        } else if (presentation == lights.lit_presentation) {
            m_text = tutor_text("menu/tutor/candlestick_with_candle");
            if (!game.keys_holder().has_key(lights.lighter_name))
                return {};
        } else {
            return {};
        }
    }
    const math::Point2<std::int32_t> point = shape_centre(*obj->shape());
    if (!may_point_at(*tutor()->desktop(), point) || !pointer_tooltip_fits(m_text, point))
        return {};
    m_point = point;
    return build_tooltips();
}

TutorLesson::Tooltips TutorLesson_Obj::build_tooltips()
{
    const std::shared_ptr<logic::MaterialObj> obj = m_watched.lock();
    if (!obj)
        return {};
    Tooltips tooltips = lit_object_tooltip(*tutor(), *obj, m_text, m_point);
    for (const std::shared_ptr<TutorTooltip>& tooltip : tooltips)
        tooltip->set_on_close(while_alive([this] {
            // This is false only while on_watched_changed closes the bubble for a changed compound
            // object.
            if (m_postpone_on_close)
                m_next_time = tutor()->time() + s_remind_interval.value();
        }));
    return tooltips;
}

// ---- LightingObj --------------------------------------------------------------------------------

TutorLesson_LightingObj::TutorLesson_LightingObj() : TutorLesson(17)
{
}

void TutorLesson_LightingObj::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_level_objs_created, [this](const logic::GameAction&) {
        m_obj.reset();
        // Picks the first object with its light on in objs() order; if none is found, the pointer
        // stays empty.
        for (const logic::ObjPtr& obj : tutor()->game().objs()) {
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (material && material->light_on()) {
                m_obj = material;
                break;
            }
        }
    });
}

// ---- Time ---------------------------------------------------------------------------------------

TutorLesson_Time::TutorLesson_Time() : TutorLesson_Panel(18)
{
}

bool TutorLesson_Time::can_teach()
{
    // The same gate as Ghosts, applied to the time region.
    return has_area(tutor()->desktop()->interface().time_rect()) && TutorLesson::can_teach();
}

TutorLesson::Tooltips TutorLesson_Time::make_tooltips()
{
    // Shown after 30 s of the owner's clock with the defaults, and offered each step until its
    // bubble is closed, which teaches it.
    if (tutor()->time() >= s_time_time_to_teach.value() && !tooltip_visible())
        return build_tooltips();
    return {};
}

std::u16string TutorLesson_Time::text()
{
    return tutor_text("menu/tutor/time");
}

math::Point2<std::int32_t> TutorLesson_Time::pointer_point()
{
    return centre(tutor()->desktop()->interface().time_rect());
}

TutorLesson::Tooltips TutorLesson_Time::build_tooltips()
{
    std::shared_ptr<TutorTooltip> tooltip = region_tooltip("menu/game/interface/time/region_without_dark",
                                                           "data\\Gui\\Images\\game_time_region_without_dark");
    tooltip->set_on_close(while_alive([this] { mark_taught(); }));
    return {tooltip};
}

// ---- Fairy --------------------------------------------------------------------------------------

TutorLesson_Fairy::TutorLesson_Fairy() : TutorLesson(20)
{
}

void TutorLesson_Fairy::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_fairy, [this](const logic::GameAction& action) {
        // The fairy is held weakly; once her renderer is gone the lesson waits for the next fairy
        // action.
        if (const auto data = action.data<GameActionData_Fairy>())
            m_fairy = data->fairy;
    });
}

TutorLesson::Tooltips TutorLesson_Fairy::make_tooltips()
{
    const std::shared_ptr<FairyRenderer> fairy = m_fairy.lock();
    if (!fairy)
        return {};
    const math::Vector2 at = fairy->position();
    const math::Dimensions2<std::int32_t> size = fairy->image_size();
    // Her picture is centred on her position: at (100, 200) with a 64 x 48 picture, the box runs
    // from (68, 176) to (132, 224).
    const std::int32_t left = static_cast<std::int32_t>(std::trunc(at.x)) - size.width / 2;
    const std::int32_t top = static_cast<std::int32_t>(std::trunc(at.y)) - size.height / 2;
    // The whole picture must lie inside the configured screen. A right or bottom edge equal to the
    // width or height also fails, so a picture with left 960 and width 64 (960 + 64 = 1024) is
    // refused.
    if (left < 0 || left + size.width >= s_screen_width.value() || top < 0 || top + size.height >= s_screen_height.value())
        return {};
    // On a level's desktop she is shown over the scene: one flying in from the bottom edge first
    // crosses the panel, and the lesson waits until her whole picture has left it.
    if (GameDesktop* desktop = tutor()->desktop()) {
        const fenwix::IntRect panel = desktop->interface().rect();
        // A strict overlap test: a picture whose edge only touches the panel's edge does not count
        // as crossing it.
        if (left < panel.right && panel.left < left + size.width && top < panel.bottom && panel.top < top + size.height)
            return {};
    }
    // Taught as soon as she is shown.
    mark_taught();
    return build_tooltips();
}

TutorLesson::Tooltips TutorLesson_Fairy::build_tooltips()
{
    const std::u16string text = tutor_text("menu/tutor/fairy");
    const std::shared_ptr<FairyRenderer> fairy = m_fairy.lock();
    // She flew off meanwhile: the bubble stands in the middle of the level.
    if (!fairy)
        return {make_tutor_tooltip(text, control_rect(tutor()->control()))};
    const math::Vector2 at = fairy->position();
    const math::Point2<std::int32_t> point{static_cast<std::int32_t>(std::trunc(at.x)),
                                           static_cast<std::int32_t>(std::trunc(at.y))};
    TutorHighlight highlight;
    // The light picture's cel size, not its full size, centres the highlight on her. When the
    // picture does not load, the bubble still points at her with an empty highlight at (0, 0).
    auto light = std::make_shared<Zest::SharedImageHandle>(fairy->load_hint_light_image());
    if (Zest::Image* image = light->GetImage()) {
        highlight.x = point.x - image->GetCelWidth() / 2;
        highlight.y = point.y - image->GetCelHeight() / 2;
        highlight.image = std::shared_ptr<Zest::Image>(light, image);
    }
    return {make_pointer_tooltip(text, point, highlight)};
}

// ---- Score --------------------------------------------------------------------------------------

namespace {

float score_time_to_teach()
{
    const fenwix::Skin* common = fenwix::common_skin();
    // Without a common skin, constructing the Score lesson throws, and desktop_lessons with it.
    if (common == nullptr)
        throw_runtime_error(VELKO_HERE, "The common skin is missing: menu/tutor/TutorLesson_Score");
    // Read once, when the lesson is constructed.
    return common->float_value("menu/tutor/TutorLesson_Score", "time_to_teach");
}

} // namespace

TutorLesson_Score::TutorLesson_Score() : TutorLesson_Panel(21), m_time_to_teach(score_time_to_teach())
{
}

TutorLesson::Tooltips TutorLesson_Score::make_tooltips()
{
    // Offered each step after that time until its bubble is closed, which teaches it.
    if (tutor()->time() >= m_time_to_teach && !tooltip_visible())
        return build_tooltips();
    return {};
}

std::u16string TutorLesson_Score::text()
{
    return tutor_text("menu/tutor/score");
}

math::Point2<std::int32_t> TutorLesson_Score::pointer_point()
{
    return centre(tutor()->desktop()->interface().score_rect());
}

TutorLesson::Tooltips TutorLesson_Score::build_tooltips()
{
    std::shared_ptr<TutorTooltip> tooltip = region_tooltip("menu/game/interface/score/region_without_dark",
                                                           "data\\Gui\\Images\\score_region_without_dark");
    tooltip->set_on_close(while_alive([this] { mark_taught(); }));
    return {tooltip};
}

// ---- BonusTask ----------------------------------------------------------------------------------

TutorLesson_BonusTask::TutorLesson_BonusTask() : TutorLesson(23)
{
}

TutorLesson::Tooltips TutorLesson_BonusTask::make_tooltips()
{
    // Offered only while the bonus task's sheet is shown; a sheet hidden again before the bubble
    // appears just defers the lesson.
    if (tutor()->desktop()->interface().is_bonus_task_shown() && !tooltip_visible())
        return build_tooltips();
    return {};
}

TutorLesson::Tooltips TutorLesson_BonusTask::build_tooltips()
{
    const fenwix::IntRect sheet = tutor()->desktop()->interface().bonus_task_rect();
    TutorHighlight highlight;
    highlight.x = sheet.left;
    highlight.y = sheet.top;
    // The picture is cut out from the sheet's top-left corner. When it does not load nothing stays
    // bright, and unlike region_tooltip nothing is reported through expect_failed.
    highlight.image = uncached_picture("data\\Gui\\Images\\bonus_task_region_without_dark");
    std::shared_ptr<TutorTooltip> tooltip =
        make_pointer_tooltip(tutor_text("menu/tutor/TutorLesson_BonusTask"), centre(sheet), highlight);
    // Closing the bubble is what teaches this lesson.
    tooltip->set_on_close(while_alive([this] { mark_taught(); }));
    return {tooltip};
}

} // namespace velko::game::gui
