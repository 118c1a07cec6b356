#pragma once
// Whole files of 16-bit sounds: WAVE (PCM), Ogg Vorbis (libvorbisenc) and MP3 (lame).
#include <cstdint>
#include <vector>

#include "SoundSynthesis.h"

namespace seekscape::sounds {

std::vector<std::uint8_t> encode_wav(const Pcm& pcm);
// Throws when the encoder refuses the format. The stream's last granule position is the frame count,
// so a decoder gives back exactly pcm.frames() frames.
std::vector<std::uint8_t> encode_ogg(const Pcm& pcm);
// Mono or stereo; throws otherwise. Without the tag frame (the encoder's delay and padding, and the
// length) the file can be followed by another, which then plays on.
std::vector<std::uint8_t> encode_mp3(const Pcm& pcm, bool tag = true);

} // namespace seekscape::sounds
