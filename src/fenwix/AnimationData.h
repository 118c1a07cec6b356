#pragma once
// Frame tables of animation images: where each frame of an animation lies in the one image that
// holds them all. Regular data cuts the image into its equal cels; optimized data comes from an
// "_anim.dat" file beside the image, one trimmed rectangle per frame with its place in the frame.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Point2.h"

namespace Zest {
class Image;
}

namespace velko::fenwix {

// A frame: where the rectangle's top-left corner lies inside the full frame, and the rectangle in
// the image (right and bottom exclusive).
struct AnimationFrame {
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const AnimationFrame&, const AnimationFrame&) = default;
};

class AnimationData {
public:
    virtual ~AnimationData();
    AnimationData(const AnimationData&) = delete;
    AnimationData& operator=(const AnimationData&) = delete;

    virtual std::int32_t frame_count() const;
    // The full frame's width and height; 0 until known.
    virtual const math::Dimensions2<std::int32_t>& frame_size() const;
    // The frame, or a shared all-zero record when the index is not below the count.
    virtual const AnimationFrame& frame(std::uint32_t index) const;

    const std::vector<AnimationFrame>& frames() const { return m_frames; }

protected:
    AnimationData() = default;

    std::vector<AnimationFrame> m_frames;
    math::Dimensions2<std::int32_t> m_frame_size;
};

// The image's cels, column by column: cel (row r, column c) is frame c * rows + r.
class AnimationRegularData : public AnimationData {
public:
    explicit AnimationRegularData(const Zest::Image& image);
};

class AnimationOptimizedData : public AnimationData {
public:
    AnimationOptimizedData() = default;

    // Reads the frame file; false only when it is missing or cannot be opened. A file cut short
    // gives the frames read whole so far; a count that is damaged (negative other than the marker
    // -2) gives none, and a large one asks for no more room than the file's bytes can fill.
    bool load(const std::string& path);
};

// The text after the last "\" or "/" (all of it when there is none).
std::string path_name_part(const std::string& path);
// Everything up to and including the last "\" or "/"; empty when there is none.
std::string path_folder_part(const std::string& path);
// The name without its extension (cut at the name's last "."; a dot in a folder name is not one).
std::string path_stem(const std::string& path);
// The frame file of an image file: folder + stem + "_anim.dat".
std::string anim_file_path(const std::string& image_path);

// The bytes of a frame file, little-endian: a byte, the count (after the marker -2 when
// count_marker is set), per frame a byte then left, top, right, bottom, offset x and y, then the
// frame width and height; the dropped bytes are 0. For the generator and the tests; the game only
// reads these files.
std::string anim_file_bytes(const std::vector<AnimationFrame>& frames,
                            const math::Dimensions2<std::int32_t>& frame_size, bool count_marker = false);

} // namespace velko::fenwix
