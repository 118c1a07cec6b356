#pragma once
// One coin thrown by the purse: it flies from the cursor along a bent path to a random point of the
// interface's coins area, speeding up, trailing stars, and carries its share of the score. When it
// arrives (when it goes) it gives the score to the player's campaign progress, pops the amount up
// (holding the level's end) and bursts into stars ("menu/game/CoinRenderer/explosion") with
// "data/sound/game/Purse/coin_finish". A coin whose score was committed by action 37 arrives
// silently.
//
// Common skin "menu/game/CoinRenderer": "coin_num_rows", "speed" and "acceleration" (each coin takes
// 0.75 to 1.25 of them), "animation_time"; the trail at "/stars": "stars_per_sec", "speed_abs",
// "accel", "play_time", "fname", "num_rows". Trail stars are timed by real time, the path by the
// accelerated clock: a fast coin arrives before its last stars, which are then never made. Picture
// "data/gui/images/coin". Main thread only.
#include <cstdint>
#include <set>

#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BasicRenderer.h"
#include "gamescreen/SpotRenderer.h"
#include "logic/game/GameAction.h"
#include "logic/objects/Movement.h"

namespace velko::game::gui {

class CoinRenderer : public BasicGameRenderer {
public:
    // The most trail stars a skin may ask for a second of flight ("stars/@stars_per_sec"), and the
    // most a coin schedules however long it flies.
    static constexpr float max_stars_per_sec = 1000.0f;
    static constexpr std::int64_t max_trail_stars = 100000;

    CoinRenderer(GameDesktop* control, std::uint32_t score);
    // Commits and celebrates (see above).
    ~CoinRenderer() override;

    // Arrived, or it has no picture.
    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    // The trail, under every coin.
    void draw_under(Zest::Graphics& g) override;
    void update(float dt) override;
    bool visible_when_paused() override { return true; }

    std::uint32_t pending_score() const { return m_pending_score; }
    float base_speed() const { return m_base_speed; }
    float speed() const { return m_speed; }
    float acceleration() const { return m_acceleration; }
    const logic::InterpolatorsManager& path() const { return m_path; }
    const SpotSequence& stars() const { return m_stars; }
    const std::multiset<float>& star_times() const { return m_star_times; }

private:
    void make_trail_star();

    logic::GamePacketClient m_packet_client;
    logic::InterpolatorsManager m_path;
    fenwix::AnimationSpot m_coin;
    Zest::SharedImageHandle m_image;
    std::uint32_t m_pending_score;
    float m_base_speed = 0.0f;
    float m_speed = 0.0f;
    float m_acceleration = 0.0f;
    SpotSequence m_stars;
    std::multiset<float> m_star_times;
};

} // namespace velko::game::gui
