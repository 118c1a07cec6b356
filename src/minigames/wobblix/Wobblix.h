#pragma once
// The sliding-rows game. The player grabs the board and drags a whole row sideways or a whole column
// up or down; what leaves one edge comes in at the other. A line released where it completes runs of
// at least "consume num" equal kinds across it snaps there and every run on the board disappears;
// the columns above the gaps fall and new elements drop in from above, which may start further runs.
// Otherwise the line slides back. The game is won when enough elements have been consumed. A board
// on which no single drag completes a run asks its host for a shuffle; a player idle for a while
// sees one possible move.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "framework/display/SharedImage.h"

namespace velko::wobblix {

class WobblixElement;
class WobblixLine;
class WobblixSettings;

class Wobblix : public fenwix::MiniGameBase {
public:
    // Boards dealt at most for one deal or shuffle before the settings are blamed: with too few kinds
    // for the board's size no board may offer a move.
    static constexpr int max_deals = 1000;

    // What the dragged line would consume where it is now.
    struct Preview {
        std::vector<math::Point2<std::int32_t>> cells;
        std::vector<std::int32_t> line_indices;
        std::int32_t shift = -1;

        bool empty() const { return line_indices.empty(); }
    };

    Wobblix();
    ~Wobblix() override;

    // Deals a board. Fewer than three kinds, an element picture that does not load, or a board size
    // on which no deal offers a move raise naming the settings' keys.
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    void release() override;
    void draw(Zest::Graphics* g) override;
    void on_select_press() override;
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override;
    void on_update(float dt) override;

    // No line moves and no single drag can complete a run.
    bool needs_shuffle() const;
    // Deals until a board offers a move; the consumed count and the hint's clock stay.
    void shuffle();
    std::uint32_t consumed_count() const { return m_consumed; }
    const WobblixSettings& settings() const { return *m_settings; }

    // ---- The board ----
    std::int32_t rows() const;
    std::int32_t cols() const;
    math::Point2<std::int32_t> board_pos() const;
    std::int32_t cell_width() const { return m_cell_width; }
    std::int32_t cell_height() const { return m_cell_height; }
    // The cell of a pixel, by integer division toward zero.
    math::Point2<std::int32_t> cell_at(math::Point2<std::int32_t> pixel) const;
    bool contains(math::Point2<std::int32_t> pixel) const;
    // The element of a cell; null for an empty cell or one off the board.
    WobblixElement* element_at(math::Point2<std::int32_t> cell) const;
    std::shared_ptr<WobblixElement>& grid_cell(math::Point2<std::int32_t> cell);

    // The elements of that kind in a run through the cell along the axis, the cell itself left out
    // (backward ones nearest first, then forward ones); empty when the run would be shorter than
    // consume num with an element of the kind in the cell.
    std::vector<WobblixElement*> collect_run(math::Point2<std::int32_t> cell, std::int32_t kind,
                                             math::Point2<std::int32_t> axis) const;
    bool has_run(math::Point2<std::int32_t> cell, std::int32_t kind, math::Point2<std::int32_t> axis) const;

    const std::list<std::shared_ptr<WobblixLine>>& lines() const { return m_lines; }
    WobblixLine* current_line() const { return m_current.get(); }
    const Preview& preview() const { return m_preview; }
    bool consuming() const { return m_consuming; }
    bool check_pending() const { return m_check_pending; }
    // The elements showing the hint, while they live.
    std::vector<WobblixElement*> hints() const;

    // The picture of an element state, loaded once per game.
    Zest::Image* image(const std::string& path, std::uint32_t rows, std::int32_t kind, std::uint32_t state);

private:
    void generate_board();
    bool deal_once();
    void set_cell_size();
    void land_line(WobblixLine& line);
    bool lies_in_run(const WobblixElement& element) const;
    bool board_has_run() const;
    void start_consumption();
    void update_preview();
    void mark_consumable(std::uint32_t distance);
    void remove_consumed();
    void refill_column(std::int32_t x);
    void find_hint();
    void clear_hints();
    void create_dragged_line(math::Point2<std::int32_t> cursor);
    math::Point2<std::int32_t> mouse_position() const;
    bool is_gone_at(math::Point2<std::int32_t> cell) const;

    std::shared_ptr<WobblixSettings> m_settings;
    std::uint32_t m_consumed = 0;
    bool m_dragging = false;
    math::Point2<std::int32_t> m_catch_point;
    math::Point2<std::int32_t> m_drag_axis;
    std::list<std::shared_ptr<WobblixLine>> m_lines;
    std::shared_ptr<WobblixLine> m_current;
    std::int32_t m_cell_width = 0;
    std::int32_t m_cell_height = 0;
    bool m_check_pending = false;
    Preview m_preview;
    bool m_consuming = false;
    std::vector<std::weak_ptr<WobblixElement>> m_hints;
    float m_last_consumption_time = 0.0f;
    std::map<std::string, Zest::SharedImageHandle> m_images;
    std::vector<std::shared_ptr<WobblixElement>> m_grid;
};

} // namespace velko::wobblix
