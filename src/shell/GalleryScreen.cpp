/*
 * Builds and shows a gallery of completed scene pictures. gallery_level walks the player's
 * completed level actions in order and keeps only game actions with a scene whose window matches
 * the configured screen size; the n-th kept action is page n. level_background_image turns a scene
 * into a picture by reading its marking and taking the image of the object at the lowest placed
 * position. ButtonMover slides the next and previous buttons between their normal place and a
 * skin-given place while the picture zooms. GalleryScreen holds one page at a time and switches
 * between box, screen and two zooming states through on_select. on_calculate advances the zoom,
 * the movers and the page-turn slide, and on_screen_control_draw draws whichever of these is
 * running.
 */
#include "shell/GalleryScreen.h"

#include <cmath>
#include <exception>
#include <ostream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/LevelInfo.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/ImageMirror.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/catalogue/ObjData.h"
#include "logic/level/LevelMarking.h"
#include "shell/Accessors.h"
#include "shell/GameScreenSystem.h"
#include "shell/ScalingGameScreen.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// Both the screen's skin node and the prefix of its buttons' and boxes' skin names, so every skin
// lookup below depends on it.
const std::string kNode = "menu/GalleryScreen";
// play appends the event name straight to this prefix.
const char* const kSounds = "data/sound/game/GalleryScreen/picture_state__";

// Pages are only scenes whose window has exactly this size; the picture size check and the
// page-turn slide width use it too.
fenwix::ConfigValueReadOnly<int> s_screen_width("screen/@lx", 1024);
fenwix::ConfigValueReadOnly<int> s_screen_height("screen/@ly", 768);

// Used only to report exceptions caught while reading a level's marking.
Logger s_log_error("Game.Gallery", Logger::error_flag);

void play(const char* event)
{
    fenwix::play_sound(std::string(kSounds) + event);
}

// Null both for an action index past the level's actions and for an action whose data is not game
// data; callers treat either as "no scene".
const core::LevelActionData_Game* scene_action(const core::CampaignBase& campaign, const GalleryPage& page)
{
    const core::LevelDescriptor::Actions& actions = campaign.level(page.level_id).actions();
    if (page.action_index >= actions.size())
        return nullptr;
    return dynamic_cast<const core::LevelActionData_Game*>(actions[page.action_index].data().get());
}

// A copy of the picture in memory, drawn whole.
std::shared_ptr<Zest::MemoryImage> copy_of(Zest::Image& picture)
{
    // Clear runs before the draw so the copy starts from a known state wherever the picture leaves
    // pixels uncovered.
    auto copy = std::make_shared<Zest::MemoryImage>();
    copy->Create(picture.GetWidth(), picture.GetHeight());
    copy->Clear();
    Zest::Graphics g(copy.get());
    g.DrawImage(&picture, 0, 0);
    return copy;
}

} // namespace

// ---- Pages ----------------------------------------------------------------------------------------

GalleryPage gallery_level(const core::CampaignProgressBase& progress, const core::CampaignBase& campaign, int n)
{
    // The default page has an empty level id, which every caller reads as "no page".
    if (n < 0)
        return {};
    // counted advances only for actions that pass every filter, so n indexes the filtered list:
    // with completed actions [fitting scene A, non-game B, fitting scene C], n = 1 returns C.
    int counted = 0;
    for (const auto& done : progress.done_actions()) {
        const core::LevelDescriptor::Actions& actions = campaign.level(done.level_id).actions();
        // A bad index is reported and skipped, so one broken record does not end the count.
        if (done.action_index >= actions.size()) {
            expect_failed("level_action_index < campaign().level(level_id).actions.size()");
            continue;
        }
        const core::LevelActionDescriptor& action = actions[done.action_index];
        if (action.kind() != core::LevelActionKind::game)
            continue;
        const std::string scene = gallery_scene_name(campaign, {done.level_id, done.action_index});
        if (scene.empty())
            continue;
        // The window size is read from the scene's XML file on every call; a scene with an 800x600
        // window against a 1024x768 screen is not a page.
        const logic::IntSize window = logic::load_level_window(LevelInfo(done.level_id, scene).path() + ".xml");
        if (window.width != s_screen_width.value() || window.height != s_screen_height.value())
            continue;
        // Post-increment: the page is compared with the count before it, then counted.
        if (counted++ == n)
            return {done.level_id, done.action_index};
    }
    return {};
}

GalleryPage gallery_level(ScreenSystem& system, int n)
{
    const std::shared_ptr<core::CampaignPlayer> player = campaign_player_of(system);
    SessionControllerBase* controller = system.session_controller().get();
    // Without a session controller there is no campaign and so no pages.
    const core::CampaignBase* played = controller != nullptr ? controller->session().campaign() : nullptr;
    // A missing player, progress or campaign all give an empty page, so gallery_is_empty then
    // returns true.
    if (!player || !player->progress() || played == nullptr)
        return {};
    return gallery_level(*player->progress(), *played, n);
}

bool gallery_is_empty(ScreenSystem& system)
{
    // Page 0 exists exactly when any page exists.
    return gallery_level(system, 0).level_id.empty();
}

std::string gallery_scene_name(const core::CampaignBase& campaign, const GalleryPage& page)
{
    // An empty id is answered without a lookup, since it is the "no page" marker.
    if (page.level_id.empty())
        return {};
    const core::LevelActionData_Game* scene = scene_action(campaign, page);
    if (scene == nullptr) {
        expect_failed("dynamic_cast<const LevelActionData_Game*>(level_action.data.get())");
        return {};
    }
    return scene->fname;
}

Zest::SharedImageHandle level_background_image(core::ObjsDataReader& reader, const std::string& scene)
{
    const std::string level_path = LevelInfo(scene).path();
    logic::LevelMarking marking;
    // The objects are read before the marking file is looked for, so the reader's catalogue covers
    // this level when the lowest place's object is looked up below.
    try {
        reader.read_level_objs(level_path);
        if (!File::exists((level_path + ".dat").c_str())) {
            expect_failed("File::exists(level_path + \".dat\")");
            return {};
        }
        io::IFStream file(level_path + ".dat");
        marking.read_marking(file);
    } catch (const std::exception& error) {
        // A damaged marking costs the page its picture, not the gallery.
        s_log_error << "level_background_image: level = " << scene << ": " << error.what() << std::endl;
        return {};
    }
    // Finds the place holding the smallest position level over all places; the strict comparison
    // keeps the first of equal levels, so levels 3, -2, -2 pick the place of the first -2.
    const logic::Place* lowest = nullptr;
    std::int32_t lowest_depth = 0;
    for (const logic::Place& place : marking.places())
        for (const logic::Position& position : place.positions())
            if (lowest == nullptr || position.level() < lowest_depth) {
                lowest = &place;
                lowest_depth = position.level();
            }
    // Reached when the marking has no positions at all.
    if (lowest == nullptr) {
        expect_failed("lowest_place");
        return {};
    }
    const logic::ObjDataPtr record = reader.data().data(lowest->obj_name());
    if (!record) {
        expect_failed("obj_data_it != objs_data_reader.data()->objs.end()");
        return {};
    }
    Zest::SharedImageHandle picture = reader.load_image(record->presentation_name(), true);
    // A size that differs from the screen is only reported; the picture is still returned and
    // later scaled into the box.
    if (Zest::Image* image = picture.GetImage();
        image != nullptr && (image->GetWidth() != s_screen_width.value() || image->GetHeight() != s_screen_height.value()))
        expect_failed(("level_background_image: level = " + scene + " width = " + std::to_string(image->GetWidth()) +
                       " height = " + std::to_string(image->GetHeight()))
                          .c_str());
    return picture;
}

// ---- ButtonMover ----------------------------------------------------------------------------------

ButtonMover::ButtonMover(fenwix::ImageTextPushButton& button) : m_button(button)
{
    // Both places start at the button's position, so without a usable skin value the button moves
    // from and to the same point.
    m_places[0] = button.position();
    m_places[1] = m_places[0];
    const std::string text = fenwix::existing_skin().string(button.name(), "position_when_picture_by_screen");
    // The skin text has the form "x;y", e.g. "812;40" gives (812, 40); with no ';' the second
    // place stays the first.
    const std::size_t separator = text.find(';');
    if (separator != std::string::npos) {
        try {
            // std::stoi throws on a non-number or an out-of-range value; the catch then leaves the
            // second place as it was.
            m_places[1] = {std::stoi(text.substr(0, separator)), std::stoi(text.substr(separator + 1))};
        } catch (const std::exception&) {
            expect_failed(("position_when_picture_by_screen of " + button.name()).c_str());
        }
    }
}

void ButtonMover::start()
{
    // While moving, the real button is hidden and draw paints its image instead.
    m_moving = true;
    m_button.set_visible(false);
    m_motion.start(0.0f, 1.0f, 2.0f, 1.0f, 2.0f);
    // m_place flips to the destination here, so draw always moves from the other place to m_place
    // and finish only has to place the button.
    m_place = 1 - m_place;
}

void ButtonMover::update(float dt)
{
    if (!m_moving)
        return;
    m_motion.update(dt);
    if (m_motion.done)
        finish();
}

void ButtonMover::finish()
{
    // The guard makes a second finish harmless: reached_screen and reached_box call it even when
    // update has already finished the motion.
    if (!m_moving)
        return;
    m_moving = false;
    m_button.set_visible(true);
    m_button.set_position(m_places[m_place]);
}

void ButtonMover::draw(Zest::Graphics* g) const
{
    if (!m_moving)
        return;
    // The image of the button's current state travels, so its pressed or disabled look stays
    // during the move.
    Zest::Image* image = m_button.state_image(m_button.state());
    if (image == nullptr) {
        expect_failed("button_image");
        return;
    }
    const math::Point2<int> from = m_places[1 - m_place];
    const math::Point2<int> to = m_places[m_place];
    const float t = m_motion.value;
    // Linear interpolation: from (100, 700) to (900, 700) at t = 0.25 draws at x = 300.
    g->DrawImageF(image, static_cast<float>(from.x) + t * static_cast<float>(to.x - from.x),
                  static_cast<float>(from.y) + t * static_cast<float>(to.y - from.y));
}

// ---- GalleryScreen --------------------------------------------------------------------------------

GalleryScreen::GalleryScreen(ScreenSystem* system) : BasicScreen(system, kNode)
{
    m_back = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/back");
    m_next = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/next");
    m_prev = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/prev");
    // The callbacks capture this; the screen owns the buttons, so they cannot outlive it.
    m_back->set_on_click([this] { on_back(); });
    m_next->set_on_click([this] { turn_page(1); });
    m_prev->set_on_click([this] { turn_page(-1); });
    // Movers hold references to the buttons, so they are made after them; being declared later,
    // they are also destroyed first.
    m_next_mover = std::make_unique<ButtonMover>(*m_next);
    m_prev_mover = std::make_unique<ButtonMover>(*m_prev);

    const fenwix::Skin* common = fenwix::common_skin();
    if (common != nullptr && common->value_exist_at(kNode, "background_image"))
        m_background_image = m_images.image(common->string(kNode, "background_image"), true);
    // The mirrored copy is made once here and used for odd pages by draw_page.
    if (Zest::Image* background = m_background_image.GetImage()) {
        m_mirrored_background = copy_of(*background);
        fenwix::mirror_image(*m_mirrored_background, true, false);
    } else {
        expect_failed("m_background_image");
    }

    const std::string box = kNode + "/picture_box_dst";
    // Missing box entries are only reported.
    if (common == nullptr || !common->value_exist_at(box, "position"))
        expect_failed("common_skin().value_exist(base_ + \"/picture_box_dst\", \"position\")");
    if (common == nullptr || !common->value_exist_at(box, "dimensions"))
        expect_failed("common_skin().value_exist(base_ + \"/picture_box_dst\", \"dimensions\")");
    if (common != nullptr) {
        const math::Point2<std::int32_t> at = common->position(box);
        const math::Dimensions2<std::int32_t> size = common->dimensions(box);
        // Stored as left, top, right, bottom: position (100, 50) with size 600x450 gives (100, 50,
        // 700, 500).
        m_box = {at.x, at.y, at.x + size.width, at.y + size.height};

        const std::string text = kNode + "/text";
        const math::Point2<std::int32_t> text_at = common->position(text);
        const math::Dimensions2<std::int32_t> text_size = common->dimensions(text);
        // The caption's skin x is kept so the page-turn slide can offset the caption from it.
        m_caption_x = text_at.x;
        m_caption.set_position(text_at.x, text_at.y);
        m_caption.set_dimensions(text_size.width, text_size.height);
        m_caption.set_color(common->color(text));
        m_caption.set_font(fenwix::existing_skin().find_font(text));
        m_caption.set_centered(true);
        m_caption.set_text_option(false);
    }

    // m_page is still 0 here, so the first page is loaded before the buttons are enabled for it.
    load_picture();
    update_buttons();
}

GalleryScreen::~GalleryScreen() = default;

int GalleryScreen::screen_width() const
{
    return s_screen_width.value();
}

void GalleryScreen::load_picture()
{
    core::Session& session = session_controller().session();
    std::string scene;
    if (const core::CampaignBase* played = session.campaign())
        scene = gallery_scene_name(*played, gallery_level(screen_system(), m_page));
    // Without a scene, the previous page's picture and caption stay.
    if (scene.empty()) {
        expect_failed("!level_name_.empty()");
        return;
    }
    Zest::SharedImageHandle picture = level_background_image(session.objs_data_manager(), scene);
    if (picture.GetImage() == nullptr) {
        expect_failed("m_picture");
    } else {
        m_picture = picture;
        // The picture is scaled into the box once per page so that drawing in the box state is a
        // plain copy.
        const int width = m_box.right - m_box.left;
        const int height = m_box.bottom - m_box.top;
        m_box_picture = std::make_shared<Zest::MemoryImage>();
        // A box with negative size is clamped to an empty image and the scaled draw is skipped.
        m_box_picture->Create(std::max(width, 0), std::max(height, 0));
        m_box_picture->Clear();
        if (width > 0 && height > 0) {
            Zest::Graphics g(m_box_picture.get());
            g.SetNearestStretch(false);
            g.DrawImageScaled(m_picture.GetImage(), 0, 0, width, height);
        }
    }
    const std::string text_key = "menu/ScalingGameScreen/" + scene;
    const fenwix::Skin& resources = fenwix::existing_skin();
    if (resources.has_text(text_key))
        m_caption.set_text(resources.text(text_key));
    else
        expect_failed("skin().text_exist(text_key)");
}

void GalleryScreen::update_buttons()
{
    m_prev->set_enabled(m_page != 0);
    // Next is enabled only when page m_page + 1 exists, which costs another full gallery_level
    // scan.
    m_next->set_enabled(!gallery_level(screen_system(), m_page + 1).level_id.empty());
}

void GalleryScreen::on_calculate()
{
    BasicScreen::on_calculate();
    // Everything on it moves: drawn anew every step.
    control()->mark_dirty();
    // Milliseconds to seconds: 16 ms gives 0.016.
    const float dt = static_cast<float>(screen_system().time_ms()) * 0.001f;
    if (m_state == zooming_to_screen || m_state == zooming_to_box) {
        m_zoom.update(dt);
        const Zest::Image* picture = m_picture.GetImage();
        // Zoom value 1 is the box and 0 the whole screen; ScalingGameScreen::zoom maps the value,
        // picture size and box to the spot's scale and position.
        const ScalingGameScreen::Zoom at = ScalingGameScreen::zoom(
            m_zoom.value, picture ? picture->GetWidth() : 0, picture ? picture->GetHeight() : 0, m_box);
        m_zoom_spot.set_scale(at.scale);
        m_zoom_spot.set_position_f(at.x, at.y);
        m_zoom_spot.update(dt);
        // The state changes in the same step the motion ends.
        if (m_zoom.done) {
            if (m_state == zooming_to_screen)
                reached_screen();
            else
                reached_box();
        }
    }
    m_next_mover->update(dt);
    m_prev_mover->update(dt);
    if (m_turning) {
        m_turn.update(dt);
        const math::Point2<int> at = m_caption.position();
        // m_turn goes from the direction to 0, so on next the caption starts one screen width
        // right of its place and slides in.
        m_caption.set_position(static_cast<int>(m_turn.value * static_cast<float>(screen_width())) + m_caption_x, at.y);
        if (m_turn.done) {
            m_turning = false;
            // The buttons are re-enabled only after the slide ends.
            update_buttons();
        }
    }
}

void GalleryScreen::on_back()
{
    // A back request during a transition or under another screen is ignored.
    if (screen_system().is_idle() && screen_system().top() == this)
        screen_system().pop_screen();
}

void GalleryScreen::on_select()
{
    // Clicks are ignored during a page turn or while another screen is on top.
    if (screen_system().top() != this || m_turning)
        return;
    switch (m_state) {
    case in_box: {
        const math::Point2<int> at = screen_system().input().position();
        // In the box state only a click inside the box starts the zoom.
        if (m_box.contains(at.x, at.y))
            zoom_to_screen();
        break;
    }
    case on_screen:
        zoom_to_box();
        break;
    // A click during a zoom jumps to its end state.
    case zooming_to_screen:
        reached_screen();
        break;
    case zooming_to_box:
        reached_box();
        break;
    }
}

void GalleryScreen::zoom_to_screen()
{
    start_zoom(zooming_to_screen, 1.0f, 0.0f, "from_box_to_screen");
}

void GalleryScreen::zoom_to_box()
{
    start_zoom(zooming_to_box, 0.0f, 1.0f, "from_screen_to_box");
}

void GalleryScreen::start_zoom(PictureState state, float from, float to, const char* sound)
{
    m_state = state;
    // Same motion parameters as the page turn.
    m_zoom.start(from, to, 2.0f, 1.0f, 2.0f);
    m_zoom_spot.set_animation(m_picture.GetImage());
    m_zoom_spot.set_looped(true);
    m_zoom_spot.set_duration(1.0f);
    m_zoom_spot.play();
    // Reset here; on_calculate sets the real position from the zoom on the next step.
    m_zoom_spot.set_position(0, 0);
    // start flips each mover's place, so zooming out sends the buttons back to where zooming in
    // took them from.
    m_next_mover->start();
    m_prev_mover->start();
    play(sound);
}

void GalleryScreen::reached_screen()
{
    m_state = on_screen;
    // finish places the buttons at once when a click cuts the zoom short.
    m_next_mover->finish();
    m_prev_mover->finish();
    play("by_screen");
}

void GalleryScreen::reached_box()
{
    m_state = in_box;
    m_next_mover->finish();
    m_prev_mover->finish();
    play("by_box");
}

void GalleryScreen::turn_page(int direction)
{
    // A picture of the screen as it is now, drawn sliding out while the new page slides in.
    m_snapshot.reset(fenwix::create_screen_image(this));
    m_turning = true;
    // Any negative direction becomes -1, anything else +1.
    m_direction = direction < 0 ? -1 : 1;
    m_turn.start(static_cast<float>(m_direction), 0.0f, 2.0f, 1.0f, 2.0f);
    // The page changes before the slide starts, so load_picture and draw_page already use the new
    // page.
    m_page += m_direction;
    load_picture();
    // Both stay disabled until on_calculate ends the slide.
    m_next->disable();
    m_prev->disable();
}

void GalleryScreen::draw_page(Zest::Graphics* g, int shift)
{
    switch (m_state) {
    case in_box: {
        // Odd pages use the mirrored background.
        Zest::Image* background = m_page % 2 != 0 ? m_mirrored_background.get() : m_background_image.GetImage();
        g->DrawImage(background, shift, 0);
        m_caption.draw_visible(g);
        g->DrawImage(m_box_picture.get(), m_box.left + shift, m_box.top);
        break;
    }
    case on_screen:
        g->DrawImage(m_picture.GetImage(), shift, 0);
        break;
    // Zoom states are drawn by on_screen_control_draw itself, not here.
    default:
        expect_failed("false");
        break;
    }
}

void GalleryScreen::on_screen_control_draw(Zest::Graphics* g)
{
    if (!m_turning) {
        if (m_state == in_box || m_state == on_screen) {
            draw_page(g, 0);
        } else {
            // During a zoom the box picture is left out; the zoom spot draws the picture instead.
            g->DrawImage(m_background_image.GetImage(), 0, 0);
            m_caption.draw_visible(g);
            m_zoom_spot.draw_visible(g);
        }
    } else {
        const float t = m_turn.value;
        const float width = static_cast<float>(screen_width());
        // On next, t goes 1 to 0: with a width of 1024 the old page moves from 0 to -1024 while
        // the new one moves from 1024 to 0.
        g->DrawImage(m_snapshot.get(), static_cast<int>((t - static_cast<float>(m_direction)) * width), 0);
        draw_page(g, static_cast<int>(t * width));
    }
    // The movers are drawn last, above the page.
    m_next_mover->draw(g);
    m_prev_mover->draw(g);
}

std::shared_ptr<GalleryScreen> create_gallery_screen(ScreenSystem& system)
{
    return std::make_shared<GalleryScreen>(&system);
}

} // namespace velko::game::gui
