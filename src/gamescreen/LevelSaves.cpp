/*
 * Saves a running level to one file through save_file, and keeps a restart-point folder per level
 * that can later be put back for the logged-in player. A point is built whole in "<point>.new" and
 * then swapped in. During the swap the previous point waits as "<point>.old" and is removed
 * afterwards. Each save and restore first moves a leftover ".old" back when the point itself is
 * gone. A restore reads the player record before it touches any file, deletes the player's extra
 * files only after every copy succeeded, and removes the point only when all went back. The public
 * functions catch every exception and log it.
 */
#include "gamescreen/LevelSaves.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <ostream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/SafeSave.h"
#include "base/Stream.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/LevelInfo.h"
#include "campaign/Profile.h"
#include "campaign/ResultsManager.h"
#include "campaign/Session.h"
#include "framework/app/AppDataFolders.h"
#include "logic/game/Game.h"

namespace velko::game::gui {

namespace {

// Every failure in these functions is written here, apart from the expect_failed calls.
Logger s_log_error("game.saves", Logger::error_flag);

// Layout version written ahead of the level info in every running-level save.
constexpr std::uint8_t kFileVersion = 0;
// The player record's name inside a point. A restore skips it when copying files back, and a point
// without it counts as absent.
constexpr const char* kPlayerDataName = "player_data.dat";

std::string describe(const PooledString& level_id)
{
    // For example, an id abc gives level "abc" in log lines.
    return "level \"" + level_id.str() + "\"";
}

core::CampaignPlayer* current_player(const core::Session& session)
{
    const std::shared_ptr<core::Profile> profile = session.current_profile();
    // Null without a current profile.
    return profile ? profile->property<core::CampaignPlayer>().get() : nullptr;
}

// The name after the last separator.
std::string name_part(const std::string& path)
{
    // Both separators count, so "a/b\\c.dat" gives "c.dat". A path with neither comes back whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path)
{
    return File::exists(path.c_str());
}

// The plain files of the folder by name: no folders, no symbolic links, no temporary files that an
// interrupted save left behind.
std::vector<std::string> plain_files(const std::string& folder)
{
    std::vector<std::string> names;
    const std::string pattern = folder + "/*.*";
    for (const FileEntry& entry : FileFinder(pattern.c_str(), FileFinder::files)) {
        // Skipping these keeps links and half-written leftovers out of a point and out of a
        // restore.
        if (entry.is_link() || is_save_temporary(entry.name()))
            continue;
        names.push_back(entry.name());
    }
    return names;
}

bool read_whole_file(const std::string& path, std::string& bytes)
{
    File file;
    if (!file.open(path.c_str(), mode_in | mode_binary))
        return false;
    // The buffer is sized to the file up front. The loop then fills it in place.
    bytes.assign(file.size(), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        // At most 1 MiB (1 << 20) per call, so the count fits the int32 that read takes. A 2.5 MiB
        // file takes reads of 1, 1 and 0.5 MiB.
        const auto want = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        const std::int32_t got = file.read(bytes.data() + done, want);
        // A zero or negative read ends the loop early, and the size check below then fails.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    file.close();
    // True only when every byte arrived, so a truncated read is reported as unreadable.
    return done == bytes.size();
}

// A byte copy through the safe save: the target is whole on disk, or as it was.
bool copy_file_safely(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (!read_whole_file(from, bytes)) {
        s_log_error << "'" << from << "' cannot be read" << std::endl;
        return false;
    }
    SaveOptions options;
    // The target's folders are made as needed, so a copy into a fresh point folder or a player
    // folder needs no earlier mkdir.
    options.make_folders = true;
    return static_cast<bool>(save_file(to, bytes, options));
}

// A folder left as "<point>.old" by a restart point whose swap was cut short stands for the point.
void finish_interrupted_swap(const std::string& point)
{
    const std::string old = point + ".old";
    // Only the case where the point is missing and ".old" exists is handled. The swap stopped
    // after the point was moved aside and before the new one arrived, so ".old" is the last whole
    // point. When both exist, nothing moves.
    if (!exists(point) && exists(old) && !File::move(old.c_str(), point.c_str()))
        s_log_error << "'" << old << "' cannot be moved back to '" << point << "'" << std::endl;
}

bool remove_tree(const std::string& folder)
{
    // A folder that is already missing counts as removed.
    if (!exists(folder) || remove_folder(folder.c_str()))
        return true;
    s_log_error << "'" << folder << "' cannot be removed" << std::endl;
    return false;
}

// The new point is whole in fresh: it takes the place of point, the previous one going last.
bool swap_in(const std::string& fresh, const std::string& point)
{
    const std::string old = point + ".old";
    const bool had_point = exists(point);
    if (had_point) {
        // A stale ".old" from an earlier run is cleared first, so the point can be moved onto that
        // name.
        if (!remove_tree(old))
            return false;
        if (!File::move(point.c_str(), old.c_str())) {
            s_log_error << "'" << point << "' cannot be moved to '" << old << "'" << std::endl;
            return false;
        }
    }
    if (!File::move(fresh.c_str(), point.c_str())) {
        s_log_error << "'" << fresh << "' cannot be moved to '" << point << "'" << std::endl;
        // If the fresh point cannot move in, the previous point goes back under its own name, so
        // the caller finds it unchanged.
        if (had_point && !File::move(old.c_str(), point.c_str()))
            s_log_error << "'" << old << "' cannot be moved back to '" << point << "'" << std::endl;
        return false;
    }
    if (had_point)
        remove_tree(old);
    return true;
}

bool build_restart_point(core::Session& session, core::CampaignPlayer& player, const std::string& player_folder,
                         const std::string& fresh)
{
    if (!create_path_folders((fresh + "/").c_str())) {
        s_log_error << "'" << fresh << "' cannot be made" << std::endl;
        return false;
    }
    // The first copy that fails stops the build. The half-made folder is left for the caller to
    // remove.
    for (const std::string& name : plain_files(player_folder)) {
        if (!copy_file_safely(player_folder + "/" + name, fresh + "/" + name))
            return false;
    }

    // Written after the copies, so the record replaces any same-named file copied from the player
    // folder.
    io::OMemFileStream record;
    player.write(record);
    if (!save_file(fresh + "/" + kPlayerDataName, record.bytes()))
        return false;

    core::ResultsManager& results = session.results_manager();
    const std::string& results_path = results.path();
    // Saving first gives the shared results a file to copy when none exists yet.
    if (!exists(results_path))
        results.save();
    if (!exists(results_path)) {
        // Without the shared results the point still holds the player's own files.
        expect_failed("File::exists(path)");
        return true;
    }
    // Stored under the results file's own name, which the restore looks up the same way.
    return copy_file_safely(results_path, fresh + "/" + name_part(results_path));
}

// Reads the record into a fresh player of the same campaign; false unless it read whole.
bool read_player_record(const std::string& path, const core::CampaignPlayer& player, core::CampaignPlayer& fresh)
{
    io::IFStream in;
    in.open(path, mode_in, 0);
    if (!in.usable()) {
        s_log_error << "'" << path << "' cannot be opened" << std::endl;
        return false;
    }
    // The fresh player is attached to the live player's campaign and sender before reading, so the
    // record reads into the same setup.
    fresh.attach(player.campaign(), player.packets_sender());
    fresh.read(in);
    // A stream still usable after the read is taken as a record that read whole.
    if (!in.usable()) {
        s_log_error << "'" << path << "' does not hold a whole player record" << std::endl;
        return false;
    }
    return true;
}

} // namespace

std::string autosave_folder()
{
    // Concatenated directly: no separator is added between the two parts.
    return Zest::GetUserAppDataFolder() + "saves\\autosave";
}

std::string running_level_bytes(const LevelInfo& level, logic::Game& game)
{
    io::OMemFileStream out;
    // Order: version, then level info, then the game's record. Anything the game's save throws
    // passes to the caller.
    out << kFileVersion;
    level.write(out);
    game.save(out);
    return std::string(out.bytes());
}

bool write_running_level(const std::string& path, const LevelInfo& level, logic::Game& game) noexcept
{
    try {
        // The session has said why there is no path.
        if (path.empty())
            return false;
        SaveOptions options;
        options.make_folders = true;
        // save_file leaves the previous file in place when it fails, so a failed save keeps the
        // last good one.
        if (save_file(path, running_level_bytes(level, game), options))
            return true;
        s_log_error << "The running " << describe(level.level_id()) << " is not saved to '" << path << "'"
                    << std::endl;
    } catch (const std::exception& failure) {
        s_log_error << failure.what() << std::endl;
        s_log_error << "The running " << describe(level.level_id()) << " is not saved to '" << path << "'"
                    << std::endl;
    } catch (...) {
        s_log_error << "The running " << describe(level.level_id()) << " is not saved to '" << path << "'"
                    << std::endl;
    }
    return false;
}

bool save_restart_point(core::Session& session, const PooledString& level_id) noexcept
{
    try {
        core::CampaignPlayer* player = current_player(session);
        if (player == nullptr) {
            expect_failed("player");
            return false;
        }
        const std::string player_folder = session.player_folder();
        const std::string point = session.restart_file_path(level_id);
        // The session has said why there is no path.
        if (player_folder.empty() || point.empty())
            return false;
        // The repair runs before the build, so a leftover ".old" counts as the current point and
        // is the one kept if this save fails.
        finish_interrupted_swap(point);
        const std::string fresh = point + ".new";
        // A ".new" left by an earlier failed attempt is cleared, so the build starts from an empty
        // folder.
        if (!remove_tree(fresh))
            return false;
        if (build_restart_point(session, *player, player_folder, fresh) && swap_in(fresh, point))
            return true;
        // The partial ".new" is dropped. The previous point was not touched unless swap_in already
        // put it back.
        remove_tree(fresh);
        s_log_error << "The restart point of " << describe(level_id) << " is not made in '" << fresh
                    << "'; the previous one stays" << std::endl;
    } catch (const std::exception& failure) {
        s_log_error << failure.what() << std::endl;
        s_log_error << "The restart point of " << describe(level_id) << " is not made" << std::endl;
    } catch (...) {
        s_log_error << "The restart point of " << describe(level_id) << " is not made" << std::endl;
    }
    return false;
}

RestartRestore restore_restart_point(core::Session& session, const PooledString& level_id) noexcept
{
    // All false and null. Every early exit returns it unchanged.
    RestartRestore done;
    try {
        core::CampaignPlayer* player = current_player(session);
        if (player == nullptr) {
            expect_failed("player");
            return done;
        }
        const std::string player_folder = session.player_folder();
        const std::string point = session.restart_file_path(level_id);
        if (player_folder.empty() || point.empty())
            return done;
        // The repair runs first, so a point whose swap was cut short can still be restored.
        finish_interrupted_swap(point);
        const std::string record_path = point + "/" + kPlayerDataName;
        if (!exists(record_path))
            return done;

        core::CampaignPlayer fresh;
        // The record is read into a separate player, so a bad record leaves the live player and
        // all files as they were.
        if (!read_player_record(record_path, *player, fresh)) {
            s_log_error << "The restart point '" << point << "' is not restored" << std::endl;
            return done;
        }

        bool ok = true;
        core::ResultsManager& results = session.results_manager();
        const std::string results_name = name_part(results.path());
        const std::string results_copy = point + "/" + results_name;
        if (exists(results_copy)) {
            // The results are put back on disk first and then reloaded into the manager. A failed
            // copy leaves the loaded results as they were.
            if (copy_file_safely(results_copy, results.path()))
                results.load();
            else
                ok = false;
        } else {
            expect_failed("File::exists(results_for_restart_path)");
        }

        std::set<std::string> kept;
        for (const std::string& name : plain_files(point)) {
            if (name == kPlayerDataName || name == results_name)
                continue;
            kept.insert(name);
            // The copy runs before "&& ok", so every file is still tried after an earlier failure.
            ok = copy_file_safely(point + "/" + name, player_folder + "/" + name) && ok;
        }
        // Files the point lacks are deleted only when every copy succeeded. For example, a player
        // folder holding level_a and level_b, restored from a point holding only level_a, loses
        // level_b.
        if (ok) {
            for (const std::string& name : plain_files(player_folder)) {
                if (kept.count(name) != 0)
                    continue;
                const std::string path = player_folder + "/" + name;
                if (!File::remove(path.c_str())) {
                    s_log_error << "'" << path << "' cannot be removed" << std::endl;
                    ok = false;
                }
            }
        }

        // The record is swapped even when some file failed, so record_restored can be true while
        // complete stays false.
        done.replaced_progress = player->progress();
        // What the level taught the player stays taught, and a lesson shown there stays shown: a
        // retry does not bring the lessons of its first minutes back at once.
        fresh.set_lessons(player->lessons());
        *player = fresh;
        done.record_restored = true;
        // The point is removed only after a full restore. Otherwise it stays for another try.
        if (ok && remove_tree(point)) {
            done.complete = true;
        } else {
            s_log_error << "The restart point '" << point << "' is not wholly restored; it stays" << std::endl;
        }
    } catch (const std::exception& failure) {
        s_log_error << failure.what() << std::endl;
        s_log_error << "The restart point of " << describe(level_id) << " is not restored" << std::endl;
    } catch (...) {
        s_log_error << "The restart point of " << describe(level_id) << " is not restored" << std::endl;
    }
    return done;
}

} // namespace velko::game::gui
