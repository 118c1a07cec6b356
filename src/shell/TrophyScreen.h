#pragma once
// The trophy room ("menu/trophy-room"): the trophies the current player owns, each drawn at its
// place and depth. In view mode (from the main menu's button) it only shows them and a back button.
// In play mode it is the hub of a game without the campaign map: "/play" (or "/done", once the
// chapter's background is "show_button_done") starts the next level, "/menu" opens the break dialog,
// the shop panel sells trophies for the player's money and the room's tutor teaches. A finished
// campaign closes the room and shows the best results.
//
// Skin (resources, below "menu/trophy-room"): the buttons "/play", "/done", "/menu", "/back",
// "/show_buy_interface"; the money line "/money" (@position, @color, font @id, the text with
// "%value%"). Pictures "data/gui/trophy/" + fname; sounds "data/sound/game/TrophyScreen/
// trophy_by_cursor" (the cursor enters a trophy for sale) and ".../trophy_appear_effect" (bought).
// Developer switches: "debug/@show_all_trophys", "debug/@buttons_for_all_levels", and
// "debug/@cheating" with "debug/@start_level_id" (that level starts once per run).
//
// Without a current player the room shows and sells nothing (logged). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Trophy.h"
#include "shell/BasicScreen.h"
#include "shell/BuyInterface.h"
#include "shell/CampaignManager.h"
#include "shell/ImagesCache.h"
#include "shell/ShellCampaignHost.h"

namespace velko::fenwix {
class ImageTextPushButton;
} // namespace velko::fenwix

namespace velko::game::core {
class CampaignPlayer;
class CampaignProgressBase;
} // namespace velko::game::core

namespace velko::game::gui {

class Tutor;
class TrophyAppearRenderer;

class TrophyScreen : public BasicScreen {
public:
    enum Mode : int { view_mode = 0, play_mode = 1 };
    enum Button : int { play = 0, done, menu, back, show_buy_interface, button_count };

    // resume: at the first step, start the progress's current level when its save exists. Raises
    // what the campaign manager raises.
    TrophyScreen(ScreenSystem* system, Mode mode, bool resume);
    ~TrophyScreen() override;

    Mode mode() const { return m_mode; }
    fenwix::ImageTextPushButton& button(Button which) const { return *m_buttons[which]; }
    BuyInterface& buy_interface() { return *m_buy_interface; }
    const std::vector<std::shared_ptr<TrophyAppearRenderer>>& renderers() const { return m_renderers; }
    CampaignManager& campaign_manager() { return m_manager; }
    Tutor& tutor() { return *m_tutor; }
    bool resume() const { return m_resume; }
    const std::vector<std::unique_ptr<fenwix::ImageTextPushButton>>& level_buttons() const { return m_level_buttons; }

    // The current player, logged ("player") and null without one.
    std::shared_ptr<core::CampaignPlayer> current_player() const;
    // Money permitting: takes the price, owns the trophy and shows it (with its appear effect and
    // sound, or at once).
    void buy_trophy(const core::Trophy& trophy, bool with_effect);

    void on_play();
    void on_menu();
    void on_menu_answer(int answer);
    void toggle_buy_interface();

    void on_enabled() override;
    void on_disabled() override;
    void on_activated() override;
    void on_calculate() override;
    void on_back() override;
    void on_select() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    void on_mouse_move(int x, int y) override;
    // Drawn again only when something on it changes: a trophy appearing, the shop sliding or its
    // slots gliding, a trophy for sale under the pointer, a purchase, its buttons.
    bool redraws_every_update() const override { return false; }

private:
    // Nothing of the room moves: every trophy stands fully shown, the shop rests, no trophy for
    // sale is under the pointer.
    bool at_rest();
    core::CampaignProgressBase* progress() const;
    // The picture through the room's cache; null (logged with the text) when it does not load.
    ImagesCache::ImagePtr trophy_picture(const core::Trophy& trophy, const char* failure);
    void add_renderer(const core::Trophy& trophy, const ImagesCache::ImagePtr& picture);
    void make_level_buttons();
    void draw_renderers(Zest::Graphics& g, const std::optional<core::Trophy>& hovered, Zest::Image* preview);
    void draw_money(Zest::Graphics* g);

    Mode m_mode;
    std::unique_ptr<fenwix::ImageTextPushButton> m_buttons[button_count];
    ImagesCache m_images;
    std::unique_ptr<BuyInterface> m_buy_interface;
    int m_mouse_x = -1;
    int m_mouse_y = -1;
    std::vector<std::shared_ptr<TrophyAppearRenderer>> m_renderers;
    ShellCampaignHost m_host;
    CampaignManager m_manager;
    std::unique_ptr<Tutor> m_tutor;
    bool m_resume;
    bool m_hover_sound = false;
    std::vector<std::unique_ptr<fenwix::ImageTextPushButton>> m_level_buttons;
};

// The room in view mode and in play mode (the hub); the main menu pushes it through the keep list.
std::shared_ptr<TrophyScreen> create_trophy_screen(ScreenSystem& system, bool resume);
std::shared_ptr<TrophyScreen> create_trophy_hub_screen(ScreenSystem& system, bool resume);

} // namespace velko::game::gui
