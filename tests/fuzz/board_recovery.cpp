// The board-recovery game: its settings node, then its brush run over a small picture. The first two
// bytes give the picture's width and height (1 + byte % 16 each), one byte the brush's diameter in
// quarter pixels (taken when the settings do not read), one byte the count of pointer positions (at
// most 32); then come the picture, one byte a pixel (its alpha), the positions, two little-endian
// int16 each (x, y) in sixteenths of a pixel, so within a screen's reach of the picture as the
// cursor is, and the rest is the mini-game settings file.
//
// The node "mini_games/board_recovery_demo" is read through the checked reader: its brush is above 0
// and within the brush masks' limit. The brush starts at the first position and strokes to each
// next one, starting again where a stroke left the line, as the game does; the working copy never
// holds more of a pixel than the picture.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MiniGameTargets.h"
#include "framework/display/MemoryImage.h"
#include "gamescreen/BrushMask.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/board_recovery/BoardRecoverySettings.h"
#include "minigames/board_recovery/RecoveryBrush.h"

namespace {

namespace board_recovery = velko::board_recovery;

constexpr std::size_t max_positions = 32;

// The brush's diameter from the settings, or 0 when they do not read.
float read_settings(std::string_view file)
{
    velko::XmlTree tree;
    std::string path;
    fuzz::check(fuzz::load_settings(tree, file, path), "an existing settings file did not open");
    float size = 0.0f;
    fuzz::attempt([&] {
        const velko::MiniGameSettingsReader reader(tree, path, "mini_games/board_recovery_demo");
        const board_recovery::BoardRecoverySettings settings(reader, nullptr);
        fuzz::check(settings.brush_size > 0.0f && settings.brush_size <= velko::game::gui::BrushParams::max_mask_size,
                    "a board-recovery brush out of its range read");
        size = settings.brush_size;
    });
    return size;
}

velko::math::Vector2 position_at(const std::uint8_t* bytes)
{
    const auto x = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    const auto y = static_cast<std::int16_t>(bytes[2] | bytes[3] << 8);
    return {static_cast<float>(x) / 16.0f, static_cast<float>(y) / 16.0f};
}

void check_painted(Zest::MemoryImage& picture, Zest::MemoryImage& painted)
{
    fuzz::check(painted.GetWidth() == picture.GetWidth() && painted.GetHeight() == picture.GetHeight(),
                "the board-recovery brush's copy changed its size");
    const std::uint32_t* from = picture.GetBits();
    const std::uint32_t* to = painted.GetBits();
    for (std::size_t at = 0; at < picture.PixelCount(); ++at) {
        for (int shift = 0; shift < 32; shift += 8)
            fuzz::check((to[at] >> shift & 0xFFu) <= (from[at] >> shift & 0xFFu),
                        "the board-recovery brush painted more than the picture holds");
    }
}

fuzz::Outcome read_board_recovery(fuzz::Input input)
{
    if (input.size < 4)
        return fuzz::Outcome::refused;
    const std::int32_t width = 1 + input.data[0] % 16;
    const std::int32_t height = 1 + input.data[1] % 16;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (input.size < 4 + pixels)
        return fuzz::Outcome::refused;
    const std::size_t positions = std::min<std::size_t>({input.data[3], max_positions, (input.size - 4 - pixels) / 4});
    const std::uint8_t* position_bytes = input.data + 4 + pixels;
    const float settings_size = read_settings(input.view().substr(4 + pixels + 4 * positions));

    auto picture = std::make_shared<Zest::MemoryImage>();
    picture->Create(width, height);
    std::uint32_t* bits = picture->GetBits();
    for (std::size_t at = 0; at < pixels; ++at)
        bits[at] = static_cast<std::uint32_t>(input.data[4 + at]) << 24 | 0x004080C0u;
    picture->BitsChanged();

    velko::game::gui::BrushParams params;
    params.size = settings_size > 0.0f ? settings_size : static_cast<float>(input.data[2]) / 4.0f;
    params.alpha_max = 255.0f;
    params.smooth_len = 0.0f;
    board_recovery::RecoveryBrush brush;
    brush.init(picture);
    for (std::size_t i = 0; i < positions; ++i) {
        const velko::math::Vector2 at = position_at(position_bytes + 4 * i);
        if (!brush.active())
            brush.start(at, params);
        else if (brush.update(0.02f, at))
            brush.stop();
        check_painted(*picture, *brush.image());
    }
    return settings_size > 0.0f ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

std::string position_bytes(float x, float y)
{
    const auto sx = static_cast<std::int16_t>(x * 16.0f);
    const auto sy = static_cast<std::int16_t>(y * 16.0f);
    return {static_cast<char>(sx & 0xFF), static_cast<char>(sx >> 8 & 0xFF), static_cast<char>(sy & 0xFF),
            static_cast<char>(sy >> 8 & 0xFF)};
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string demo = fuzz::file_seed("mini_games.xml", from.demo + fuzz::mini_games_file).bytes;
    const std::string settings = fuzz::settings_file(fuzz::element_of(demo, "board_recovery_demo"));
    // A 16 x 6 trace, opaque in its two middle rows, traced from end to end with a slip off it, and a
    // diagonal stroke with a small brush over a picture opaque everywhere.
    std::string trace = std::string(1, '\x0F') + '\x05' + '\x18' + '\x06';
    for (int y = 0; y < 6; ++y)
        trace += std::string(16, y == 2 || y == 3 ? '\xFF' : '\0');
    for (const auto& [x, y] : {std::pair{1.0f, 2.5f}, {6.5f, 2.5f}, {14.0f, 3.0f}, {14.0f, 9.0f}, {2.0f, 3.0f},
                               {-40.0f, 3.0f}})
        trace += position_bytes(x, y);
    std::string diagonal = std::string(1, '\x07') + '\x07' + '\x10' + '\x03' + std::string(64, '\xFF');
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {7.9f, 7.9f}, {0.5f, 7.0f}})
        diagonal += position_bytes(x, y);
    std::string small_brush = settings;
    small_brush.replace(small_brush.find("brush_size=\"24\""), 15, "brush_size=\"5\"");
    return {{"trace.bin", trace + settings}, {"diagonal.bin", diagonal + small_brush}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_board_recovery)
SEEKSCAPE_FUZZ_SEEDS(seeds)
