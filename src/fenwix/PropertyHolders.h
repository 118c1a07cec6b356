#pragma once
// The wrapper's property holders: tunable positions, sizes and colours of the interface kept as text
// properties in the two global property managers (property_manager for the common skin,
// user_property_manager for the language's resources skin), with their text forms and the
// rectangle holders that the on-screen editor moves.
//
// Text forms: a point or size is "x; y", a colour "r; g; b; a". They are read with parse_int_list,
// so any one character separates the numbers.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Point2.h"
#include "base/PropertyHolder.h"

namespace Zest {
class Color;
}

namespace velko::properties {

// Exactly two numbers.
template <>
struct PropertyValueParser<math::Point2<int>> {
    static bool parse(const std::string& text, math::Point2<int>& value);
};
template <>
struct PropertyValueParser<math::Dimensions2<int>> {
    static bool parse(const std::string& text, math::Dimensions2<int>& value);
};
// At least three numbers: red, green, blue, and alpha when a fourth is given (255 without).
template <>
struct PropertyValueParser<Zest::Color> {
    static bool parse(const std::string& text, Zest::Color& value);
};

} // namespace velko::properties

namespace velko::fenwix {

std::string point_text(const math::Point2<int>& point);
std::string point_text(const math::Dimensions2<int>& size);
std::string color_text(const Zest::Color& color);
// Exactly two numbers give the pair; any other count (0, 0).
math::Point2<int> parse_point(std::string_view text);
math::Dimensions2<int> parse_dimensions(std::string_view text);
// Three numbers give an opaque colour, four one with that alpha; any other count opaque black.
Zest::Color parse_color(std::string_view text);

// The decimal number at least 5 characters wide, "0"s on the left (before a minus sign: "00-42").
std::string zero_padded_5(std::int32_t value);

// The common skin's integer pair at skin_path/@attr_name (0 for a missing number); an empty value
// is logged as an expectation that failed, and reads (0, 0).
math::Point2<int> common_skin_vector2i(const std::string& skin_path, const std::string& attr_name);

// A holder in property_manager when common is set, else in user_property_manager (no group when that
// manager is not set: every read answers its default).
class FenwixPropertyHolder : public properties::PropertyHolder {
public:
    FenwixPropertyHolder(const std::string& group_name, bool common);
    ~FenwixPropertyHolder() override;

    using PropertyHolder::value;
    // Takes the property over from the other manager first (move_property), so its text survives;
    // then the base read.
    std::string value(const std::string& name, const std::string& default_text,
                      const properties::UpdaterPtr& updater = {}) override;

    // The stored text parsed; created from the default when missing. Without a group: the default.
    math::Point2<int> point_value(const std::string& name, const math::Point2<int>& default_value,
                                  const properties::UpdaterPtr& updater = {});
    math::Dimensions2<int> point_value(const std::string& name, const math::Dimensions2<int>& default_value,
                                       const properties::UpdaterPtr& updater = {});
    Zest::Color color_value(const std::string& name, const Zest::Color& default_value,
                            const properties::UpdaterPtr& updater = {});

    bool common() const { return m_common; }

private:
    bool m_common;
};

// A rectangle the on-screen editor can pick and drag. It registers with the active visual holders
// manager (VisualHoldersManager.h) for its life: with none active, nothing is registered.
class RectanglePropertyHolderBase : public FenwixPropertyHolder {
public:
    ~RectanglePropertyHolderBase() override;

    virtual math::Point2<int> position() const = 0;
    virtual math::Dimensions2<int> dimensions() const = 0;
    virtual void set_position(const math::Point2<int>& position) = 0;
    virtual void set_dimensions(const math::Dimensions2<int>& dimensions) = 0;
    // Where the rectangle stands on the screen: the editor frames and hit-tests it there.
    virtual math::Point2<int> screen_position() const = 0;
    virtual bool is_editable() const = 0;

protected:
    RectanglePropertyHolderBase(const std::string& group_name, bool common);

    // The property's text; empty when it (or the group) is missing.
    std::string stored_text(const std::string& name) const;
    // Sets the property's text (its updaters follow), creating it when missing; a text set so is
    // saved.
    void store_text(const std::string& name, const std::string& text);
};

// A free rectangle: "position" and "dimensions" properties, created as (0, 0) and (50, 50) when
// missing.
class RectanglePropertyHolder : public RectanglePropertyHolderBase {
public:
    RectanglePropertyHolder(const std::string& group_name, bool common);

    math::Point2<int> position() const override;
    math::Dimensions2<int> dimensions() const override;
    void set_position(const math::Point2<int>& position) override;
    void set_dimensions(const math::Dimensions2<int>& dimensions) override;
    math::Point2<int> screen_position() const override;
    bool is_editable() const override;
};

} // namespace velko::fenwix
