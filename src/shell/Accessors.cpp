/*
 * Reaches the running game's objects from anywhere and keeps the data folder. game_app casts the
 * global app; screen_system, session and campaign_player each step down one link from the one
 * before, calling expect_failed and answering null where a link is missing. campaign passes a
 * missing session on as null, while campaign_player_of answers null without reporting.
 * set_data_path stores a folder in g_data_folder, which data_path prefixes to a name; that folder
 * is lowercased, given '/' separators and a trailing '/', joined to the working directory when it
 * starts with '.', and has its "<segment>/.." pairs folded away.
 */
#include "shell/Accessors.h"

#include <filesystem>
#include <system_error>

#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "base/Error.h"
#include "framework/app/ZestAppBase.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// Empty until set_data_path runs, so data_path then answers the name unchanged.
std::string g_data_folder;

char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds every "<segment>/.." away; a ".." after ".." (or at the very start) stays.
void fold_parent_segments(std::string& path)
{
    // A leading "c:" style drive is kept out of the folding: "c:/a/../b/" keeps "c:" and gives
    // "c:/b/".
    const std::size_t start = path.size() >= 3 && path[0] != '/' && path[1] == ':' ? 2 : 0;
    std::size_t from = start;
    for (;;) {
        const std::size_t at = path.find("/..", from);
        if (at == std::string::npos)
            return;
        const std::size_t after = at + 3;
        // Only a whole ".." segment counts: "/..x" is an ordinary name and is skipped.
        const bool whole = after >= path.size() || path[after] == '/';
        // A ".." after "." or ".." has nothing to cancel, so "../../x/" stays as written.
        const bool after_parent = (at == 1 && path[0] == '.') || (at == 2 && path.compare(0, 2, "..") == 0) ||
                                  (at >= 3 && path.compare(at - 3, 3, "/..") == 0);
        // Nothing before it to take away: the root's (or the drive's) parent is left as written.
        if (!whole || after_parent || at <= start) {
            from = after;
            continue;
        }
        // Finds the start of the segment before "/..": in "/data/a/../b/" the ".." at 7 folds with
        // "a" from 6, erasing "a/../" to leave "/data/b/".
        std::size_t erase_from = start;
        for (std::size_t back = at; back > start;) {
            --back;
            if (path[back] == '/') {
                erase_from = back + 1;
                break;
            }
        }
        // The erase also takes the slash after "..", when there is one, so no "//" remains.
        const std::size_t erase_to = after < path.size() ? after + 1 : path.size();
        path.erase(erase_from, erase_to - erase_from);
        // Searching again one character earlier catches a pair the fold exposed: "a/b/../../"
        // becomes "a/../" and then "".
        from = erase_from > 0 ? erase_from - 1 : 0;
    }
}

} // namespace

GameApp* game_app()
{
    auto* app = dynamic_cast<GameApp*>(Zest::gZestAppBase);
    if (app == nullptr)
        expect_failed("dynamic_cast<GameApp*>(Zest::gZestAppBase)");
    return app;
}

ScreenSystem* screen_system()
{
    GameApp* app = game_app();
    // The null check keeps a failed cast from being dereferenced, whatever expect_failed does.
    ScreenSystem* system = app != nullptr ? app->screen_system() : nullptr;
    if (system == nullptr)
        expect_failed("game_app().screen_system()");
    return system;
}

core::SingleSession* session()
{
    ScreenSystem* system = screen_system();
    if (system == nullptr || !system->session_controller()) {
        expect_failed("screen_system().session_controller()");
        return nullptr;
    }
    return &system->session_controller()->single_session();
}

const core::CampaignBase* campaign()
{
    core::SingleSession* current = session();
    return current != nullptr ? current->campaign() : nullptr;
}

std::shared_ptr<core::CampaignPlayer> campaign_player()
{
    core::SingleSession* current = session();
    std::shared_ptr<core::Profile> profile = current != nullptr ? current->current_profile() : nullptr;
    if (!profile) {
        expect_failed("session().profile()");
        return nullptr;
    }
    return profile->property<core::CampaignPlayer>();
}

std::shared_ptr<core::CampaignPlayer> campaign_player_of(ScreenSystem& system)
{
    // Answers null quietly where campaign_player reports an expect failure.
    if (!system.session_controller())
        return nullptr;
    std::shared_ptr<core::Profile> profile = system.session_controller()->single_session().current_profile();
    return profile ? profile->property<core::CampaignPlayer>() : nullptr;
}

std::string data_path(const std::string& name)
{
    return g_data_folder + name;
}

std::string normalised_data_path(const std::string& folder, const std::string& current_folder)
{
    if (folder.empty())
        return folder;
    std::string given = folder;
    // Only ASCII letters are lowered, and only in the given folder: the working directory joined
    // below keeps its case.
    for (char& c : given)
        c = lower_ascii(c);
    // For example "../Data" with "/opt/game" becomes "/opt/game/../data/", which the folding turns
    // into "/opt/data/".
    std::string path = given.front() == '.' ? current_folder + "/" + given : given;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    if (path.back() != '/')
        path += '/';
    fold_parent_segments(path);
    // A folder that folds to nothing, such as "a/b/../../", comes back as ".".
    return path.empty() ? std::string(1, '.') : path;
}

void set_data_path(const std::string& folder)
{
    std::string current;
    if (!folder.empty() && folder.front() == '.') {
        std::error_code failure;
        // On failure current stays empty, so a folder starting with '.' is joined to "/" alone.
        current = std::filesystem::current_path(failure).string();
    }
    g_data_folder = normalised_data_path(folder, current);
}

} // namespace velko::game::gui
