/*
 * Turns taken prizes into a purse that follows the cursor and empties into coins, and holds the
 * common-skin readers the gamescreen shares. A prize adds to the pending score and draws fresh
 * thresholds. Each update lowers the fill, and when the fill falls to the threshold of the highest
 * coin left, it throws a CoinRenderer with a share of what is pending. Packets drive the rest:
 * prizes arrive as actions, effects queries are answered busy, and level closing commits the
 * remainder.
 */
#include "gamescreen/PurseRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Session.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "gamescreen/CoinRenderer.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/TextRenderer.h"
#include "logic/game/Game.h"
#include "platform/CrtRandom.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

Logger s_log_warning("purse", Logger::warning_flag);

constexpr const char* kPurse = "menu/game/PurseRenderer";

// Returns null, after logging "path/@name", when there is no common skin or the skin lacks the
// key; callers then use their fallback.
const fenwix::Skin* skin_with(const char* path, const char* name)
{
    const fenwix::Skin* skin = fenwix::common_skin();
    if (skin == nullptr || !skin->value_exist_at(path, name)) {
        expect_failed((std::string(path) + "/@" + name).c_str());
        return nullptr;
    }
    return skin;
}

math::Point2<std::int32_t> cursor_shift()
{
    const fenwix::Skin* skin = skin_with(kPurse, "image_from_cursor_shift");
    if (skin == nullptr)
        return {0, 0};
    const std::pair<int, int> shift = parse_int_pair(skin->string(kPurse, "image_from_cursor_shift"));
    return {shift.first, shift.second};
}

} // namespace

std::int32_t common_skin_int(const char* path, const char* name, std::int32_t fallback)
{
    const fenwix::Skin* skin = skin_with(path, name);
    return skin != nullptr ? skin->int_value(path, name) : fallback;
}

float common_skin_float(const char* path, const char* name, float fallback)
{
    const fenwix::Skin* skin = skin_with(path, name);
    return skin != nullptr ? skin->float_value(path, name) : fallback;
}

std::int32_t common_skin_rows(const char* path, const char* name)
{
    // A missing key reads as 1; a skin value of 0 or below is logged and replaced by 1.
    const std::int32_t rows = common_skin_int(path, name, 1);
    if (rows >= 1)
        return rows;
    s_log_warning << path << "/@" << name << " is " << rows << "; taken as 1" << std::endl;
    return 1;
}

float common_skin_count(const char* path, const char* name, float maximum)
{
    const fenwix::Skin* skin = skin_with(path, name);
    return skin != nullptr ? skin->checked_count(path, name, skin->float_value(path, name), maximum) : 0.0f;
}

bool commit_coin_score(GameDesktop& desktop, std::uint32_t score)
{
    core::CampaignPlayer* player = desktop.player();
    if (player == nullptr)
        return false;
    // A player without progress is reported; having no player at all just returns false.
    core::CampaignProgressBase* progress = player->progress().get();
    if (progress == nullptr) {
        expect_failed("progress");
        return false;
    }
    progress->inc_score(static_cast<std::int32_t>(score), logic::ScoreEvent::coin_prize);
    return true;
}

PurseRenderer::PurseRenderer(GameDesktop* control, std::int32_t score) : BasicGameRenderer(control, 6200)
{
    order = -20000;
    m_image = control->images_cache().image("data/gui/images/purse", true);
    // The row count is written into the shared image itself, before the spot takes the image.
    if (Zest::Image* image = m_image.GetImage())
        image->mNumRows = common_skin_rows(kPurse, "purse_num_rows");
    else
        expect_failed("image");
    m_purse.set_animation(m_image.GetImage());
    m_purse.set_duration(1.0f);
    m_purse.play();
    m_packet_client.set_sender(&control->session().packet_sender());
    m_packet_client.subscribe(logic::action_take_obj_score_prize,
                              [this](const logic::GameAction& action) { on_prize(action); });
    m_packet_client.subscribe(logic::action_effects_finished_query, answer_busy);
    m_packet_client.subscribe(logic::action_level_closed, [this](const logic::GameAction&) { commit(); });
    add_prize(score);
}

PurseRenderer::~PurseRenderer()
{
    // This commits whatever no coin carried, including a whole prize when the skin gives no coins.
    // A failed commit earlier left that score pending, so it is tried again here.
    if (m_pending_score != 0)
        commit();
}

void PurseRenderer::commit()
{
    if (commit_coin_score(*control, m_pending_score))
        m_pending_score = 0;
}

void PurseRenderer::on_prize(const logic::GameAction& action)
{
    const auto data = action.data<logic::GameActionData_TakeObjScorePrize>();
    if (!data)
        return;
    ++m_prize_counter;
    // The flag is cleared for every prize received, including the ones the pairs mode skips.
    data->flag = false;
    // One prize per found pair.
    const bool pairs = control->game().play_params().play_mode() == logic::PlayMode::search_pairs;
    // In pairs mode the first prize is skipped and the second counts, when the counter reads 2.
    if (!pairs || m_prize_counter % 2 == 0)
        add_prize(data->prize);
}

void PurseRenderer::add_prize(std::int32_t score)
{
    // A negative prize adds nothing to the pending score but still shows its pop-up with the raw
    // value. Coins not yet thrown are dropped, and their score joins the new spread.
    m_pending_score += static_cast<std::uint32_t>(std::max(score, 0));
    // A negative count would wrap to a huge one.
    const auto coins = static_cast<std::int32_t>(std::max(common_skin_count(kPurse, "coins_all", max_coins), 0.0f));
    m_coins_left = static_cast<std::uint32_t>(coins);
    m_fill = 1.0f;
    m_thresholds.clear();
    for (std::int32_t i = 0; i < coins; ++i) {
        const float r = static_cast<float>(platform::crt_rand());
        // Threshold i lies inside slot i. With draws of 0..32767 it falls within [i + 0.25, i +
        // 0.75] / coins: 4 coins put i = 2 between 0.5625 and 0.6875, so the thresholds rise with
        // i.
        m_thresholds.push_back((static_cast<float>(i) + 0.25f + r / 65534.0f) / static_cast<float>(coins));
    }
    control->add_renderer(spawn_pop_up_score(control, score, control->mouse_position()));
}

bool PurseRenderer::is_finished()
{
    return m_fill == 0.0f;
}

void PurseRenderer::draw(Zest::Graphics& g)
{
    m_purse.draw_visible(&g);
}

void PurseRenderer::update(float dt)
{
    m_fill = std::max(m_fill - common_skin_float(kPurse, "unfilling_speed", 1.0f) * dt, 0.0f);
    // The animation's time tracks how empty the purse is: a fill of 0.25 shows 0.75 s of its 1 s.
    m_purse.set_time(m_purse.duration() * (1.0f - m_fill));
    const math::Point2<std::int32_t> mouse = control->mouse_position();
    const math::Point2<std::int32_t> shift = cursor_shift();
    m_purse.set_position(mouse.x + shift.x, mouse.y + shift.y);
    // Coins leave from the highest threshold down, at most one per update, so a fast emptying
    // delays the rest rather than throwing them together.
    if (m_coins_left == 0 || m_fill > m_thresholds[m_coins_left - 1])
        return;
    // The shares are integers: 10 pending over 3 coins gives 3, then 7 / 2 = 3, and the last coin
    // takes 4.
    const std::uint32_t coin_score = m_pending_score / m_coins_left;
    control->add_renderer(std::make_shared<CoinRenderer>(control, coin_score));
    --m_coins_left;
    m_pending_score -= coin_score;
}

} // namespace velko::game::gui
