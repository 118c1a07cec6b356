#pragma once
// A picture book of the hidden-object scenes the player has completed ("menu/GalleryScreen"): each
// page shows one scene's picture shrunk into a frame on a background, with the scene's caption; a
// click on the picture zooms it to the whole screen and back, while the next and previous buttons
// move aside; next and previous turn the page with a slide. The main menu opens it, and enables its
// button only while the gallery has a page.
//
// Pages: the completed level actions of the logged-in player's progress, in completion order, that
// are hidden-object scenes whose first window is exactly the screen ("screen/@lx" x "screen/@ly");
// a scene's picture is its lowest placed object's image. Odd pages show the background mirrored
// left-right.
//
// Common skin: "menu/GalleryScreen/@background_image"; "/picture_box_dst" (@position, @dimensions);
// "/text" (@position, @dimensions, @color; font resource "menu/GalleryScreen/text"). Resources skin:
// the buttons "/back", "/next", "/prev", each with "@position_when_picture_by_screen" ("x;y", where
// it stands while the picture covers the screen). Captions: "menu/ScalingGameScreen/<scene>".
// Sounds "data/sound/game/GalleryScreen/picture_state__" from_box_to_screen, from_screen_to_box,
// by_screen, by_box.
#include <cstdint>
#include <memory>
#include <string>

#include "base/StringUtils.h"
#include "fenwix/IntRect.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "gamescreen/ApproachMotion.h"
#include "shell/BasicScreen.h"
#include "shell/ImagesCache.h"

namespace Zest {
class MemoryImage;
}

namespace velko::fenwix {
class ImageTextPushButton;
}

namespace velko::game::core {
class CampaignBase;
class CampaignProgressBase;
class ObjsDataReader;
} // namespace velko::game::core

namespace velko::game::gui {

// A page of the gallery: the completed level action.
struct GalleryPage {
    PooledString level_id;
    std::uint32_t action_index = 0;
};

// Page n of the progress (counted from 0); an empty level id when there is none.
GalleryPage gallery_level(const core::CampaignProgressBase& progress, const core::CampaignBase& campaign, int n);
// The same for the player logged in on the system's session; an empty id without one.
GalleryPage gallery_level(ScreenSystem& system, int n);
bool gallery_is_empty(ScreenSystem& system);
// The scene file name of the page's action; empty for an empty id or an action that is not a scene.
std::string gallery_scene_name(const core::CampaignBase& campaign, const GalleryPage& page);
// The scene's picture: the image of the object at its lowest place; empty when there is none.
Zest::SharedImageHandle level_background_image(core::ObjsDataReader& reader, const std::string& scene);

// Moves a button between its place and the place it takes while the picture covers the screen:
// hidden while it moves, drawn by the mover at the motion's point between the two.
class ButtonMover {
public:
    explicit ButtonMover(fenwix::ImageTextPushButton& button);

    void start();
    void update(float dt);
    void finish();
    void draw(Zest::Graphics* g) const;

    bool moving() const { return m_moving; }
    int place() const { return m_place; }
    math::Point2<int> place_point(int index) const { return m_places[index]; }

private:
    fenwix::ImageTextPushButton& m_button;
    math::Point2<int> m_places[2];
    bool m_moving = false;
    int m_place = 0;
    ApproachMotion m_motion;
};

class GalleryScreen : public BasicScreen {
public:
    enum PictureState : int { in_box = 0, on_screen = 1, zooming_to_screen = 2, zooming_to_box = 3 };

    explicit GalleryScreen(ScreenSystem* system);
    ~GalleryScreen() override;

    void on_calculate() override;
    // Esc and the back button: the gallery pops itself when nothing else is asked of the stack.
    void on_back() override;
    void on_forward() override {}
    // A click: zooms the picture in or out, or ends a zoom at once.
    void on_select() override;
    void on_screen_control_draw(Zest::Graphics* g) override;

    // +1 next, -1 previous.
    void turn_page(int direction);

    int page() const { return m_page; }
    bool turning() const { return m_turning; }
    PictureState picture_state() const { return m_state; }
    const fenwix::IntRect& box() const { return m_box; }
    const fenwix::TextSpot& caption() const { return m_caption; }
    fenwix::ImageTextPushButton& back_button() const { return *m_back; }
    fenwix::ImageTextPushButton& next_button() const { return *m_next; }
    fenwix::ImageTextPushButton& prev_button() const { return *m_prev; }
    const ButtonMover& next_mover() const { return *m_next_mover; }
    Zest::Image* picture() const { return m_picture.GetImage(); }

private:
    void load_picture();
    void update_buttons();
    void zoom_to_screen();
    void zoom_to_box();
    // Both zooms: the picture from the box to the screen (from 1 to 0) or back, the page buttons moving.
    void start_zoom(PictureState state, float from, float to, const char* sound);
    void reached_screen();
    void reached_box();
    void draw_page(Zest::Graphics* g, int shift);
    int screen_width() const;

    ImagesCache m_images;
    std::unique_ptr<fenwix::ImageTextPushButton> m_back;
    std::unique_ptr<fenwix::ImageTextPushButton> m_next;
    std::unique_ptr<fenwix::ImageTextPushButton> m_prev;
    std::unique_ptr<ButtonMover> m_next_mover;
    std::unique_ptr<ButtonMover> m_prev_mover;
    ImagesCache::ImagePtr m_background_image;
    std::shared_ptr<Zest::MemoryImage> m_mirrored_background;
    Zest::SharedImageHandle m_picture;
    std::shared_ptr<Zest::MemoryImage> m_box_picture;
    fenwix::IntRect m_box;
    ApproachMotion m_zoom;
    fenwix::AnimationSpot m_zoom_spot;
    fenwix::TextSpot m_caption;
    int m_caption_x = 0;
    int m_page = 0;
    bool m_turning = false;
    PictureState m_state = in_box;
    ApproachMotion m_turn;
    std::shared_ptr<Zest::MemoryImage> m_snapshot;
    int m_direction = 1;
};

std::shared_ptr<GalleryScreen> create_gallery_screen(ScreenSystem& system);

} // namespace velko::game::gui
