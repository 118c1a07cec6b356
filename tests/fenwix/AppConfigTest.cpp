#include "fenwix/AppConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "fenwix/PathManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
namespace fenwix = velko::fenwix;

// Settings as the application declares them: two of the application store, two of the user store.
fenwix::ConfigValueReadOnly<float> s_dt("app/@dt", 0.032f);
fenwix::ConfigValueReadOnly<bool> s_debug_keys("debug/@debug_keys", false);
fenwix::UserConfigValueReadOnly<int> s_volume("sound/@volume", 80);
fenwix::UserConfigValue<bool> s_full_screen("screen/@full_screen", true);
// One in a node of this test's own, which no other source declares.
fenwix::ConfigValueReadOnly<int> s_probe("app_config_test/@probe", 7);

// Each test starts as a fresh program would: empty stores, paths not worked out, a temporary program
// folder (prog/) whose writes land in the overlay below XDG_CONFIG_HOME (config/seekscape/).
class AppConfigTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        fresh_start();
    }
    void TearDown() override
    {
        fresh_start();
        FreshLogTest::TearDown();
    }

    static void fresh_start()
    {
        fenwix::detail::reset_paths_for_tests();
        velko::app_config().reset_for_tests();
        velko::user_config().reset_for_tests();
    }

    std::string program_file(const std::string& name) const { return at("prog/config/" + name); }
    std::string overlay_file(const std::string& name) const { return at("config/seekscape/config/" + name); }

    static velko::ConfigStore loaded(const std::string& path)
    {
        velko::ConfigStore store;
        EXPECT_TRUE(store.load(path)) << path;
        return store;
    }

    // A file gives an element's attributes in name order, a store keeps them in the order they came;
    // which sources a program links (and so which settings it registers, and in what order) is the
    // linker's choice.
    static velko::ConfigStore::Nodes in_name_order(velko::ConfigStore::Nodes nodes)
    {
        for (auto& node : nodes)
            std::sort(node.second.begin(), node.second.end());
        return nodes;
    }

    static std::size_t attribute_count(const velko::ConfigStore& store)
    {
        std::size_t count = 0;
        for (const auto& node : store.nodes())
            count += node.second.size();
        return count;
    }

    // Distinct keys: the application's own source declares some of the values above too.
    static std::size_t registered_keys(const velko::ConfigStore& store)
    {
        std::set<std::string> keys;
        for (const fenwix::BasicConfigValue* value : store.values())
            keys.insert(value->key());
        return keys.size();
    }

    static void make_old(const std::string& path)
    {
        sfs::last_write_time(path, sfs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    }

    static void write_into_folder(const std::string& path, const std::string& text)
    {
        sfs::create_directories(sfs::path(path).parent_path());
        write_file(path, text);
    }

    static void replace(std::string& text, const std::string& from, const std::string& to)
    {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in\n" << text;
        text.replace(at, from.size(), to);
    }
};

TEST_F(AppConfigTest, PathsFollowTheConfigurationNameAndThePostfix)
{
    struct Case {
        bool rename;
        const char* name;
        const char* postfix;
        const char* app;      // below the root
        const char* local;
        const char* user;
    };
    const Case cases[] = {
        {false, "", "", "prog/config/config.cfg.xml", "prog/config/config_user.cfg.xml",
         "prog/config/config_user.cfg.xml"},
        {true, "game", "Makers/Game", "prog/config/game.cfg.xml", "prog/config/game_user.cfg.xml",
         "data/Makers/Game/config/game_user.cfg.xml"},
        // Without a name the user file takes the program's base name.
        {true, "", "", "prog/config/.cfg.xml", "prog/config/_user.cfg.xml",
         "prog/config/seekscape_user.cfg.xml"},
    };
    for (const Case& c : cases) {
        fresh_start();
        if (*c.postfix)
            fenwix::set_path_postfix(c.postfix);
        fenwix::AppConfig config;
        if (c.rename)
            config.set_config_name(c.name);
        EXPECT_EQ(config.app_config_path(), at(c.app)) << c.name;
        EXPECT_EQ(config.local_user_config_path(), at(c.local)) << c.name;
        EXPECT_EQ(config.user_config_path(), at(c.user)) << c.name;

        // Worked out once: a later name changes no path.
        config.set_config_name("later");
        EXPECT_EQ(config.app_config_path(), at(c.app)) << c.name;
        EXPECT_EQ(config.user_config_path(), at(c.user)) << c.name;
    }
}

TEST_F(AppConfigTest, TheFirstStartWritesBothFilesWithEveryDefault)
{
    fenwix::AppConfig config;
    config.load_configuration();

    // The program's folder is never written: both files land in its overlay.
    EXPECT_FALSE(sfs::exists(at("prog/config")));
    ASSERT_TRUE(sfs::exists(overlay_file("config.cfg.xml")));
    ASSERT_TRUE(sfs::exists(overlay_file("config_user.cfg.xml")));

    const velko::ConfigStore app = loaded(config.app_config_path());
    EXPECT_EQ(in_name_order(app.nodes()), in_name_order(velko::app_config().nodes()));
    EXPECT_EQ(attribute_count(app), registered_keys(velko::app_config()));  // one attribute per key
    EXPECT_EQ(app.get("app/@dt"), "0.032");
    EXPECT_EQ(app.get("debug/@debug_keys"), "false");
    EXPECT_EQ(app.get("campaign_screen/@draw_level_dynamic_shine"), "false");  // declared in the library

    const velko::ConfigStore user = loaded(config.user_config_path());
    EXPECT_EQ(in_name_order(user.nodes()), in_name_order(velko::user_config().nodes()));
    EXPECT_EQ(attribute_count(user), registered_keys(velko::user_config()));
    EXPECT_EQ(user.get("screen/@full_screen"), "true");
    EXPECT_EQ(user.get("sound/@volume"), "80");
    EXPECT_FALSE(user.exists("app/@dt"));  // each store's keys in its own file
    EXPECT_FALSE(app.exists("sound/@volume"));

    EXPECT_EQ(s_dt.value(), 0.032f);
    EXPECT_EQ(s_volume.value(), 80);
    const std::string log = log_text();
    EXPECT_NE(log.find("Cannot load application configuration file"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot load user configuration file"), std::string::npos) << log;
}

TEST_F(AppConfigTest, ACompleteApplicationFileIsNotRewrittenAndOneMissingAttributeRewritesIt)
{
    // A complete file, as the first start writes it, now shipped in the program's folder.
    fenwix::AppConfig().load_configuration();
    std::string shipped = read_file(overlay_file("config.cfg.xml"));
    replace(shipped, "dt=\"0.032\"", "dt=\"0.05\"");
    sfs::remove_all(at("config/seekscape"));
    write_into_folder(program_file("config.cfg.xml"), shipped);

    fresh_start();
    fenwix::AppConfig().load_configuration();
    EXPECT_EQ(s_dt.value(), 0.05f);
    EXPECT_FALSE(sfs::exists(overlay_file("config.cfg.xml")));  // not written
    EXPECT_EQ(read_file(program_file("config.cfg.xml")), shipped);

    // One attribute gone: the whole store is written back, the missing key with its default.
    std::string incomplete = shipped;
    replace(incomplete, "  <app_config_test\r\n    probe=\"7\"/>\r\n", "");
    write_file(program_file("config.cfg.xml"), incomplete);
    fresh_start();
    fenwix::AppConfig().load_configuration();
    ASSERT_TRUE(sfs::exists(overlay_file("config.cfg.xml")));
    const std::string rewritten = read_file(overlay_file("config.cfg.xml"));
    EXPECT_NE(rewritten.find("  <app_config_test\r\n    probe=\"7\"/>\r\n"), std::string::npos) << rewritten;
    write_into_folder(at("shipped/config.cfg.xml"), shipped);
    EXPECT_EQ(loaded(overlay_file("config.cfg.xml")).nodes(), loaded(at("shipped/config.cfg.xml")).nodes());
    EXPECT_EQ(read_file(program_file("config.cfg.xml")), incomplete);

    // The rewritten file is complete: the next start leaves it alone.
    make_old(overlay_file("config.cfg.xml"));
    const auto written = sfs::last_write_time(overlay_file("config.cfg.xml"));
    fresh_start();
    fenwix::AppConfig().load_configuration();
    EXPECT_EQ(sfs::last_write_time(overlay_file("config.cfg.xml")), written);
    EXPECT_EQ(read_file(overlay_file("config.cfg.xml")), rewritten);
}

TEST_F(AppConfigTest, TheUserFileIsReadFromTheProgramsFolderWhenTheProductFolderHasNone)
{
    fenwix::set_path_postfix("Makers/Game");
    write_into_folder(program_file("config_user.cfg.xml"), "<root><sound volume=\"55\"/></root>");
    fenwix::AppConfig first;
    first.load_configuration();
    EXPECT_EQ(s_volume.value(), 55);
    const std::string product_file = at("data/Makers/Game/config/config_user.cfg.xml");
    ASSERT_EQ(first.user_config_path(), product_file);
    const velko::ConfigStore written = loaded(product_file);
    EXPECT_EQ(in_name_order(written.nodes()), in_name_order(velko::user_config().nodes()));
    EXPECT_EQ(written.get("sound/@volume"), "55");
    EXPECT_EQ(written.get("screen/@full_screen"), "true");
    EXPECT_EQ(log_text().find("Cannot load user configuration file"), std::string::npos);

    // Once the product folder has the file, it is the one read.
    std::string text = read_file(product_file);
    replace(text, "volume=\"55\"", "volume=\"60\"");
    write_file(product_file, text);
    fresh_start();
    fenwix::set_path_postfix("Makers/Game");
    fenwix::AppConfig().load_configuration();
    EXPECT_EQ(s_volume.value(), 60);
}

TEST_F(AppConfigTest, TheExitSavesTheUserStoreAsItStandsAndLeavesTheApplicationFile)
{
    fenwix::AppConfig config;
    config.load_configuration();
    make_old(overlay_file("config.cfg.xml"));
    const auto app_written = sfs::last_write_time(overlay_file("config.cfg.xml"));

    velko::user_config().set("screen/@full_screen", false);
    EXPECT_TRUE(config.save_user_configuration());
    EXPECT_EQ(loaded(config.user_config_path()).get("screen/@full_screen"), "0");
    EXPECT_EQ(sfs::last_write_time(overlay_file("config.cfg.xml")), app_written);
}

TEST_F(AppConfigTest, AUserValueThatDoesNotConvertStopsTheStart)
{
    write_into_folder(program_file("config_user.cfg.xml"), "<root><sound volume=\"loud\"/></root>");
    fenwix::AppConfig config;
    try {
        config.load_configuration();
        FAIL() << "no failure";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Cannot convert value to Int");
    }
}

} } // namespace
