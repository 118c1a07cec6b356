#pragma once
// The main menu ("menu/main"): the hub the player lands on after the start-up loading and comes back
// to from every menu dialog. It draws the title picture, seven buttons, a welcome line with the
// player's name, the publisher's and developer's logos, the version and free captions from the skin.
//
// Every time it comes on top it makes sure that a player is logged in: a first start asks for a name
// (the new-player screen without cancel), a known "profiles/@last_logged" player is logged in
// silently, otherwise the player list opens. The welcome line is set on the activation that finds a
// player logged in, so after a player dialog it is set when that dialog pops.
//
// With "debug/@cheating", holding D writes the developer's items listing ("items.html") on every
// step.
//
// Play starts or continues the campaign: a finished campaign starts over, a player who never played
// sees the start of the campaign (after the start comics), one who did is asked whether to continue.
// Without the campaign map ("menu/campaign/@enable" not true) the trophy room in play mode is the hub
// instead. The gallery button is enabled while the gallery has a page.
//
// Skin keys (resources skin, below "menu/main"): the buttons "/play", "/options", "/results",
// "/exit", "/logoff", "/trophy_room", "/gallery"; "/welcome" (@position, @color, font "/font/@id",
// text "menu/main/welcome" with "%name%"); the logo images "menu/main/publisher" and
// "menu/main/developer" with @position and @scale; captions "/strings/string<i>" (@position, @angle,
// @centering, font @id, the text of the key), numbered from 0 without gaps. Common skin:
// "menu/main/version" (@position, @color) with the font resource "menu/main/version/font", and
// "menu/campaign/@enable". Pictures: "data/Gui/Backgrounds/menu-title" drawn at (0, 0), and the two
// brackets "data/Gui/Buttons/main-menu-bracket-left" / "-right" drawn beside a hovered button.
//
// The menu's painter ("menu/main/Painter", Painter.h) is updated every step and drawn under the
// title; the pointer it hides over its board comes back when another screen comes on top.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "shell/BasicScreen.h"
#include "shell/ImagesCache.h"
#include "shell/Dialogs.h"

namespace Zest {
class Graphics;
}

namespace velko::fenwix {
class ImageSpot;
class ImageTextPushButton;
class OrientedString;
class Skin;
} // namespace velko::fenwix

namespace velko::game::gui {

class InputControl;
class Painter;

// The menu's free captions: "<node>/string0", "<node>/string1" ... up to the first without a
// position.
class MenuStrings {
public:
    MenuStrings();
    ~MenuStrings();

    // Replaces the captions with those of the node. A caption without "angle" raises the skin's error.
    void read(const fenwix::Skin& skin, const std::string& node);
    // Whether any caption changed.
    bool update(float seconds);
    void draw(Zest::Graphics* g);

    const std::vector<std::shared_ptr<fenwix::OrientedString>>& strings() const { return m_strings; }

private:
    std::vector<std::shared_ptr<fenwix::OrientedString>> m_strings;
};

class MainMenuScreen : public BasicScreen {
public:
    enum Button : int { play = 0, options, results, exit, logoff, trophy_room, gallery, button_count };

    explicit MainMenuScreen(ScreenSystem* system);
    ~MainMenuScreen() override;

    fenwix::ImageTextPushButton& button(Button which) const { return *m_buttons[which]; }
    const fenwix::OrientedString& welcome_line() const { return *m_welcome; }
    const fenwix::ImageSpot& publisher_logo() const { return *m_publisher; }
    const fenwix::ImageSpot& developer_logo() const { return *m_developer; }
    const MenuStrings& captions() const { return m_captions; }
    Painter& painter() const { return *m_painter; }

    void on_enabled() override;
    void on_disabled() override;
    // The base's (the menu's music), then the player check; with a player logged in, the welcome line.
    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    void on_back() override;
    void on_forward() override;
    void on_select() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    // The menu is drawn again only when something on it changed: the captions, the painter's board
    // or its cursor, the buttons (which mark themselves).
    bool redraws_every_update() const override { return false; }

    // ---- The buttons' callbacks ----
    // With single mode open the game-mode dialog asks first; else start_game(false, 0).
    void on_play();
    void on_results();
    void on_exit();
    void on_logoff();
    // The gallery of completed scenes; its button is enabled while the gallery has a page.
    void on_gallery();

    // pop_dialog: pop the game-mode dialog on top first. mode: 0 campaign, 1 single, 2 back (ends).
    void start_game(bool pop_dialog, int mode);
    // The continue dialog's answer; the dialog is popped first.
    void on_continue_answer(ContinueSavedGameScreen::ButtonId answer);
    // The new-player screen of the first start: pops it and logs the new player in.
    void on_new_player_name(const std::string& name);
    // The start comics are over.
    void after_start_comics();
    // Key presses no control handled: "B" opens the brush effect editor under
    // "debug/@brush_effect_editing".
    void on_key(int key);

    // "menu/campaign/@enable" of the common skin.
    static bool campaign_map_enabled();

private:
    void check_player();
    // Under "debug/@cheating" with a "debug/@start_level_id", once per run: a fresh progress and the
    // map (or, without it, the trophy hub) that starts the configured level.
    void debug_start();
    void show_welcome();
    // The start comics of a fresh campaign.
    void start_comics();
    // Deletes the player's saves and gives the player a fresh progress.
    void restart_campaign();
    void draw_version(Zest::Graphics* g);
    void draw_brackets(Zest::Graphics* g);

    std::array<std::unique_ptr<fenwix::ImageTextPushButton>, button_count> m_buttons;
    std::unique_ptr<fenwix::OrientedString> m_welcome;
    std::unique_ptr<fenwix::ImageSpot> m_publisher;
    std::unique_ptr<fenwix::ImageSpot> m_developer;
    std::unique_ptr<InputControl> m_input;
    ImagesCache m_images;
    std::unique_ptr<Painter> m_painter;
    MenuStrings m_captions;
};

std::unique_ptr<MainMenuScreen> create_main_menu_screen(ScreenSystem& system);

} // namespace velko::game::gui
