#pragma once
// A picture painted in or wiped away along a recorded brush stroke. The stroke is recorded once (the
// brush effect editor), kept in a brush data file and played back at any speed over any picture: a
// soft round brush (BrushParams, brush_alpha) is stamped along the path into a working copy of the
// picture. Reveal mode starts the copy fully transparent and the strokes uncover the picture; erase
// mode starts it as the picture and the strokes wipe it away. Only the copy's alpha changes; its
// colours stay the picture's. Callers draw the copy (image) where the picture belongs.
//
// Brush data file, little-endian: the object stream's 21-byte header; version byte 0; int32 width
// and height of the picture the stroke was recorded on; the brush (byte 2, float32 size, alpha_max,
// smooth_len); the path as a movement (byte 0; uint32 n and n keys of byte 0, float32 time from 0,
// x, y; two empty tracks, uint32 0 each). A stroke loaded for a picture of another size is scaled
// per axis, the brush by the larger factor.
//
// Playing does not end by itself: once the playback has passed the path's end, is_finished is true
// and further updates change nothing. A path spanning no time, or a play duration not above 0, is
// finished at once. Main thread only.
#include <memory>
#include <string>

#include "base/StringUtils.h"
#include "gamescreen/BrushMask.h"

namespace Zest {
class MemoryImage;
} // namespace Zest

namespace velko::game::logic {
struct Movement;
} // namespace velko::game::logic

namespace velko::game::gui {

class BrushEffect {
public:
    enum Mode : int { reveal = 0, erase = 1 };
    enum State : int { idle = 0, recording = 1, playing = 2 };

    BrushEffect();
    ~BrushEffect();
    BrushEffect(const BrushEffect&) = delete;
    BrushEffect& operator=(const BrushEffect&) = delete;

    // The picture (only read) and a new working copy of it.
    void set_image(std::shared_ptr<Zest::MemoryImage> image);

    // Starts a new stroke at the point: the working copy turns transparent (reveal mode) and the
    // path holds the key (0, point).
    void start_record(math::Vector2 point, const BrushParams& params);
    // While recording: a key dt seconds after the previous one, and the brush stamped from the
    // previous point to this one. Ignored in any other state.
    void add_record_point(float dt, math::Vector2 point);

    // Writes the brush data file for the picture's size through the safe save (no backup); false,
    // logged with the path, when there is no picture or the file cannot be written.
    bool save(const std::string& file_name) const;
    // Reads the brush data file and adapts the stroke to the picture. A missing, cut-short or damaged
    // file (a size not above 0, a brush or key that is not a finite number, a negative brush size, a
    // stroke that is no longer finite once adapted) answers false, logged with the path, and changes
    // nothing.
    bool load(const std::string& file_name);

    // Plays the path over duration seconds in the mode (reveal: the copy starts transparent; erase:
    // it starts as the picture).
    void start_play(int mode, float duration);
    // Advances the playback by dt seconds and stamps the stretch travelled.
    void update_play(float dt);
    void stop();

    int state() const;
    int mode() const;
    bool is_finished() const;
    float play_duration() const;
    // The span of the path's key times; 0 when it has no keys.
    float path_duration() const;
    // Seconds of playback so far (not path seconds).
    float elapsed_play_time() const;
    // The brush position of the playback; (0, 0) without keys.
    math::Vector2 current_position() const;

    // The working copy; null before set_image.
    const std::shared_ptr<Zest::MemoryImage>& image() const;
    const std::shared_ptr<Zest::MemoryImage>& original() const;
    const BrushParams& params() const;
    const logic::Movement& path() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::game::gui
