#pragma once
// The campaign map ("menu/campaign"): the current chapter's background, a fading button for every
// level the player's progress offers, a caption asking to choose a level, a foreground picture and a
// back button. A click on a level's button starts it through the map's own campaign manager, which
// puts the level's screens on top of the map; when they are gone the map comes on top again and
// rebuilds its buttons, or starts the next level after a dialog's answer. A finished campaign gives
// way to the best results. The main menu opens it through the session controller's getter.
//
// A dialog's answer asks for the next level: the first level offered starts at the first step the
// map is on top after an activation with no screen request waiting, so the rest of the level whose
// dialog it was runs first. Leaving a level for the map (its map button, a mini-game's close) drops
// that request: the map shows, and does not start the level that was just left again.
//
// Skin (resources, below "menu/campaign"): the button "/back"; the caption's font resource, colour
// and text "/text_choose_level", centred on the x of "/text_choose_level/position_center_by_x";
// "/choosed_level" (font resource and colour of a caption that stays empty); each level's button
// "/level-button/<level_button_id>". Pictures: "data/Gui/Backgrounds/" + the chapter's background
// (uncached), "data\Gui\Backgrounds\campaign-first-plane" at the bottom of the screen, the brackets
// "data\Gui\Buttons\campaign-bracket-left" and "-right" beside a hovered back button. Music:
// "data/music/campaign.txt" in random order while no level is current.
//
// Without a logged-in player nothing of the progress is used (logged once per activation) until
// one exists. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "framework/display/SharedImage.h"
#include "shell/BasicScreen.h"
#include "shell/CampaignManager.h"
#include "shell/ShellCampaignHost.h"

namespace velko::fenwix {
class ImageTextPushButton;
class TextSpot;
} // namespace velko::fenwix

namespace velko::game::core {
class CampaignProgressBase;
}

namespace velko::game::gui {

class LevelButton;

class CampaignScreen : public BasicScreen {
public:
    // start_on_activation: the map stays hidden and starts the progress's current level at its first
    // activation. The second flag is not used. Raises what the campaign manager raises.
    CampaignScreen(ScreenSystem* system, bool start_on_activation, bool second_flag);
    ~CampaignScreen() override;

    CampaignManager& campaign_manager() { return m_manager; }
    const std::vector<std::shared_ptr<LevelButton>>& level_buttons() const { return m_buttons; }
    fenwix::ImageTextPushButton& back_button() const { return *m_back; }
    const fenwix::TextSpot& choose_level_caption() const { return *m_choose_level; }
    bool start_on_activation() const { return m_start_on_activation; }
    bool start_next() const { return m_start_next; }
    bool rebuild_pending() const { return m_rebuild; }
    Zest::Image* background() const { return m_background.GetImage(); }

    // A level's button: starts the level, in the campaign mode only.
    void on_level_click(const PooledString& level_id);
    // The back button: the break dialog, whose exit leaves the map.
    void on_back_click();

    void on_activated() override;
    void on_calculate() override;
    // Esc: the map goes at once.
    void on_back() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    // Drawn again only when the map changes: its buttons (fading, hovered: they mark themselves),
    // its background, the screens over it.
    bool redraws_every_update() const override { return false; }

private:
    // The logged-in player's progress; null (logged when report is set) without one.
    core::CampaignProgressBase* progress(bool report) const;
    // The first level offered; an empty offer is logged and the flag kept.
    void start_next_level(core::CampaignProgressBase& progress);
    void rebuild_buttons(core::CampaignProgressBase& progress);
    void fetch_background(core::CampaignProgressBase& progress);
    void draw_brackets(Zest::Graphics* g);

    bool m_start_on_activation;
    std::unique_ptr<fenwix::ImageTextPushButton> m_back;
    std::unique_ptr<fenwix::TextSpot> m_choose_level;
    std::unique_ptr<fenwix::TextSpot> m_chosen_level;
    Zest::SharedImageHandle m_background;
    // The file m_background was read from: a rebuild in the same chapter keeps the picture instead of
    // reading and decoding it again (the map's background is not kept in the skin's cache).
    std::string m_background_path;
    // The foreground and the back button's brackets, held from their first drawing: the skin's cache
    // lets go of pictures nobody holds when a screen closes.
    Zest::SharedImageHandle m_foreground;
    Zest::SharedImageHandle m_left_bracket;
    Zest::SharedImageHandle m_right_bracket;
    std::vector<std::shared_ptr<LevelButton>> m_buttons;
    bool m_rebuild = true;
    bool m_start_next = false;
    // Set by each activation, looked at by the step after it.
    bool m_start_next_due = false;
    float m_foreground_alpha = 255.0f;
    ShellCampaignHost m_host;
    CampaignManager m_manager;
};

std::unique_ptr<CampaignScreen> create_campaign_screen(ScreenSystem* system, bool start_on_activation,
                                                       bool second_flag);

} // namespace velko::game::gui
