// The moving-pipes game: its creation zones' object stream, its settings node and the cutting of its
// picture over small masks. The first byte gives the masks' width (1 + byte % 16), two bytes the
// length of the zones' stream (little-endian) and one byte the pixels of each mask (at most 64),
// then come the zones' stream, the cutting mask, the marking mask, one byte a pixel each (its low
// three bits a colour of a small palette, the cutting mask's top bit a transparent picture pixel),
// and the rest is the mini-game settings file.
//
// The zones read are written, read and written again (the same bytes), and a weighted draw is made
// from them. The node "mini_games/pipe_move_demo" is read through the checked reader, and what reads
// scatters the pieces as the game does, each landing inside its zones. The picture is cut as the
// game cuts it: every picture pixel lands in one piece of its mask colour, and the connection lines
// traced over each piece are straight and inside it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MiniGameTargets.h"
#include "base/FileBuf.h"
#include "base/ObjectStream.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "framework/display/MemoryImage.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/pipe_move/ConnectionFinder.h"
#include "minigames/pipe_move/PipeCutter.h"
#include "minigames/pipe_move/PipeMoveElement.h"
#include "minigames/pipe_move/PipeMoveSettings.h"
#include "minigames/pipe_move/Zone.h"

namespace {

namespace io = velko::io;
namespace pipe_move = velko::pipe_move;

constexpr std::size_t max_pixels = 64;

// The masks' colours: the start and the finish, colours of the same red under other alphas, and
// transparent ones.
constexpr std::uint32_t palette[8] = {pipe_move::start_colour, pipe_move::finish_colour, 0xFFFF0000u, 0xFF00FF00u,
                                      0xFF0000FFu,             0x00000000u,               0x80FF0000u, 0x00FF0000u};

std::shared_ptr<pipe_move::Zone> read_zone(std::string_view bytes)
{
    velko::MemBuf buffer;
    buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    io::IStream in(&buffer);
    std::shared_ptr<pipe_move::Zone> zone;
    in >> zone;
    return zone;
}

std::string written(const std::shared_ptr<pipe_move::Zone>& zone)
{
    velko::MemBuf buffer;
    {
        io::OStream out(&buffer);
        out << zone;
    }
    return std::string(buffer.data(), buffer.size());
}

bool read_zones(std::string_view bytes)
{
    return fuzz::attempt([&] {
        const std::shared_ptr<pipe_move::Zone> zone = read_zone(bytes);
        const std::string first = written(zone);
        fuzz::check(written(read_zone(first)) == first, "pipe zones written read back otherwise");
        if (!zone)
            return;
        (void)zone->random_point();
        if (const auto* compound = dynamic_cast<const pipe_move::ZoneCompound*>(zone.get())) {
            const std::shared_ptr<pipe_move::Zone> child = compound->random_child();
            fuzz::check((child == nullptr) == compound->zones().empty(), "a pipe union with parts drew none");
            fuzz::check(child == nullptr || std::find(compound->zones().begin(), compound->zones().end(), child) !=
                                                compound->zones().end(),
                        "a pipe zone drawn is none of the union's parts");
        }
    });
}

struct Masks {
    std::vector<std::uint32_t> picture;
    std::vector<std::uint32_t> cutting;
    std::vector<std::uint32_t> marking;
    std::int32_t width = 0;
    std::int32_t height = 0;

    velko::puzzle::PixelRows rows(const std::vector<std::uint32_t>& pixels) const
    {
        return {pixels.data(), width, height};
    }
};

Masks masks_of(std::size_t width, std::string_view cutting, std::string_view marking)
{
    Masks masks;
    const std::size_t height = std::min(cutting.size(), marking.size()) / width;
    masks.width = static_cast<std::int32_t>(width);
    masks.height = static_cast<std::int32_t>(height);
    for (std::size_t at = 0; at < width * height; ++at) {
        const auto cut = static_cast<std::uint8_t>(cutting[at]);
        // No picture pixel is 0, so that a piece's pixels tell where they came from.
        masks.picture.push_back((cut & 0x80 ? 0u : 0xFF000000u) | 0x00102000u | static_cast<std::uint32_t>(at + 1));
        masks.cutting.push_back(palette[cut & 7]);
        masks.marking.push_back(palette[static_cast<std::uint8_t>(marking[at]) & 7]);
    }
    return masks;
}

// Cuts the picture and traces the pieces' lines; the sizes of the pieces cut.
std::vector<std::pair<float, float>> cut_pipes(const Masks& masks)
{
    const pipe_move::PipeCutter cutter(masks.rows(masks.picture), masks.rows(masks.cutting));
    std::size_t pixels = 0;
    std::vector<std::pair<float, float>> sizes;
    std::int32_t depth = 0;
    for (const pipe_move::PipePiece& piece : cutter.pieces()) {
        const std::int32_t width = piece.image->GetWidth();
        const std::int32_t height = piece.image->GetHeight();
        fuzz::check(width > 0 && height > 0 && piece.x >= 0 && piece.y >= 0 && piece.x + width <= masks.width &&
                        piece.y + height <= masks.height,
                    "a pipe piece outside the picture");
        const std::uint32_t* bits = piece.image->GetBits();
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                 static_cast<std::size_t>(x)];
                if (pixel == 0)
                    continue;
                const std::size_t at = static_cast<std::size_t>(piece.y + y) * static_cast<std::size_t>(masks.width) +
                                       static_cast<std::size_t>(piece.x + x);
                fuzz::check(pixel == masks.picture[at] && masks.cutting[at] == piece.colour,
                            "a pipe piece holds a pixel of another area");
                ++pixels;
            }
        }
        sizes.emplace_back(static_cast<float>(width), static_cast<float>(height));

        pipe_move::PipeMoveElement element(nullptr, piece.image, 0, 0, ++depth);
        pipe_move::ConnectionFinder(element, piece.x, piece.y, masks.rows(masks.marking));
        for (std::int32_t side = 0; side < pipe_move::side_count; ++side) {
            for (const pipe_move::Connection& line : element.side(side).connections)
                fuzz::check(line.x0 >= 0 && line.y0 >= 0 && line.x0 <= line.x1 && line.y0 <= line.y1 &&
                                line.x1 < width && line.y1 < height && (line.x0 == line.x1 || line.y0 == line.y1),
                            "a pipe connection line bent or outside its piece");
        }
    }
    fuzz::check(pixels == masks.picture.size(), "the pipe pieces do not hold every picture pixel once");
    return sizes;
}

bool read_settings(std::string_view file, const std::vector<std::pair<float, float>>& sizes)
{
    velko::XmlTree tree;
    std::string path;
    fuzz::check(fuzz::load_settings(tree, file, path), "an existing settings file did not open");
    return fuzz::attempt([&] {
        const velko::MiniGameSettingsReader reader(tree, path, "mini_games/pipe_move_demo");
        const pipe_move::PipeMoveSettings settings(reader, nullptr);
        const auto& zones = settings.elements_creation_zones.zones();
        fuzz::check(!zones.empty(), "pipe settings without a creation zone read");
        double low_x = zones.front()->center().x, high_x = low_x;
        double low_y = zones.front()->center().y, high_y = low_y;
        for (const auto& part : zones) {
            const auto& box = static_cast<const velko::puzzle::ZoneBox&>(*part);
            low_x = std::min({low_x, double{box.left()}, double{box.right()}});
            high_x = std::max({high_x, double{box.left()}, double{box.right()}});
            low_y = std::min({low_y, double{box.top()}, double{box.bottom()}});
            high_y = std::max({high_y, double{box.top()}, double{box.bottom()}});
        }
        std::vector<std::pair<float, float>> pieces = sizes;
        pieces.insert(pieces.end(), {{1.0f, 1.0f}, {300.0f, 40.0f}, {2000.0f, 2000.0f}});
        for (const auto& [width, height] : pieces) {
            const auto at = velko::puzzle::scatter_position(settings.elements_creation_zones, width, height);
            fuzz::check(at.x >= low_x - 1.0 && at.x <= high_x + 1.0 && at.y >= low_y - 1.0 && at.y <= high_y + 1.0,
                        "a pipe piece scattered outside its creation zones");
        }
    });
}

fuzz::Outcome read_pipe_move(fuzz::Input input)
{
    if (input.size < 4)
        return fuzz::Outcome::refused;
    const std::size_t width = 1 + input.data[0] % 16;
    std::string_view rest = input.view().substr(4);
    const std::size_t zones_length = std::min<std::size_t>(input.data[1] | input.data[2] << 8, rest.size());
    const bool zones = read_zones(rest.substr(0, zones_length));
    rest.remove_prefix(zones_length);
    const std::size_t pixels = std::min<std::size_t>({input.data[3], max_pixels, rest.size() / 2});
    const Masks masks = masks_of(width, rest.substr(0, pixels), rest.substr(pixels, pixels));
    rest.remove_prefix(2 * pixels);
    const std::vector<std::pair<float, float>> sizes = cut_pipes(masks);
    const bool settings = read_settings(rest, sizes);
    return zones || settings ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

std::string input_of(std::uint8_t width, const std::string& zones, const std::string& cutting,
                     const std::string& marking, const std::string& settings)
{
    std::string input(1, static_cast<char>(width - 1));
    input += static_cast<char>(zones.size() & 0xFF);
    input += static_cast<char>(zones.size() >> 8);
    input += static_cast<char>(cutting.size());
    return input + zones + cutting + marking + settings;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string demo = fuzz::file_seed("mini_games.xml", from.demo + fuzz::mini_games_file).bytes;
    const std::string settings = fuzz::settings_file(fuzz::element_of(demo, "pipe_move_demo"));
    // The demo's zones as its settings hold them, a box shared twice.
    velko::XmlTree tree;
    std::string path;
    if (!fuzz::load_settings(tree, settings, path))
        throw std::runtime_error("the demo's pipe settings do not load");
    const pipe_move::PipeMoveSettings demo_settings(velko::MiniGameSettingsReader(tree, path, "mini_games/pipe_move_demo"),
                                                    nullptr);
    auto compound = std::make_shared<pipe_move::ZoneCompound>();
    for (const auto& zone : demo_settings.elements_creation_zones.zones())
        compound->add(zone);
    compound->add(demo_settings.elements_creation_zones.zones().front());
    const std::string zones = written(compound);
    // An 8 x 4 picture: the start (0) on the left, a red elbow (2) and a green bar (3), the finish (1)
    // on the right, the rest background (5), one top-bit pixel a hole in the picture. The marking
    // mask draws the joints in blue (4) where the areas meet, and a broken one in red (2).
    const std::string cutting = std::string("\x00\x02\x02\x05\x05\x05\x05\x05", 8) +
                                std::string("\x00\x05\x02\x03\x03\x03\x01\x05", 8) +
                                std::string("\x00\x05\x82\x05\x05\x03\x01\x05", 8) +
                                std::string("\x05\x05\x05\x05\x05\x05\x05\x05", 8);
    const std::string marking = std::string("\x05\x04\x05\x05\x05\x05\x05\x05", 8) +
                                std::string("\x05\x05\x05\x04\x05\x05\x04\x05", 8) +
                                std::string("\x05\x05\x05\x05\x05\x02\x04\x05", 8) +
                                std::string("\x05\x05\x05\x05\x05\x05\x05\x05", 8);
    return {{"pipe_move.bin", input_of(8, zones, cutting, marking, settings)},
            {"one_area.bin", input_of(3, "", std::string(9, '\0'), std::string(9, '\x04'), settings)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_pipe_move)
SEEKSCAPE_FUZZ_SEEDS(seeds)
