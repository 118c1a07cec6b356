#pragma once
// A static object cut out of another object's picture: a painted mask (one value per pixel, 0 cut
// away, 255 kept) over a rectangle of the source picture. Built, it files a static object and a
// presentation of its own name in the objects data, and its masked picture stands for that
// presentation's image. The mask cache of the objects data reader keeps the records.
//
// Main thread only, except that the masked picture may be drawn from other threads while nothing
// edits the record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ObjectStream.h"
#include "base/StringUtils.h"
#include "framework/display/SharedImage.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace Zest {
class MemoryImage;
}

namespace velko::game::core {

class ObjsDataReader;

class MaskData : public io::Object {
public:
    enum PaintMode : int { paint_raise = 0, paint_lower = 1 };

    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const Size&) const = default;
    };
    // The rectangle of the source picture the mask covers.
    struct CropRect {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const CropRect&) const = default;
    };

    static constexpr std::uint8_t version = 0;

    // Empty names, zero points and sizes, no mask.
    MaskData();
    // The editor's record: the object's name and anchor, the source picture and where it lies.
    MaskData(std::string name, math::Vector2 position, std::string source_image, math::Vector2 source_origin);
    // A copy with a masked picture of its own.
    MaskData(const MaskData& other);
    MaskData& operator=(const MaskData&) = delete;
    ~MaskData() override;

    // A built record writes only the mask's used area, as crop would leave it; the record itself is
    // not changed. A record never built goes out field by field as it stands (as read): nothing
    // checked it against a picture, so it is neither cropped nor indexed.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // Loads the source picture through the reader and checks the record against it; then files a
    // fresh static object and presentation under the record's name in the reader's objects data
    // and crops. A record whose mask does not fit its crop, or whose crop leaves the picture (or
    // that has no picture), throws an error naming it, and nothing is filed.
    void build(const ObjsDataReader& reader);
    // True once build has filed the record (copies of a built record too).
    bool built() const { return m_data != nullptr; }
    // Shrinks the mask to its nonzero area (an all-zero mask becomes empty), rebuilds the masked
    // picture and moves the presentation's junction point.
    void crop();
    // Spreads the mask over the whole source picture for painting; the same rebuilding as crop.
    void recrop();
    // Raises (paint_raise) or lowers (paint_lower) the mask value under a level point to value.
    // Points outside the source picture or the crop, and other modes, change nothing.
    void paint(const logic::ObjsDataManager& data, std::int32_t x, std::int32_t y, std::uint8_t value, int mode);

    const std::string& name() const { return m_name; }
    const math::Vector2& position() const { return m_position; }
    const std::string& source_image() const { return m_source_image; }
    const math::Vector2& source_origin() const { return m_source_origin; }
    const Size& source_size() const { return m_source_size; }
    const std::vector<std::uint8_t>& mask() const { return m_mask; }
    const CropRect& crop_rect() const { return m_crop; }

    // The masked picture, shared for as long as any handle holds it (also past the record).
    Zest::SharedImageHandle picture() const;
    const Zest::SharedImageHandle& source_picture() const { return m_source_picture; }

private:
    // Throws, naming the record, unless the mask holds one value per crop pixel and the crop lies
    // inside a picture of the given size.
    void check_(const Size& picture) const;
    // Throws, naming the record, unless the mask holds one value per crop pixel.
    void check_mask_() const;
    Zest::MemoryImage* picture_image_() const;
    // The source's crop rectangle with the mask as its alpha.
    void rebuild_picture_();
    // The junction point of the presentation of this name: the anchor in the cropped picture.
    void place_junction_();
    logic::PresentationData* presentation_(const logic::ObjsDataManager::Data& data) const;

    std::shared_ptr<logic::ObjsDataManager::Data> m_data;
    std::string m_name;
    math::Vector2 m_position;
    std::string m_source_image;
    math::Vector2 m_source_origin;
    Size m_source_size;
    std::vector<std::uint8_t> m_mask;
    CropRect m_crop;
    Zest::SharedImageHandle m_source_picture;
    // Owned; handed to the retired pictures when handles still hold it at the end.
    std::unique_ptr<Zest::SharedImage> m_picture;
};

using MaskDataPtr = std::shared_ptr<MaskData>;

} // namespace velko::game::core
