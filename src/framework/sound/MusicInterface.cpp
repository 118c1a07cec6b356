/*
 * Default bodies of MusicInterface: LoadMusic and IsMusicPlaying answer false, and every other
 * call does nothing, so a program without sound calls them freely.
 */
#include "framework/sound/MusicInterface.h"

namespace Zest {

// The silent music: nothing loads, nothing plays.
bool MusicInterface::LoadMusic(int, const std::string&)
{
    return false;
}

void MusicInterface::PlayMusic(int, int, bool) {}
void MusicInterface::StopMusic(int) {}
void MusicInterface::PauseMusic(int) {}
void MusicInterface::ResumeMusic(int) {}
void MusicInterface::StopAllMusic() {}
void MusicInterface::UnloadMusic(int) {}
void MusicInterface::UnloadAllMusic() {}
void MusicInterface::PauseAllMusic() {}
void MusicInterface::ResumeAllMusic() {}
void MusicInterface::FadeInMusic(int, int, double, bool) {}
void MusicInterface::FadeOutMusic(int, bool, double) {}
void MusicInterface::FadeOutAllMusic(bool, double) {}
void MusicInterface::SetSongVolume(int, double) {}
void MusicInterface::SetSongMaxVolume(int, double) {}

bool MusicInterface::IsMusicPlaying(int)
{
    // Nothing ever loads here, so no song can be playing.
    return false;
}

void MusicInterface::SetMusicVolume(double) {}
void MusicInterface::SetSongAmplification(int, double) {}
void MusicInterface::UpdateFades() {}

} // namespace Zest
