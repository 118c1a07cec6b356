#pragma once
// The purse of won score. A taken object's prize drops into a purse drawn by the cursor, which then
// empties itself by throwing coins (CoinRenderer) that carry the score to the interface's coins
// area; the score reaches the player's campaign progress only through them (score kind 4). Each
// prize refills the purse and spreads all its pending score over "coins_all" new coins, one coin
// at each of "coins_all" random thresholds of its emptying fill (at most one coin an update); in the
// pairs mode only every second prize counts. The desktop creates a purse for a prize no purse
// claimed (game action 10).
//
// Common skin "menu/game/PurseRenderer": "coins_all", "unfilling_speed" (fill lost per second),
// "image_from_cursor_shift" ("x;y"), "purse_num_rows" (below 1 counts as 1, with a warning); a missing
// key is logged by name (then no coins, an emptying speed of 1, no shift). Picture
// "data/gui/images/purse".
//
// It holds the end of the level while it exists (action 27) and commits what it still holds when
// the level is closed in the progress (action 37) or when it goes. Main thread only.
#include <cstdint>
#include <vector>

#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BasicRenderer.h"
#include "logic/game/GameAction.h"

namespace velko::game::gui {

// Gives the score to the current player's campaign progress as won coins; false, logged, without a
// player or a progress (nothing is committed then).
bool commit_coin_score(GameDesktop& desktop, std::uint32_t score);

// The common skin's int, float or "x;y" value; a missing one is logged by its key and answered with
// the fallback.
std::int32_t common_skin_int(const char* path, const char* name, std::int32_t fallback);
float common_skin_float(const char* path, const char* name, float fallback);
// A row count read so: below 1 counts as 1, with a warning naming the key.
std::int32_t common_skin_rows(const char* path, const char* name);
// A count (or rate) read so, 0 when missing; above the maximum it raises (Skin::checked_count).
float common_skin_count(const char* path, const char* name, float maximum);

class PurseRenderer : public BasicGameRenderer {
public:
    // The most coins a skin may have a purse throw after each prize ("coins_all").
    static constexpr std::int32_t max_coins = 1000;

    PurseRenderer(GameDesktop* control, std::int32_t score);
    // Commits the score no coin took.
    ~PurseRenderer() override;

    // Empty.
    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void draw_under(Zest::Graphics& /*g*/) override {}
    // Empties, follows the cursor and throws the next coin when the fill reaches its threshold.
    void update(float dt) override;
    bool visible_when_paused() override { return true; }

    float fill() const { return m_fill; }
    const std::vector<float>& thresholds() const { return m_thresholds; }
    std::uint32_t coins_left() const { return m_coins_left; }
    std::uint32_t pending_score() const { return m_pending_score; }
    std::int32_t prize_counter() const { return m_prize_counter; }
    const fenwix::AnimationSpot& spot() const { return m_purse; }

private:
    void add_prize(std::int32_t score);
    void on_prize(const logic::GameAction& action);
    void commit();

    logic::GamePacketClient m_packet_client;
    fenwix::AnimationSpot m_purse;
    Zest::SharedImageHandle m_image;
    float m_fill = 1.0f;
    std::vector<float> m_thresholds;
    std::uint32_t m_coins_left = 0;
    std::uint32_t m_pending_score = 0;
    std::int32_t m_prize_counter = 0;
};

} // namespace velko::game::gui
