// The mini-games' checked settings reader over a settings file in a temporary folder: the tree's
// defaults, conversion errors with the key and the file, required pairs and the range checks.
#include "minigames/MiniGameSettingsReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/XmlTree.h"
#include "support/ErrorText.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::MiniGameSettingsReader;

// The games nest below <data><mini_games>, so their nodes are "mini_games/<id>".
const char* const settings_xml = R"(<data><mini_games>
  <lock speed="2.5" rows="3" count="7" visible="true" name="brass" size="40;30" offset="1.5;-2"
        bad_number="fast" bad_int="2.5" no_pair="40" zero="0" negative="-1">
    <board cells="4" start="6;8"/>
  </lock>
</mini_games></data>)";

// Each test gets a fresh temporary folder, where SetUp writes settings_xml to mini_games.xml and
// loads it into m_tree, so tests never share a file or a tree.
class MiniGameSettingsReaderTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_path = work_path("mini_games.xml");
        write_file(m_path, settings_xml);
        // An ASSERT in SetUp stops the test if the file cannot be loaded, so the tests below never
        // read an empty tree.
        ASSERT_TRUE(m_tree.load(m_path.c_str()));
    }

    // Every reader starts at "mini_games/lock" and carries m_path, so relative keys such as
    // "@speed" resolve under the lock node, and error texts name the file after " in ".
    MiniGameSettingsReader Reader() const { return MiniGameSettingsReader(m_tree, m_path, "mini_games/lock"); }

    std::string RuntimeError(const std::function<void()>& action) const
    {
        return test_support::error_text<std::runtime_error>(action);
    }

    std::string m_path;
    velko::XmlTree m_tree;
};

TEST_F(MiniGameSettingsReaderTest, ValuesBelowTheNodeAndTheTreesDefaults)
{
    const MiniGameSettingsReader reader = Reader();
    // key joins the node and the relative key with "/", and that joined form is what the error
    // texts quote.
    EXPECT_EQ(reader.key("@speed"), "mini_games/lock/@speed");
    EXPECT_TRUE(reader.exists("board/@cells"));
    EXPECT_FALSE(reader.exists("@missing"));

    // 2.5 is exact in binary, so exact float equality is sound here.
    EXPECT_EQ(reader.float_value("@speed"), 2.5f);
    EXPECT_EQ(reader.int_value("@rows"), 3);
    EXPECT_EQ(reader.uint_value("@count"), 7u);
    EXPECT_TRUE(reader.bool_value("@visible"));
    EXPECT_EQ(reader.string("@name"), "brass");
    EXPECT_EQ(reader.int_value("board/@cells"), 4);

    // Missing: numbers read 0 or the default given, texts read empty.
    EXPECT_EQ(reader.float_value("@missing"), 0.0f);
    // The default is returned only because "@missing" is absent. Present attributes ignore it.
    EXPECT_EQ(reader.float_value("@missing", 1.25f), 1.25f);
    EXPECT_EQ(reader.int_value("@missing", -4), -4);
    EXPECT_EQ(reader.uint_value("@missing"), 0u);
    EXPECT_FALSE(reader.bool_value("@missing"));
    EXPECT_EQ(reader.string("@missing"), "");
}

TEST_F(MiniGameSettingsReaderTest, PairsAreReadAndRequired)
{
    const MiniGameSettingsReader reader = Reader();
    const velko::math::Vector2 offset = reader.float_pair("@offset");
    EXPECT_EQ(offset.x, 1.5f);
    EXPECT_EQ(offset.y, -2.0f);
    // "40;30" splits on ";" into x = 40, y = 30.
    EXPECT_EQ(reader.int_pair("@size"), (velko::math::Point2<std::int32_t>{40, 30}));
    EXPECT_EQ(reader.int_pair("board/@start"), (velko::math::Point2<std::int32_t>{6, 8}));

    const std::string file = " in " + m_path + ": ";
    // Unlike scalar reads, a missing pair has no default and throws.
    EXPECT_EQ(RuntimeError([&] { reader.float_pair("@missing"); }),
              "Bad mini-game setting: mini_games/lock/@missing" + file + "a required pair is missing");
    // "40" has no ";", so it is rejected as not being a pair.
    EXPECT_EQ(RuntimeError([&] { reader.int_pair("@no_pair"); }),
              "Bad mini-game setting: mini_games/lock/@no_pair" + file +
                  "\"40\" is not a pair of numbers separated by \";\"");
}

TEST_F(MiniGameSettingsReaderTest, ConversionErrorsKeepTheirTextAndNameKeyAndFile)
{
    const MiniGameSettingsReader reader = Reader();
    struct Case {
        const char* what;
        std::function<void()> read;
        std::string expected;
    };
    // Conversion messages end with the file name, with no ": " and no reason after it, unlike the
    // pair and range texts.
    const std::string file = " in " + m_path;
    const Case cases[] = {
        {"float", [&] { reader.float_value("@bad_number"); },
         "Cannot convert value to float: mini_games/lock/@bad_number" + file},
        {"int", [&] { reader.int_value("@bad_int"); }, "Cannot convert value to Int: mini_games/lock/@bad_int" + file},
        {"unsigned", [&] { reader.uint_value("@negative"); },
         "Cannot convert value to UInt: mini_games/lock/@negative" + file},
        {"bool", [&] { reader.bool_value("@name"); }, "Cannot convert value to bool: mini_games/lock/@name" + file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test_support::error_text<std::domain_error>(c.read), c.expected);
    }
}

TEST_F(MiniGameSettingsReaderTest, RangeChecksPassTheValueOrNameKeyAndFile)
{
    const MiniGameSettingsReader reader = Reader();
    // A passing check returns the value unchanged, so a check can wrap a read directly.
    EXPECT_EQ(reader.above_zero("@speed", 2.5f), 2.5f);
    EXPECT_EQ(reader.above_zero("@rows", 3), 3);
    EXPECT_EQ(reader.at_least("@rows", 3, 3), 3);
    // The bound is exclusive: 0 is below 1, so the check passes.
    EXPECT_EQ(reader.index_below("@rows", 0, 1), 0);

    struct Case {
        const char* key;
        std::function<void()> check;
        const char* what;
    };
    // Each case names the key that the message must quote. "@negative" appears twice because both
    // above_zero and index_below are checked on it.
    const Case cases[] = {
        {"@zero", [&] { reader.above_zero("@zero", reader.float_value("@zero")); }, "0 is not above 0"},
        {"@negative", [&] { reader.above_zero("@negative", reader.int_value("@negative")); }, "-1 is not above 0"},
        {"@rows", [&] { reader.at_least("@rows", 3, 4); }, "3 is less than 4"},
        {"@count", [&] { reader.index_below("@count", 7, 7); }, "index 7 is not below 7"},
        {"@negative", [&] { reader.index_below("@negative", -1, 7); }, "index -1 is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RuntimeError(c.check), std::string("Bad mini-game setting: mini_games/lock/") + c.key + " in " +
                                             m_path + ": " + c.what);
    }
}

} } // namespace
