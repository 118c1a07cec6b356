#pragma once
// The base of every screen and dialog of the game: the wrapper's screen, laid out from its skin node
// K, plus the screen's own music and the popped flag that the session controller's keep list reads.
//
// Music: the common skin's "K/@playlist" names a playlist file, "K/@playlist_random" ("true") plays
// it in random order. Each time the screen comes on top it asks the application for that playlist;
// a playlist already loaded goes on playing, and a screen without one leaves the music as it is.
#include <memory>
#include <string>

#include "fenwix/gui/BasicScreen.h"

namespace velko::game::gui {

class ScreenSystem;
class SessionControllerBase;

class BasicScreen : public fenwix::BasicScreen {
public:
    // The skin key is also the wrapper screen's name.
    BasicScreen(ScreenSystem* system, const std::string& skin_key);
    ~BasicScreen() override;

    // The game screen system that shows the screen, and its session controller.
    ScreenSystem& screen_system() const;
    SessionControllerBase& session_controller() const;

    // Empty: the screen has no music of its own.
    const std::string& playlist() const;
    bool playlist_random() const;
    // A name other than the current one is stored and played at once (with the random flag);
    // an equal name changes nothing.
    void set_playlist(const std::string& name);
    // Takes effect at the next start of the playlist.
    void set_playlist_random(bool random);

    // True once the screen system took the screen off its stack; false again when it comes back on
    // top (so a screen popped and pushed again in one step is not released while shown).
    bool is_popped() const { return m_popped; }

    // The wrapper's (cursor, centring a modal screen), then the screen's playlist.
    void on_activated() override;
    // Sets the popped flag, then tells on_popped.
    void on_removed() final;

protected:
    // After a pop; nothing here.
    virtual void on_popped() {}

private:
    struct Playlist;

    ScreenSystem* m_game_system;
    std::unique_ptr<Playlist> m_playlist;
    bool m_popped = false;
};

// A screen meant to be pushed modally: the dialogs.
class BasicModalScreen : public BasicScreen {
public:
    BasicModalScreen(ScreenSystem* system, const std::string& skin_key);
    ~BasicModalScreen() override;
};

} // namespace velko::game::gui
