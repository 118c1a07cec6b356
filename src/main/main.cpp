// The program's entry point. While the game's screens are not built, the program starts what stands
// (logging, the application with its window, configuration and skins, the objects catalogue, the
// campaign, the quest dialogs, the playlist), shows the menus' first screen and runs until the window
// is closed.
#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "Core/Campaign.h"
#include "Core/ObjsDataReader.h"
#include "Core/Quests.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "fenwix/MusicPlaylist.h"
#include "framework/app/CrashReporter.h"
#include "framework/resources/XMLParser.h"
#include "main/SeekscapeApp.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"

namespace {

using velko::game::plural;

velko::Logger s_log_info("Seekscape", velko::Logger::info_flag);
velko::Logger s_log_error("Seekscape", velko::Logger::error_flag);

// The readers keep what precedes a syntax error; at start-up a damaged file is named with its line
// instead, so that data mistakes are found where they are. False when the file cannot be opened.
bool check_xml_syntax(const std::string& path)
{
    Zest::XMLParser parser;
    if (!parser.OpenFile(path))
        return false;
    Zest::XMLItem item;
    while (parser.NextItem(&item)) {
    }
    if (parser.HasFailed()) {
        const std::string message = path + "(" + std::to_string(parser.GetCurrentLineNum()) +
                                    "): " + velko::narrow_string(parser.GetErrorText());
        s_log_error << message << std::endl;
        throw std::runtime_error(message);
    }
    return true;
}

// Reads every object description once, as the game does at its start.
void read_objects_data()
{
    using velko::game::core::ObjsDataReader;
    const std::string objects = ObjsDataReader::objects_folder();
    for (const char* file : {"/Static.xml", "/Animated.xml", "/Compound.xml"})
        check_xml_syntax(objects + file);
    check_xml_syntax(ObjsDataReader::objects_images_folder() + "/shadows/shadows.xml");

    ObjsDataReader reader;
    reader.read_all();
    const auto& data = reader.data().contents();
    s_log_info << "Objects data: " << data.objs.size() << " objects, " << data.presentations.size()
               << " presentations, " << data.shadows.size() << " shadows" << std::endl;
}

// Reads the campaign file as the session will, after the syntax check, and tells what it holds.
void read_campaign()
{
    using namespace velko::game::core;
    const std::string path = campaign_file_path();
    check_xml_syntax(path);
    const std::string type_text = campaign_xml().value_string("campaign/@type");
    std::unique_ptr<CampaignBase> campaign;
    try {
        campaign = create_campaign(campaign_type_from_str(type_text));
        if (!campaign)
            throw std::runtime_error("campaign/@type is neither graph nor random_level");
    } catch (const std::exception& failure) {
        // The campaign's own errors name keys only.
        const std::string message = path + ": " + failure.what();
        s_log_error << message << std::endl;
        throw std::runtime_error(message);
    }
    const auto ids = campaign->level_ids();
    s_log_info << "Campaign " << path << ": " << type_text << ", " << campaign->chapters_num() << " chapters, "
               << ids.size() << " levels" << std::endl;
    for (const velko::PooledString& id : ids) {
        const LevelDescriptor& level = campaign->level(id);
        s_log_info << "Campaign level " << id.view() << " (" << level.level_button_id() << "): "
                   << level.actions().size() << " actions" << std::endl;
    }
}

// Reads the quest dialogs once, as the campaign does when it first starts (no texts file yet: the
// dialogs keep their own texts), and logs each quest with its sub-quests.
void read_quest_dialogs()
{
    namespace quests = velko::fenwix::quests;
    const std::string path = velko::game::core::quest_dialogs_file_path();
    if (!check_xml_syntax(path)) {
        s_log_error << "Quest dialogs: cannot open " << path << std::endl;
        return;
    }
    quests::QuestsManager& table = quests::quests_manager();
    quests::init_quests(table, path, "");
    s_log_info << "Quest dialogs: " << path << ": " << plural(table.quests().size(), "quest") << std::endl;
    for (const auto& [name, quest] : table.quests()) {
        std::string sub_quests;
        for (const auto& [sub_name, sub_quest] : quest->sub_quests())
            sub_quests += " " + sub_name + " (" +
                          plural(sub_quest->dialog() ? sub_quest->dialog()->size() : 0, "item") + ")";
        s_log_info << "Quest " << name << ":" << sub_quests << std::endl;
    }
}

// Loads the start-up playlist as the game application will, and logs its tracks. The application
// will take the path from its configuration ("data/@music_playlist"), whose default this is.
void read_music_playlist()
{
    const std::string path = "Data/Music/playlist.txt";
    velko::fenwix::MusicPlaylist playlist;
    if (!playlist.load(path)) {
        s_log_error << "Music playlist: cannot open " << path << std::endl;
        return;
    }
    s_log_info << "Music playlist " << path << ": " << plural(playlist.tracks().size(), "track") << std::endl;
    for (const std::string& track : playlist.tracks())
        s_log_info << "Music track: " << track << std::endl;
}

int run()
{
    s_log_info << "Seekscape starting" << std::endl;
    s_log_info << "Program folder: " << platform::program_folder() << std::endl;
    s_log_info << "Log: " << platform::overlay_folder_for(velko::log_file_name()) << "/"
               << velko::log_file_name() << std::endl;

    // The window first: a second start hands over to the running instance before reading anything,
    // and the start-up resources load with the sound device open. The application loads the
    // configuration at its start and saves the user's at its end.
    velko::game::SeekscapeApp app;
    app.Init();
    s_log_info << "Working folder: " << platform::current_folder() << std::endl;

    s_log_info << "Application configuration: " << app.app_config_path() << std::endl;
    s_log_info << "User configuration: " << app.user_config_path() << std::endl;

    read_objects_data();
    read_campaign();
    read_quest_dialogs();
    read_music_playlist();

    s_log_info << "No game screens yet: the window shows the start screen's backdrop" << std::endl;
    app.Start();

    s_log_info << "Seekscape ends" << (app.mExitCode != 0 ? " after a failure" : "") << std::endl;
    return app.mExitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Started again by a crash of this program: it shows the report and ends.
    Zest::RunCrashViewerIfAsked();
    // The application reads it during its start-up.
    platform::set_command_line(argc, argv);
    try {
        return run();
    } catch (const std::exception& failure) {
        velko::report_error(failure, 0, nullptr, nullptr);
        return -1;
    }
}
