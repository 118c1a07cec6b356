/*
 * Reads a level's ambient sound list from an XML file, starts each looped sound at once and gives
 * each one-shot a game-time deadline that update checks on every call. init fills m_sounds, and
 * play hands a sound to the Output and, for a one-shot, schedules it again. stop releases the
 * looped handles and empties the list; init and the destructor both call it first, so one player
 * can be reused from level to level.
 */
#include "gamescreen/AmbientSoundsPlayer.h"

#include <utility>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "fenwix/SoundPlayer.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "platform/CrtRandom.h"

namespace velko::game::gui {

namespace {

Logger s_log_error("game.ambient_sounds", Logger::error_flag);

const char* const kSoundFolder = "data//sound//game//amb//";

} // namespace

AmbientSoundsPlayer::Output AmbientSoundsPlayer::sound_effects()
{
    return {[](const std::string& name, bool looped) { return fenwix::play_sound(name, looped); },
            [](std::int32_t handle) { fenwix::stop_sound(handle); }};
}

AmbientSoundsPlayer::AmbientSoundsPlayer(const logic::Game& game, Output output)
    : m_game(game), m_output(std::move(output))
{
}

AmbientSoundsPlayer::~AmbientSoundsPlayer()
{
    stop();
}

void AmbientSoundsPlayer::init(const std::string& file)
{
    stop();
    XmlTree tree;
    if (!tree.load(file.c_str()))
        return;
    // Entries are numbered from sound0 upward, so a gap in the numbering ends the list just as a
    // missing attribute does.
    for (int i = 0;; ++i) {
        const std::string key = "sounds/sound" + std::to_string(i);
        const std::string fname_key = key + "/@fname";
        const std::string looped_key = key + "/@looped";
        const std::string interval_key = key + "/@time_interval";
        if (!tree.exists(fname_key) || !tree.exists(looped_key) || !tree.exists(interval_key))
            break;
        Sound sound;
        sound.file_name = tree.value_string(fname_key.c_str());
        if (!logic::accept_image_name(sound.file_name)) {
            s_log_error << file << ": the ambient sound \"" << sound.file_name
                        << "\" names a file outside the data folder; skipped" << std::endl;
            // A rejected name moves on to the next index instead of ending the list.
            continue;
        }
        sound.looped = tree.value_bool(looped_key.c_str(), false);
        const math::Vector2 interval = vector2f_from_str(tree.value_string(interval_key.c_str()));
        sound.interval_min = interval.x;
        sound.interval_max = interval.y;
        m_sounds.push_back(sound);
        // play and schedule write the handle and the deadline through this reference, so they
        // change the stored element.
        Sound& added = m_sounds.back();
        if (added.looped)
            play(added);
        else
            schedule(added);
    }
}

void AmbientSoundsPlayer::update()
{
    const float now = m_game.level_time();
    for (Sound& sound : m_sounds) {
        // With an interval of 0;0 a one-shot is due again at once and plays on every update.
        if (!sound.looped && sound.next_play_time <= now)
            play(sound);
    }
}

void AmbientSoundsPlayer::stop()
{
    for (Sound& sound : m_sounds) {
        if (sound.looped && sound.handle != 0)
            m_output.stop(sound.handle);
        sound.handle = 0;
    }
    m_sounds.clear();
}

void AmbientSoundsPlayer::schedule(Sound& sound)
{
    const auto draw = static_cast<float>(platform::crt_rand());
    // With an interval of 4;9 and level time 100, a draw of 16384 gives about 106.5 and a draw of
    // 32767 gives 109.
    sound.next_play_time = m_game.level_time() + sound.interval_min +
                           draw * (sound.interval_max - sound.interval_min) / 32767.0f;
}

void AmbientSoundsPlayer::play(Sound& sound)
{
    sound.handle = m_output.play(kSoundFolder + sound.file_name, sound.looped);
    if (!sound.looped)
        schedule(sound);
}

} // namespace velko::game::gui
