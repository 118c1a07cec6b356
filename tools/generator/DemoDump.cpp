// demo_generator --dump: a level marking back into the lines of its places file, a walking game's
// walls and patrols back into its layout text. Every place line written is read back through the
// generator's own reader and must make the very place the marking holds: what the text cannot say
// is refused, naming the place, rather than lost.
#include "DemoDump.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/Stream.h"
#include "logic/catalogue/ObjDrawingParams.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/Position.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/WalkEnemyPath.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;
namespace logic = velko::game::logic;
namespace walk = velko::walk;

// What a place line leaves out: the generator's defaults.
constexpr float default_picture_size = 72.0f;
// Both defaults are compared by exact float equality. A size of exactly 72 by 72 writes nothing,
// while 72.5 by 72 writes size=72.5;72.
constexpr float default_pivot = 0.5f;

// Thrown by number(); the caller names where the number stood.
struct NotFinite {};

// The shortest text that reads back as the same float.
std::string number(float value)
{
    // NaN and the infinities are refused here. The bare NotFinite carries no place, so
    // dump_marking catches it and names the place in the refusal.
    if (!std::isfinite(value))
        throw NotFinite{};
    char text[32];
    // With no format given, std::to_chars writes the shortest text that reads back to the same
    // float: 0.1f gives "0.1" and 72.0f gives "72". Thirty-two characters are more than any
    // float's shortest form needs.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc())
        throw std::runtime_error("a number that cannot be written");
    return std::string(text, end);
}

// This is the form shared by offset, size, pivot, quad corners, walls and path points: (72, 36)
// gives "72;36".
std::string pair(float a, float b)
{
    return number(a) + ";" + number(b);
}

[[noreturn]] void refuse(const fs::path& file, const logic::Place& place, const std::string& what)
{
    throw std::runtime_error(file.string() + ": place " + std::to_string(place.id()) + " " + what +
                             ", which the places text cannot hold");
}

// Runs the read, naming the file when it fails, and requires that it took the whole file.
template <typename Read>
void read_whole_file(const fs::path& file, Read read)
{
    // The size is taken before the stream opens, so the stream's position after the read can be
    // compared with it. A file whose size cannot be taken fails with the short message and is not
    // wrapped below.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        throw std::runtime_error(file.string() + ": cannot be read");
    try {
        velko::io::IFStream in(file.string());
        read(in);
        // A reader that stops early would otherwise pass unnoticed, and the dump would drop the
        // bytes it never understood.
        if (in.tell() != static_cast<std::int64_t>(size))
            throw std::runtime_error("bytes are left after what was read");
    } catch (const std::exception& failure) {
        // Stream failures, reader failures and the trailing-bytes failure are all wrapped once
        // here, with the file name and the original text in brackets.
        throw std::runtime_error(file.string() + ": cannot be read whole (" + failure.what() + ")");
    }
}

// The tint's three colour bytes as the places text writes them, each an int32 of 0-255.
std::string tint_of(const fs::path& file, const logic::Place& place, const logic::ObjDrawingParams& params)
{
    std::string text;
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint32_t value = 0;
        // Channel i is built from bytes 4i to 4i+3, low byte first. The bytes {200,0,0,0} give
        // 200; {0,1,0,0} give 256, which is refused.
        for (std::size_t b = 0; b < 4; ++b)
            value |= std::uint32_t{params.render_bytes[4 * i + b]} << (8 * b);
        if (value > 255)
            refuse(file, place, "has a tint channel of " + std::to_string(static_cast<std::int32_t>(value)));
        text += (i == 0 ? "" : ";") + std::to_string(value);
    }
    return text;
}

// What two places differ in, for the refusal.
std::string difference(const logic::Place& held, const logic::Place& read)
{
    // The checks run from the place's own fields down to each position's drawing, and the first
    // mismatch found gives the message.
    if (held.obj_name() != read.obj_name() || held.keys() != read.keys())
        return "has an object name or keys with spaces, commas, \"=\" or a leading \"#\"";
    if (held.title() != read.title())
        return "has a shadow name with spaces or \"=\"";
    if (held.positions().size() != read.positions().size())
        return "has its windows' positions in a form of its own";
    for (std::size_t i = 0; i < held.positions().size(); ++i) {
        const logic::Position& a = held.positions()[i];
        const logic::Position& b = read.positions()[i];
        if (a.visible() != b.visible())
            return "is hidden in a way of its own";
        if (a.presentation_name() != b.presentation_name())
            return "has a presentation name with spaces or \"=\"";
        if (a.draw_params(1) != b.draw_params(1))
            return "draws its shadow in a way of its own (beyond alpha, scale and angle)";
        if (a.draw_params(0) != b.draw_params(0))
            return "draws its object in a way of its own (values past the colour pass, tint and flip)";
    }
    // This is reached when every field compared above matches, so the difference lies in something
    // this function does not examine.
    return "differs when read back";
}

// The line of one place.
std::string place_line(const fs::path& file, const logic::Place& place)
{
    // The line takes its plane, position and drawing from the first position alone, so a place
    // with no position cannot be written.
    if (place.positions().empty())
        refuse(file, place, "has no position");
    // A place with a dynamic object name is owned. Its positions are the owner's states, written
    // under one window with one level per state.
    const bool owned = !place.dyn_obj_name().empty();
    // Tokens are split on whitespace and a value follows "=", so such a name would break the
    // owner= field.
    if (owned && (place.dyn_obj_name().find_first_of(" \t\r\n=") != std::string::npos))
        refuse(file, place, "has an owner name with spaces or \"=\"");
    const logic::Position& first = place.positions().front();
    std::string windows;
    std::string levels;
    std::string hidden;
    for (std::size_t i = 0; i < place.positions().size(); ++i) {
        const logic::Position& position = place.positions()[i];
        // Visibility and levels aside, a place's positions stand alike; an owner's states also in one
        // window.
        if (position.plane() != first.plane() || position.pos().x != first.pos().x ||
            position.pos().y != first.pos().y || position.draw_params() != first.draw_params() ||
            position.presentation_name() != first.presentation_name() ||
            (owned && position.window() != first.window()))
            refuse(file, place, owned ? "stands or draws differently in the states of its owner \"" +
                                            place.dyn_obj_name() + "\""
                                      : "stands or draws differently in its windows");
        // This collects the indexes of the invisible positions. Visible, hidden, hidden gives
        // hidden=1,2.
        if (!position.visible())
            hidden += (hidden.empty() ? "" : ",") + std::to_string(i);
        // An owned place writes only the first window, since the loop has refused any state in
        // another one. An unowned place writes a window per position, so its windows and levels
        // pair one for one: windows 3,5 with levels 0,2.
        if (!owned || i == 0)
            windows += (windows.empty() ? "" : ",") + std::to_string(position.window());
        levels += (levels.empty() ? "" : ",") + std::to_string(position.level());
    }
    std::string keys;
    for (const std::string& key : place.keys())
        keys += (keys.empty() ? "" : ",") + key;

    // The fields come in the order of the header comment, with "-" standing for no keys. The
    // optional object name and the name=value pairs follow.
    std::string line = std::to_string(place.id()) + " " + windows + " " + std::to_string(first.plane()) + " " +
                       number(first.pos().x) + " " + number(first.pos().y) + " " + levels + " " +
                       (keys.empty() ? "-" : keys);
    if (!place.obj_name().empty())
        line += " " + place.obj_name();

    const auto add = [&line](const std::string& name, const std::string& value) {
        line += " " + name + "=" + value;
    };
    // Before the frame's check below, whose reading of the line needs the owner for the levels.
    if (owned)
        add("owner", place.dyn_obj_name());
    if (!hidden.empty())
        add("hidden", hidden);
    // Drawing 0 is the object's and drawing 1 the shadow's, as difference() labels them. Only the
    // first position's drawing is written, since the loop refused any position that draws
    // differently.
    const logic::ObjDrawingParams& params = first.draw_params(0);
    if (!place.title().empty())
        add("shadow", place.title());
    if (place.offset().x != 0.0f || place.offset().y != 0.0f)
        add("offset", pair(place.offset().x, place.offset().y));
    if (params.size.x != default_picture_size || params.size.y != default_picture_size)
        add("size", pair(params.size.x, params.size.y));
    if (params.pivot.x != default_pivot || params.pivot.y != default_pivot)
        add("pivot", pair(params.pivot.x, params.pivot.y));
    if (params.scale != 1.0f)
        add("scale", number(params.scale));
    if (params.angle != 0.0f)
        add("angle", number(params.angle));
    // These names take render_values 0 to 4 in order. Index 4 is alpha, the same slot shadow_alpha
    // reads from the shadow's drawing.
    static const char* const colours[] = {"brightness", "contrast", "saturation", "hue", "alpha"};
    for (std::size_t i = 0; i < 5; ++i)
        if (params.render_values[i] != 0.0f)
            add(colours[i], number(params.render_values[i]));
    if (params.render_flag)
        add("tint", tint_of(file, place, params));
    // Flag a writes h and flag b writes v, so both together give flip=hv.
    if (params.render_flag_a || params.render_flag_b)
        add("flip", std::string(params.render_flag_a ? "h" : "") + (params.render_flag_b ? "v" : ""));

    // A frame the editor dragged out of the rectangle the values make is given corner by corner.
    // The owner's states as many as the place holds positions, as the level gave them.
    OwnerStates owner_states;
    // The state count equals the number of positions, so the reader finds the owner and can take
    // one level per position.
    if (owned)
        owner_states.emplace(place.dyn_obj_name(), place.positions().size());
    // The line so far is read back to learn which corners its size, pivot and other values make.
    // Only when those differ from the stored corners is every corner written out as quad=.
    const std::optional<logic::Place> plain = place_of_line(file, 0, line, owner_states);
    if (plain && plain->positions().front().draw_params(0).corners != params.corners) {
        std::string corners;
        for (const logic::Point2& corner : params.corners)
            corners += (corners.empty() ? "" : ";") + pair(corner.x, corner.y);
        add("quad", corners);
    }

    // These values are written only when they differ from off, on, on and zero. If the reader
    // gives an absent field another value, the round trip below refuses the place.
    if (place.light_on())
        add("light_on", "1");
    if (!place.flag1())
        add("flag1", "0");
    if (!place.flag2())
        add("flag2", "0");
    if (place.index() != 0)
        add("index", std::to_string(place.index()));
    if (!first.presentation_name().empty())
        add("presentation", first.presentation_name());
    // Only the shadow's alpha, scale and angle can be written. Any other difference in its drawing
    // fails the round trip, and difference() names it.
    const logic::ObjDrawingParams& shadow = first.draw_params(1);
    if (shadow.render_values[4] != 0.0f)
        add("shadow_alpha", number(shadow.render_values[4]));
    if (shadow.scale != 1.0f)
        add("shadow_scale", number(shadow.scale));
    if (shadow.angle != 0.0f)
        add("shadow_angle", number(shadow.angle));

    // The finished line is read exactly as the generator reads a places file. A throw, a comment
    // result or any inequality with the held place is refused, so no line leaves here that would
    // make a different place.
    std::optional<logic::Place> read;
    try {
        read = place_of_line(file, 0, line, owner_states);
    } catch (const std::exception& failure) {
        refuse(file, place, std::string("makes a line that does not read back (") + failure.what() + ")");
    }
    if (!read || *read != place)
        refuse(file, place, read ? difference(place, *read) : "makes a comment line");
    return line;
}

} // namespace

std::string dump_marking(const fs::path& marking)
{
    logic::LevelMarking level;
    read_whole_file(marking, [&level](velko::io::IStream& in) { level.read_marking(in); });
    std::string text = "# The places of " + marking.filename().string() + ", written back by demo_generator --dump:\n";
    text += "#   id window plane x y level keys [object] [values]\n";
    for (const logic::Place& place : level.places()) {
        // Places are written in the marking's order, each as one line, under the two header
        // comments.
        try {
            text += place_line(marking, place) + "\n";
        } catch (const NotFinite&) {
            refuse(marking, place, "has a number that is not finite");
        }
    }
    return text;
}

// Both files are read whole and checked before any text is built. A failure in either therefore
// returns no partial layout.
std::string dump_walk(const fs::path& folder)
{
    const fs::path obstacles_file = folder / "obstacles.dat";
    const fs::path enemies_file = folder / "enemies.dat";
    std::vector<walk::WallSegment> walls;
    read_whole_file(obstacles_file, [&walls](velko::io::IStream& in) { walk::read_obstacles_file(in, walls); });
    walk::EnemyPaths paths;
    read_whole_file(enemies_file, [&paths](velko::io::IStream& in) { walk::read_enemies_file(in, paths); });

    // Non-finite values are refused here, naming the file, because pair() would otherwise throw a
    // NotFinite that names nothing.
    for (const walk::WallSegment& wall : walls)
        if (!std::isfinite(wall.a.x) || !std::isfinite(wall.a.y) || !std::isfinite(wall.b.x) || !std::isfinite(wall.b.y))
            throw std::runtime_error(obstacles_file.string() + ": a wall with a number that is not finite");
    for (const auto& path : paths)
        for (const walk::PathPoint& point : path ? path->points : std::vector<walk::PathPoint>{}) {
            bool finite = std::isfinite(point.position.x) && std::isfinite(point.position.y);
            for (const walk::Rotation& turn : point.rotations)
                finite = finite && std::isfinite(turn.dangle) && std::isfinite(turn.dtime);
            if (!finite)
                throw std::runtime_error(enemies_file.string() + ": a path point with a number that is not finite");
        }

    std::string text = "# The walking game's layout of " + folder.filename().string() +
                       ", written back by demo_generator --dump.\n";
    for (std::size_t i = 0; i < walls.size(); ++i) {
        const walk::WallSegment& wall = walls[i];
        // A wall of no length, such as 10;20 to 10;20, is refused.
        if (wall.a == wall.b)
            throw std::runtime_error(obstacles_file.string() + ": wall " + std::to_string(i + 1) +
                                     " has both ends at one point, which the layout text cannot hold");
        text += "wall " + pair(wall.a.x, wall.a.y) + " " + pair(wall.b.x, wall.b.y) + "\n";
    }
    // Paths are numbered from 1 in the messages, as walls are.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string which = enemies_file.string() + ": path " + std::to_string(i + 1);
        if (!paths[i] || paths[i]->points.empty())
            throw std::runtime_error(which + " has no points, which the layout text cannot hold");
        // A blank line precedes each path's header; a circular path is written as round and any
        // other as open.
        text += std::string("\npath ") + (paths[i]->circular ? "round" : "open") + "\n";
        for (const walk::PathPoint& point : paths[i]->points) {
            text += "point " + pair(point.position.x, point.position.y);
            for (const walk::Rotation& turn : point.rotations) {
                // Any turn whose time is zero or negative is refused.
                if (!(turn.dtime > 0.0f))
                    throw std::runtime_error(which + " has a turn of no time, which the layout text cannot hold");
                // The turns follow their point as angle;time pairs on the same line: "point 10;20
                // 90;1.5".
                text += " " + pair(turn.dangle, turn.dtime);
            }
            text += "\n";
        }
    }
    return text;
}

} // namespace seekscape::demo
