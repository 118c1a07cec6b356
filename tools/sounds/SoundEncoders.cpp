/*
 * Turns a Pcm of interleaved 16-bit samples into a whole file image in memory, without touching
 * any file. encode_wav writes a 44-byte RIFF header and the samples in little-endian order through
 * the local put helpers. encode_ogg feeds libvorbis analysis in blocks and collects libogg pages.
 * encode_mp3 hands all samples to lame in one call and then flushes. The Ogg and MP3 encoders
 * throw std::runtime_error when the library rejects the channel count or the rate.
 */
#include "SoundEncoders.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace seekscape::sounds {

namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    // Little-endian, lowest byte first: put(out, 0x12345678, 4) appends 78 56 34 12, and bytes = 2
    // keeps only the low 16 bits.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put(std::vector<std::uint8_t>& out, const char* tag)
{
    // Exactly four characters and no terminator, as chunk ids require.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

void append(std::vector<std::uint8_t>& out, const unsigned char* bytes, long size)
{
    out.insert(out.end(), bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> encode_wav(const Pcm& pcm)
{
    // Two bytes per sample: 22050 stereo frames are 44100 samples, or 88200 bytes. The RIFF size
    // below is this plus 36, which is the 44-byte header minus its first eight bytes.
    const auto data = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    const auto align = static_cast<std::uint32_t>(pcm.channels * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data);
    put(out, "RIFF");
    put(out, data + 36, 4);
    put(out, "WAVE");
    put(out, "fmt ");
    put(out, 16, 4);
    // Format 1 is integer PCM. The byte rate is rate times block align, so stereo at 22050 Hz
    // gives align 4 and 88200 bytes per second.
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(pcm.channels), 2);
    put(out, static_cast<std::uint32_t>(pcm.rate), 4);
    put(out, static_cast<std::uint32_t>(pcm.rate) * align, 4);
    put(out, align, 2);
    put(out, 16, 2);
    put(out, "data");
    put(out, data, 4);
    for (std::int16_t sample : pcm.samples)
        put(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

std::vector<std::uint8_t> encode_ogg(const Pcm& pcm)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Quality-based VBR at 0.4 on libvorbisenc's scale from -0.1 to 1.0.
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("Ogg Vorbis refuses " + std::to_string(pcm.channels) + " channels at " +
                                 std::to_string(pcm.rate) + " Hz");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    // A fixed serial number: the same sound gives the same bytes at every build.
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5EE5);

    std::vector<std::uint8_t> out;
    ogg_page page;
    {
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream, &identification);
        ogg_stream_packetin(&stream, &comments);
        ogg_stream_packetin(&stream, &codebooks);
        // Flushing puts the three header packets on pages of their own, so the first audio packet
        // starts a fresh page as Ogg Vorbis requires.
        while (ogg_stream_flush(&stream, &page) != 0) {
            append(out, page.header, page.header_len);
            append(out, page.body, page.body_len);
        }
    }
    // Takes every block that analysis has ready, passes it through bitrate management, and appends
    // only pages that pageout reports as complete.
    const auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(out, page.header, page.header_len);
                    append(out, page.body, page.body_len);
                }
            }
        }
    };
    const std::size_t frames = pcm.frames();
    for (std::size_t at = 0; at < frames;) {
        // At most 1024 frames per buffer: 2500 frames go in as 1024, 1024 and 452.
        const std::size_t n = std::min<std::size_t>(1024, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (int c = 0; c < pcm.channels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                buffer[c][i] = pcm.samples[(at + i) * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)] /
                               32768.0f;
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
        at += n;
    }
    // Writing zero frames marks the end of the stream. The drain then emits the last packets, and
    // the flush writes the partial final page.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(out, page.header, page.header_len);
        append(out, page.body, page.body_len);
    }

    // Released in the reverse order of initialisation.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<std::uint8_t> encode_mp3(const Pcm& pcm, bool tag)
{
    if (pcm.channels != 1 && pcm.channels != 2)
        throw std::runtime_error("MP3 takes one or two channels, not " + std::to_string(pcm.channels));
    lame_global_flags* lame = lame_init();
    if (lame == nullptr)
        throw std::runtime_error("no MP3 encoder");
    lame_set_num_channels(lame, pcm.channels);
    lame_set_in_samplerate(lame, pcm.rate);
    lame_set_out_samplerate(lame, pcm.rate);
    // Mono for one channel and joint stereo for two; other counts were rejected above.
    lame_set_mode(lame, pcm.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, tag ? 1 : 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("MP3 refuses " + std::to_string(pcm.rate) + " Hz");
    }
    const int frames = static_cast<int>(pcm.frames());
    // The size lame asks for at most: 1.25 x samples + 7200.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 16384);
    std::vector<short> samples(pcm.samples.begin(), pcm.samples.end());
    int written = 0;
    if (pcm.channels == 1)
        written = lame_encode_buffer(lame, samples.data(), samples.data(), frames, out.data(), static_cast<int>(out.size()));
    else
        written = lame_encode_buffer_interleaved(lame, samples.data(), frames, out.data(), static_cast<int>(out.size()));
    if (written >= 0) {
        const int flushed = lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
        // The flush writes into the space after the frames. A negative flush result replaces the
        // total, so the error check below reports lame's code.
        written = flushed >= 0 ? written + flushed : flushed;
    }
    if (written < 0) {
        lame_close(lame);
        throw std::runtime_error("MP3 encoding failed (" + std::to_string(written) + ")");
    }
    out.resize(static_cast<std::size_t>(written));
    // The first frame holds the encoder's tag (delay and padding), known only now.
    if (tag) {
        unsigned char frame[2880];
        const std::size_t frame_size = lame_get_lametag_frame(lame, frame, sizeof frame);
        // lame fills the tag frame only after the flush. It is copied over the start of the
        // output, and only if it fits inside the bytes written.
        if (frame_size > 0 && frame_size <= out.size())
            std::memcpy(out.data(), frame, frame_size);
    }
    lame_close(lame);
    return out;
}

} // namespace seekscape::sounds
