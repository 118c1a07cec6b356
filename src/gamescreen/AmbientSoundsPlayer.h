#pragma once
// A level's ambient sounds, listed in its description file:
//
//     <sounds>
//       <sound0 fname="wind" looped="true" time_interval="0;0"/>
//       <sound1 fname="bird" looped="false" time_interval="4;9"/>
//     </sounds>
//
// The list ends at the first entry missing one of the three attributes. A looped sound starts at
// once and plays until the player is destroyed; a one-shot plays at a random moment of game time
// between the interval's minimum and maximum seconds after it was scheduled, then is scheduled
// again. Game time stands still while the game is paused, so the one-shots wait. The random draws
// come from the process-wide generator, one per scheduling, in list order. Names are file names
// under "data/sound/game/amb/"; a name that would leave the data folder is logged with the file and
// skipped.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velko::game::logic {
class Game;
} // namespace velko::game::logic

namespace velko::game::gui {

class AmbientSoundsPlayer {
public:
    struct Sound {
        std::string file_name;
        bool looped = false;
        float interval_min = 0.0f;
        float interval_max = 0.0f;
        float next_play_time = 0.0f;  // game time
        std::int32_t handle = 0;      // 0: none
    };

    // Where the sounds go: the wrapper's sound effects unless given (the handle is 0 when nothing
    // plays).
    struct Output {
        std::function<std::int32_t(const std::string& name, bool looped)> play;
        std::function<void(std::int32_t handle)> stop;
    };
    static Output sound_effects();

    explicit AmbientSoundsPlayer(const logic::Game& game, Output output = sound_effects());
    // Stops the looped sounds; the one-shots still sounding finish on their own.
    ~AmbientSoundsPlayer();
    AmbientSoundsPlayer(const AmbientSoundsPlayer&) = delete;
    AmbientSoundsPlayer& operator=(const AmbientSoundsPlayer&) = delete;

    // Reads the list of the description file; nothing when the file does not load. Sounds of an
    // earlier list are stopped first.
    void init(const std::string& file);
    // Plays every one-shot that is due.
    void update();
    // Stops the looped sounds and forgets the list.
    void stop();

    const std::vector<Sound>& sounds() const { return m_sounds; }

private:
    void schedule(Sound& sound);
    void play(Sound& sound);

    const logic::Game& m_game;
    Output m_output;
    std::vector<Sound> m_sounds;
};

} // namespace velko::game::gui
