/*
 * Tests reading a trophy item and a float pair from the common skin, using a SkinDouble installed
 * as the common skin in SetUp and removed in TearDown. set_trophy writes attributes under one
 * shelf path, placed() gives the trophy as it stands before reading, and the parameter cases check
 * which attributes an item needs. It also pins down how the skin double reads numbers and paths,
 * which the readers depend on.
 */
#include "campaign/CommonSkinReaders.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "campaign/Trophy.h"
#include "base/FreshLogTest.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace core = velko::game::core;
namespace logic = velko::game::logic;

using core::Trophy;

// Every trophy attribute in these tests is written and read under this one path.
const std::string shelf = "menu/trophies/shelf0/trophy1";

class CommonSkinReadersTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_skin = std::make_shared<test_support::SkinDouble>();
        logic::install_common_skin(m_skin);
    }
    void TearDown() override
    {
        logic::uninstall_skins();
        FreshLogTest::TearDown();
    }

    // The trophy's values, attribute by attribute.
    void set_trophy(const std::map<std::string, std::string>& values)
    {
        // Every value is stored as text, so the readers do their own number parsing.
        for (const auto& [name, text] : values)
            m_skin->set_string(shelf, name, text);
    }

    // What the room set before reading.
    static Trophy placed()
    {
        // The id is set before reading and is never changed by it; both failed and successful
        // reads keep {2, 1}.
        Trophy trophy;
        trophy.id = {2, 1};
        trophy.fname = "before";
        return trophy;
    }

    std::shared_ptr<test_support::SkinDouble> m_skin;
};

struct TrophyCase {
    const char* name;
    std::map<std::string, std::string> values;
    bool read;
    Trophy expected;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TrophyCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrophyItems : public CommonSkinReadersTest, public ::testing::WithParamInterface<TrophyCase> {};

TEST_P(TrophyItems, NameImagePriceAndPositionMakeAnItem)
{
    const TrophyCase& c = GetParam();
    set_trophy(c.values);
    Trophy trophy = placed();
    // The name, price and position are required and the group is optional. When any required one
    // is missing, the read returns false and leaves the trophy as it was placed.
    EXPECT_EQ(core::read_trophy_item(trophy, shelf), c.read);
    EXPECT_EQ(trophy, c.expected);
    // A missing required attribute is not logged.
    EXPECT_EQ(log_text(), "");
}

// Builds an expected trophy with the same id that placed() sets.
Trophy item(const std::string& fname, std::int32_t price, Trophy::Point pos, std::int32_t depth, const std::string& group)
{
    Trophy trophy;
    trophy.id = {2, 1};
    trophy.fname = fname;
    trophy.price = price;
    trophy.pos = pos;
    trophy.depth = depth;
    trophy.group = group;
    return trophy;
}

const std::map<std::string, std::string> whole_item{
    {"fname", "vase.png"}, {"price", "300"}, {"pos", "120;45"}, {"depth", "4"}, {"group", "vases"}};

std::map<std::string, std::string> without(const std::string& name)
{
    std::map<std::string, std::string> values = whole_item;
    values.erase(name);
    return values;
}

// Each case's name becomes its test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Items, TrophyItems,
    ::testing::Values(TrophyCase{"Whole", whole_item, true, item("vase.png", 300, {120, 45}, 4, "vases")},
                      TrophyCase{"WithoutGroup", without("group"), true, item("vase.png", 300, {120, 45}, 4, "")},
                      TrophyCase{"WithoutPosition", without("pos"), false, item("before", 0, {}, 0, "")},
                      TrophyCase{"WithoutName", without("fname"), false, item("before", 0, {}, 0, "")},
                      TrophyCase{"WithoutPrice", without("price"), false, item("before", 0, {}, 0, "")}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing depth throws instead of returning false.
TEST_F(CommonSkinReadersTest, AnItemWithoutDepthRaisesAsTheSkinsNumberReadersDo)
{
    set_trophy(without("depth"));
    Trophy trophy = placed();
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { core::read_trophy_item(trophy, shelf); }),
              "Attempt to read incorrect value of parameter 'depth' on a path '" + shelf + "'");
    // The throw leaves the trophy exactly as placed.
    EXPECT_EQ(trophy, placed());
}

TEST_F(CommonSkinReadersTest, AFloatPairReadsBothNumbersAndAnEmptyOneIsReported)
{
    m_skin->set_string("menu/game/coins", "left_top", "0.5;2");
    // "0.5;2" is split at ";" into x 0.5 and y 2.
    const velko::math::Vector2 pair = core::common_skin_vector2f("menu/game/coins", "left_top");
    EXPECT_EQ(pair.x, 0.5f);
    EXPECT_EQ(pair.y, 2.0f);
    EXPECT_EQ(log_text(), "");

    // A missing attribute gives (0, 0) and logs an error naming the path and attribute.
    const velko::math::Vector2 empty = core::common_skin_vector2f("menu/game/coins", "right_bottom");
    EXPECT_EQ(empty.x, 0.0f);
    EXPECT_EQ(empty.y, 0.0f);
    EXPECT_EQ(log_text(), "[] error: EXPECT: Empty value for Vector2F in skin_common. skin_path = menu/game/coins "
                          "attr_name = right_bottom\n");
}

TEST_F(CommonSkinReadersTest, SkinValuesFollowTheSkinsRules)
{
    m_skin->set_string("menu/ok", "size", "-2.7");
    m_skin->set_string("menu/ok", "scale", "1.5px");
    // The integer reader truncates "-2.7" to -2.
    EXPECT_EQ(m_skin->int_value("menu/ok", "size"), -2);
    EXPECT_TRUE(m_skin->value_exist("menu/ok/@size"));
    EXPECT_FALSE(m_skin->value_exist("menu/ok/@width"));
    EXPECT_EQ(m_skin->string("menu/ok", "width"), "");
    // Existence checks need an "@" before the attribute; a plain path throws.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { m_skin->value_exist("menu/ok/size"); }),
              "Invalid path at attempt to check up existence of attribute");
    // The float reader throws both on trailing text ("1.5px") and on a missing attribute, with the
    // same message.
    for (const char* name : {"scale", "width"})
        EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { m_skin->float_value("menu/ok", name); }),
                  "Attempt to read incorrect value of parameter '" + std::string(name) + "' on a path 'menu/ok'");
}

} } // namespace
