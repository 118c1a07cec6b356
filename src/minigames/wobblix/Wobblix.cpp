/*
 * Runs a sliding-rows match game on a board whose rows and columns wrap round. The player grabs
 * the board, the first move picks a row or column, and that line leaves the grid and follows the
 * cursor; on release it glides to the previewed shift, or back to where it was, and lands its
 * elements back in the grid. Once the last line has landed, every run of consume_num same-kind
 * elements across the board starts disappearing; removed elements are replaced by falling column
 * lines topped with random new elements, and their landing checks for further runs. The grid
 * (row-major shared elements), the moving lines, the dragged line, the preview and the m_consuming
 * and m_check_pending flags are shared by all steps, and on_update drives them in a fixed order.
 */
#include "minigames/wobblix/Wobblix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Profiler.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "minigames/AcceleratedMotion.h"
#include "minigames/wobblix/WobblixElement.h"
#include "minigames/wobblix/WobblixLine.h"
#include "minigames/wobblix/WobblixSettings.h"
#include "platform/CrtRandom.h"

namespace velko::wobblix {

namespace {

// Seconds without a consumption before one possible move is shown.
fenwix::ConfigValueReadOnly<float> s_time_for_hint("wobblix/@time_for_hint", 30.0f);

// The step along a row and along a column, used to walk from a cell in both directions when
// counting runs.
constexpr math::Point2<std::int32_t> axis_horizontal{1, 0};
constexpr math::Point2<std::int32_t> axis_vertical{0, 1};

constexpr std::int32_t cursor_hand = 1;
constexpr std::int32_t cursor_dragging = 2;

// a mod b into 0 .. b - 1, for a board coordinate that went round the board.
std::int32_t wrap(std::int32_t a, std::int32_t b)
{
    // wrap(-1, 5) is 4 and wrap(7, 5) is 2, unlike %, which keeps the sign of a.
    const std::int32_t r = a % b;
    return r < 0 ? r + b : r;
}

// Division rounding toward minus infinity.
std::int32_t floor_div(std::int32_t a, std::int32_t b)
{
    // floor_div(-7, 4): / gives -1 and the remainder -3 is nonzero with mixed signs, so the result
    // is -2.
    const std::int32_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

Wobblix::Wobblix() = default;

Wobblix::~Wobblix()
{
    // Elements point into the lines and at the pictures: they go first.
    m_current.reset();
    m_lines.clear();
    m_grid.clear();
}

// Any earlier board is released first; the settings must be this game's type, or
// std::invalid_argument is thrown.
void Wobblix::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    release();
    m_settings = std::dynamic_pointer_cast<WobblixSettings>(settings);
    if (!m_settings)
        throw std::invalid_argument("Wobblix::create: the settings are not a sliding-rows game's");
    const std::size_t kinds = m_settings->elements.size();
    // deal_once can leave out two kinds for one cell and then draws crt_rand() % (kinds -
    // excluded), so it needs at least three kinds.
    if (kinds < 3)
        m_settings->fail("element" + std::to_string(kinds) + "/@id",
                         "at least three element kinds are needed, " + std::to_string(kinds) + " given");
    if (m_settings->rows < 1 || m_settings->cols < 1)
        m_settings->fail("board/@rows_cols", "a board of " + std::to_string(m_settings->rows) + " rows and " +
                                                 std::to_string(m_settings->cols) + " columns has no cell");
    // The hint timer counts from the start of the game.
    m_last_consumption_time = time();
    generate_board();
}

void Wobblix::release()
{
    m_current.reset();
    m_lines.clear();
    m_grid.clear();
    m_hints.clear();
    m_preview = Preview();
    m_dragging = false;
    m_consuming = false;
    m_check_pending = false;
    m_settings.reset();
}

// False before create, since there are no settings yet.
bool Wobblix::is_complete()
{
    return m_settings && m_consumed >= m_settings->num_consume_for_complete;
}

// ---- The board ------------------------------------------------------------------------------

std::int32_t Wobblix::rows() const
{
    return m_settings->rows;
}

std::int32_t Wobblix::cols() const
{
    return m_settings->cols;
}

math::Point2<std::int32_t> Wobblix::board_pos() const
{
    return m_settings->board_pos;
}

// Division truncates toward zero, so pixels just left of or above the board still give column or
// row 0; callers test contains first.
math::Point2<std::int32_t> Wobblix::cell_at(math::Point2<std::int32_t> pixel) const
{
    const math::Point2<std::int32_t> board = board_pos();
    return {(pixel.x - board.x) / m_cell_width, (pixel.y - board.y) / m_cell_height};
}

bool Wobblix::contains(math::Point2<std::int32_t> pixel) const
{
    const math::Point2<std::int32_t> board = board_pos();
    return board.x <= pixel.x && pixel.x < board.x + m_cell_width * cols() && board.y <= pixel.y &&
           pixel.y < board.y + m_cell_height * rows();
}

// Row-major: cell (x, y) is at x + y * cols; at() throws std::out_of_range for an index outside
// the grid.
std::shared_ptr<WobblixElement>& Wobblix::grid_cell(math::Point2<std::int32_t> cell)
{
    return m_grid.at(static_cast<std::size_t>(cell.x + cell.y * cols()));
}

// Null off the board, for a cell whose element is out in a line, and while the grid is not yet
// sized.
WobblixElement* Wobblix::element_at(math::Point2<std::int32_t> cell) const
{
    if (cell.x < 0 || cell.x >= cols() || cell.y < 0 || cell.y >= rows())
        return nullptr;
    const std::size_t at = static_cast<std::size_t>(cell.x + cell.y * cols());
    return at < m_grid.size() ? m_grid[at].get() : nullptr;
}

bool Wobblix::is_gone_at(math::Point2<std::int32_t> cell) const
{
    const WobblixElement* element = element_at(cell);
    return element != nullptr && element->is_gone();
}

// Only the neighbours are counted, not the element at the cell itself, so this asks what a kind
// placed there would form; with consume_num 3, two matching neighbours are enough and are
// returned.
std::vector<WobblixElement*> Wobblix::collect_run(math::Point2<std::int32_t> cell, std::int32_t kind,
                                                  math::Point2<std::int32_t> axis) const
{
    std::vector<WobblixElement*> run;
    for (math::Point2<std::int32_t> at = cell - axis;; at = at - axis) {
        WobblixElement* element = element_at(at);
        if (element == nullptr || element->kind() != kind)
            break;
        run.push_back(element);
    }
    for (math::Point2<std::int32_t> at = cell + axis;; at = at + axis) {
        WobblixElement* element = element_at(at);
        if (element == nullptr || element->kind() != kind)
            break;
        run.push_back(element);
    }
    if (run.size() + 1 < m_settings->consume_num)
        run.clear();
    return run;
}

// The same count as collect_run without building the list, for the frequent checks.
bool Wobblix::has_run(math::Point2<std::int32_t> cell, std::int32_t kind, math::Point2<std::int32_t> axis) const
{
    std::size_t count = 0;
    for (math::Point2<std::int32_t> at = cell - axis;; at = at - axis) {
        const WobblixElement* element = element_at(at);
        if (element == nullptr || element->kind() != kind)
            break;
        ++count;
    }
    for (math::Point2<std::int32_t> at = cell + axis;; at = at + axis) {
        const WobblixElement* element = element_at(at);
        if (element == nullptr || element->kind() != kind)
            break;
        ++count;
    }
    return count + 1 >= m_settings->consume_num;
}

bool Wobblix::lies_in_run(const WobblixElement& element) const
{
    return has_run(element.cell(), element.kind(), axis_horizontal) ||
           has_run(element.cell(), element.kind(), axis_vertical);
}

bool Wobblix::board_has_run() const
{
    for (const auto& element : m_grid) {
        if (element && lies_in_run(*element))
            return true;
    }
    return false;
}

// Pictures are loaded once per path and kept in m_images; the frame layout is written on the
// cached picture at every call, so the last caller's row count is the one it carries.
Zest::Image* Wobblix::image(const std::string& path, std::uint32_t rows, std::int32_t kind, std::uint32_t state)
{
    auto found = m_images.find(path);
    if (found == m_images.end()) {
        Zest::SharedImageHandle picture = fenwix::existing_skin().animation(path, true);
        if (picture.GetImage() == nullptr)
            m_settings->fail("@cells_images_dir", "Could not load image: " + path);
        found = m_images.emplace(path, std::move(picture)).first;
    }
    Zest::Image* picture = found->second.GetImage();
    // The frames are stacked in rows; each must be at least a pixel high.
    const std::string rows_key =
        "element" + std::to_string(kind) + "/states/" + state_names[state] + "/@rows_in_animation";
    if (rows < 1)
        m_settings->fail(rows_key, "an animation has at least one row");
    if (static_cast<std::uint32_t>(picture->GetHeight()) < rows)
        m_settings->fail(rows_key, std::to_string(rows) + " rows do not fit the " +
                                       std::to_string(picture->GetHeight()) + " pixels of " + path);
    picture->mNumRows = static_cast<std::int32_t>(rows);
    picture->mNumCols = 1;
    return picture;
}

// ---- Dealing --------------------------------------------------------------------------------

bool Wobblix::deal_once()
{
    const WobblixSettings& settings = *m_settings;
    const auto kinds = static_cast<std::int32_t>(settings.elements.size());
    // A new board has nothing disappearing and nothing to check.
    clear_hints();
    m_consuming = false;
    m_check_pending = false;
    m_grid.clear();
    m_grid.resize(static_cast<std::size_t>(rows() * cols()));
    for (std::int32_t y = 0; y < rows(); ++y) {
        for (std::int32_t x = 0; x < cols(); ++x) {
            // A kind that would complete a run with the cells above or to the left is left out.
            std::int32_t excluded[2];
            std::int32_t excluded_count = 0;
            if (y >= 1) {
                const std::int32_t kind = element_at({x, y - 1})->kind();
                std::uint32_t same = 0;
                for (std::int32_t up = y - 1; up >= 0 && element_at({x, up})->kind() == kind; --up)
                    ++same;
                if (same + 1 >= settings.consume_num)
                    excluded[excluded_count++] = kind;
            }
            if (x >= 1) {
                const std::int32_t kind = element_at({x - 1, y})->kind();
                std::uint32_t same = 0;
                for (std::int32_t left = x - 1; left >= 0 && element_at({left, y})->kind() == kind; --left)
                    ++same;
                if (same + 1 >= settings.consume_num)
                    excluded[excluded_count++] = kind;
            }
            // Both neighbours may name one kind, which then counts twice.
            std::int32_t choice = platform::crt_rand() % (kinds - excluded_count);
            std::int32_t kind = 0;
            for (;; ++kind) {
                const bool left_out = std::find(excluded, excluded + excluded_count, kind) != excluded + excluded_count;
                if (left_out)
                    continue;
                if (choice == 0)
                    break;
                --choice;
            }
            grid_cell({x, y}) = std::make_shared<WobblixElement>(this, math::Point2<std::int32_t>{x, y}, kind);
        }
    }
    // The cell size comes from the resting frame of the element at (0, 0).
    set_cell_size();
    // A deal only counts when it offers at least one move.
    return !needs_shuffle();
}

void Wobblix::set_cell_size()
{
    const math::Dimensions2<std::int32_t> frame = element_at({0, 0})->frame_size();
    if (frame.width < 1 || frame.height < 1)
        m_settings->fail("element" + std::to_string(element_at({0, 0})->kind()) + "/states/normal0/@rows_in_animation",
                         "the resting frame is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                             " pixels");
    m_cell_width = frame.width;
    m_cell_height = frame.height;
}

void Wobblix::generate_board()
{
    // Up to max_deals deals are tried; if none offers a move, the settings are reported as
    // unplayable.
    for (int deal = 0; deal < max_deals; ++deal) {
        if (deal_once())
            return;
    }
    m_settings->fail("consume/@num",
                     "no board of " + m_settings->node_path + "/board/@rows_cols (" + std::to_string(rows()) + ";" +
                         std::to_string(cols()) + ") with " + std::to_string(m_settings->elements.size()) +
                         " kinds and runs of " + std::to_string(m_settings->consume_num) + " offered a move in " +
                         std::to_string(max_deals) + " deals");
}

bool Wobblix::needs_shuffle() const
{
    // No check while lines are moving or before create; a grid with cells out in a line would give
    // a wrong answer.
    if (!m_lines.empty() || !m_settings)
        return false;
    for (std::int32_t y = 0; y < rows(); ++y) {
        for (std::int32_t x = 0; x < cols(); ++x) {
            const WobblixElement* element = element_at({x, y});
            if (element == nullptr)
                continue;
            const std::int32_t kind = element->kind();
            // A row drag brings the element to any column, a column drag to any row.
            for (std::int32_t j = 0; j < cols(); ++j) {
                if (has_run({j, y}, kind, axis_vertical))
                    return false;
            }
            for (std::int32_t j = 0; j < rows(); ++j) {
                if (has_run({x, j}, kind, axis_horizontal))
                    return false;
            }
        }
    }
    return true;
}

void Wobblix::shuffle()
{
    // A shuffle is a fresh deal, discarding the old board completely.
    generate_board();
}

// ---- Input ----------------------------------------------------------------------------------

math::Point2<std::int32_t> Wobblix::mouse_position() const
{
    return m_settings && m_settings->mouse_position ? m_settings->mouse_position() : math::Point2<std::int32_t>{};
}

void Wobblix::on_select_press()
{
    if (!m_settings)
        return;
    const math::Point2<std::int32_t> at = mouse_position();
    // A drag starts only on the board and only while nothing is moving or disappearing; the axis
    // stays undecided until the cursor moves.
    if (!contains(at) || !m_lines.empty() || m_consuming)
        return;
    m_dragging = true;
    m_catch_point = at;
    m_drag_axis = {0, 0};
    fenwix::play_sound("data//sound//game//wobblix//user_catch_line");
}

void Wobblix::on_select_release()
{
    m_dragging = false;
    if (!m_current)
        return;
    WobblixLine& line = *m_current;
    // Without a preview the line glides back to shift 0, its own cells, and nothing is checked.
    if (m_preview.empty()) {
        line.start_move(0);
    } else {
        // With a preview, the landing must be followed by a check for runs.
        m_check_pending = true;
        // Brought back within one board length, so the line glides the short way to the preview.
        const math::Point2<std::int32_t> board = board_pos();
        const bool horizontal = line.orientation() == WobblixLine::horizontal;
        const auto low = static_cast<float>(horizontal ? board.x : board.y);
        const auto length = static_cast<float>(horizontal ? m_cell_width * cols() : m_cell_height * rows());
        line.set_position(wrap_to_range(line.position(), low, low + length));
        line.start_move(m_preview.shift);
    }
    m_preview = Preview();
    m_current.reset();
    fenwix::play_sound("data//sound//game//wobblix//user_release_line");
}

void Wobblix::create_dragged_line(math::Point2<std::int32_t> catch_point)
{
    const bool horizontal = m_drag_axis == axis_horizontal;
    const math::Point2<std::int32_t> cell = cell_at(catch_point);
    // The line is numbered by its row for a horizontal drag and by its column for a vertical one.
    auto line = std::make_shared<WobblixLine>(this, horizontal ? WobblixLine::horizontal : WobblixLine::vertical, true,
                                              horizontal ? cell.y : cell.x);
    const std::int32_t count = horizontal ? cols() : rows();
    for (std::int32_t i = 0; i < count; ++i) {
        const math::Point2<std::int32_t> at = horizontal ? math::Point2<std::int32_t>{i, cell.y}
                                                         : math::Point2<std::int32_t>{cell.x, i};
        // Moving out of the grid leaves the cell empty while the line is held; an empty slot is
        // still pushed, so each element's index matches its cell along the line.
        std::shared_ptr<WobblixElement> element = std::move(grid_cell(at));
        if (element)
            element->place_in_line(line.get(), static_cast<std::int32_t>(line->elements().size()));
        line->elements().push_back(std::move(element));
    }
    m_lines.push_back(line);
    m_current = line;
}

// ---- The step -------------------------------------------------------------------------------

void Wobblix::land_line(WobblixLine& line)
{
    // Element i lands at start + i * unit, wrapped round the board: with 6 columns and start.x =
    // 4, element 3 lands in column 1.
    const math::Point2<std::int32_t> start = line.start_cell();
    const math::Point2<std::int32_t> step = line.unit();
    std::int32_t i = 0;
    for (auto& element : line.elements()) {
        const math::Point2<std::int32_t> cell{wrap(start.x + i * step.x, cols()), wrap(start.y + i * step.y, rows())};
        ++i;
        if (!element)
            continue;
        element->place_on_board(cell);
        grid_cell(cell) = std::move(element);
    }
    line.elements().clear();
}

void Wobblix::start_consumption()
{
    // Columns from the left, each from the bottom up.
    for (std::int32_t x = 0; x < cols(); ++x) {
        for (std::int32_t y = rows() - 1; y >= 0; --y) {
            WobblixElement* element = element_at({x, y});
            if (element != nullptr && lies_in_run(*element)) {
                element->set_state(state_disappear);
                m_consuming = true;
            }
        }
    }
    m_check_pending = false;
    if (m_consuming)
        fenwix::play_sound("data//sound//game//wobblix//elements_disappearing");
}

// Rebuilds the preview only when the line is within distance pixels of a whole cell; otherwise it
// stays empty.
void Wobblix::mark_consumable(std::uint32_t distance)
{
    m_preview = Preview();
    const WobblixLine& line = *m_current;
    const bool horizontal = line.orientation() == WobblixLine::horizontal;
    const math::Point2<std::int32_t> board = board_pos();
    const std::int32_t low = horizontal ? board.x : board.y;
    const std::int32_t cell_size = horizontal ? m_cell_width : m_cell_height;
    const std::int32_t length = cell_size * (horizontal ? cols() : rows());
    // How far the line is from a whole cell.
    const auto position = static_cast<std::int32_t>(std::trunc(line.position()));
    const std::int32_t folded = low + wrap(position - low, length);
    const std::int32_t offset = (folded - low) % cell_size;
    const std::int32_t distance_to_cell = std::min(offset, cell_size - offset);
    if (distance_to_cell > static_cast<std::int64_t>(distance))
        return;
    const std::uint32_t needed = m_settings->consume_num;
    const math::Point2<std::int32_t> across = horizontal ? axis_vertical : axis_horizontal;
    const auto& elements = line.elements();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(elements.size()); ++i) {
        // Each element's cell is taken from the middle of where it is drawn, wrapped onto the
        // board; element 0's cell becomes the shift the line glides to on release.
        const math::Point2<float> drawn = line.position_of(i);
        const math::Point2<std::int32_t> middle{static_cast<std::int32_t>(std::floor(drawn.x)) + m_cell_width / 2,
                                                static_cast<std::int32_t>(std::floor(drawn.y)) + m_cell_height / 2};
        const math::Point2<std::int32_t> cell{wrap(floor_div(middle.x - board.x, m_cell_width), cols()),
                                              wrap(floor_div(middle.y - board.y, m_cell_height), rows())};
        if (i == 0)
            m_preview.shift = horizontal ? cell.x : cell.y;
        if (!elements[static_cast<std::size_t>(i)])
            continue;
        const std::int32_t kind = elements[static_cast<std::size_t>(i)]->kind();
        std::vector<math::Point2<std::int32_t>> run;
        // Only runs across the line are counted, through the grid cells beside where the element
        // would land.
        for (math::Point2<std::int32_t> at = cell - across;; at = at - across) {
            const WobblixElement* element = element_at(at);
            if (element == nullptr || element->kind() != kind)
                break;
            run.push_back(at);
        }
        for (math::Point2<std::int32_t> at = cell + across;; at = at + across) {
            const WobblixElement* element = element_at(at);
            if (element == nullptr || element->kind() != kind)
                break;
            run.push_back(at);
        }
        if (run.size() + 1 >= needed) {
            m_preview.cells.insert(m_preview.cells.end(), run.begin(), run.end());
            m_preview.line_indices.push_back(i);
        }
    }
}

void Wobblix::update_preview()
{
    for (const auto& element : m_grid) {
        if (element)
            element->set_highlighted(false);
    }
    for (const auto& line : m_lines) {
        for (const auto& element : line->elements()) {
            if (element)
                element->set_highlighted(false);
        }
    }
    if (!m_current) {
        m_preview = Preview();
        return;
    }
    const bool nothing_yet = m_preview.empty();
    // A wider or narrower distance applies depending on whether the last frame had a preview, so
    // one that has appeared is kept or dropped by dist_finish.
    mark_consumable(nothing_yet ? m_settings->dist_start : m_settings->dist_finish);
    for (const math::Point2<std::int32_t>& cell : m_preview.cells) {
        if (WobblixElement* element = element_at(cell))
            element->set_highlighted(true);
    }
    for (const std::int32_t i : m_preview.line_indices) {
        if (const auto& element = m_current->elements()[static_cast<std::size_t>(i)])
            element->set_highlighted(true);
    }
}

// Walks the column from the bottom, removing gone elements and counting them in m_consumed. Each
// empty cell whose upper neighbour is not also gone starts a falling line made of the elements
// above it up to the next gone cell, plus one new element per removal when the top is reached.
// With 6 rows and rows 4 and 5 gone, the line holds rows 0 to 3 and 2 new elements, starts at row
// -2, glides to row 0, and lowest becomes -1.
void Wobblix::refill_column(std::int32_t x)
{
    const auto kinds = static_cast<std::int32_t>(m_settings->elements.size());
    std::int32_t lowest = -1;
    std::int32_t removed = 0;
    std::int32_t y = rows() - 1;
    while (y >= 0) {
        if (is_gone_at({x, y})) {
            grid_cell({x, y}).reset();
            ++m_consumed;
            ++removed;
            m_last_consumption_time = time();
            clear_hints();
        }
        const bool empty = element_at({x, y}) == nullptr;
        if (lowest < 0 && empty)
            lowest = y;
        if (!empty || (y >= 1 && is_gone_at({x, y - 1}))) {
            // A full cell, or a gap to be gathered with the one above it first.
            --y;
            continue;
        }
        auto line = std::make_shared<WobblixLine>(this, WobblixLine::vertical, false, x);
        auto& elements = line->elements();
        std::int32_t above = y - 1;
        for (; above >= 0 && !is_gone_at({x, above}); --above) {
            if (std::shared_ptr<WobblixElement> element = std::move(grid_cell({x, above})))
                elements.push_back(std::move(element));
        }
        if (above < 0) {
            // The column's top: new elements drop in for every one removed so far.
            for (std::int32_t i = 0; i < removed; ++i) {
                const std::int32_t kind = platform::crt_rand() % kinds;
                elements.push_back(std::make_shared<WobblixElement>(this, line.get(), 0, kind));
            }
        }
        // Reversed so index 0 is the topmost element, as place_in_line and the line's position
        // expect.
        std::reverse(elements.begin(), elements.end());
        const auto count = static_cast<std::int32_t>(elements.size());
        for (std::int32_t i = 0; i < count; ++i)
            elements[static_cast<std::size_t>(i)]->place_in_line(line.get(), i);
        // The old elements stay where they are drawn; the new ones stand above the board.
        line->set_position(static_cast<float>(board_pos().y + m_cell_height * (y - count)));
        // The line's first element goes to lowest - count + 1, so its last lands on the lowest
        // free cell; the next group stacks above it.
        line->start_move(lowest - count + 1);
        lowest -= count;
        // An empty group is not kept as a moving line.
        if (count > 0)
            m_lines.push_back(std::move(line));
        y = above;
    }
}

void Wobblix::remove_consumed()
{
    if (!m_consuming)
        return;
    // Nothing is removed until at least one element has finished disappearing.
    const bool any_gone = std::any_of(m_grid.begin(), m_grid.end(),
                                      [](const auto& element) { return element && element->is_gone(); });
    if (!any_gone)
        return;
    m_consuming = false;
    if (m_settings->event)
        m_settings->event();
    for (std::int32_t x = 0; x < cols(); ++x)
        refill_column(x);
    // If anything falls, its landing is checked for new runs, which lets runs follow one another.
    m_check_pending = !m_lines.empty();
}

void Wobblix::on_update(float dt)
{
    ProfileScope scope("Wobblix::on_update()");
    if (!m_settings)
        return;
    const math::Point2<std::int32_t> at = mouse_position();

    // 1. The drag: the first move decides the axis (a tie makes it a row) and takes the line out.
    if (m_dragging) {
        // The axis is fixed by the first position that differs from the catch point and is not
        // changed later in the drag.
        if (m_drag_axis == math::Point2<std::int32_t>{0, 0} && at != m_catch_point) {
            const std::int32_t dx = std::abs(at.x - m_catch_point.x);
            const std::int32_t dy = std::abs(at.y - m_catch_point.y);
            m_drag_axis = dx < dy ? axis_vertical : axis_horizontal;
        }
        // Taken out at most once: on_select_press required no lines, and after this the list is
        // not empty.
        if (m_drag_axis != math::Point2<std::int32_t>{0, 0} && m_lines.empty())
            create_dragged_line(m_catch_point);
        if (m_current) {
            const math::Point2<std::int32_t> board = board_pos();
            // The line follows the cursor's offset from the catch point, measured from the board's
            // edge.
            m_current->set_position(m_current->orientation() == WobblixLine::horizontal
                                        ? static_cast<float>(board.x + (at.x - m_catch_point.x))
                                        : static_cast<float>(board.y + (at.y - m_catch_point.y)));
        }
    }

    // 2. Lines in motion; a landing sounds unless runs are about to disappear.
    for (auto line = m_lines.begin(); line != m_lines.end();) {
        if (!(*line)->update(dt)) {
            ++line;
            continue;
        }
        // Read before landing, since the line is erased right after.
        const bool refill = !(*line)->dragged();
        land_line(**line);
        line = m_lines.erase(line);
        // When the last line lands onto a board with runs, the landing sound is skipped;
        // start_consumption plays the disappearing sound instead.
        if (m_check_pending && m_lines.empty() && board_has_run())
            continue;
        fenwix::play_sound(refill ? "data//sound//game//wobblix//line_falled"
                                  : "data//sound//game//wobblix//line_attaching");
    }

    // 3. Every run on the board starts to disappear once the last line has landed.
    if (m_check_pending && m_lines.empty())
        start_consumption();

    // 4. What the dragged line would consume.
    update_preview();

    // 5. The elements' animations.
    for (const auto& element : m_grid) {
        if (element)
            element->update(dt);
    }
    for (const auto& line : m_lines) {
        for (const auto& element : line->elements()) {
            if (element)
                element->update(dt);
        }
    }

    // 6. Consumed elements go and the columns refill.
    remove_consumed();

    // 7. The cursor.
    if (m_dragging)
        set_cursor(cursor_dragging);
    else if (contains(at) && m_lines.empty() && !m_consuming)
        set_cursor(cursor_hand);

    // 8. A hint for an idle player.
    if (time() - m_last_consumption_time >= s_time_for_hint.value() && hints().empty())
        find_hint();
}

// ---- Hints ----------------------------------------------------------------------------------

std::vector<WobblixElement*> Wobblix::hints() const
{
    // Hints are weak, so elements removed since the hint was set are simply skipped.
    std::vector<WobblixElement*> shown;
    for (const auto& hint : m_hints) {
        if (const auto element = hint.lock())
            shown.push_back(element.get());
    }
    return shown;
}

void Wobblix::clear_hints()
{
    for (const auto& hint : m_hints) {
        if (const auto element = hint.lock())
            element->set_hinted(false);
    }
    m_hints.clear();
}

// Uses the same search as needs_shuffle and hints the first element, in row-major order, whose
// kind could complete a run, together with that run's members; nothing is found while lines move.
void Wobblix::find_hint()
{
    if (!m_lines.empty())
        return;
    for (std::int32_t y = 0; y < rows(); ++y) {
        for (std::int32_t x = 0; x < cols(); ++x) {
            const std::shared_ptr<WobblixElement>& element = grid_cell({x, y});
            if (!element)
                continue;
            const std::int32_t kind = element->kind();
            std::vector<WobblixElement*> run;
            for (std::int32_t j = 0; j < cols() && run.empty(); ++j)
                run = collect_run({j, y}, kind, axis_vertical);
            for (std::int32_t j = 0; j < rows() && run.empty(); ++j)
                run = collect_run({x, j}, kind, axis_horizontal);
            if (run.empty())
                continue;
            m_hints.clear();
            element->set_hinted(true);
            m_hints.push_back(element);
            for (WobblixElement* member : run) {
                member->set_hinted(true);
                // The grid holds the members: their weak pointers come from there.
                m_hints.push_back(grid_cell(member->cell()));
            }
            return;
        }
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void Wobblix::draw(Zest::Graphics* g)
{
    if (!m_settings)
        return;
    const math::Point2<std::int32_t> board = board_pos();
    g->PushState();
    // Clipping keeps lines sliding past the edge and new elements above the board from being drawn
    // outside it.
    g->ClipRect(board.x, board.y, m_cell_width * cols(), m_cell_height * rows());
    for (const auto& element : m_grid) {
        if (element)
            element->draw(g);
    }
    for (const auto& line : m_lines) {
        for (const auto& element : line->elements()) {
            if (element)
                element->draw(g);
        }
    }
    g->PopState();
}

} // namespace velko::wobblix
