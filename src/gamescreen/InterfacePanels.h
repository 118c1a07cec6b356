#pragma once
// Two panels of the in-level interface.
//
// GhostsRegion: one small animated ghost per ghost the player still has for the level, drifting in
// a parallelogram of the panel; a ghost foul takes the last one out and sends it into the scene.
// Skin (resources) "menu/game/interface/fouls": position and dimensions, @p0, @p1, @p2 ("x;y", the
// corners of the ghosts' area); "/fouls/ghost" @speed_average (without it the region is off),
// @scale_time, @wait_time_min, @wait_time_max, @num_rows and @time_animation of the picture
// "data/gui/images/ghost". The error level of the game hurries the ghosts.
//
// BonusTask: while the tasks list has a bonus group, a sheet slides in from the left listing the
// group's items as numbered rows under a title; a row whose object is taken is struck through, line
// by line, in cross_time seconds; when the group is over the sheet slides out. Common skin
// "menu/game/interface/BonusTask": position, @cross_time, @title_color and @items_color ("r;g;b"),
// "/elements_box" position and dimensions (relative to the sheet), @title_interval_y,
// @items_interval_y; the fonts of the same names "/title" and "/items" (resources). Pictures
// "data/Gui/images/bonus_task" and "data/gui/images/bonus_task_item_cross"; text
// "menu/game/interface/BonusTask/title"; sounds "data/sound/game/BonusTask/appear", "/disappear",
// "/element_cross". A sheet that does not load measures 0 wide (its slide is then done at once); a
// cross that does not load strikes nothing and checks no width.
//
// Both are drawn from the interface's draw and advance by the game time it passes. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/IntRect.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Color.h"
#include "gamescreen/ApproachMotion.h"
#include "logic/game/GameAction.h"
#include "shell/ImagesCache.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::game::core {
class Session;
} // namespace velko::game::core

namespace velko::game::gui {

class GameDesktop;
class Ghost;

class GhostsRegion {
public:
    explicit GhostsRegion(GameDesktop& desktop);
    ~GhostsRegion();
    GhostsRegion(const GhostsRegion&) = delete;
    GhostsRegion& operator=(const GhostsRegion&) = delete;

    // Tops the ghosts up to the player's count, moves them by the game time and draws them.
    void update_and_draw(Zest::Graphics& g, float dt);
    // The last ghost, taken out; empty (and reported) when there is none.
    std::shared_ptr<Ghost> take_ghost();

    bool enabled() const { return m_enabled; }
    // left, top, right, bottom; all 0 when the region is off.
    fenwix::IntRect rect() const;
    const std::vector<std::shared_ptr<Ghost>>& ghosts() const { return m_ghosts; }

private:
    GameDesktop& m_desktop;
    bool m_enabled = false;
    std::string m_path;
    fenwix::IntRect m_rect{};
    math::Vector2 m_p0{}, m_p1{}, m_p2{};
    std::vector<std::shared_ptr<Ghost>> m_ghosts;
    // The error level each ghost was last given.
    std::vector<float> m_agitation;
    float m_speed_average = 0.0f;
    float m_scale_time = 0.0f;
    float m_wait_time_min = 0.0f;
    float m_wait_time_max = 0.0f;
};

class BonusTask {
public:
    enum State : std::int32_t { appearing = 0, shown = 1, disappearing = 2, hidden = 3 };

    struct Row {
        std::vector<std::shared_ptr<Zest::MemoryImage>> lines;
        // -1: the title.
        std::int32_t task_index = -1;
        std::int32_t y_offset = 0;
        bool crossed = false;
        float cross_progress = 0.0f;
        // The sum of the lines' heights.
        std::int32_t height() const;
    };

    BonusTask(GameDesktop& desktop, core::Session& session);
    ~BonusTask();
    BonusTask(const BonusTask&) = delete;
    BonusTask& operator=(const BonusTask&) = delete;

    void update(float dt);
    void draw(Zest::Graphics& g);
    // Action 33: the rows of the item are struck through.
    void on_erase_from_task(const logic::GameAction& action);
    // A developer's click (with "debug/@cheating"): the item of the row under the point; -1 when none.
    std::int32_t item_at(math::Point2<std::int32_t> point) const;
    // Hidden at once, without rows.
    void clear_rows();

    // The row's text: its number and the item's title by the play mode.
    std::u16string row_text(std::int32_t n, std::int32_t index) const;

    State state() const { return m_state; }
    const std::vector<Row>& rows() const { return m_rows; }
    math::Vector2 current_position() const { return {m_current_x, m_current_y}; }
    // The sheet's rectangle at its place: left, top, right, bottom.
    fenwix::IntRect picture_rect() const;
    bool is_shown() const { return m_state == shown; }
    // The sheet's width; 0 when it did not load.
    std::int32_t picture_width() const;

private:
    void appear();
    void disappear();
    void build_rows();
    void draw_row(Zest::Graphics& g, const Row& row, float x, float y) const;

    GameDesktop& m_desktop;
    ImagesCache m_images;
    logic::GamePacketClient m_packet_client;
    std::vector<Row> m_rows;
    fenwix::IntRect m_box{};
    State m_state = hidden;
    float m_current_x = 0.0f;
    float m_current_y = 0.0f;
    ApproachMotion m_motion;
    ImagesCache::ImagePtr m_picture;
    ImagesCache::ImagePtr m_cross;
    math::Point2<std::int32_t> m_position;
    float m_cross_time = 0.0f;
};

} // namespace velko::game::gui
