/*
 * Checks at start-up, in order, that the object description files, the campaign file and the quest
 * dialogs file parse, stopping at the first syntax error with a std::runtime_error that names the
 * file. check_xml_syntax drives the parser over every item. The campaign check then builds the
 * campaign from its type attribute, and the dialogs check loads the dialogs into the shared quests
 * manager, each logging a one-line summary.
 */
#include "shell/StartupChecks.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Quests.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "base/XMLParser.h"

namespace velko::game {

namespace {

velko::Logger s_log_info("Seekscape", velko::Logger::info_flag);
velko::Logger s_log_error("Seekscape", velko::Logger::error_flag);

std::string plural(std::size_t count, const std::string& noun)
{
    // plural(1, "quest") gives "1 quest"; counts 0 and 3 give "0 quests" and "3 quests".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void check_objects_data()
{
    using core::ObjsDataReader;
    const std::string objects = ObjsDataReader::objects_folder();
    // A file that cannot be opened returns false and is passed over here; only a parse error stops
    // the start.
    for (const char* file : {"/Static.xml", "/Animated.xml", "/Compound.xml"})
        check_xml_syntax(objects + file);
    check_xml_syntax(ObjsDataReader::objects_images_folder() + "/shadows/shadows.xml");
}

// The campaign's own errors name keys only: here they get the file's name.
void check_campaign()
{
    using namespace core;
    const std::string path = campaign_file_path();
    check_xml_syntax(path);
    // Read only after the syntax check, so the type comes from a file that parsed whole.
    const std::string type_text = campaign_xml().value_string("campaign/@type");
    std::unique_ptr<CampaignBase> campaign;
    try {
        campaign = create_campaign(campaign_type_from_str(type_text));
        if (!campaign)
            throw std::runtime_error("campaign/@type is neither graph nor random_level");
    } catch (const std::exception& failure) {
        const std::string message = path + ": " + failure.what();
        s_log_error << message << std::endl;
        // Rethrown as a plain std::runtime_error, so the caller sees the message with the path but
        // not the original exception type.
        throw std::runtime_error(message);
    }
    s_log_info << "Campaign " << path << ": " << type_text << ", " << campaign->chapters_num() << " chapters, "
               << campaign->level_ids().size() << " levels" << std::endl;
}

// The dialogs are read as the campaign does when it first starts (no texts file yet).
void check_quest_dialogs()
{
    namespace quests = velko::fenwix::quests;
    const std::string path = core::quest_dialogs_file_path();
    if (!check_xml_syntax(path)) {
        s_log_error << "Quest dialogs: cannot open " << path << std::endl;
        return;
    }
    quests::QuestsManager& table = quests::quests_manager();
    // Fills the shared manager returned by quests_manager(); the count logged below is read from
    // that same table.
    quests::init_quests(table, path, "");
    s_log_info << "Quest dialogs: " << path << ": " << plural(table.quests().size(), "quest") << std::endl;
}

} // namespace

bool check_xml_syntax(const std::string& path)
{
    Zest::XMLParser parser;
    if (!parser.OpenFile(path))
        return false;
    Zest::XMLItem item;
    // The empty body is the point: reading every item is what reaches a syntax error anywhere in
    // the file.
    while (parser.NextItem(&item)) {
    }
    if (parser.HasFailed()) {
        // The line is where the parser stopped, so a message reads like "<path>(12): <problem>".
        const std::string message = path + "(" + std::to_string(parser.GetCurrentLineNum()) +
                                    "): " + velko::narrow_string(parser.GetErrorText());
        s_log_error << message << std::endl;
        throw std::runtime_error(message);
    }
    return true;
}

void check_start_up_files()
{
    check_objects_data();
    check_campaign();
    check_quest_dialogs();
}

} // namespace velko::game
