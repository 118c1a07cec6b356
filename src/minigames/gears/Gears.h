#pragma once
// The gears mini-game. The board has fixed axis points; the start gear sits on the start point and
// turns at the start speed, the finish gear sits on the finish point, and loose gears of several
// kinds wait in a column in the game field. The player drags loose gears onto free points (a dropped
// gear flies to the point that accepts it) and lifts them off again. Gears on points whose distance
// lets their teeth mesh form a graph through which the start gear's turn spreads; the game is won as
// soon as a chain of meshing gears joins the start point to the finish point. No point accepts a gear
// that would close a ring.
//
// Pictures: "<images folder>/axis" and "/axis_busy" (both required), each kind's picture and shadow,
// and the settings' field border over the attached gears. Sounds under "data//sound//game//gears//":
// gears_rotation (looped from creation until the game is destroyed), element_catch_attached,
// element_catch_free, element_release_attaching, element_release_free, gears_connected.
//
// The developer's points editor: in edit mode picking a gear up removes its emptied point and
// dropping one where no point takes it makes a point there; save_points writes the points and the
// ends as a fragment of the settings file. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "fenwix/MiniGame.h"
#include "minigames/gears/Gear.h"
#include "minigames/gears/GearsSettings.h"

namespace velko::gears {

struct AxisPoint {
    math::Vector2 position;
    // The gear flying to the point or sitting on it.
    std::weak_ptr<Gear> gear;
};

class Gears : public fenwix::MiniGameBase {
public:
    enum Mode : std::int32_t { play_mode = 0, edit_mode = 1 };

    Gears();
    // Stops the rotation sound.
    ~Gears() override;

    // Raises "Could not load image: <name>" when the axis pictures are missing.
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    void release() override;
    void draw(Zest::Graphics* g) override;
    void on_select_press() override;
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override;
    void on_update(float dt) override;

    // ---- For the gears and the editor ----
    GearsSettings& settings() const { return *m_settings; }
    math::Vector2 cursor_position() const;
    // Loose gears first, the last made on top; then the others; null for none.
    Gear* gear_under_cursor() const;
    std::int32_t point_count() const { return static_cast<std::int32_t>(m_points.size()); }
    const AxisPoint& point(std::int32_t index) const { return m_points[static_cast<std::size_t>(index)]; }
    // The living gear flying to or sitting on the point; null for a free point.
    std::shared_ptr<Gear> gear_at(std::int32_t index) const;
    bool is_free(std::int32_t index) const { return !gear_at(index); }
    // The point the gear flies to or sits on; -1 for a loose or lifting gear.
    std::int32_t point_of(const Gear& gear) const;
    // The free point nearest to the gear's centre (the first of equals); -1 when none is free.
    std::int32_t nearest_free_point(const Gear& gear) const;
    // Whether gears of the two kinds at p and q mesh: their tips' circles overlap by 0 to h.
    bool mesh(std::int32_t kind_a, std::int32_t kind_b, math::Vector2 p, math::Vector2 q) const;
    // Whether the gears on points i and j mesh (both attached, when asked).
    bool mesh_at(std::int32_t i, std::int32_t j, bool both_attached) const;
    std::vector<std::int32_t> meshing_points(std::int32_t i, bool both_attached) const;
    std::vector<std::shared_ptr<Gear>> meshing_gears(const Gear& gear, bool both_attached) const;
    // Whether a chain of meshing gears joins the two points.
    bool connected(std::int32_t from, std::int32_t to, bool both_attached) const;
    // Attached and joined to the start point by attached gears while the start gear turns.
    bool is_driven(const Gear& gear) const;
    // Whether the gear, at rest at the position, would lie over a gear that flies to a point or sits
    // on one (their tips' circles overlap).
    bool overlaps_board(const Gear& gear, math::Vector2 position) const;
    // The first point that would take the dropped gear; -1 for none.
    std::int32_t attach_point(const Gear& gear) const;
    // Sends the gear to its accepting point and tells the host.
    void attach(Gear& gear);
    // Takes the gear off its point and lifts it.
    void detach(Gear& gear);
    std::shared_ptr<Gear> find_shared(const Gear& gear) const;
    // Start and finish gears, then the loose ones, in the order made.
    const std::vector<std::shared_ptr<Gear>>& gears() const { return m_gears; }

    // ---- The points editor ----
    Mode mode() const { return m_mode; }
    void set_mode(Mode mode);
    bool outline_on() const { return m_outline; }
    void toggle_outline() { m_outline = !m_outline; }
    // Writes the points and the ends through the safe save; a failure is logged with the path and
    // the old file stays. False when nothing was written.
    bool save_points(const std::string& file_name) const;
    // The points file's text.
    std::string points_text() const;

    // The handle of the looping rotation sound; -1 before create.
    std::int32_t rotation_sound() const { return m_rotation_sound; }

private:
    void remove_empty_points();
    bool closes_ring(const Gear& gear, std::int32_t i) const;

    Mode m_mode = play_mode;
    bool m_outline = false;
    std::shared_ptr<GearsSettings> m_settings;
    std::vector<std::shared_ptr<Gear>> m_gears;
    std::vector<AxisPoint> m_points;
    Zest::SharedImageHandle m_axis;
    Zest::SharedImageHandle m_axis_busy;
    std::int32_t m_rotation_sound = -1;
    Zest::SharedImageHandle m_border;
};

} // namespace velko::gears
