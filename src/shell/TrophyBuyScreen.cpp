/*
 * Shows a dialog that offers one trophy for its price. The body is the trophy's own text from the
 * skin followed by the cost line with %cost% filled in, and the OK button is disabled when the
 * player's money falls short. OK hands the trophy to the buy callback and closes, Cancel only
 * closes, and drawing adds the trophy's icon at its skin position.
 */
#include "shell/TrophyBuyScreen.h"

#include <map>
#include <string>
#include <utility>

#include "base/Error.h"
#include "base/StringUtils.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "shell/Accessors.h"

namespace velko::game::gui {

namespace {

const std::string k_node = "menu/TrophyBuyScreen";

std::string icon_name(const core::Trophy& trophy)
{
    // fname is joined to the folder as given, with no extension added.
    return "data/gui/trophy/icons/" + trophy.fname;
}

} // namespace

TrophyBuyScreen::TrophyBuyScreen(ScreenSystem* system, const core::Trophy& trophy)
    : TextDialog(system, k_node, true),
      m_player(system != nullptr ? campaign_player_of(*system) : nullptr),
      m_trophy(trophy)
{
    fenwix::ImageTextPushButton* ok = add_button("/ok", [this] { on_forward(); });
    add_button("/cancel", [this] { on_back(); });

    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::map<std::u16string, std::u16string> cost{{u"%cost%", wide_string(std::to_string(m_trophy.price))}};
    set_body_text(skin.text("menu/trophies/@" + m_trophy.fname) + u"\n" + skin.text_with(k_node + "/@text", cost));

    // No system or no progress both leave the OK button disabled; with progress, score(1) is
    // compared with the price, so a price of 500 against 300 disables it and against 500 leaves it
    // on.
    const std::shared_ptr<core::CampaignProgressBase> progress = m_player ? m_player->progress() : nullptr;
    const std::int32_t money = progress ? progress->score(1) : 0;
    if (ok != nullptr && (!progress || money < m_trophy.price))
        ok->set_enabled(false);
}

TrophyBuyScreen::~TrophyBuyScreen() = default;

void TrophyBuyScreen::set_on_buy(std::function<void(const core::Trophy&)> callback)
{
    m_on_buy = std::move(callback);
}

void TrophyBuyScreen::on_forward()
{
    // Also while "/ok" is disabled (Enter): the purchase refuses what the money does not cover.
    if (m_on_buy)
        m_on_buy(m_trophy);
    // With no buy callback set, OK only closes the dialog.
    request_pop();
}

void TrophyBuyScreen::on_back()
{
    request_pop();
}

void TrophyBuyScreen::on_screen_control_draw(Zest::Graphics* g)
{
    // The base dialog draws first, so the icon lands on top of it; a missing icon or graphics
    // pointer leaves just the dialog.
    TextDialog::on_screen_control_draw(g);
    Zest::Image* icon = m_images.image(icon_name(m_trophy), true).GetImage();
    if (icon == nullptr || g == nullptr)
        return;
    const math::Point2<std::int32_t> at = fenwix::existing_skin().position(k_node + "/icon");
    g->DrawImage(icon, at.x, at.y);
}

} // namespace velko::game::gui
