// The game's named log channels: each is declared by the code that logs on it, so a ".log.ini"
// section of that name sets it apart from the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/FreshLogTest.h"
#include "base/Log.h"
#include "campaign/ProfilesList.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::Logger;

// The channels the game's parts log on, each with its name as written in a settings file.
const char* const kChannels[] = {
    "ScreenSystem",
    "Kavik.ScreenSystem",
    "Kavik.SessionController",
    "Kavik.SingleSessionController",
    "Tolvar.AnimationRenderer",
    "Tolvar.ObjDrawer",
    "Tolvar.ObjRenderer",
    "Tolvar.PlaceRenderer",
    "FenwixWrapper.PathManager",
    "FenwixWrapper.MessageEntry",
    "Logic.KeysHolder",
    "Core.Profiles",
    "Core.Session_Impl_",
};

class LogChannels : public test_support::FreshLogTest {
protected:
    LogChannels() : FreshLogTest("channels.bin") {}

    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::ofstream(root() / "prog" / "channels.bin") << "program";
    }

    // The settings file beside the program, read by the next line begun.
    void write_ini(const std::string& text)
    {
        std::ofstream(root() / "prog" / "channels.log.ini", std::ios::binary) << text;
        velko::detail::reset_logging_for_tests();
    }
};

TEST_F(LogChannels, EveryNamedChannelIsDeclaredAndItsOwnSectionTurnsItOff)
{
    for (const char* channel : kChannels) {
        SCOPED_TRACE(channel);
        const std::string other = channel == std::string(kChannels[0]) ? kChannels[1] : kChannels[0];
        // As the settings file's own example: verbosity 1 and up off everywhere, then this
        // channel's info off entirely and its errors too.
        write_ini("[*]\ninfo = -1\n[" + std::string(channel) + "]\ninfo -*\nerror = -*\n");

        // Before the first line nothing has read the settings: only a record that a logger of the
        // program is bound to has outlived the reset.
        const velko::ChannelLevels* declared = velko::find_channel_levels(channel);
        ASSERT_NE(declared, nullptr) << "no logger is declared on the channel";

        velko::info_log().line_for(other.c_str()) << "shown on the other channel" << std::endl;
        velko::info_log().line_for(channel) << "hidden info" << std::endl;
        velko::error_log().line_for(channel) << "hidden error" << std::endl;
        velko::warning_log().line_for(channel) << "still a warning" << std::endl;

        // The program's loggers hold this very record, which the settings changed.
        EXPECT_EQ(velko::find_channel_levels(channel), declared);
        EXPECT_EQ(declared->threshold[Logger::info], -1);
        EXPECT_EQ(declared->threshold[Logger::error], -1);
        const std::string log = log_text();
        EXPECT_NE(log.find("[" + other + "] shown on the other channel\n"), std::string::npos) << log;
        EXPECT_NE(log.find("[" + std::string(channel) + "] warning: still a warning\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("hidden"), std::string::npos) << log;
    }
}

// The settings file's example on the profiles' channel, in both orders, and the profiles file's own
// failure reports going through that channel.
TEST_F(LogChannels, ProfilesChannelFollowsTheSettingsFilesExample)
{
    const struct {
        const char* name;
        const char* ini;
        bool info0;  // an info line of verbosity 0
        bool info1;  // ... of verbosity 1
        bool error;  // the profiles file's report
    } cases[] = {
        {"no settings file", nullptr, true, true, true},
        {"* first, then the channel", "[*]\ninfo = -1\n[Core.Profiles]\ninfo -*\n", false, false, true},
        {"the channel, then * replaces it", "[Core.Profiles]\ninfo -*\n[*]\ninfo = -1\n", true, false, true},
        {"the channel's errors off", "[Core.Profiles]\nerror = -*\n", true, true, false},
    };
    const std::string damaged = work_path("profiles.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root() / "prog" / "channels.log.ini");
        if (c.ini)
            write_ini(c.ini);
        else
            velko::detail::reset_logging_for_tests();
        std::ofstream(damaged, std::ios::binary) << "not a profiles file";

        velko::info_log().line_for("Core.Profiles") << "info at 0" << std::endl;
        {
            velko::game::core::ProfilesList profiles;
            profiles.load(damaged);
        }
        const std::string log = log_text();
        EXPECT_EQ(log.find("[Core.Profiles] info at 0\n") != std::string::npos, c.info0) << log;
        // Lines of verbosity 1, as the program's loggers on the channel would begin them.
        const velko::ChannelLevels* levels = velko::find_channel_levels("Core.Profiles");
        ASSERT_NE(levels, nullptr);
        EXPECT_EQ(levels->threshold[Logger::info] >= 1, c.info1);
        EXPECT_EQ(log.find("[Core.Profiles] error: The profiles file '" + damaged + "'") != std::string::npos,
                  c.error)
            << log;
    }
}

} } // namespace
