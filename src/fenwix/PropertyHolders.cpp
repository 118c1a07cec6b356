/*
 * Turns points, sizes and colours to and from their "; "-joined text and reads them through the
 * property system. The parser specialisations report failure when the count of numbers is wrong,
 * while parse_point and parse_color fall back to zeros or to black. The typed reads of
 * FenwixPropertyHolder go through its value, which first moves the property over from the other
 * manager, and then parse the text. The rectangle holders instead read and write their property
 * texts directly through the group, and stay registered with the visual holders manager while they
 * exist.
 */
#include "fenwix/PropertyHolders.h"

#include <vector>

#include "base/Error.h"
#include "base/PropertyManager.h"
#include "base/StringUtils.h"
#include "fenwix/IntList.h"
#include "fenwix/VisualHoldersManager.h"
#include "framework/graphics/Color.h"
#include "logic/game/SkinServices.h"

namespace velko::properties {

bool PropertyValueParser<math::Point2<int>>::parse(const std::string& text, math::Point2<int>& value)
{
    // parse_int_list stops at the first number it cannot read, so "10; 20; x" still gives two
    // numbers, while "10; 20; 30" fails.
    const std::vector<std::int32_t> numbers = fenwix::parse_int_list(text);
    if (numbers.size() != 2)
        return false;
    value = {numbers[0], numbers[1]};
    return true;
}

bool PropertyValueParser<math::Dimensions2<int>>::parse(const std::string& text, math::Dimensions2<int>& value)
{
    math::Point2<int> pair;
    if (!PropertyValueParser<math::Point2<int>>::parse(text, pair))
        return false;
    value = {pair.x, pair.y};
    return true;
}

bool PropertyValueParser<Zest::Color>::parse(const std::string& text, Zest::Color& value)
{
    const std::vector<std::int32_t> numbers = fenwix::parse_int_list(text);
    // Numbers past the fourth are ignored: "1; 2; 3; 4; 5" reads as (1, 2, 3, 4).
    if (numbers.size() < 3)
        return false;
    value = Zest::Color(numbers[0], numbers[1], numbers[2], numbers.size() > 3 ? numbers[3] : 255);
    return true;
}

} // namespace velko::properties

namespace velko::fenwix {

namespace {

// Every number after the first is preceded by "; ", so {3, 4} gives "3; 4" and an empty list gives
// an empty text.
std::string joined(std::initializer_list<std::int32_t> numbers)
{
    std::string text;
    for (const std::int32_t number : numbers) {
        if (!text.empty())
            text += "; ";
        text += int_to_string(number);
    }
    return text;
}

} // namespace

std::string point_text(const math::Point2<int>& point)
{
    return joined({point.x, point.y});
}

std::string point_text(const math::Dimensions2<int>& size)
{
    return joined({size.width, size.height});
}

std::string color_text(const Zest::Color& color)
{
    // Alpha is always written, so a colour read back with parse_color takes the four-number
    // branch.
    return joined({color.mRed, color.mGreen, color.mBlue, color.mAlpha});
}

math::Point2<int> parse_point(std::string_view text)
{
    const std::vector<std::int32_t> numbers = parse_int_list(text);
    return numbers.size() == 2 ? math::Point2<int>{numbers[0], numbers[1]} : math::Point2<int>{};
}

math::Dimensions2<int> parse_dimensions(std::string_view text)
{
    const math::Point2<int> pair = parse_point(text);
    return {pair.x, pair.y};
}

Zest::Color parse_color(std::string_view text)
{
    const std::vector<std::int32_t> numbers = parse_int_list(text);
    // Only exactly 3 or 4 numbers count here; five numbers fall to the default colour, though the
    // property parser above accepts them.
    if (numbers.size() == 3)
        return Zest::Color(numbers[0], numbers[1], numbers[2]);
    if (numbers.size() == 4)
        return Zest::Color(numbers[0], numbers[1], numbers[2], numbers[3]);
    return Zest::Color();
}

std::string zero_padded_5(std::int32_t value)
{
    std::string text = int_to_string(value);
    // Only shorter texts are padded: 7 gives "00007", while 123456 keeps its six characters.
    if (text.size() < 5)
        text.insert(0, 5 - text.size(), '0');
    return text;
}

math::Point2<int> common_skin_vector2i(const std::string& skin_path, const std::string& attr_name)
{
    const game::logic::SkinServicesPtr skin = game::logic::common_skin();
    const std::string text = skin ? skin->string(skin_path, attr_name) : std::string();
    // A missing skin also gives an empty text, so it is reported the same way; the pair is then
    // read from the empty text anyway.
    if (text.empty()) {
        const std::string message = "Empty value for Vector2I in skin_common. skin_path = " + skin_path +
            " attr_name = " + attr_name;
        expect_failed(message.c_str());
    }
    const auto [x, y] = parse_int_pair(text);
    return {x, y};
}

// ---- FenwixPropertyHolder ----

FenwixPropertyHolder::FenwixPropertyHolder(const std::string& group_name, bool common)
    : PropertyHolder(property_manager_for(common), group_name), m_common(common)
{
}

FenwixPropertyHolder::~FenwixPropertyHolder() = default;

std::string FenwixPropertyHolder::value(const std::string& name, const std::string& default_text,
                                        const properties::UpdaterPtr& updater)
{
    if (group())
        move_property(group_name(), name, m_common);
    return PropertyHolder::value(name, default_text, updater);
}

math::Point2<int> FenwixPropertyHolder::point_value(const std::string& name, const math::Point2<int>& default_value,
                                                    const properties::UpdaterPtr& updater)
{
    // Without a group the default comes back unparsed. With one, the default is turned into text
    // so that value can create the property from it, and the stored text is parsed back.
    if (!group())
        return default_value;
    return parse_point(value(name, point_text(default_value), updater));
}

math::Dimensions2<int> FenwixPropertyHolder::point_value(const std::string& name,
                                                         const math::Dimensions2<int>& default_value,
                                                         const properties::UpdaterPtr& updater)
{
    if (!group())
        return default_value;
    return parse_dimensions(value(name, point_text(default_value), updater));
}

Zest::Color FenwixPropertyHolder::color_value(const std::string& name, const Zest::Color& default_value,
                                              const properties::UpdaterPtr& updater)
{
    if (!group())
        return default_value;
    return parse_color(value(name, color_text(default_value), updater));
}

// ---- Rectangle holders ----

RectanglePropertyHolderBase::RectanglePropertyHolderBase(const std::string& group_name, bool common)
    : FenwixPropertyHolder(group_name, common)
{
    // The manager may be absent; a holder made then is never registered, and the destructor
    // removes the holder only from whichever manager is active at that time.
    if (FenwixVisualHoldersManager* manager = visual_holders_manager())
        manager->add_holder(this);
}

RectanglePropertyHolderBase::~RectanglePropertyHolderBase()
{
    if (FenwixVisualHoldersManager* manager = visual_holders_manager())
        manager->remove_holder(this);
}

std::string RectanglePropertyHolderBase::stored_text(const std::string& name) const
{
    if (!group())
        return {};
    const properties::PropertyPtr property = group()->find(name);
    return property ? property->value() : std::string();
}

void RectanglePropertyHolderBase::store_text(const std::string& name, const std::string& text)
{
    if (!group())
        return;
    if (const properties::PropertyPtr property = group()->find(name)) {
        property->set_value(text);
        return;
    }
    // A missing property is created by value with the text as its default, which goes through the
    // move from the other manager first.
    value(name, text);
    // Set here, not read: saved.
    if (const properties::PropertyPtr property = group()->find(name))
        property->set_saved();
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& group_name, bool common)
    : RectanglePropertyHolderBase(group_name, common)
{
    // These reads are made only for their side effect: each one creates its property from the
    // default when missing, so position and dimensions later find text to parse.
    point_value("position", math::Point2<int>{0, 0});
    point_value("dimensions", math::Dimensions2<int>{50, 50});
}

math::Point2<int> RectanglePropertyHolder::position() const
{
    // Reads the text straight from the group, without the move that value makes; a missing
    // property reads as (0, 0).
    return parse_point(stored_text("position"));
}

math::Dimensions2<int> RectanglePropertyHolder::dimensions() const
{
    return parse_dimensions(stored_text("dimensions"));
}

void RectanglePropertyHolder::set_position(const math::Point2<int>& position)
{
    store_text("position", point_text(position));
}

void RectanglePropertyHolder::set_dimensions(const math::Dimensions2<int>& dimensions)
{
    store_text("dimensions", point_text(dimensions));
}

math::Point2<int> RectanglePropertyHolder::screen_position() const
{
    // A free rectangle stands on the screen where its position says, with no offset.
    return position();
}

bool RectanglePropertyHolder::is_editable() const
{
    return true;
}

} // namespace velko::fenwix
