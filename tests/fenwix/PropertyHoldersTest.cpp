/*
 * Checks how fenwix reads and writes the text of points, sizes and colours, and how its holders
 * keep those values in two property managers. The tests cover the text parsers and writers,
 * updaters that parse a stored text and call a function, and FenwixPropertyHolder and
 * RectanglePropertyHolder reading through the common manager (true) or the user manager (false).
 * They also cover moving a value over from the other manager, saving what the editor sets,
 * registering rectangles with the active visual holders manager, and points read from the common
 * skin. The fixture installs its own two managers as the global ones and clears every global it
 * touched afterwards.
 */
#include "fenwix/PropertyHolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PointPrinters.h"
#include "base/FreshLogTest.h"
#include "base/PropertyManager.h"
#include "fenwix/IntList.h"
#include "fenwix/VisualHoldersManager.h"
#include "framework/graphics/Color.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "support/ZestPrinters.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace properties = velko::properties;
using Point = velko::math::Point2<int>;
using Size = velko::math::Dimensions2<int>;
using properties::PropertyManager;

// ---- Texts of points, sizes and colours ----

TEST(IntListTest, AnyOneCharacterSeparatesTheNumbers)
{
    struct Case {
        const char* text;
        std::vector<std::int32_t> numbers;
    };
    const Case cases[] = {
        {"10;20", {10, 20}},
        {"10; 20", {10, 20}},
        {"10 20", {10, 20}},
        {" -3,+4\t;5", {-3, 4}},  // the second separator is the tab, then ";5" is no number
        {"255; 0; 0; 255", {255, 0, 0, 255}},
        {"10;;20", {10}},
        {"1;2;", {1, 2}},
        {"7x", {7}},
        {"", {}},
        {"x1", {}},
        {"+-1", {}},
        {"1;99999999999;2", {1}},  // out of range ends the list
    };
    // A number must follow each single separator. In "10;;20" the second ';' starts no number, so
    // the list ends after 10. An out-of-range value also ends the list, dropping everything after
    // it.
    for (const Case& c : cases)
        EXPECT_EQ(fenwix::parse_int_list(c.text), c.numbers) << '"' << c.text << '"';
}

TEST(PropertyTextTest, PointsNeedExactlyTwoNumbers)
{
    struct Case {
        const char* text;
        Point point;
    };
    // Any count other than two numbers gives (0, 0). parse_dimensions follows the same rule.
    const Case cases[] = {
        {"10;20", {10, 20}}, {"10; 20", {10, 20}}, {"-5; 7", {-5, 7}}, {"10", {0, 0}}, {"1; 2; 3", {0, 0}}, {"", {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fenwix::parse_point(c.text), c.point) << '"' << c.text << '"';
        EXPECT_EQ(fenwix::parse_dimensions(c.text), (Size{c.point.x, c.point.y})) << '"' << c.text << '"';
    }
}

TEST(PropertyTextTest, ColoursNeedThreeOrFourNumbers)
{
    struct Case {
        const char* text;
        Zest::Color color;
    };
    // Three numbers get an alpha of 255. Any other count gives opaque black.
    const Case cases[] = {
        {"255; 0; 0", {255, 0, 0, 255}},
        {"1;2;3;128", {1, 2, 3, 128}},
        {"1; 2", {0, 0, 0, 255}},
        {"1;2;3;4;5", {0, 0, 0, 255}},
        {"", {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fenwix::parse_color(c.text), c.color) << '"' << c.text << '"';
}

TEST(PropertyTextTest, WritesNumbersJoinedBySemicolonAndBlank)
{
    EXPECT_EQ(fenwix::point_text(Point{10, -20}), "10; -20");
    EXPECT_EQ(fenwix::point_text(Size{50, 50}), "50; 50");
    EXPECT_EQ(fenwix::color_text(Zest::Color(255, 0, 0)), "255; 0; 0; 255");
    // color_text writes all four numbers, so an alpha of 4 survives the round trip.
    EXPECT_EQ(fenwix::parse_color(fenwix::color_text(Zest::Color(1, 2, 3, 4))), Zest::Color(1, 2, 3, 4));
}

TEST(PropertyTextTest, ZeroPaddedToFiveCharacters)
{
    // Zeros are put in front of the whole text, minus sign included: -42 is "-42", which pads to
    // "00-42". Texts of five or more characters stay as they are.
    const std::pair<std::int32_t, const char*> cases[] = {
        {42, "00042"}, {0, "00000"}, {12345, "12345"}, {123456, "123456"}, {-42, "00-42"}, {-12345, "-12345"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(fenwix::zero_padded_5(value), text) << value;
}

// ---- Updaters ----

TEST(PropertyUpdaterTest, CallsOnlyForTextsOfTheValue)
{
    struct Case {
        const char* text;
        std::vector<Point> points;
        std::vector<Size> sizes;
        std::vector<Zest::Color> colors;
    };
    // The colour updater takes the first four of five numbers, whereas parse_color answers black
    // for that text. "7" and "" reach no updater at all.
    const Case cases[] = {
        {"1;2", {{1, 2}}, {{1, 2}}, {}},
        {"1; 2; 3", {}, {}, {{1, 2, 3, 255}}},
        {"1;2;3;4", {}, {}, {{1, 2, 3, 4}}},
        {"1;2;3;4;5", {}, {}, {{1, 2, 3, 4}}},
        {"7", {}, {}, {}},
        {"", {}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Point> points;
        std::vector<Size> sizes;
        std::vector<Zest::Color> colors;
        properties::make_updater<Point>([&](const Point& p) { points.push_back(p); })->update(c.text);
        properties::make_updater<Size>([&](const Size& s) { sizes.push_back(s); })->update(c.text);
        properties::make_updater<Zest::Color>([&](const Zest::Color& k) { colors.push_back(k); })->update(c.text);
        EXPECT_EQ(points, c.points) << '"' << c.text << '"';
        EXPECT_EQ(sizes, c.sizes) << '"' << c.text << '"';
        EXPECT_EQ(colors, c.colors) << '"' << c.text << '"';
    }
}

// Calling an empty std::function throws std::bad_function_call; the updater lets it pass through.
TEST(PropertyUpdaterTest, AnEmptyFunctionRaises)
{
    const auto updater = properties::make_updater<Zest::Color>(std::function<void(const Zest::Color&)>());
    EXPECT_THROW(updater->update("1;2;3"), std::bad_function_call);
}

// ---- Holders in the two managers ----

class PropertyHoldersTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // The holders built in these tests find the two members through these globals.
        fenwix::set_property_manager(&m_common);
        fenwix::set_user_property_manager(&m_user);
    }
    void TearDown() override
    {
        // Every global is cleared before the members it points to are destroyed.
        fenwix::set_visual_holders_manager(nullptr);
        fenwix::set_property_manager(nullptr);
        fenwix::set_user_property_manager(nullptr);
        velko::game::logic::uninstall_skins();
        FreshLogTest::TearDown();
    }

    // "<missing>" stands for an absent group or property, so it is not confused with a stored
    // empty text.
    static std::string text_of(const PropertyManager& manager, const std::string& group, const std::string& name)
    {
        const properties::PropertiesPtr found = manager.find_group(group);
        const properties::PropertyPtr property = found ? found->find(name) : nullptr;
        return property ? property->value() : "<missing>";
    }
    static void set_text(PropertyManager& manager, const std::string& group, const std::string& name,
                         const std::string& text)
    {
        properties::PropertiesPtr found = manager.find_group(group);
        if (!found)
            found = manager.create_group(group);
        found->add_property(std::make_shared<properties::Property>(&manager, name, text));
    }

    PropertyManager m_common;
    PropertyManager m_user;
};

TEST_F(PropertyHoldersTest, ReadsCreatingTheTextFormOfTheDefault)
{
    // true selects the common manager: the defaults are written there as text, and the user
    // manager gets no group.
    fenwix::FenwixPropertyHolder holder("menu/ok", true);
    EXPECT_EQ(holder.point_value("position", Point{10, 20}), (Point{10, 20}));
    EXPECT_EQ(holder.point_value("dimensions", Size{30, 40}), (Size{30, 40}));
    EXPECT_EQ(holder.color_value("color", Zest::Color(255, 0, 0)), Zest::Color(255, 0, 0));
    EXPECT_EQ(text_of(m_common, "menu/ok", "position"), "10; 20");
    EXPECT_EQ(text_of(m_common, "menu/ok", "dimensions"), "30; 40");
    EXPECT_EQ(text_of(m_common, "menu/ok", "color"), "255; 0; 0; 255");
    EXPECT_EQ(m_user.find_group("menu/ok"), nullptr);

    // A stored text wins over the default; a malformed one reads as (0, 0) or black.
    set_text(m_common, "menu/ok", "offset", "5;6");
    set_text(m_common, "menu/ok", "shade", "9; 9");
    EXPECT_EQ(holder.point_value("offset", Point{1, 1}), (Point{5, 6}));
    // "9; 9" has two numbers, so it reads as opaque black rather than as the default (1, 1, 1).
    EXPECT_EQ(holder.color_value("shade", Zest::Color(1, 1, 1)), Zest::Color(0, 0, 0, 255));
}

TEST_F(PropertyHoldersTest, AValueTheOtherManagerHoldsMovesOverWithItsText)
{
    // The values sit in the user manager, while the holder reads the common one.
    set_text(m_user, "menu/ok", "position", "5; 6");
    set_text(m_user, "menu/ok", "speed", "1.5");
    fenwix::FenwixPropertyHolder holder("menu/ok", true);
    EXPECT_EQ(holder.point_value("position", Point{0, 0}), (Point{5, 6}));
    // The float form of the base reads through the same move.
    EXPECT_EQ(holder.value<float>("speed", 2.0f), 1.5f);
    EXPECT_EQ(text_of(m_common, "menu/ok", "position"), "5; 6");
    EXPECT_EQ(text_of(m_common, "menu/ok", "speed"), "1.5");
    // The texts moved over, and the group they left behind in the user manager is gone.
    EXPECT_EQ(m_user.find_group("menu/ok"), nullptr);
}

TEST_F(PropertyHoldersTest, UpdatersFollowTheStoredText)
{
    set_text(m_user, "hud/score", "position", "3; 4");
    // false selects the user manager, where "3; 4" is already stored.
    fenwix::FenwixPropertyHolder holder("hud/score", false);
    std::vector<Point> moves;
    holder.point_value("position", Point{0, 0}, properties::make_updater<Point>([&](const Point& p) { moves.push_back(p); }));
    m_user.find_group("hud/score")->find("position")->set_value("8;9");
    m_user.find_group("hud/score")->find("position")->set_value("broken");
    // The updater ran once at registration with the stored value and once for "8;9". "broken" did
    // not parse, so it reached no updater.
    EXPECT_EQ(moves, (std::vector<Point>{{3, 4}, {8, 9}}));
}

TEST_F(PropertyHoldersTest, WithoutItsManagerAHolderAnswersTheDefault)
{
    // The user manager is absent. The checks below show that the holder answers the defaults,
    // calls no updater and writes nothing into the common manager.
    fenwix::set_user_property_manager(nullptr);
    fenwix::FenwixPropertyHolder holder("menu/ok", false);
    int calls = 0;
    const auto updater = properties::make_updater<Point>([&](const Point&) { ++calls; });
    EXPECT_EQ(holder.point_value("position", Point{4, 5}, updater), (Point{4, 5}));
    EXPECT_EQ(holder.color_value("color", Zest::Color(1, 2, 3)), Zest::Color(1, 2, 3));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(m_common.groups().empty());
}

TEST_F(PropertyHoldersTest, ARectangleOnANewGroupStoresItsDefaults)
{
    fenwix::RectanglePropertyHolder rectangle("editor/box", false);
    // A new group gets position "0; 0" and dimensions "50; 50".
    EXPECT_EQ(text_of(m_user, "editor/box", "position"), "0; 0");
    EXPECT_EQ(text_of(m_user, "editor/box", "dimensions"), "50; 50");
    EXPECT_EQ(rectangle.position(), (Point{0, 0}));
    EXPECT_EQ(rectangle.dimensions(), (Size{50, 50}));
    EXPECT_TRUE(rectangle.is_editable());
}

TEST_F(PropertyHoldersTest, OnlyWhatTheEditorSetsIsSaved)
{
    // The flag is cleared first, so only what the holder does afterwards counts.
    m_user.set_changed(false);
    fenwix::RectanglePropertyHolder rectangle("editor/box", false);
    const auto group = m_user.find_group("editor/box");
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->find("position")->saved()) << "a default merely read";
    EXPECT_FALSE(m_user.changed());

    // Dropped where it was: no change.
    rectangle.set_position(Point{0, 0});
    EXPECT_FALSE(group->find("position")->saved());
    EXPECT_FALSE(m_user.changed());
    rectangle.set_position(Point{3, 4});
    EXPECT_TRUE(group->find("position")->saved());
    EXPECT_TRUE(m_user.changed());

    // A text the editor stores where there was none is saved too.
    group->remove_property("dimensions");
    m_user.set_changed(false);
    rectangle.set_dimensions(Size{20, 10});
    EXPECT_TRUE(group->find("dimensions")->saved());
    EXPECT_EQ(rectangle.dimensions(), (Size{20, 10}));
    EXPECT_TRUE(m_user.changed());
}

TEST_F(PropertyHoldersTest, ARectangleMovesThroughItsPropertiesAndTheirUpdaters)
{
    set_text(m_common, "editor/box", "position", "7; 8");
    fenwix::RectanglePropertyHolder rectangle("editor/box", true);
    EXPECT_EQ(rectangle.screen_position(), (Point{7, 8}));

    std::vector<Point> moves;
    fenwix::FenwixPropertyHolder follower("editor/box", true);
    follower.point_value("position", Point{}, properties::make_updater<Point>([&](const Point& p) { moves.push_back(p); }));
    // As the editor drags: the stored position plus the mouse movement.
    rectangle.set_position(rectangle.position() + Point{5, -3});
    rectangle.set_dimensions(Size{20, 10});
    EXPECT_EQ(text_of(m_common, "editor/box", "position"), "12; 5");
    EXPECT_EQ(text_of(m_common, "editor/box", "dimensions"), "20; 10");
    EXPECT_EQ(rectangle.dimensions(), (Size{20, 10}));
    // The follower's updater saw the first value, then the rectangle's change: both holders watch
    // the same stored property.
    EXPECT_EQ(moves, (std::vector<Point>{{7, 8}, {12, 5}}));
    EXPECT_TRUE(m_common.changed());
}

TEST_F(PropertyHoldersTest, RectanglesRegisterOnlyWithAnActiveManager)
{
    fenwix::FenwixVisualHoldersManager manager;
    using Holders = fenwix::FenwixVisualHoldersManager::Holders;
    {
        // Built while no manager was active, it stays unregistered even after one is installed.
        fenwix::RectanglePropertyHolder unseen("a", false);
        EXPECT_TRUE(manager.holders().empty());
        fenwix::set_visual_holders_manager(&manager);
        // Registered at construction only.
        EXPECT_TRUE(manager.holders().empty());
        auto first = std::make_unique<fenwix::RectanglePropertyHolder>("b", false);
        fenwix::RectanglePropertyHolder second("c", true);
        // Listed in order of construction, from both the common and the user manager.
        EXPECT_EQ(manager.holders(), (Holders{first.get(), &second}));
        // Registering again puts it on top.
        manager.add_holder(first.get());
        EXPECT_EQ(manager.holders(), (Holders{&second, first.get()}));
        first.reset();
        // Destroying a holder takes it off the list.
        EXPECT_EQ(manager.holders(), (Holders{&second}));
    }
    EXPECT_TRUE(manager.holders().empty());

    // Gone, the manager is no longer the active one.
    {
        fenwix::FenwixVisualHoldersManager passing;
        fenwix::set_visual_holders_manager(&passing);
    }
    // Destroying the active manager clears the global that pointed to it.
    EXPECT_EQ(fenwix::visual_holders_manager(), nullptr);
}

// ---- Common skin pairs ----

TEST_F(PropertyHoldersTest, CommonSkinPairsReadTheSkinAndLogAnEmptyValue)
{
    const auto skin = std::make_shared<test_support::SkinDouble>();
    skin->set_string("menu/game", "shift", "10;20");
    skin->set_string("menu/game", "half", "7");
    velko::game::logic::install_common_skin(skin);
    EXPECT_EQ(fenwix::common_skin_vector2i("menu/game", "shift"), (Point{10, 20}));
    // A single number fills x and leaves y at 0, unlike parse_point, which answers (0, 0) for it.
    EXPECT_EQ(fenwix::common_skin_vector2i("menu/game", "half"), (Point{7, 0}));
    EXPECT_EQ(log_text(), "");

    // A missing attribute gives (0, 0) and logs the expectation line checked below.
    EXPECT_EQ(fenwix::common_skin_vector2i("menu/game", "missing"), (Point{0, 0}));
    EXPECT_NE(log_text().find("EXPECT: Empty value for Vector2I in skin_common. skin_path = menu/game "
                              "attr_name = missing"),
              std::string::npos)
        << log_text();
}

} } // namespace
