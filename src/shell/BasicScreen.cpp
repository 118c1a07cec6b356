/*
 * Gives each game screen a music playlist read from the common skin and a popped flag. The
 * constructor reads the playlist once. Activation clears the flag, logs the screen's name and asks
 * the application for the playlist. Removal sets the flag and then calls the on_popped hook, which
 * a subclass can override.
 */
#include "shell/BasicScreen.h"

#include "base/Error.h"
#include "base/Log.h"
#include "fenwix/gui/Skin.h"
#include "shell/Accessors.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// Which screen comes up: where a player or a script reading the log sees how far the game got.
Logger s_log_info("game.screens", Logger::info_flag);

// Asks the application for the playlist; without an application (tools, tests) nothing plays.
void play(const std::string& name, bool random)
{
    if (GameApp* app = game_app())
        app->play_playlist(name, random);
}

} // namespace

// Reached only through m_playlist, so the header needs no definition of this type.
struct BasicScreen::Playlist {
    std::string name;
    bool random = false;
};

BasicScreen::BasicScreen(ScreenSystem* system, const std::string& skin_key)
    : fenwix::BasicScreen(system, skin_key), m_game_system(system),
      m_playlist(std::make_unique<Playlist>())
{
    // Without a common skin the screen keeps an empty playlist name and ordered play.
    if (const fenwix::Skin* common = fenwix::common_skin()) {
        m_playlist->name = common->string(skin_key, "playlist");
        // When the "playlist_random" value is missing, random stays false.
        if (common->value_exist_at(skin_key, "playlist_random"))
            m_playlist->random = common->boolean(skin_key, "playlist_random");
    }
}

// Defaulted here, where Playlist is complete, because the unique_ptr member's deleter needs the
// full type.
BasicScreen::~BasicScreen() = default;

ScreenSystem& BasicScreen::screen_system() const
{
    return *m_game_system;
}

SessionControllerBase& BasicScreen::session_controller() const
{
    return *m_game_system->session_controller();
}

const std::string& BasicScreen::playlist() const
{
    return m_playlist->name;
}

bool BasicScreen::playlist_random() const
{
    return m_playlist->random;
}

void BasicScreen::set_playlist(const std::string& name)
{
    // Returning early means an unchanged name does not call play again.
    if (name == m_playlist->name)
        return;
    m_playlist->name = name;
    play(name, m_playlist->random);
}

void BasicScreen::set_playlist_random(bool random)
{
    m_playlist->random = random;
}

void BasicScreen::on_activated()
{
    // Cleared before the wrapper's activation and the music, so everything that runs during
    // activation sees the screen as on the stack.
    m_popped = false;
    s_log_info << "screen " << name() << std::endl;
    fenwix::BasicScreen::on_activated();
    if (!m_playlist->name.empty())
        play(m_playlist->name, m_playlist->random);
}

void BasicScreen::on_removed()
{
    // Set before the hook, so an override of on_popped already reads is_popped() as true.
    m_popped = true;
    on_popped();
}

BasicModalScreen::BasicModalScreen(ScreenSystem* system, const std::string& skin_key)
    : BasicScreen(system, skin_key)
{
}

BasicModalScreen::~BasicModalScreen() = default;

} // namespace velko::game::gui
