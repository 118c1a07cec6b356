#pragma once
// One piece of the jigsaw: its pixels cut from the picture (the bounding box of its mask area,
// transparent outside the area) with a drop shadow of the same shape, where it belongs in the
// picture and where it lies on the screen. A piece is loose, dragged, gliding into its place once
// dropped near it, or settled there; placed pieces never move again.
#include <cstdint>
#include <functional>
#include <memory>

#include "base/Point2.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::puzzle {

class Puzzle;

class Piece {
public:
    // pre_placed: an area the mask marks as in place from the start (settled at once).
    Piece(Puzzle* owner, math::Point2<std::int32_t> place, std::shared_ptr<Zest::MemoryImage> image,
          std::shared_ptr<Zest::MemoryImage> shadow, bool pre_placed);
    ~Piece();
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;

    // Takes hold of a loose piece at the cursor; nothing for a placed one.
    void grab();
    // Drops a dragged piece: near its place it is placed and starts gliding (the settings' event
    // runs), elsewhere it stays where it is.
    void release();
    // under_cursor answers the piece under the cursor now (asked only when this piece needs it).
    void update(float dt, const std::function<const Piece*()>& under_cursor);
    void draw_shadow(Zest::Graphics* g) const;
    void draw_image(Zest::Graphics* g) const;

    // The point lies on a pixel of the piece with alpha 10 or more.
    bool is_opaque_at(math::Point2<std::int32_t> point) const;
    // Within the attach distance of its place (the distance itself counts).
    bool is_near_place() const;

    // The piece's place on the screen: the picture's position plus its place in the picture.
    math::Point2<std::int32_t> target() const;
    // Where it is drawn now: its position, moved toward its target by the glide's progress.
    math::Point2<float> drawn_position() const;

    math::Point2<std::int32_t> place() const { return m_place; }
    math::Point2<std::int32_t> position() const { return m_position; }
    void set_position(math::Point2<std::int32_t> position) { m_position = position; }
    const std::shared_ptr<Zest::MemoryImage>& image() const { return m_image; }
    const std::shared_ptr<Zest::MemoryImage>& shadow() const { return m_shadow; }
    bool is_dragging() const { return m_dragging; }
    bool is_placed() const { return m_placed; }
    bool is_settled() const { return m_settled; }
    float progress() const { return m_progress; }
    float speed() const { return m_speed; }

private:
    math::Point2<std::int32_t> cursor() const;

    Puzzle* m_owner;
    math::Point2<std::int32_t> m_place;
    math::Point2<std::int32_t> m_position;
    std::shared_ptr<Zest::MemoryImage> m_image;
    std::shared_ptr<Zest::MemoryImage> m_shadow;
    bool m_dragging = false;
    math::Point2<std::int32_t> m_grab_offset;
    bool m_placed = false;
    bool m_settled = false;
    float m_progress = 0.0f;
    float m_speed = 0.0f;
};

} // namespace velko::puzzle
