/*
 * Session forwards its calls to a Session_Impl_, which owns the campaign, statistics, packet
 * sender, fouls parameters and results manager. SingleSession's constructor creates that object,
 * and Session's methods all read through m_impl, so it must be set before they are used. Building
 * the impl creates the campaign from the type in the campaign config, attaches each saved campaign
 * player and loads the results file. Switching profiles sends deactivation and activation actions,
 * records the profile's name as the last logged in, and gives a profile without a campaign player
 * a new one. Save and restart paths are built from the current player's save folder.
 */
#include "campaign/Session.h"

#include <ostream>
#include <utility>

#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/FoulsParams.h"
#include "campaign/GameStatistics.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/PlayResult.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/ResultsManager.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "framework/app/AppDataFolders.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"

namespace velko::game::core {

namespace {

// The session's channel; the session writes nothing to it.
[[maybe_unused]] const Logger s_log_info("Core.Session_Impl_", Logger::info_flag);

// Holds the last logged-in profile's name in the user config; each switch to a profile sets it,
// and last_logged_profile_name reads it.
fenwix::UserConfigValue<std::string> s_last_logged("profiles/@last_logged", "");

// The maximum number of rows the results manager keeps in each best-results table.
constexpr std::uint32_t best_results_rows = 10;
// Written before the statistics; read_statistics reads it and ignores it.
constexpr std::uint8_t statistics_version = 0;

void send(logic::GamePacketSender& sender, std::int32_t type)
{
    sender.send(logic::GameAction(type));
}

} // namespace

// ---- The implementation ---------------------------------------------------------------------------

class Session_Impl_ {
public:
    Session_Impl_(Session& owner, ProfilesList& profiles);
    virtual ~Session_Impl_();
    Session_Impl_(const Session_Impl_&) = delete;
    Session_Impl_& operator=(const Session_Impl_&) = delete;

    void set_current_profile(std::shared_ptr<Profile> profile);
    void log_out();
    const CampaignBase* campaign() const;
    // The logged-in profile's campaign player; null after an EXPECT "player".
    CampaignPlayer* player() const;
    // The player's save folder; empty without a player.
    std::string player_folder() const;
    // The folder, then the name's start and the id; empty without a player, or (after an EXPECT)
    // for an id that cannot name a file.
    std::string level_file(const char* prefix, const PooledString& level_id) const;

    Session& m_owner;
    ProfilesList& m_profiles;
    std::shared_ptr<Profile> m_current_profile;
    std::unique_ptr<CampaignBase> m_campaign;
    StatisticsMap m_statistics_map;
    GameStatistics m_statistics;
    ObjsDataReader m_objs_data_reader;
    logic::GamePacketSender m_packet_sender;
    FoulsParams m_fouls_params;
    // Declared last, so it is built, and its file loaded, after every other member.
    ResultsManager m_results_manager;
};

class SingleSession_Impl_ : public Session_Impl_ {
public:
    using Session_Impl_::Session_Impl_;
    ~SingleSession_Impl_() override = default;
};

Session_Impl_::Session_Impl_(Session& owner, ProfilesList& profiles)
    : m_owner(owner), m_profiles(profiles),
      m_results_manager(Zest::GetUserAppDataFolder() + "saves\\results.bin", best_results_rows)
{
    // A campaign type with no campaign is a hard failure: construction throws and no session is
    // made.
    m_campaign = create_campaign(campaign_type_from_str(campaign_xml().value_string("campaign/@type")));
    if (!m_campaign)
        throw_runtime_error(VELKO_HERE, "campaign_empty");
    // Players are attached as they were saved: nothing is reset, nothing saved.
    for (const ProfilePtr& profile : m_profiles.profiles())
        if (const std::shared_ptr<CampaignPlayer> player = profile->property<CampaignPlayer>())
            player->attach(m_campaign.get(), &m_packet_sender);
}

Session_Impl_::~Session_Impl_()
{
    // The campaign goes first; the members follow in reverse order, the packet sender announcing
    // its end (43) on the way. The current profile is released, not logged out.
    m_campaign.reset();
}

void Session_Impl_::set_current_profile(std::shared_ptr<Profile> profile)
{
    // Setting the same profile again sends nothing; the fouls parameters are still read again
    // below.
    if (profile != m_current_profile) {
        // The deactivation goes out while the old profile is still current.
        if (m_current_profile)
            send(m_packet_sender, logic::action_player_deactivating);
        m_current_profile = std::move(profile);
        if (m_current_profile) {
            // A null profile ends the old one but keeps the last logged name.
            user_config().set(s_last_logged.key(), m_current_profile->name());
            if (!m_current_profile->has_property<CampaignPlayer>()) {
                auto player = std::make_shared<CampaignPlayer>();
                player->attach(m_campaign.get(), &m_packet_sender);
                player->set_campaign(campaign());
                m_current_profile->set_property(std::move(player));
                // The profiles are saved only when a player was created.
                m_profiles.save();
            }
            send(m_packet_sender, logic::action_player_activated);
        }
    }
    m_fouls_params.read();
}

void Session_Impl_::log_out()
{
    if (m_current_profile)
        send(m_packet_sender, logic::action_player_deactivating);
    // The last logged name stays in the config after logging out.
    m_current_profile.reset();
}

const CampaignBase* Session_Impl_::campaign() const
{
    EXPECT(m_campaign);
    return m_campaign.get();
}

CampaignPlayer* Session_Impl_::player() const
{
    // Null without a profile, or when the profile has no campaign player; EXPECT reports it.
    CampaignPlayer* player = m_current_profile ? m_current_profile->property<CampaignPlayer>().get() : nullptr;
    EXPECT(player);
    return player;
}

std::string Session_Impl_::player_folder() const
{
    CampaignPlayer* owner = player();
    if (owner == nullptr)
        return {};
    return Zest::GetUserAppDataFolder() + "saves\\autosave" + "/" + owner->save_folder_id();
}

std::string Session_Impl_::level_file(const char* prefix, const PooledString& level_id) const
{
    // A dialog's background scene has no id; anything else must be a level id to become a name.
    if (!level_id.empty() && !is_level_id_form(level_id.view())) {
        expect_failed(("is_level_id_form(\"" + level_id.str() + "\")").c_str());
        return {};
    }
    const std::string folder = player_folder();
    // Folder F, prefix "/level_" and id L give "F/level_L"; an empty id gives "F/level_".
    return folder.empty() ? folder : folder + prefix + level_id.str();
}

// ---- Session ------------------------------------------------------------------------------------------

Session::Session() = default;
Session::~Session() = default;

ProfilesList& Session::profiles() const
{
    return m_impl->m_profiles;
}

std::shared_ptr<Profile> Session::current_profile() const
{
    return m_impl->m_current_profile;
}

bool Session::has_current_profile() const
{
    return m_impl->m_current_profile != nullptr;
}

void Session::set_current_profile(std::shared_ptr<Profile> profile)
{
    m_impl->set_current_profile(std::move(profile));
}

void Session::log_out()
{
    m_impl->log_out();
}

std::string Session::last_logged_profile_name() const
{
    return user_config().get(s_last_logged.key());
}

const CampaignBase* Session::campaign() const
{
    return m_impl->campaign();
}

logic::GamePacketSender& Session::packet_sender() const
{
    return m_impl->m_packet_sender;
}

ObjsDataReader& Session::objs_data_manager() const
{
    return m_impl->m_objs_data_reader;
}

ResultsManager& Session::results_manager() const
{
    return m_impl->m_results_manager;
}

const FoulsParams& Session::fouls_params() const
{
    return m_impl->m_fouls_params;
}

std::vector<ResultEntry> Session::best_results(std::uint32_t count) const
{
    // Every session reads one table, named by best_results_table_id.
    return m_impl->m_results_manager.best_results(best_results_table_id, count);
}

std::int32_t Session::add_best_result(const ResultEntry& entry)
{
    return m_impl->m_results_manager.add_best_result(best_results_table_id, entry);
}

void Session::add_default_best_results()
{
    const logic::SkinServicesPtr skin = logic::skin();
    EXPECT(skin);
    if (!skin)
        return;
    // Reads player1, player2 and so on until a key has no score, so entries player1 to player3
    // give three rows and the loop stops at player4; each row goes through add_best_result and is
    // ranked, cut to the maximum and saved.
    for (int i = 1;; ++i) {
        const std::string key = "menu/best-results/default/player" + int_to_string(i);
        if (!skin->value_exist_at(key, "score"))
            break;
        const std::int32_t score = skin->int_value(key, "score");
        add_best_result(ResultEntry(narrow_string(skin->text(key)), std::make_shared<GameScoreResult>(score)));
    }
}

void Session::clear_results()
{
    // Whether clear saved is not passed on.
    m_impl->m_results_manager.clear();
}

std::string Session::player_folder() const
{
    return m_impl->player_folder();
}

void Session::remove_player_folder() const
{
    const std::string folder = m_impl->player_folder();
    // Without a player there is no folder, and nothing is removed.
    if (!folder.empty())
        remove_folder(folder.c_str());
}

std::string Session::level_save_path(const PooledString& level_id) const
{
    return m_impl->level_file("/level_", level_id);
}

bool Session::level_save_exists(const PooledString& level_id) const
{
    const std::string path = level_save_path(level_id);
    // An empty path, from no player or a rejected id, counts as no save.
    return !path.empty() && File::exists(path.c_str());
}

void Session::remove_level_save(const PooledString& level_id) const
{
    const std::string path = level_save_path(level_id);
    if (!path.empty() && File::exists(path.c_str()))
        File::remove(path.c_str());
}

std::string Session::restart_file_path(const PooledString& level_id) const
{
    return m_impl->level_file("/restart_for_", level_id);
}

void Session::write_statistics(io::OStream& out) const
{
    out << statistics_version;
    m_impl->m_statistics.write(out);
    write_statistics_map(out, m_impl->m_statistics_map);
}

void Session::read_statistics(io::IStream& in)
{
    std::uint8_t ignored = 0;
    // A stream that fails on the version byte leaves the statistics unchanged.
    if (!in.read(ignored))
        return;
    m_impl->m_statistics.read(in);
    // The map is read only when reading the statistics left the stream usable.
    if (in.usable())
        read_statistics_map(in, m_impl->m_statistics_map);
}

GameStatistics& Session::statistics() const
{
    return m_impl->m_statistics;
}

SingleSession::SingleSession(ProfilesList& profiles)
{
    // The impl needs *this, so it is made in the body once the Session base is built.
    m_impl = std::make_unique<SingleSession_Impl_>(*this, profiles);
}

SingleSession::~SingleSession() = default;

} // namespace velko::game::core
