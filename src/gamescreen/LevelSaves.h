#pragma once
// The player's files that carry a level over time: the running-level save and the restart point.
//
// A level left while it runs is saved as "level_<id>" in the player's folder (Session.h names it):
// the object stream header, a version byte 0, the level info (LevelInfo.h) and the game's own record.
// It goes through the safe save, so a crash or a full disk leaves the previous save as it was.
//
// A level started afresh takes a restart point, the folder "restart_for_<id>" beside the files:
// byte copies of the player's plain files (the running saves of other levels among them; no
// subfolders, no symbolic links, no temporary files of an interrupted save), "player_data.dat" with
// the player's record, and a copy of the results file all players share. It is made whole in
// "<folder>.new" and only then put in place of the previous one, so a failure keeps that one.
// Restoring it puts the record, the results and the files back, each file through the safe save; the
// player's files the point lacks are removed and the point is consumed only once everything went
// back. Whatever cannot be done is logged with its path; nothing here throws.
//
// Without a logged-in player, or for an id that names no file, there is no path: nothing is written,
// restored or removed, and one line (the session's, or "player") says so. Main thread only.
#include <memory>
#include <string>

#include "base/StringUtils.h"

namespace velko::game::logic {
class Game;
} // namespace velko::game::logic

namespace velko::game::core {
class CampaignProgressBase;
class Session;
} // namespace velko::game::core

namespace velko::game::gui {

class LevelInfo;

// The user's application-data folder + "saves\autosave": the players' folders lie in it.
std::string autosave_folder();

// The running-level file's bytes: header, version 0, the level info, the game's record. Throws what
// the game's save throws.
std::string running_level_bytes(const LevelInfo& level, logic::Game& game);
// Saves them at the path (folders made); false, logged with the path, when it fails. The file at the
// path stays as it was then. An empty path (no save path: the session has said why) writes nothing.
bool write_running_level(const std::string& path, const LevelInfo& level, logic::Game& game) noexcept;

// Makes the restart point of the level for the logged-in player; false (logged) when none was made,
// the previous point staying as it was.
bool save_restart_point(core::Session& session, const PooledString& level_id) noexcept;

// What a restore did.
struct RestartRestore {
    // The point had a player record that read whole, and it became the player's.
    bool record_restored = false;
    // Everything went back and the point is gone.
    bool complete = false;
    // The progress the restored record replaced: a game started before still points at it, so it
    // is kept alive until that game lets go.
    std::shared_ptr<core::CampaignProgressBase> replaced_progress;
};

// Puts the level's restart point back for the logged-in player. Without "player_data.dat" nothing
// changes; a record that does not read whole restores nothing. A file that cannot go back leaves the
// point in place (logged) and the player's other files as they are.
RestartRestore restore_restart_point(core::Session& session, const PooledString& level_id) noexcept;

} // namespace velko::game::gui
