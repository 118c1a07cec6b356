/*
 * Holds the pipe board. create keeps the settings, builds one PipeElement per cell in row order,
 * then reshuffles the turnable pieces while the board starts out solved. Input turns the piece
 * under the cursor, update advances every piece, and draw paints the resting pieces before the
 * moving ones. Completion and feeding both run the same depth-first flow search from a source cell
 * across the pieces' channels; they differ only in the test applied where the flow enters a cell.
 * The settings must be set before the board is built, before element is called and before the flow
 * runs.
 */
#include "minigames/pipe/PipeConnection.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "minigames/pipe/PipeSettings.h"
#include "platform/CrtRandom.h"

namespace velko::pipe {

namespace {

// A board that starts out solved is shuffled again at most this many times.
constexpr int max_shuffles = 10;

} // namespace

struct PipeConnection::Impl_ {
    explicit Impl_(PipeConnection* owner_game) : owner(owner_game) {}

    // Cells are signed, so neighbours past the left or top edge come out negative; those are
    // rejected before the unsigned comparison.
    bool on_board(Cell cell) const
    {
        return cell.x >= 0 && cell.y >= 0 && static_cast<std::uint32_t>(cell.x) < settings->cols &&
               static_cast<std::uint32_t>(cell.y) < settings->rows;
    }

    // Row-major order, matching build_board's push order. For example, with 5 columns, cell (2, 3)
    // is 2 + 3*5 = 17. The index is only meaningful for cells on the board.
    std::size_t index(Cell cell) const
    {
        return static_cast<std::size_t>(cell.x) + static_cast<std::size_t>(cell.y) * settings->cols;
    }

    // The flow from the source's ends, through the channels of the pieces that are down; true as
    // soon as arrived (neighbour, its piece, the side the flow enters by) holds.
    template <class Arrived>
    bool flow(Cell source, Arrived arrived) const
    {
        // No settings, or a source off the board, means no flow at all.
        if (!settings || !on_board(source))
            return false;
        const std::size_t count = elements.size();
        // Bit cell + side * count: the flow has left the cell by that side.
        std::vector<bool> left(count * 4, false);
        std::vector<std::tuple<Cell, Side>> stack;
        // The flow leaves the source piece by each of its ends, turned into board sides by the
        // piece's orientation. For example, local end 1 at orientation 2 leaves by side 3. The
        // source piece's own state is not checked.
        const PipeElement& start = *elements[index(source)];
        for (const Side end : start.kind().ends) {
            const Side side = rotate_side(end, start.orientation());
            left[index(source) + static_cast<std::size_t>(side) * count] = true;
            stack.emplace_back(source, side);
        }
        while (!stack.empty()) {
            const auto [from, side] = stack.back();
            stack.pop_back();
            const Cell next = neighbour_cell(from, side);
            if (!on_board(next))
                continue;
            // The next cell is entered from the side opposite the one the flow left by.
            const Side entry = opposite_side(side);
            const PipeElement& piece = *elements[index(next)];
            // A piece that is lifted, turning or lowering blocks the flow.
            if (piece.state() != PipeElement::idle)
                continue;
            // The arrival test runs before the piece's channels are followed, so a target is
            // accepted even if the flow could not pass through it.
            if (arrived(next, piece, entry))
                return true;
            for (const Side exit : piece.exits(entry)) {
                const std::size_t bit = index(next) + static_cast<std::size_t>(exit) * count;
                // Each (cell, exit side) pair is marked once, which stops loops around cyclic
                // channels and limits the search to four visits per cell.
                if (!left[bit]) {
                    left[bit] = true;
                    stack.emplace_back(next, exit);
                }
            }
        }
        return false;
    }

    PipeConnection* owner;
    std::shared_ptr<PipeSettings> settings;
    std::vector<std::shared_ptr<PipeElement>> elements;
    // Name to the picture loaded for it (an empty handle when it did not load); kept for the life of
    // the game.
    std::map<std::string, Zest::SharedImageHandle> images;
};

PipeConnection::PipeConnection() : m_impl(std::make_unique<Impl_>(this)) {}

PipeConnection::~PipeConnection() = default;

void PipeConnection::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    // Clearing first makes a repeated create start from an empty board instead of appending to the
    // old pieces.
    release();
    m_impl->settings = std::static_pointer_cast<PipeSettings>(std::move(settings));
    build_board();
}

void PipeConnection::release()
{
    m_impl->settings.reset();
    // Only the settings and the pieces are dropped; the images map is kept, so a later create
    // reuses the loaded pictures.
    m_impl->elements.clear();
}

void PipeConnection::build_board()
{
    const PipeSettings& settings = *m_impl->settings;
    for (std::uint32_t y = 0; y < settings.rows; ++y) {
        for (std::uint32_t x = 0; x < settings.cols; ++x) {
            // at() throws when the settings list fewer cells than rows*cols, and likewise below
            // for a kind outside the catalogue.
            const PipeCell& cell = settings.cells.at(x + static_cast<std::size_t>(y) * settings.cols);
            // A negative situation marks a free piece with a random starting orientation. A value
            // of zero or more fixes the piece at that orientation, and turn refuses to move it.
            const bool turnable = cell.situation < 0;
            const std::int32_t orientation = turnable ? platform::crt_rand() % 4 : cell.situation;
            m_impl->elements.push_back(std::make_shared<PipeElement>(
                *this, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                settings.catalogue.at(static_cast<std::size_t>(cell.kind)), orientation, turnable));
        }
    }
    // The reshuffle repeats only while the board is already solved, at most max_shuffles times.
    // Fixed pieces keep their orientation, so a board solved by fixed pieces alone stays solved.
    for (int shuffle = 0; shuffle < max_shuffles && is_complete(); ++shuffle) {
        for (const auto& element : m_impl->elements) {
            if (element->turnable())
                element->set_orientation(platform::crt_rand() % 4);
        }
    }
}

Zest::SharedImageHandle PipeConnection::image(const std::string& name)
{
    auto found = m_impl->images.find(name);
    if (found == m_impl->images.end()) {
        const fenwix::Skin* resources = fenwix::skin();
        // Without a skin, an empty handle is stored, so the miss is remembered and that name is
        // not looked up again.
        found = m_impl->images.emplace(name, resources ? resources->animation(name, true) : Zest::SharedImageHandle())
                    .first;
    }
    return found->second;
}

const PipeSettings* PipeConnection::settings() const
{
    return m_impl->settings.get();
}

const std::vector<std::shared_ptr<PipeElement>>& PipeConnection::elements() const
{
    return m_impl->elements;
}

PipeElement* PipeConnection::element(Cell cell) const
{
    if (!m_impl->settings || !m_impl->on_board(cell))
        return nullptr;
    return m_impl->elements[m_impl->index(cell)].get();
}

PipeElement* PipeConnection::element_at_cursor() const
{
    if (!m_impl->settings || !m_impl->settings->mouse_position_function)
        return nullptr;
    const PipeSettings& settings = *m_impl->settings;
    const math::Point2<std::int32_t> cursor = settings.mouse_position_function();
    const std::int32_t dx = cursor.x - settings.pos_x;
    const std::int32_t dy = cursor.y - settings.pos_y;
    // Negative offsets are rejected before dividing because integer division truncates toward
    // zero. Otherwise an offset of -1 with 40-pixel cells would give column 0.
    if (dx < 0 || dy < 0)
        return nullptr;
    // For example, offset (130, 45) with 40x40 cells gives cell (3, 1). element rejects columns or
    // rows past the board.
    return element({dx / settings.cell_w, dy / settings.cell_h});
}

void PipeConnection::on_select_press()
{
    // turn ignores fixed pieces and pieces that are lifting or lowering.
    if (PipeElement* piece = element_at_cursor())
        piece->turn(PipeElement::clockwise);
}

void PipeConnection::on_context_press()
{
    if (PipeElement* piece = element_at_cursor())
        piece->turn(PipeElement::counter_clockwise);
}

bool PipeConnection::is_complete()
{
    if (!m_impl->settings)
        return false;
    // Every pair must be joined; the first pair that fails ends the check, and an empty list
    // passes.
    for (const NeedConnectPair& pair : m_impl->settings->need_connect) {
        const Cell target{pair.target_x, pair.target_y};
        const bool joined = m_impl->flow({pair.source_x, pair.source_y},
                                         [target](Cell cell, const PipeElement& piece, Side entry) {
                                             // The flow must enter the target piece through one of
                                             // its ends, not merely through a channel opening.
                                             return cell == target && piece.has_end(entry);
                                         });
        if (!joined)
            return false;
    }
    return true;
}

bool PipeConnection::reaches(Cell cell, Cell start) const
{
    return m_impl->flow(start, [cell](Cell next, const PipeElement& piece, Side entry) {
        // Any opening counts here, whether an end or a channel side, which is a looser test than
        // the completion check.
        return next == cell && piece.has_opening(entry);
    });
}

bool PipeConnection::is_fed(Cell cell) const
{
    if (!m_impl->settings)
        return false;
    for (const NeedConnectPair& pair : m_impl->settings->need_connect) {
        // One pair whose flow reaches the cell is enough. Each call runs a full flow search, so
        // the cost is one search per pair.
        if (reaches(cell, {pair.source_x, pair.source_y}))
            return true;
    }
    return false;
}

void PipeConnection::on_update(float dt)
{
    ProfileScope scope("PipeConnection::update()");
    // Every piece is stepped, fixed ones included, so their light is updated too.
    for (const auto& element : m_impl->elements)
        element->update(dt);
}

bool PipeConnection::is_at_rest() const
{
    return std::all_of(m_impl->elements.begin(), m_impl->elements.end(),
                       [](const auto& element) { return element->is_at_rest(); });
}

void PipeConnection::draw(Zest::Graphics* g)
{
    // Two passes, so that moving pieces are never covered by idle neighbours drawn after them.
    for (const auto& element : m_impl->elements) {
        if (element->state() == PipeElement::idle)
            element->draw(g);
    }
    for (const auto& element : m_impl->elements) {
        if (element->state() != PipeElement::idle)
            element->draw(g);
    }
}

} // namespace velko::pipe
