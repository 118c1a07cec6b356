/*
 * Keeps a painted mask over a rectangle of a source picture and turns it into an owned picture
 * whose alpha is the mask. read takes the stored fields as they are. build loads the source
 * picture through the reader, checks the crop and the mask against it, files a static object and a
 * presentation under the mask's name, and crops. crop and recrop then rebuild the picture and move
 * that presentation's junction point. paint edits one mask value and patches the picture's alpha
 * and the presentation's edit box in place. A picture still held when its record is destroyed
 * moves to a list that is never freed, and unheld entries are swept from that list on each
 * destruction.
 */
#include "campaign/MaskData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "campaign/ObjsDataReader.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/StaticObjData.h"

namespace velko::game::core {

namespace {

velko::Factory<MaskData, 3> s_factory("class velko::game::core::MaskData");

// Masked pictures whose record is gone while handles still showed them. Never destroyed: handles
// may let go as late as the end of the process.
std::vector<std::unique_ptr<Zest::SharedImage>>& retired_pictures()
{
    // The pointer is never deleted, so the list is not torn down among the static destructors at
    // exit.
    static auto* pictures = new std::vector<std::unique_ptr<Zest::SharedImage>>;
    return *pictures;
}

void free_unheld_retired_pictures()
{
    std::erase_if(retired_pictures(), [](const std::unique_ptr<Zest::SharedImage>& entry) {
        // Only entries whose count reads zero are freed; held ones wait for a later sweep.
        return entry->mRefCount.load(std::memory_order_acquire) == 0;
    });
}

std::unique_ptr<Zest::SharedImage> new_picture()
{
    auto entry = std::make_unique<Zest::SharedImage>();
    // Each record gets a memory image of its own, so copies never draw into one shared picture.
    entry->mImage = new Zest::MemoryImage();
    return entry;
}

// The nonzero area of a mask of width x height values: [left, right) x [top, bottom). A mask
// without a nonzero value gives the empty area at (width, height).
struct UsedArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

UsedArea used_area(const std::vector<std::uint8_t>& mask, std::int32_t width, std::int32_t height)
{
    // Left and top start at width and height, and right and bottom at 0, so the first nonzero
    // value sets all four. Example: a 4x3 mask whose only nonzero values are at (1,0) and (2,2)
    // gives [1,3) x [0,3).
    UsedArea area{width, height, 0, 0};
    bool any = false;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x) {
            if (row[x] == 0)
                continue;
            any = true;
            area.left = std::min(area.left, x);
            area.right = std::max(area.right, x + 1);
            area.top = std::min(area.top, y);
            area.bottom = std::max(area.bottom, y + 1);
        }
    }
    if (!any) {
        // Collapses to zero width and height, so sub_mask copies no rows.
        area.right = area.left;
        area.bottom = area.top;
    }
    return area;
}

// Copies the rectangle [left, left + w) x [top, top + h) of a mask `width` values wide.
std::vector<std::uint8_t> sub_mask(const std::vector<std::uint8_t>& mask, std::int32_t width, const UsedArea& area)
{
    // The area must lie inside the mask's rows; used_part only passes areas that used_area found
    // in that same mask.
    const auto w = static_cast<std::size_t>(area.right - area.left);
    const auto h = static_cast<std::size_t>(area.bottom - area.top);
    std::vector<std::uint8_t> result(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* from = mask.data() + (static_cast<std::size_t>(area.top) + y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(area.left);
        std::copy_n(from, w, result.data() + y * w);
    }
    return result;
}

// A mask of crop.width x crop.height values shrunk to its nonzero area, and where that area lies
// in the source picture.
struct UsedPart {
    std::vector<std::uint8_t> values;
    MaskData::CropRect crop;
};

UsedPart used_part(const std::vector<std::uint8_t>& mask, const MaskData::CropRect& crop)
{
    const UsedArea area = used_area(mask, crop.width, crop.height);
    // The crop origin moves by the area's offset, summed in 64 bits before narrowing. Example: a
    // crop at (10,20) sized 4x3 with the area above becomes (11,20,2,3); an all-zero mask becomes
    // (14,23,0,0).
    return {sub_mask(mask, crop.width, area),
            MaskData::CropRect{static_cast<std::int32_t>(std::int64_t{crop.x} + area.left),
                               static_cast<std::int32_t>(std::int64_t{crop.y} + area.top), area.right - area.left,
                               area.bottom - area.top}};
}

// The integer part of a level coordinate; none when it has no integer form.
std::optional<std::int64_t> truncated(float value)
{
    // NaN, infinities and magnitudes above 1e15 are refused, so the conversion to int64 stays
    // defined. Conversion truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e15f)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::size_t pixel_count(std::int32_t width, std::int32_t height)
{
    // Zero for any nonpositive side, so a negative size never turns into a huge unsigned product.
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// Mask values are read in steps, so that a damaged count cannot reserve more than the file holds.
constexpr std::size_t k_read_step = std::size_t{1} << 16;

} // namespace

MaskData::MaskData() : m_picture(new_picture()) {}

MaskData::MaskData(std::string name, math::Vector2 position, std::string source_image, math::Vector2 source_origin)
    : m_name(std::move(name)),
      m_position(position),
      m_source_image(std::move(source_image)),
      m_source_origin(source_origin),
      m_picture(new_picture())
{
}

MaskData::MaskData(const MaskData& other)
    : io::Object(other),
      m_data(other.m_data),
      m_name(other.m_name),
      m_position(other.m_position),
      m_source_image(other.m_source_image),
      m_source_origin(other.m_source_origin),
      m_source_size(other.m_source_size),
      m_mask(other.m_mask),
      m_crop(other.m_crop),
      m_source_picture(other.m_source_picture),
      m_picture(new_picture())
{
    // The copy's picture starts empty; rebuilding fills it from the copied source picture and
    // mask.
    rebuild_picture_();
}

MaskData::~MaskData()
{
    // A renderer may still show the picture: it stays until the last handle lets go.
    if (m_picture && m_picture->mRefCount.load(std::memory_order_acquire) != 0) {
        try {
            retired_pictures().push_back(std::move(m_picture));
        } catch (...) {
            // No room to list it: better lost than freed under its handles, or thrown from here.
            static_cast<void>(m_picture.release());
        }
    }
    // Every destruction also sweeps earlier retired pictures that no handle holds any more.
    free_unheld_retired_pictures();
}

Zest::SharedImageHandle MaskData::picture() const
{
    return Zest::SharedImageHandle(m_picture.get());
}

Zest::MemoryImage* MaskData::picture_image_() const
{
    return static_cast<Zest::MemoryImage*>(m_picture->mImage);
}

void MaskData::write(io::OStream& out) const
{
    // A record kept as read because it could not be built goes back as it stands: cropping it would
    // need the very checks it failed, and its values are copied without being looked into.
    const std::vector<std::uint8_t>* values = &m_mask;
    CropRect stored = m_crop;
    // Declared outside the branch, because values points into it during the writes below.
    UsedPart used;
    if (built()) {
        check_mask_();
        // Example: a 4x3 crop at (10,20) whose nonzero values span [1,3) x [0,3) goes out as 6
        // values with crop (11,20,2,3), while m_mask keeps its 12.
        used = used_part(m_mask, m_crop);
        values = &used.values;
        stored = used.crop;
    }

    // This field order is the stored form, and read takes the fields back in the same order.
    out << version << m_name << m_position.x << m_position.y << m_source_image << m_source_origin.x
        << m_source_origin.y << m_source_size.width << m_source_size.height;
    // The bytes follow only when the count went out and there is at least one value; an empty mask
    // stores just its count.
    if (out.write_count(values->size()) && !values->empty())
        out.write_bytes(values->data(), values->size());
    out << stored.x << stored.y << stored.width << stored.height;
}

void MaskData::read(io::IStream& in)
{
    std::uint8_t stored_version = 0;
    in >> stored_version;
    in >> m_name >> m_position.x >> m_position.y >> m_source_image >> m_source_origin.x >> m_source_origin.y >>
        m_source_size.width >> m_source_size.height;

    // Cleared first, so a read that stops early leaves no values from an earlier read.
    m_mask.clear();
    std::uint32_t count = 0;
    // check_remaining refuses a count larger than what the stream still holds, before anything is
    // allocated.
    if (!in.read_count(count, true) || !in.check_remaining(count))
        return;
    while (m_mask.size() < count) {
        const std::size_t done = m_mask.size();
        // Example: a count of 150000 is read as 65536, then 65536, then 18928 values.
        const std::size_t step = std::min<std::size_t>(k_read_step, count - done);
        m_mask.resize(done + step);
        if (!in.read_bytes(m_mask.data() + done, step)) {
            // A short read trims the mask to the values read and skips the crop, which keeps its
            // earlier value.
            m_mask.resize(done);
            return;
        }
    }
    in >> m_crop.x >> m_crop.y >> m_crop.width >> m_crop.height;
}

void MaskData::check_mask_() const
{
    // Negative sides are refused before multiplying, so the unsigned product cannot wrap.
    if (m_crop.width < 0 || m_crop.height < 0)
        throw_runtime_error(VELKO_HERE, "Mask \"" + m_name + "\": the crop has a negative size");
    // The 64-bit product compares exactly with the mask size even when both sides are near the
    // int32 maximum.
    const std::uint64_t expected = static_cast<std::uint64_t>(m_crop.width) * static_cast<std::uint64_t>(m_crop.height);
    if (m_mask.size() != expected) {
        throw_runtime_error(VELKO_HERE, "Mask \"" + m_name + "\": " + std::to_string(m_mask.size()) +
                                            " mask values for a crop of " + std::to_string(m_crop.width) + "x" +
                                            std::to_string(m_crop.height));
    }
}

void MaskData::check_(const Size& picture) const
{
    check_mask_();
    // Right and bottom are summed in 64 bits, so a crop near the int32 maximum cannot wrap back
    // into range.
    const std::int64_t right = std::int64_t{m_crop.x} + m_crop.width;
    const std::int64_t bottom = std::int64_t{m_crop.y} + m_crop.height;
    if (m_crop.x < 0 || m_crop.y < 0 || right > picture.width || bottom > picture.height) {
        throw_runtime_error(VELKO_HERE, "Mask \"" + m_name + "\": the crop (" + std::to_string(m_crop.x) + ", " +
                                            std::to_string(m_crop.y) + ", " + std::to_string(m_crop.width) + ", " +
                                            std::to_string(m_crop.height) + ") leaves its source picture of " +
                                            std::to_string(picture.width) + "x" + std::to_string(picture.height));
    }
}

void MaskData::build(const ObjsDataReader& reader)
{
    // Everything is checked before anything is filed: a bad record leaves the catalogue alone.
    Zest::SharedImageHandle source = reader.load_image(m_source_image, true);
    // Uncached through load_image, which returns a mask's own picture when the name is in the
    // reader's mask cache.
    const Zest::Image* image = source.GetImage();
    if (image == nullptr)
        throw_runtime_error(VELKO_HERE, "Mask \"" + m_name + "\": no source picture \"" + m_source_image + "\"");
    const Size size{image->GetCelWidth(), image->GetCelHeight()};
    check_(size);

    // From here on the record is built: a set m_data makes built() true, and write then stores the
    // cropped form.
    m_data = reader.data().shared_contents();
    m_source_picture = source;
    m_source_size = size;

    auto object = std::make_shared<logic::StaticObjData>();
    object->name = m_name;
    object->presentation = m_name;
    // An object or presentation already filed under this name is replaced by a fresh one, not
    // updated.
    m_data->objs[m_name] = std::move(object);
    auto presentation = std::make_shared<logic::PresentationData>();
    presentation->file_name = m_name;
    m_data->presentations[m_name] = std::move(presentation);

    // crop runs last, so the junction point goes into the presentation just filed.
    crop();
}

void MaskData::crop()
{
    // Only the mask size is checked here; the picture bounds were checked by build or recrop.
    check_mask_();
    UsedPart used = used_part(m_mask, m_crop);
    m_mask = std::move(used.values);
    m_crop = used.crop;
    rebuild_picture_();
    place_junction_();
}

void MaskData::recrop()
{
    check_(m_source_size);
    // A source with a nonpositive side gives an empty full mask.
    std::vector<std::uint8_t> full(pixel_count(m_source_size.width, m_source_size.height), 0);
    const auto source_width = static_cast<std::size_t>(m_source_size.width);
    const auto width = static_cast<std::size_t>(m_crop.width);
    // check_ has just proven that the crop lies inside the source, so each row copy stays inside
    // full.
    for (std::size_t y = 0; y < static_cast<std::size_t>(m_crop.height); ++y) {
        std::copy_n(m_mask.data() + y * width, width,
                    full.data() + (static_cast<std::size_t>(m_crop.y) + y) * source_width +
                        static_cast<std::size_t>(m_crop.x));
    }
    m_mask = std::move(full);
    // The crop now covers the whole source picture; max keeps its sides nonnegative.
    m_crop = CropRect{0, 0, std::max(m_source_size.width, 0), std::max(m_source_size.height, 0)};
    rebuild_picture_();
    place_junction_();
}

void MaskData::paint(const logic::ObjsDataManager& data, std::int32_t x, std::int32_t y, std::uint8_t value, int mode)
{
    // Level points map to source pixels by subtracting the truncated source origin. Example:
    // origin (100.7, 50.2) and point (130, 60) give pixel (30, 10).
    const std::optional<std::int64_t> origin_x = truncated(m_source_origin.x);
    const std::optional<std::int64_t> origin_y = truncated(m_source_origin.y);
    if (!origin_x || !origin_y)
        return;
    const std::int64_t px = x - *origin_x;
    const std::int64_t py = y - *origin_y;
    if (px < 0 || py < 0 || px >= m_source_size.width || py >= m_source_size.height)
        return;
    // Crop bounds are compared in 64 bits, as in check_.
    if (px < m_crop.x || py < m_crop.y || px >= std::int64_t{m_crop.x} + m_crop.width ||
        py >= std::int64_t{m_crop.y} + m_crop.height)
        return;
    // A record that was never checked is not written through.
    if (m_crop.width < 0 || m_crop.height < 0 || m_mask.size() != pixel_count(m_crop.width, m_crop.height))
        return;

    // Row-major within the crop. Example: pixel (30,10) in a crop at (25,8) of width 10 gives
    // index 5 + 2*10 = 25.
    const auto index = static_cast<std::size_t>((px - m_crop.x) + (py - m_crop.y) * m_crop.width);
    std::uint8_t& stored = m_mask[index];
    // Raising never lowers and lowering never raises; an equal value, or any other mode, returns
    // before anything changes.
    const bool changes = (mode == paint_raise && value > stored) || (mode == paint_lower && value < stored);
    if (!changes)
        return;
    stored = value;

    Zest::MemoryImage* image = picture_image_();
    // The picture is patched only while it has one pixel per mask value, so the same index
    // addresses it.
    if (image->PixelCount() == m_mask.size()) {
        if (std::uint32_t* bits = image->GetBits()) {
            // The colour stays in the low 24 bits, and the value becomes the alpha in the top
            // byte.
            bits[index] = (bits[index] & 0x00FFFFFFu) | (std::uint32_t{value} << 24);
            image->BitsChanged();
        }
    }

    // The presentation is looked up in the data passed in, not in m_data.
    if (logic::PresentationData* presentation = presentation_(data.contents())) {
        auto& box = presentation->edit_rect;
        const auto left = static_cast<std::int32_t>(px);
        const auto top = static_cast<std::int32_t>(py);
        // An empty or inverted edit box restarts as the painted pixel; otherwise it grows to
        // include that pixel.
        if (box.right - box.left <= 0 || box.bottom - box.top <= 0) {
            box = {left, top, left + 1, top + 1};
        } else {
            box.left = std::min(box.left, left);
            box.top = std::min(box.top, top);
            box.right = std::max(box.right, left + 1);
            box.bottom = std::max(box.bottom, top + 1);
        }
    }
}

void MaskData::rebuild_picture_()
{
    Zest::MemoryImage* image = picture_image_();
    // A nonpositive side creates an empty picture and returns before any pixels are copied.
    const bool sized = m_crop.width > 0 && m_crop.height > 0;
    image->Create(sized ? m_crop.width : 0, sized ? m_crop.height : 0);
    if (!sized)
        return;
    image->Clear();
    std::uint32_t* bits = image->GetBits();
    if (bits == nullptr)
        return;
    // The pixels are copied as they are: blending them onto the clear picture would darken every
    // colour by its alpha before the mask replaces that alpha.
    Zest::Image* source = m_source_picture.GetImage();
    auto* memory_source = dynamic_cast<Zest::MemoryImage*>(source);
    const std::uint32_t* source_bits = memory_source ? memory_source->GetBits() : nullptr;
    const std::int64_t source_width = memory_source ? memory_source->GetWidth() : 0;
    const std::int64_t source_height = memory_source ? memory_source->GetHeight() : 0;
    // Rows are copied directly only when the source is a memory image with bits and the crop lies
    // inside it; otherwise the crop rectangle is drawn at (0,0).
    if (source_bits != nullptr && std::int64_t{m_crop.x} + m_crop.width <= source_width &&
        std::int64_t{m_crop.y} + m_crop.height <= source_height && m_crop.x >= 0 && m_crop.y >= 0) {
        const auto width = static_cast<std::size_t>(m_crop.width);
        for (std::size_t y = 0; y < static_cast<std::size_t>(m_crop.height); ++y) {
            std::copy_n(source_bits + (static_cast<std::size_t>(m_crop.y) + y) * static_cast<std::size_t>(source_width) +
                            static_cast<std::size_t>(m_crop.x),
                        width, bits + y * width);
        }
    } else if (source != nullptr) {
        Zest::Graphics graphics(image);
        graphics.DrawImage(source, 0, 0, Zest::Rect(m_crop.x, m_crop.y, m_crop.width, m_crop.height));
        bits = image->GetBits();
        if (bits == nullptr)
            return;
    }
    // The minimum keeps the alpha loop inside both the picture and the mask when their sizes
    // differ.
    const std::size_t count = std::min(image->PixelCount(), m_mask.size());
    for (std::size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFFu) | (std::uint32_t{m_mask[i]} << 24);
    image->BitsChanged();
}

logic::PresentationData* MaskData::presentation_(const logic::ObjsDataManager::Data& data) const
{
    const auto it = data.presentations.find(m_name);
    return it == data.presentations.end() ? nullptr : it->second.get();
}

void MaskData::place_junction_()
{
    // A record that was never built has no objects data, so no junction point is placed.
    if (!m_data)
        return;
    if (logic::PresentationData* presentation = presentation_(*m_data)) {
        // The junction point is the anchor's offset from the cropped picture's top-left. Example:
        // position (140,70), origin (100,50) and crop at (11,20) give (29,0).
        presentation->junction_point = {m_position.x - (static_cast<float>(m_crop.x) + m_source_origin.x),
                                        m_position.y - (static_cast<float>(m_crop.y) + m_source_origin.y)};
    }
}

} // namespace velko::game::core
