/*
 * Builds an animation's frame table and reads and writes its frame file. Regular data comes from
 * the image alone: its cels are walked column by column. Optimized data is read by load from a
 * frame file with this layout: a byte, an optional marker then the count, 25-byte records, then
 * the frame width and height. anim_file_bytes writes that same layout. The path helpers find the
 * frame file that sits beside an image.
 */
#include "fenwix/AnimationData.h"

#include <algorithm>

#include "base/File.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "framework/display/Image.h"

namespace velko::fenwix {

namespace {

// When the first int32 equals this marker, the real count follows in the next int32.
constexpr std::int32_t count_marker_value = -2;
// A record on file: a dropped byte, then six int32.
constexpr std::int64_t record_size = 25;

// The record's leading byte is thrown away. Reading stops at the first failed field, so a partly
// read frame is reported as false and never stored.
bool read_anim_frame(io::IStream& in, AnimationFrame& frame)
{
    std::uint8_t dropped = 0;
    return in.read(dropped) && in.read(frame.left) && in.read(frame.top) && in.read(frame.right) &&
        in.read(frame.bottom) && in.read(frame.offset_x) && in.read(frame.offset_y);
}

// The bytes after the read position; -1 when the stream cannot tell.
std::int64_t remaining_bytes(io::IStream& in)
{
    const std::int64_t here = in.tell();
    if (here < 0)
        return -1;
    // Seeks to the end and then back. If the return seek misses, or the end lies before the start,
    // the size is unknown and nothing is reserved.
    const std::int64_t end = in.seek(0, seek_end);
    if (in.seek(here) != here || end < here)
        return -1;
    return end - here;
}

void read_anim_frames(io::IStream& in, std::vector<AnimationFrame>& frames)
{
    frames.clear();
    std::int32_t count = 0;
    if (!in.read(count))
        return;
    if (count == count_marker_value && !in.read(count))
        return;
    // Anything else below 0 is a damaged count: no frames.
    if (count <= 0)
        return;
    // The count is not trusted for room: no more than the rest of the file can hold.
    const std::int64_t remaining = remaining_bytes(in);
    // Example: a count of 1,000,000 with 250 bytes left reserves only 10 frames (250 / 25).
    if (remaining >= 0)
        frames.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, remaining / record_size)));
    // A record cut short ends the loop, and the frames already read whole stay.
    for (std::int32_t i = 0; i < count; ++i) {
        AnimationFrame frame;
        if (!read_anim_frame(in, frame))
            return;
        frames.push_back(frame);
    }
}

void append_le(std::string& bytes, std::int32_t value)
{
    // Low byte first: -2 is written as FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((bits >> shift) & 0xFFu));
}

} // namespace

AnimationData::~AnimationData() = default;

std::int32_t AnimationData::frame_count() const
{
    return static_cast<std::int32_t>(m_frames.size());
}

const math::Dimensions2<std::int32_t>& AnimationData::frame_size() const
{
    return m_frame_size;
}

const AnimationFrame& AnimationData::frame(std::uint32_t index) const
{
    static const AnimationFrame none;
    return index < m_frames.size() ? m_frames[index] : none;
}

AnimationRegularData::AnimationRegularData(const Zest::Image& image)
{
    // Example: with 3 rows and 40 by 30 cels, column 1, row 2 is frame 5, with the rectangle
    // (40,60)-(80,90).
    m_frame_size = {image.GetCelWidth(), image.GetCelHeight()};
    const std::int32_t width = m_frame_size.width;
    const std::int32_t height = m_frame_size.height;
    m_frames.reserve(static_cast<std::size_t>(std::max(0, image.mNumCols)) *
                     static_cast<std::size_t>(std::max(0, image.mNumRows)));
    for (std::int32_t column = 0; column < image.mNumCols; ++column) {
        for (std::int32_t row = 0; row < image.mNumRows; ++row) {
            const std::int32_t left = column * width;
            const std::int32_t top = row * height;
            // Fields follow AnimationFrame's order: the two offsets (both 0) come first, then
            // left, top, right and bottom.
            m_frames.push_back({0, 0, left, top, left + width, top + height});
        }
    }
}

bool AnimationOptimizedData::load(const std::string& path)
{
    if (!File::exists(path.c_str()))
        return false;
    io::IFStream in;
    // A frame file has no stream header, and its end is no failure.
    in.set_flags(in.flags() | io::Stream::flag_no_header);
    in.open(path, mode_in, 0);
    if (!in.is_open())
        return false;
    // The file's leading byte is dropped, like each record's.
    std::uint8_t dropped = 0;
    in.read(dropped);
    read_anim_frames(in, m_frames);
    in.read(m_frame_size.width);
    in.read(m_frame_size.height);
    in.close();
    // True even when the file was cut short; only a missing or unopenable file gives false.
    return true;
}

std::string path_name_part(const std::string& path)
{
    // Both separators count: "data\anims/hero.png" gives "hero.png".
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string path_folder_part(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string path_stem(const std::string& path)
{
    return std::string(split_path(path).name);
}

std::string anim_file_path(const std::string& image_path)
{
    return path_folder_part(image_path) + path_stem(image_path) + "_anim.dat";
}

std::string anim_file_bytes(const std::vector<AnimationFrame>& frames,
                            const math::Dimensions2<std::int32_t>& frame_size, bool count_marker)
{
    // The leading 0 is the byte load drops.
    std::string bytes(1, '\0');
    if (count_marker)
        append_le(bytes, count_marker_value);
    append_le(bytes, static_cast<std::int32_t>(frames.size()));
    for (const AnimationFrame& frame : frames) {
        // Each record's dropped byte comes before the six values, in the order read_anim_frame
        // reads them.
        bytes.push_back('\0');
        for (const std::int32_t value :
             {frame.left, frame.top, frame.right, frame.bottom, frame.offset_x, frame.offset_y})
            append_le(bytes, value);
    }
    append_le(bytes, frame_size.width);
    append_le(bytes, frame_size.height);
    return bytes;
}

} // namespace velko::fenwix
