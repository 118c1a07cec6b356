#pragma once
// The contract between the mini-game host screen and each mini-game. The host makes the game, hands
// it the screen system's key-state table and its settings, forwards the select (left) and context
// (right) button presses and releases, draws it, advances it once per screen step and asks whether
// it is won. The base keeps what every game shares: unpaused play time, a nesting pause counter, the
// cursor kind asked for in the current step, and the key-state table.
#include <cstdint>
#include <memory>

namespace Zest {
class Graphics;
}

namespace velko::fenwix {

class Input;

// The tuning values of one mini-game, read by the host from the mini-game list; each game derives
// its own. The host keeps them shared for as long as the game lives.
class MiniGameSettingsBase {
public:
    virtual ~MiniGameSettingsBase() = default;

protected:
    MiniGameSettingsBase() = default;
    MiniGameSettingsBase(const MiniGameSettingsBase&) = default;
    MiniGameSettingsBase& operator=(const MiniGameSettingsBase&) = default;
};

class MiniGameBase {
public:
    MiniGameBase();
    virtual ~MiniGameBase();
    MiniGameBase(const MiniGameBase&) = delete;
    MiniGameBase& operator=(const MiniGameBase&) = delete;

    // ---- What each game implements, in this order ----
    // Builds the board, images and state from the settings.
    virtual void create(std::shared_ptr<MiniGameSettingsBase> settings) = 0;
    // Frees what create built.
    virtual void release() = 0;
    virtual void draw(Zest::Graphics* g) = 0;
    // The buttons carry no point: a game reads the cursor from its input table.
    virtual void on_select_press() = 0;
    virtual void on_select_release() = 0;
    virtual void on_context_press() = 0;
    virtual void on_context_release() = 0;
    // True once the game is won.
    virtual bool is_complete() = 0;
    // Advances the game by dt seconds; called by update while not paused.
    virtual void on_update(float dt) = 0;
    // Nothing on the board moves of itself: an update without the player's input would change
    // nothing the game draws (no piece turning, sliding or settling, no water running, no timer).
    // The host then draws the game again only when this changes or input reaches it. A game that
    // cannot tell answers false and is drawn on every update.
    virtual bool is_at_rest() const { return false; }

    // ---- Shared by every game ----
    // The screen system's key-state table, given by the host; null until set. Not owned.
    void set_input(Input* input);
    Input* input() const;

    // Seconds of unpaused play.
    float time() const;

    // Pauses nest: two pauses need two resumes. A resume without a pause takes the counter below 0,
    // where the game still runs.
    void pause();
    void resume();
    bool is_paused() const;

    // The cursor kind the game wants for the current step (0: the default cursor). Cleared by each
    // unpaused update before on_update, so the host reads what the game set in that update.
    void set_cursor(std::int32_t kind);
    std::int32_t cursor() const;

    // The host's call once per screen step (dt in seconds). While paused nothing changes; otherwise
    // the time grows by dt, the cursor goes back to 0 and on_update runs.
    void update(float dt);

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

} // namespace velko::fenwix
