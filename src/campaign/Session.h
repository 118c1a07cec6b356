#pragma once
// The playing session: the game's one long-lived logic object, made by the session controller when
// the screens start and kept until the application ends. It owns the campaign, the packet sender
// through which every game action travels, the objects data reader, the results manager, the fouls
// parameters and the session statistics; it lends the application's profiles list, knows who is
// logged in, and names that player's save files.
//
//     SingleSession session(profiles);         // raises "campaign_empty" for an empty campaign
//     session.set_current_profile(profiles.find(name));   // action_player_deactivating (another was in), then action_player_activated
//     session.level_save_path(PooledString("0;3"));        // <saves>/autosave/<folder id>/level_0;3
//
// Save files lie below the user's application-data folder: "saves\profiles.dat" (the list's),
// "saves\results.bin" and per player "saves\autosave/<folder id>" ("S" appended in single mode),
// holding "level_<id>" and "restart_for_<id>". The level id of a path is a campaign level's
// ("<chapter>;<level>", decimal) or empty (a dialog's background scene); any other id gets an
// EXPECT and no path. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {
class GamePacketSender;
}

namespace velko::game::core {

class CampaignBase;
class FoulsParams;
class GameStatistics;
class ObjsDataReader;
class Profile;
class ProfilesList;
class ResultEntry;
class ResultsManager;
class Session_Impl_;

class Session {
public:
    // The key of the session's best-results table in the results manager.
    static constexpr const char* best_results_table_id = "A7CCE641-3829-4cbb-B7FA-0FEA98260907";

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    virtual ~Session();

    ProfilesList& profiles() const;
    // Empty when nobody is logged in.
    std::shared_ptr<Profile> current_profile() const;
    bool has_current_profile() const;
    // Logs the profile in (empty: logs the current one out): action_player_deactivating when another was in, then
    // action_player_activated; the first log-in of a profile gives it a campaign player and saves the list. The same
    // profile again only rereads the fouls parameters, which every call does.
    void set_current_profile(std::shared_ptr<Profile> profile);
    // Action 41 when someone is logged in, then nobody; the fouls parameters stay.
    void log_out();
    // The user setting "profiles/@last_logged"; empty when not set.
    std::string last_logged_profile_name() const;

    // EXPECT "m_campaign" and null when there is none.
    const CampaignBase* campaign() const;
    logic::GamePacketSender& packet_sender() const;
    ObjsDataReader& objs_data_manager() const;
    ResultsManager& results_manager() const;
    const FoulsParams& fouls_params() const;

    // The first count rows of the best-results table.
    std::vector<ResultEntry> best_results(std::uint32_t count) const;
    // The row's place from 1, 0 when it did not stay; the results file is saved.
    std::int32_t add_best_result(const ResultEntry& entry);
    // Rows "menu/best-results/default/player<i>" of the resources skin from 1 up to the first
    // without "score": the score and the key's text (narrowed) as the name.
    void add_default_best_results();
    // Both result maps emptied and saved.
    void clear_results();

    // The logged-in player's save folder and files. Without a logged-in profile holding a campaign
    // player: an EXPECT "player", empty paths, nothing exists and nothing is removed. Asking for the
    // folder may make and store the player's folder id.
    std::string player_folder() const;
    void remove_player_folder() const;
    std::string level_save_path(const PooledString& level_id) const;
    bool level_save_exists(const PooledString& level_id) const;
    void remove_level_save(const PooledString& level_id) const;
    std::string restart_file_path(const PooledString& level_id) const;

    // The session part of the statistics file: u8 0, the record, the map.
    void write_statistics(io::OStream& out) const;
    void read_statistics(io::IStream& in);
    GameStatistics& statistics() const;

protected:
    Session();

    std::unique_ptr<Session_Impl_> m_impl;
};

class SingleSession : public Session {
public:
    // Reads the campaign ("campaign_empty" raised for an empty or unknown type) and attaches every
    // profile's campaign player to it and to the packet sender, changing and saving nothing.
    explicit SingleSession(ProfilesList& profiles);
    ~SingleSession() override;
};

} // namespace velko::game::core
