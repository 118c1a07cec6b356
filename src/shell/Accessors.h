#pragma once
// The shell's process-wide accessors: the application, its screen system, the session, the campaign
// and the current player, and the data folder with its path function.
//
// The accessors never fail: a missing link is logged as "EXPECT: <condition>" on the error log and a
// null pointer is returned. Main thread only.
#include <memory>
#include <string>

namespace velko::game {
class GameApp;
}

namespace velko::game::core {
class CampaignBase;
class CampaignPlayer;
class SingleSession;
} // namespace velko::game::core

namespace velko::game::gui {

class ScreenSystem;

GameApp* game_app();
ScreenSystem* screen_system();
core::SingleSession* session();
const core::CampaignBase* campaign();
// The current profile's campaign record; empty without a profile.
std::shared_ptr<core::CampaignPlayer> campaign_player();
std::shared_ptr<core::CampaignPlayer> campaign_player_of(ScreenSystem& system);

// The data folder followed directly by the name ("resources.xml").
std::string data_path(const std::string& name);
// Stores the folder, lower-cased, with "/" separators, a final "/" and ".." segments folded; a folder
// starting with "." is first put under the current folder (whose case is kept).
void set_data_path(const std::string& folder);
// The normalising itself, the current folder given.
std::string normalised_data_path(const std::string& folder, const std::string& current_folder);

} // namespace velko::game::gui
