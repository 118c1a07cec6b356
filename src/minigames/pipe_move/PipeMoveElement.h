#pragma once
// One piece of the moving-pipes board and its connection lines. A connection is a straight line one
// pixel thick along the piece's border, on the side it faces; a link names the partner's
// connection and is present while the partner lives.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Zest {
class MemoryImage;
} // namespace Zest

namespace velko::pipe_move {

class AttachingEffect;
class PipeMove;
class PipeMoveElement;

struct ConnectionId {
    std::weak_ptr<PipeMoveElement> element;
    std::int32_t side = 0;
    std::int32_t index = 0;

    bool present() const { return !element.expired(); }
};

struct Connection {
    // End pixels in the element's image, from the lower to the higher coordinate along the line.
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    ConnectionId link;
};

// Sides in the order up, left, down, right; the opposite of side s is (s + 2) % 4.
inline constexpr std::int32_t side_count = 4;
inline constexpr std::int32_t side_dx[side_count] = {0, -1, 0, 1};
inline constexpr std::int32_t side_dy[side_count] = {-1, 0, 1, 0};

struct ElementSide {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::vector<Connection> connections;
};

// One joint of an attach: first the moving element's connection, second the partner's.
struct ConnectionPair {
    ConnectionId first;
    ConnectionId second;
};

// Board positions of the moving element's corner, ordered by x then y, with the joints made there.
using AttachPlaces = std::map<std::pair<std::int32_t, std::int32_t>, std::vector<ConnectionPair>>;

class PipeMoveElement : public std::enable_shared_from_this<PipeMoveElement> {
public:
    enum State : std::int32_t {
        state_free = 0,
        state_attached = 1,
        state_catched = 2,
        state_fixed = 3,
        state_attaching = 4,
    };

    PipeMoveElement(PipeMove* owner, std::shared_ptr<Zest::MemoryImage> image, std::int32_t x, std::int32_t y,
                    std::int32_t depth);
    ~PipeMoveElement();
    PipeMoveElement(const PipeMoveElement&) = delete;
    PipeMoveElement& operator=(const PipeMoveElement&) = delete;

    // Adds the connection to the side facing (dx, dy); false when no side faces there.
    bool add_connection(const Connection& connection, std::int32_t dx, std::int32_t dy);

    const std::shared_ptr<Zest::MemoryImage>& image() const { return m_image; }
    std::int32_t width() const;
    std::int32_t height() const;
    // The image's alpha at an image pixel; 0 outside it.
    std::uint32_t alpha_at(std::int32_t x, std::int32_t y) const;

    State state() const { return m_state; }
    void set_state(State state) { m_state = state; }
    std::int32_t x() const { return m_x; }
    std::int32_t y() const { return m_y; }
    void set_position(std::int32_t x, std::int32_t y)
    {
        m_x = x;
        m_y = y;
    }
    std::int32_t depth() const { return m_depth; }
    void set_depth(std::int32_t depth) { m_depth = depth; }

    const ElementSide& side(std::int32_t index) const { return m_sides[index]; }
    ElementSide& side(std::int32_t index) { return m_sides[index]; }

    PipeMove* owner() const { return m_owner; }

    // Play state, kept here and driven by the game's rules.
    // Element position less the cursor when it was caught.
    std::int32_t grab_dx = 0;
    std::int32_t grab_dy = 0;
    // Found in the last update while caught; empty otherwise.
    AttachPlaces attach_places;
    // 0..1 while attaching.
    float attach_progress = 0.0f;
    // One spark per joint of the running attach.
    std::vector<std::shared_ptr<AttachingEffect>> attaching_effects;

private:
    PipeMove* m_owner;
    State m_state = state_free;
    std::shared_ptr<Zest::MemoryImage> m_image;
    std::int32_t m_x;
    std::int32_t m_y;
    std::int32_t m_depth;
    ElementSide m_sides[side_count];
};

} // namespace velko::pipe_move
