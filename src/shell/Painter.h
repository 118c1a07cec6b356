#pragma once
// The painting board of the main menu: the player paints with coloured tubes (any of them may be an
// eraser) on a board of the menu, with a soft round brush. The picture belongs to the logged-in
// player: it is loaded when a player is activated (game action 40) and saved as a PNG when the player
// is deactivated (41) and when the application exits (42).
//
// The picture is m_paint_pred; m_paint_curr collects the stroke in progress for a colour tube (drawn
// over the picture when the button is released) and holds the picture as it was when the stroke began
// for the eraser, so that going over the same pixels within one stroke never adds or takes more than
// one pass of the brush's profile.
//
// Common skin, below the painter's key K ("menu/main/Painter"): @position and @dimensions (the
// board), @board_mask_fname (a picture of the board's size: pixels whose red + green + blue is above
// 300 are paintable, any other pixel and any pixel the mask does not cover is not),
// @surface_lighting_fname (drawn over the painting in draw mode 2), the brush nodes Brush_BrushParams
// and Eraser_BrushParams (size, alpha_max, smooth_len; without size nothing is read, and a brush of
// size 0 paints nothing), and the tubes ColoursTubes/ColourTube_<i> from 0 up to the first without
// "color" or "position": color (r;g;b[;a]), eraser ("true"), tube_mask_fname, cursor_image_fname and
// cursor_shift ("x;y", y 0 without ";"). Resources skin: the clear button K/button_clear and one
// button per tube at the tube's key.
//
// The file is the product folder's "Painter/<folder>/image.png", the folder made from the player's
// name so that no name reaches outside "Painter/" (see folder_of_name).
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BrushMask.h"
#include "shell/ImagesCache.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {
class Control;
class ImageTextPushButton;
} // namespace velko::fenwix

namespace velko::game::logic {
class GamePacketClient;
} // namespace velko::game::logic

namespace velko::game::gui {

class BasicScreen;
class CursorManager;
class InputControl;

class Painter {
public:
    struct Box {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        std::int32_t lx() const { return right - left; }
        std::int32_t ly() const { return bottom - top; }
    };

    struct Tube {
        std::int32_t red = 0;
        std::int32_t green = 0;
        std::int32_t blue = 0;
        std::int32_t alpha = 255;
        bool eraser = false;
        math::Point2<std::int32_t> position;
        Zest::SharedImageHandle tube_mask;
        Zest::SharedImageHandle cursor_image;
        math::Point2<std::int32_t> cursor_shift;
    };

    // The clear button under the root control, the input control, the game-action client and the
    // pictures' cache; everything else waits for setup.
    Painter(fenwix::Control* root, const std::string& skin_key);
    // Gives the pointer back when the painter hid it.
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Reads the board, the brushes and the tubes, listens for the player's actions on the screen's
    // session and selects tube 0.
    void setup(BasicScreen& screen, const std::string& skin_key);

    // Once per step: while the button is held, a stroke segment from the last cursor position to the
    // current one (also without a move: a dab).
    void update();
    // The picture, the stroke in progress, the light overlay and the tube's cursor over the board.
    void draw(Zest::Graphics* g);

    void select_tube(std::size_t index);
    // The select button went down (anywhere on the menu) or up; the release commits the stroke.
    void on_select_press();
    void on_select_release();
    void commit();
    // Both layers back to transparent black (marked changed, so their display copies are rebuilt).
    void clear();

    // The logged-in player's picture from its file, or nothing when it cannot be read or has another
    // size; the layers should be clear before.
    void load_image();
    // The picture to the logged-in player's file, the old file kept until the new one is whole.
    void save_image();
    // Gives the pointer back when the painter hid it over the board.
    void restore_cursor();

    // The player's folder below "Painter/": "/", "\", "%", bytes below 32 and 127 as "%" and two
    // hex digits, "." and ".." as "%2E" per dot, any other name as it is; empty for an empty name.
    static std::string folder_of_name(const std::string& name);
    // The product folder's "Painter/<folder>/image.png"; empty for an empty name.
    static std::string image_path(const std::string& name);

    const std::shared_ptr<Zest::MemoryImage>& paint_pred() const { return m_paint_pred; }
    const std::shared_ptr<Zest::MemoryImage>& paint_curr() const { return m_paint_curr; }
    bool lbutton_pushed() const { return m_lbutton_pushed; }
    const Box& box() const { return m_box; }
    const std::vector<Tube>& tubes() const { return m_tubes; }
    std::size_t current_tube() const { return m_current_tube; }
    const BrushParams& brush_params() const { return m_brush_params; }
    const BrushParams& eraser_params() const { return m_eraser_params; }
    fenwix::ImageTextPushButton& clear_button() const { return *m_clear_button; }
    const std::vector<std::shared_ptr<fenwix::ImageTextPushButton>>& tube_buttons() const { return m_tube_buttons; }
    bool cursor_hidden() const { return m_cursor_hidden; }

private:
    bool current_is_eraser() const;
    bool paintable(std::int32_t x, std::int32_t y) const;
    math::Point2<std::int32_t> cursor_position() const;
    // A segment between two points relative to the board, with the tube's brush or eraser.
    void stroke(math::Point2<std::int32_t> from, math::Point2<std::int32_t> to, const Tube& tube);
    void on_player_activated();
    void on_player_deactivating();
    void on_app_exiting();
    // The board looks different: the menu's root control is drawn again.
    void changed();

    BasicScreen* m_screen = nullptr;
    std::unique_ptr<fenwix::ImageTextPushButton> m_clear_button;
    std::vector<std::shared_ptr<fenwix::ImageTextPushButton>> m_tube_buttons;
    std::unique_ptr<InputControl> m_input;
    std::unique_ptr<logic::GamePacketClient> m_client;
    ImagesCache m_images;
    CursorManager* m_cursors = nullptr;
    Box m_box;
    Zest::SharedImageHandle m_surface_lighting;
    std::vector<Tube> m_tubes;
    Zest::SharedImageHandle m_board_mask;
    std::shared_ptr<Zest::MemoryImage> m_paint_pred;
    std::shared_ptr<Zest::MemoryImage> m_paint_curr;
    BrushParams m_brush_params;
    BrushParams m_eraser_params;
    bool m_lbutton_pushed = false;
    math::Point2<std::int32_t> m_last_point;
    std::size_t m_current_tube = 0;
    bool m_cursor_hidden = false;
};

} // namespace velko::game::gui
