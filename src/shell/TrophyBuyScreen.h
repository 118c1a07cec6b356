#pragma once
// "menu/TrophyBuyScreen": offers one trophy of the room's shop. The text is the trophy's name, then
// the node's "@text" with "%cost%" as its price; the trophy's icon stands at "/icon". "/ok" is
// disabled while the player's money is below the price. "/ok" and Enter run the purchase (which
// checks the money itself) and pop; "/cancel" and Esc pop.
#include <functional>
#include <memory>

#include "campaign/Trophy.h"
#include "shell/Dialogs.h"
#include "shell/ImagesCache.h"

namespace velko::game::core {
class CampaignPlayer;
} // namespace velko::game::core

namespace velko::game::gui {

class TrophyBuyScreen : public TextDialog {
public:
    TrophyBuyScreen(ScreenSystem* system, const core::Trophy& trophy);
    ~TrophyBuyScreen() override;

    void set_on_buy(std::function<void(const core::Trophy&)> callback);
    const core::Trophy& trophy() const { return m_trophy; }

    void on_back() override;
    void on_forward() override;
    // The base dialog, then the icon.
    void on_screen_control_draw(Zest::Graphics* g) override;

private:
    std::shared_ptr<core::CampaignPlayer> m_player;
    ImagesCache m_images;
    core::Trophy m_trophy;
    std::function<void(const core::Trophy&)> m_on_buy;
};

} // namespace velko::game::gui
