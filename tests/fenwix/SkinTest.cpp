// The skins: flattening their files, the readers with the property override and their text forms,
// texts and replacements, pictures by file with their caches, the resource lookups, and the module's
// set-up of the two skins.
#include "SkinModuleReset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/PropertyManager.h"
#include "fenwix/AnimationData.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/SharedImage.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/game/SkinServices.h"
#include "support/Sanitizers.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace logic = velko::game::logic;
using fenwix::Skin;
using velko::math::Dimensions2;
using velko::math::Point2;

// Counts the picture loads the skin asks for; a path starting with "throw/" raises.
class CountingApp : public Zest::ZestAppBase {
public:
    Zest::DDImage* LoadDDImage(const std::string& path, bool analyse) override
    {
        ++loads;
        if (path.rfind("throw/", 0) == 0)
            throw std::runtime_error("the loader failed");
        return ZestAppBase::LoadDDImage(path, analyse);
    }
    std::atomic<int> loads{0};
};

// A skin over files in the working folder (work/), the two property managers in place and the
// module's state put back afterwards.
class SkinTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::current_path(work_path(""));
        fenwix::set_property_manager(&m_common_properties);
        fenwix::set_user_property_manager(&m_user_properties);
    }

    void TearDown() override
    {
        test_support::reset_skin_module();
        fenwix::set_property_manager(nullptr);
        fenwix::set_user_property_manager(nullptr);
        FreshLogTest::TearDown();
    }

    // A file below the working folder, its folders made.
    void Put(const std::string& relative, const std::string& content)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        write_file(path.string(), content);
    }

    // A skin of the values (a resources skin unless common).
    std::unique_ptr<Skin> MakeSkin(const std::string& xml, bool common = false)
    {
        Put("skin.xml", xml);
        auto skin = std::make_unique<Skin>(common, "en", nullptr);
        skin->read_values("skin.xml");
        return skin;
    }

    // The text of the property in the manager of the skin kind; "<none>" when missing.
    std::string Property(bool common, const std::string& group, const std::string& name) const
    {
        const auto& manager = common ? m_common_properties : m_user_properties;
        const auto found = manager.find_group(group);
        if (!found)
            return "<none>";
        const auto property = found->find(name);
        return property ? property->value() : "<none>";
    }

    void SetProperty(bool common, const std::string& group, const std::string& name, const std::string& text)
    {
        auto& manager = common ? m_common_properties : m_user_properties;
        auto found = manager.find_group(group);
        if (!found)
            found = manager.create_group(group);
        found->add_property(std::make_shared<velko::properties::Property>(&manager, name, text));
    }

    fenwix::FenwixPropertyManager m_common_properties;
    fenwix::FenwixPropertyManager m_user_properties;
};

// A 4 x 2 picture as a PNG.
void WritePng(const std::string& path, std::uint32_t colour = 0xFF102030u)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Zest::ImageLib::Image picture;
    ASSERT_TRUE(picture.Create(4, 2));
    for (int i = 0; i < 8; ++i)
        picture.GetBits()[i] = colour;
    ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path, &picture));
}

// ---- Flattening ------------------------------------------------------------------------------

TEST_F(SkinTest, FlatteningKeysAttributesByTheirTagPathsAndTextsByTheirTags)
{
    const auto skin = MakeSkin("<menu x=\"1\"><ok x=\"2\" y=\"3\"/><ok x=\"4\"/><title>Hi</title>"
                               "<broken a=\"5\"/><oops></menu>");
    EXPECT_EQ(skin->attribute("menu/ok", "x"), "4");  // the later one replaces
    EXPECT_EQ(skin->attribute("menu/ok", "y"), "3");
    // The outermost tag's attributes start with "/": the path "menu" does not find them.
    EXPECT_EQ(skin->attribute("menu", "x"), "");
    EXPECT_EQ(skin->attribute("", "menu/@x"), "");
    EXPECT_EQ(skin->values().count("/menu/@x"), 1u);
    EXPECT_EQ(skin->values().at("menu/title"), "Hi");
    // What precedes the XML error stays.
    EXPECT_EQ(skin->attribute("menu/broken", "a"), "5");

    Skin missing(false, "en", nullptr);
    missing.read_values("no such file.xml");
    EXPECT_TRUE(missing.values().empty());
}

TEST_F(SkinTest, FlatteningInAnyKeyOrderKeepsEveryKeyAndTheLastValueOfEach)
{
    // Tags after, before and between the keys already read, repeated ones, and a second file read
    // into the same skin that replaces some values and adds keys before and after all others.
    const auto skin = MakeSkin("<m><b x=\"1\" y=\"2\"/><a z=\"3\"/><c w=\"4\"/><b1 x=\"5\"/><b x=\"6\"/>"
                               "<a>t1</a><b0 y=\"7\"/><a z=\"8\" q=\"9\"/></m>");
    Put("more.xml", "<m><b x=\"10\"/><A v=\"11\"/><zz v=\"12\"/><a q=\"13\"/></m>");
    skin->read_values("more.xml");
    const std::map<std::string, std::string> expected = {
        {"m/A/@v", "11"}, {"m/a", "t1"},     {"m/a/@q", "13"}, {"m/a/@z", "8"},  {"m/b/@x", "10"},
        {"m/b/@y", "2"},  {"m/b0/@y", "7"},  {"m/b1/@x", "5"}, {"m/c/@w", "4"},  {"m/zz/@v", "12"},
    };
    const std::map<std::string, std::string> values(skin->values().begin(), skin->values().end());
    EXPECT_EQ(values, expected);
}

// ---- Readers and the property override --------------------------------------------------------

TEST_F(SkinTest, ReadersRegisterTheSkinValuesInTheTextFormsOfTheProperties)
{
    for (const bool common : {false, true}) {
        SCOPED_TRACE(common ? "common" : "resources");
        const auto skin = MakeSkin("<menu><ok position=\"10;20\" color=\"255;0;0\" size=\"10 20\"/></menu>", common);
        EXPECT_EQ(skin->position("menu/ok"), (Point2<std::int32_t>{10, 20}));
        EXPECT_EQ(skin->color("menu/ok"), Zest::Color(255, 0, 0, 255));
        EXPECT_EQ(Property(common, "menu/ok", "position"), "10; 20");
        EXPECT_EQ(Property(common, "menu/ok", "color"), "255; 0; 0; 255");
        EXPECT_EQ(Property(!common, "menu/ok", "position"), "<none>");
        // Missing values are registered too.
        EXPECT_EQ(skin->dimensions("menu/ok"), (Dimensions2<std::int32_t>{0, 0}));
        EXPECT_EQ(Property(common, "menu/ok", "dimensions"), "0; 0");
        EXPECT_FALSE(skin->boolean("menu/ok", "hidden"));
        EXPECT_EQ(Property(common, "menu/ok", "hidden"), "false");
    }
}

TEST_F(SkinTest, PropertyTextsOverrideTheSkinAndNothingIsWritten)
{
    const auto skin = MakeSkin("<menu><ok position=\"1;2\" color=\"1;2;3\" x=\"1.5\" dimensions=\"1;2\"/></menu>");
    SetProperty(false, "menu/ok", "position", "5; 6");
    SetProperty(false, "menu/ok", "color", "10;20;30");
    SetProperty(false, "menu/ok", "x", "7.25");
    // The skin form would read "10 20" as (10, 0); the property form reads any one separator.
    SetProperty(false, "menu/ok", "dimensions", "10 20");
    m_user_properties.set_changed(false);
    EXPECT_EQ(skin->position("menu/ok"), (Point2<std::int32_t>{5, 6}));
    EXPECT_EQ(skin->color("menu/ok"), Zest::Color(10, 20, 30, 255));
    EXPECT_FLOAT_EQ(skin->float_value("menu/ok", "x"), 7.25f);
    EXPECT_EQ(skin->dimensions("menu/ok"), (Dimensions2<std::int32_t>{10, 20}));
    EXPECT_FALSE(m_user_properties.changed());
    EXPECT_EQ(Property(false, "menu/ok", "color"), "10;20;30");
    EXPECT_EQ(m_user_properties.find_group("menu/ok")->entries().size(), 4u);
}

TEST_F(SkinTest, ValuesMerelyReadAreNotSavedSoALaterEditOfTheSkinShows)
{
    for (const bool common : {false, true}) {
        SCOPED_TRACE(common ? "common" : "resources");
        const std::string file = work_path(common ? "properties.xml" : "properties_en.xml");
        std::filesystem::remove(file);
        const std::string first = "<menu><ok position=\"10;20\" color=\"1;2;3\" x=\"1.5\" s=\"a\"/></menu>";
        {
            fenwix::FenwixPropertyManager manager;
            manager.open(file);
            (common ? fenwix::set_property_manager : fenwix::set_user_property_manager)(&manager);
            const auto skin = MakeSkin(first, common);
            EXPECT_EQ(skin->position("menu/ok"), (Point2<std::int32_t>{10, 20}));
            EXPECT_EQ(skin->color("menu/ok"), Zest::Color(1, 2, 3, 255));
            EXPECT_FLOAT_EQ(skin->float_value("menu/ok", "x"), 1.5f);
            EXPECT_EQ(skin->string("menu/ok", "s"), "a");
            EXPECT_TRUE(skin->value_exist_at("menu/ok", "s"));
            EXPECT_FALSE(skin->boolean("menu/ok", "hidden"));
            // Registered for the editors, yet nothing to save.
            ASSERT_NE(manager.find_group("menu/ok"), nullptr);
            EXPECT_EQ(manager.find_group("menu/ok")->find("color")->value(), "1; 2; 3; 255");
            EXPECT_FALSE(manager.changed());
            manager.save_if_changed();
            EXPECT_FALSE(std::filesystem::exists(file));

            // The layout editor moves it: that is saved, and only that.
            manager.find_group("menu/ok")->find("position")->set_value("30; 40");
            manager.save_if_changed();
            (common ? fenwix::set_property_manager : fenwix::set_user_property_manager)(
                common ? &m_common_properties : &m_user_properties);
        }
        EXPECT_EQ(read_file(file), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n"
                                   "<menu>\r\n  <ok\r\n    position=\"30; 40\"\r\n  />\r\n</menu>\r\n\r\n");

        // The next run, after the skin was edited: the moved position stays, the rest is the skin's.
        fenwix::FenwixPropertyManager manager;
        manager.open(file);
        (common ? fenwix::set_property_manager : fenwix::set_user_property_manager)(&manager);
        const auto skin = MakeSkin("<menu><ok position=\"11;21\" color=\"4;5;6\" x=\"2.5\" s=\"b\"/></menu>", common);
        EXPECT_EQ(skin->position("menu/ok"), (Point2<std::int32_t>{30, 40}));
        EXPECT_EQ(skin->color("menu/ok"), Zest::Color(4, 5, 6, 255));
        EXPECT_FLOAT_EQ(skin->float_value("menu/ok", "x"), 2.5f);
        EXPECT_EQ(skin->string("menu/ok", "s"), "b");
        (common ? fenwix::set_property_manager : fenwix::set_user_property_manager)(
            common ? &m_common_properties : &m_user_properties);
    }
}

TEST_F(SkinTest, PairsAndColoursOfTheSkinTakeOneSeparator)
{
    struct Case {
        const char* text;
        Point2<std::int32_t> pair;
        Zest::Color colour;
    };
    const Case cases[] = {
        {"10;20", {10, 20}, Zest::Color(0, 0, 0, 255)},
        {" 10 ; 20", {10, 20}, Zest::Color(0, 0, 0, 255)},
        {"10 20", {10, 0}, Zest::Color(0, 0, 0, 255)},  // the "2" is the separator
        {"10", {0, 0}, Zest::Color(0, 0, 0, 255)},
        {"1;2;3", {0, 0}, Zest::Color(1, 2, 3, 255)},
        {"1;2;3;4", {0, 0}, Zest::Color(1, 2, 3, 4)},
        {"1;2;3;4;5;6", {0, 0}, Zest::Color(1, 2, 3, 4)},
        {"-1,+2", {-1, 2}, Zest::Color(0, 0, 0, 255)},
        {"99999999999;1", {0, 0}, Zest::Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without property managers: the skin's own forms alone.
        fenwix::set_user_property_manager(nullptr);
        const auto skin = MakeSkin(std::string("<a><b offset=\"") + c.text + "\" color=\"" + c.text + "\"/></a>");
        EXPECT_EQ(skin->offset("a/b"), c.pair);
        EXPECT_EQ(skin->color("a/b"), c.colour);
    }
}

TEST_F(SkinTest, BooleansAreTrueOnlyForTrueInAnyCase)
{
    const auto skin = MakeSkin("<a><b t1=\"TRUE\" t2=\"yes\" t3=\" true\" t4=\"True\" t5=\"\"/></a>");
    const std::map<std::string, bool> cases{{"t1", true}, {"t2", false}, {"t3", false}, {"t4", true},
                                            {"t5", false}, {"missing", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(skin->boolean("a/b", name), expected) << name;
    EXPECT_EQ(Property(false, "a/b", "t5"), "false");
    EXPECT_EQ(Property(false, "a/b", "t4"), "true");
}

TEST_F(SkinTest, NumbersReadTheWholeTextWithoutTheLocaleAndClampIntoInts)
{
    const auto skin = MakeSkin("<a><b x=\"1.5\" y=\"1.5px\" y2=\"1.5px\" n=\"-2.7\" big=\"1e10\" small=\"-1e10\" e=\"\"/></a>");
    EXPECT_FLOAT_EQ(skin->float_value("a/b", "x"), 1.5f);
    EXPECT_EQ(skin->int_value("a/b", "n"), -2);
    EXPECT_EQ(skin->int_value("a/b", "big"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(skin->int_value("a/b", "small"), std::numeric_limits<std::int32_t>::min());
    EXPECT_FLOAT_EQ(skin->float_value("a/b", "missing", 2.0f), 2.0f);
    EXPECT_EQ(Property(false, "a/b", "missing"), "2");
    EXPECT_EQ(skin->int_value("a/b", "y2", 7), 7);

    for (const std::string name : {"y", "e", "none"}) {
        try {
            skin->float_value("a/b", name);
            ADD_FAILURE() << name << ": no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Attempt to read incorrect value of parameter '" + name + "' on a path 'a/b'");
        }
    }
    // A property that is not a number raises even with a default.
    SetProperty(false, "a/b", "p", "lots");
    EXPECT_THROW(skin->float_value("a/b", "p", 1.0f), std::runtime_error);
}

TEST_F(SkinTest, WithoutPropertyManagersValuesComeStraightFromTheFile)
{
    fenwix::set_property_manager(nullptr);
    fenwix::set_user_property_manager(nullptr);
    const auto skin = MakeSkin("<a><b x=\"0.123456789\" position=\"3;4\" s=\"text\"/></a>");
    EXPECT_EQ(skin->float_value("a/b", "x"), 0.123456789f);  // not rounded through a property text
    EXPECT_EQ(skin->position("a/b"), (Point2<std::int32_t>{3, 4}));
    EXPECT_EQ(skin->string("a/b", "s"), "text");
    EXPECT_TRUE(skin->value_exist_at("a/b", "s"));
    EXPECT_TRUE(m_user_properties.groups().empty());
}

// Keys short and long (past what the lookup puts together on the stack) are found whole: neither a
// key that only begins like a value's nor one that goes on past it finds it.
TEST_F(SkinTest, ValuesAreFoundByTheirWholeKeysShortAndLong)
{
    fenwix::set_property_manager(nullptr);
    fenwix::set_user_property_manager(nullptr);
    const std::string deep(90, 'd');
    const std::string long_name(80, 'n');
    const auto skin = MakeSkin("<a><b x=\"1\" xy=\"2\"/><" + deep + " " + long_name + "=\"3\" " + long_name +
                               "z=\"4\"/></a>");
    const struct {
        std::string path, name;
        bool found;
        float value;
    } cases[] = {
        {"a/b", "x", true, 1.0f},
        {"a/b", "xy", true, 2.0f},
        {"a/b", "xyz", false, 0.0f},
        {"a/" + deep, long_name, true, 3.0f},
        {"a/" + deep, long_name + "z", true, 4.0f},
        {"a/" + deep, long_name.substr(1), false, 0.0f},
        {"a/" + deep, long_name + "zz", false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size() + c.name.size());
        ASSERT_EQ(skin->value_exist_at(c.path, c.name), c.found);
        if (c.found) {
            EXPECT_EQ(skin->float_value(c.path, c.name), c.value);
        }
    }
}

TEST_F(SkinTest, ValueExistFindsPropertiesAndSkinValuesAndCreatesNothingForMissingOnes)
{
    const auto skin = MakeSkin("<menu><ok size=\"3\"/></menu>", true);
    EXPECT_THROW(skin->value_exist("menu/ok/size"), std::runtime_error);
    EXPECT_FALSE(skin->value_exist_at("menu/ok", "width"));
    EXPECT_EQ(m_common_properties.find_group("menu/ok"), nullptr);

    EXPECT_TRUE(skin->value_exist("menu/ok/@size"));
    EXPECT_EQ(Property(true, "menu/ok", "size"), "3");
    // A property held by the other manager moves over and counts.
    SetProperty(false, "menu/ok", "width", "8");
    EXPECT_TRUE(skin->value_exist_at("menu/ok", "width"));
    EXPECT_EQ(Property(true, "menu/ok", "width"), "8");
    EXPECT_EQ(Property(false, "menu/ok", "width"), "<none>");
}

// ---- Paths, texts and replacements ------------------------------------------------------------

TEST_F(SkinTest, DataPathsPutTheDataFolderInFrontAndReplaceEveryKey)
{
    const auto skin = MakeSkin("<a><b path=\"images/%n%_%n%.png\"/></a>");
    fenwix::set_data_folder("game/data/");
    EXPECT_EQ(skin->data_path("a/b"), "game/data/images/%n%_%n%.png");
    EXPECT_EQ(skin->data_path_with("a/b", {{"%n%", "x"}, {".png", ".jpg"}}), "game/data/images/x_x.jpg");
    // A value that holds its key ends.
    EXPECT_EQ(skin->data_path_with("a/b", {{"%n%", "<%n%>"}}), "game/data/images/<%n%>_<%n%>.png");
}

TEST_F(SkinTest, TextsReplaceTheirPlaceholdersAndMissingKeysComeBackWidened)
{
    Put("en.xml", "<menu><hello>Hello, %name%! %name%?</hello><loop>ab</loop></menu>");
    Skin skin(false, "en", nullptr);
    skin.read_texts("en.xml");
    EXPECT_TRUE(skin.has_text("menu/hello"));
    EXPECT_EQ(skin.text_with("menu/hello", {{u"%name%", u"Ada"}}), u"Hello, Ada! Ada?");
    EXPECT_EQ(skin.text_with("menu/missing", {{u"missing", u"x"}}), u"menu/x");
    // Each pair in key order; a self-holding value is not searched again; an empty key changes nothing.
    EXPECT_EQ(skin.text_with("menu/loop", {{u"a", u"aa"}, {u"b", u"ab"}, {u"", u"z"}}), u"aaab");
    EXPECT_EQ(skin.text_with("menu/loop", {{u"ab", u"b"}, {u"bb", u"c"}}), u"b");
    // A missing key is widened through Windows-1251: its Cyrillic letters come back as letters.
    EXPECT_EQ(skin.text("\xCF\xF0\xE8\xE2\xE5\xF2"), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_FALSE(skin.has_text("\xCF\xF0\xE8\xE2\xE5\xF2"));
}

// Values holding the keys of later pairs still lead on to them; but a text they would multiply past
// 64 Ki characters stops growing there, named in the log.
TEST_F(SkinTest, ReplacementsThatMultiplyTheTextStopAtTheLimit)
{
    Put("en.xml", "<menu><chain>%a%.</chain><grow>%a%</grow></menu>");
    Skin skin(false, "en", nullptr);
    skin.read_texts("en.xml");
    EXPECT_EQ(skin.text_with("menu/chain", {{u"%a%", u"[%b%]"}, {u"%b%", u"x"}}), u"[x].");

    std::u16string forty_b, forty_c, forty_d;
    for (int i = 0; i < 40; ++i) {
        forty_b += u"%b%";
        forty_c += u"%c%";
        forty_d += u"%d%";
    }
    const std::u16string grown = skin.text_with(
        "menu/grow", {{u"%a%", forty_b}, {u"%b%", forty_c}, {u"%c%", forty_d}, {u"%d%", u"0123456789"}});
    EXPECT_LE(grown.size(), std::size_t{1} << 16);
    EXPECT_GT(grown.size(), std::size_t{1} << 15);
    EXPECT_NE(log_text().find("menu/grow: the replacements make the text longer than 65536 characters"),
              std::string::npos)
        << log_text();

    const auto paths = MakeSkin("<a><b path=\"%a%\"/></a>");
    const std::string path = paths->data_path_with(
        "a/b", {{"%a%", std::string(forty_b.begin(), forty_b.end())},
                {"%b%", std::string(forty_c.begin(), forty_c.end())},
                {"%c%", std::string(forty_d.begin(), forty_d.end())},
                {"%d%", "0123456789"}});
    EXPECT_LE(path.size(), fenwix::data_folder().size() + (std::size_t{1} << 16));
}

// ---- Pictures by file -------------------------------------------------------------------------

class SkinPictureTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        m_app = std::make_unique<CountingApp>();
    }
    void TearDown() override
    {
        m_app.reset();
        SkinTest::TearDown();
    }
    std::unique_ptr<CountingApp> m_app;
};

TEST_F(SkinPictureTest, APathLoadsOnceUnlessUncachedAndAFailureIsRemembered)
{
    WritePng(work_path("pic.png"));
    Skin skin(false, "en", nullptr);
    const Zest::SharedImageHandle first = skin.animation("pic.png", false);
    ASSERT_NE(first.GetImage(), nullptr);
    EXPECT_EQ(first.GetImage()->mWidth, 4);
    EXPECT_EQ(skin.animation("pic.png", false).GetImage(), first.GetImage());
    EXPECT_EQ(skin.animation("pic.png", true).GetImage(), first.GetImage());  // a hit is a hit
    EXPECT_EQ(m_app->loads, 1);

    skin.animation("other/pic.png", true);
    skin.animation("other/pic.png", true);
    EXPECT_EQ(m_app->loads, 3);

    // A failed path is cached as empty (the language folder's form is tried first).
    EXPECT_EQ(skin.animation("data/none.png", false).GetImage(), nullptr);
    const int after_failure = m_app->loads;
    EXPECT_EQ(skin.animation("data/none.png", false).GetImage(), nullptr);
    EXPECT_EQ(m_app->loads, after_failure);
}

TEST_F(SkinPictureTest, TheLanguageFolderComesFirst)
{
    fenwix::set_skin_language("en");
    WritePng(work_path("data/images/flag.png"), 0xFF0000FFu);
    WritePng(work_path("data/en/images/flag.png"), 0xFFFF0000u);
    Skin skin(false, "en", nullptr);
    const Zest::SharedImageHandle flag = skin.animation("data/images/flag.png", false);
    ASSERT_NE(flag.GetImage(), nullptr);
    auto* image = dynamic_cast<Zest::MemoryImage*>(flag.GetImage());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetBits()[0] & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(SkinPictureTest, AHandleOutlivesTheCacheAndTheSkin)
{
    WritePng(work_path("pic.png"));
    auto skin = std::make_unique<Skin>(false, "en", nullptr);
    Zest::SharedImageHandle held = skin->image_file("pic.png", false);
    Zest::SharedImageHandle assigned;
    assigned = held;
    Zest::Image* image = held.GetImage();
    ASSERT_NE(image, nullptr);
    skin->clear_image_cache();
    EXPECT_NE(skin->animation("pic.png", false).GetImage(), image);  // loaded anew
    skin.reset();
    held.Release();
    EXPECT_EQ(assigned.GetImage(), image);
    EXPECT_EQ(assigned.GetImage()->mWidth, 4);  // still alive
}

TEST_F(SkinPictureTest, ReleasingUnheldPicturesDropsOnlyThoseNoHandleHolds)
{
    WritePng(work_path("held.png"));
    WritePng(work_path("let_go.png"));
    Skin skin(false, "en", nullptr);
    Zest::SharedImageHandle held = skin.animation("held.png", false);
    Zest::SharedImageHandle copy = held;
    ASSERT_NE(held.GetImage(), nullptr);
    ASSERT_NE(skin.animation("let_go.png", false).GetImage(), nullptr);  // the handle goes at once
    EXPECT_EQ(skin.animation("data/none.png", false).GetImage(), nullptr);
    const int loads = m_app->loads;

    skin.release_unheld_images();
    EXPECT_TRUE(skin.image_cached("held.png"));
    EXPECT_FALSE(skin.image_cached("let_go.png"));
    EXPECT_TRUE(skin.image_cached("data/none.png"));  // a failure is still not tried again
    EXPECT_EQ(skin.animation("held.png", false).GetImage(), held.GetImage());
    EXPECT_EQ(skin.animation("data/none.png", false).GetImage(), nullptr);
    EXPECT_EQ(m_app->loads, loads);

    // Held by one handle of two, the picture stays; once no handle holds it, it goes.
    copy.Release();
    skin.release_unheld_images();
    EXPECT_TRUE(skin.image_cached("held.png"));
    held.Release();
    skin.release_unheld_images();
    EXPECT_FALSE(skin.image_cached("held.png"));

    // Asked for again, a released picture loads anew.
    ASSERT_NE(skin.animation("let_go.png", false).GetImage(), nullptr);
    EXPECT_EQ(m_app->loads, loads + 1);
}

// The process's resident memory in bytes (Linux).
std::int64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// Only a gone level or mini-game has the free memory given back, once, when the next one opens; the
// release of the pictures left behind does not walk the heap, nor does a dialog that went.
TEST(FreeMemoryTest, AGoneLevelHasTheFreeMemoryGivenBackOnceWhenTheNextOpens)
{
    fenwix::give_back_memory_left_behind();  // whatever an earlier test left noted
    const std::uint64_t before = fenwix::free_memory_given_back();
    fenwix::note_screen_gone();
    fenwix::release_pictures_left_behind();
    fenwix::give_back_memory_left_behind();
    EXPECT_EQ(fenwix::free_memory_given_back(), before);

    fenwix::note_level_gone();
    fenwix::release_pictures_left_behind();
    EXPECT_EQ(fenwix::free_memory_given_back(), before);  // not with the pictures
    fenwix::give_back_memory_left_behind();
    EXPECT_EQ(fenwix::free_memory_given_back(), before + 1);
    fenwix::give_back_memory_left_behind();
    EXPECT_EQ(fenwix::free_memory_given_back(), before + 1);
}

#if defined(__GLIBC__)
// Blocks a level freed in the middle of the heap stay resident with the allocator until they are given
// back: 32 MB of 32 KB blocks (below the size the allocator maps by itself), each cut down in place to
// its first bytes, so that every freed rest lies between two held heads and none joins the heap's top,
// leave the process's resident memory once the memory a gone level left behind is given back.
TEST(FreeMemoryTest, TheBlocksALevelFreedLeaveTheResidentMemory)
{
    SEEKSCAPE_SKIP_HEAP_TEST_UNDER_SANITIZERS();
    fenwix::give_back_memory_left_behind();
    constexpr std::size_t block = 32 * 1024;
    constexpr std::size_t count = 1024;
    std::vector<char*> blocks;
    blocks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char* bytes = static_cast<char*>(std::malloc(block));
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, int(i & 0x7f) + 1, block);
        blocks.push_back(bytes);
    }
    for (char*& bytes : blocks) {
        char* head = static_cast<char*>(std::realloc(bytes, 64));
        ASSERT_NE(head, nullptr);
        bytes = head;
    }
    const std::int64_t freed = ResidentBytes();
    fenwix::note_level_gone();
    fenwix::release_pictures_left_behind();
    fenwix::give_back_memory_left_behind();
    const std::int64_t released = ResidentBytes();
    volatile char sink = 0;
    for (char* head : blocks) {
        sink = sink + head[32];
        std::free(head);
    }
    ASSERT_GT(freed, 0);
    EXPECT_GT(freed - released, std::int64_t(block * count / 2)) << freed << " then " << released;
}
#endif

TEST_F(SkinPictureTest, ImageFileNeverThrowsAndWorkersLoadAPathOnce)
{
    Skin skin(false, "en", nullptr);
    EXPECT_EQ(skin.image_file("throw/pic.png", false).GetImage(), nullptr);
    EXPECT_NE(log_text().find("the loader failed"), std::string::npos);

    WritePng(work_path("shared.png"));
    const int before = m_app->loads;
    std::vector<std::thread> workers;
    std::vector<Zest::Image*> seen(4);
    for (std::size_t i = 0; i < seen.size(); ++i)
        workers.emplace_back([&skin, &seen, i] { seen[i] = skin.image_file("shared.png", false).GetImage(); });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(m_app->loads - before, 1);
    for (Zest::Image* image : seen)
        EXPECT_EQ(image, seen[0]);
}

TEST_F(SkinPictureTest, FrameTablesComeFromTheFrameFileElseFromTheCels)
{
    WritePng(work_path("strip.png"));
    WritePng(work_path("plain.png"));
    const std::vector<fenwix::AnimationFrame> frames{{1, 2, 0, 0, 2, 2}, {0, 0, 2, 0, 4, 2}};
    Put("strip_anim.dat", fenwix::anim_file_bytes(frames, {3, 3}));
    Skin skin(false, "en", nullptr);

    const auto strip = skin.animation_data_cached("strip.png", false);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->frames(), frames);
    EXPECT_EQ(skin.animation_data_cached("strip.png", false), strip);

    const Zest::SharedImageHandle plain = skin.animation("plain.png", false);
    plain.GetImage()->mNumCols = 2;
    const auto cels = skin.animation_data(*plain.GetImage(), false);
    EXPECT_EQ(cels->frame_count(), 2);
    EXPECT_EQ(skin.animation_data(*plain.GetImage(), false), cels);
    EXPECT_NE(skin.animation_data(*plain.GetImage(), true), nullptr);

    // A picture without a file name gets a fresh table each time.
    Zest::MemoryImage nameless;
    EXPECT_NE(skin.animation_data(nameless, false), skin.animation_data(nameless, false));
    EXPECT_EQ(skin.animation_data_cached("missing.png", false), nullptr);
}

// ---- Resources and the module -----------------------------------------------------------------

TEST_F(SkinPictureTest, LoadingAGroupThatFailsLogsAndRaisesTheManagersText)
{
    WritePng(work_path("pics/ok.png"));
    Put("res.xml", "<ResourceManifest><Resources id=\"G\"><SetDefaults path=\"pics\"/>"
                   "<Image path=\"ok.png\"/><Image path=\"gone.png\"/></Resources></ResourceManifest>");
    fenwix::ResourceManager resources(m_app.get());
    fenwix::set_resources_file("res.xml");
    fenwix::create_skin(&resources);
    Skin& skin = *fenwix::skin();
    try {
        skin.load_resources("G");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to load image: pics/gone.png");
    }
    EXPECT_NE(log_text().find("Failed to load image: pics/gone.png"), std::string::npos);
    EXPECT_NE(skin.find_image("ok"), nullptr);
    EXPECT_EQ(skin.find_image("gone"), nullptr);
    EXPECT_THROW(skin.image("gone"), std::runtime_error);
    EXPECT_EQ(skin.find_font("none"), nullptr);
    EXPECT_THROW(skin.font("none"), std::runtime_error);
}

TEST_F(SkinTest, TheLocalizedManifestTakesTheLanguageBeforeTheNamesLastDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"data/resources.xml", "data/resources_en.xml"},
        {"resources.xml", "resources_en.xml"},
        {"data/v1.2/resources", "data/v1.2/resources_en"},
        {"data\\res.tar.xml", "data\\res.tar_en.xml"},
    };
    for (const auto& [path, localized] : cases)
        EXPECT_EQ(fenwix::localized_resources_file(path, "en"), localized);
}

TEST_F(SkinTest, CreatedSkinsAreInstalledForTheLevelModelAndDestroyedOnes)
{
    Put("skin_en.xml", "<menu><ok x=\"1\"/></menu>");
    Put("en.xml", "<menu><ok>OK</ok></menu>");
    Put("common.xml", "<menu><game score_initial=\"12\"/></menu>");
    fenwix::set_skin_file("skin_en.xml");
    fenwix::set_skin_language("en");
    fenwix::set_skin_texts_file("en.xml");
    fenwix::set_common_skin_file("common.xml");
    fenwix::set_resources_file("");
    fenwix::create_skin(nullptr);
    fenwix::create_common_skin(nullptr);

    ASSERT_NE(fenwix::skin(), nullptr);
    EXPECT_EQ(logic::skin().get(), fenwix::skin());
    EXPECT_EQ(logic::common_skin().get(), fenwix::common_skin());
    EXPECT_EQ(fenwix::skin()->language(), "en");
    EXPECT_FALSE(fenwix::skin()->common());
    EXPECT_TRUE(fenwix::common_skin()->common());
    EXPECT_EQ(logic::skin()->text("menu/ok"), u"OK");
    EXPECT_EQ(logic::common_skin()->int_value("menu/game", "score_initial"), 12);
    EXPECT_TRUE(fenwix::common_skin()->texts().empty());

    fenwix::destroy_skin();
    EXPECT_EQ(fenwix::skin(), nullptr);
    EXPECT_EQ(logic::skin(), nullptr);
    EXPECT_NE(logic::common_skin(), nullptr);
}

} } // namespace
