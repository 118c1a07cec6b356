#pragma once
// demo_generator --dump: what the developers' editors saved in the built demo, written back as the
// generator's input text, so that an edit made in the game can be kept in tools/generator/input/.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "logic/level/Place.h"

namespace seekscape::demo {

// The number of states of each dynamic object a place may name as its owner, by id.
using OwnerStates = std::map<std::string, std::size_t>;

// The place a line of a places file makes, as the generator makes it; none for a blank line or a
// comment. Throws "<file>:<line>: ..." on a line it cannot read, or whose owner owner_states lacks.
// Nothing else is checked against the level.
std::optional<velko::game::logic::Place> place_of_line(const std::filesystem::path& file, int line,
                                                       const std::string& text, const OwnerStates& owner_states);

// The places of a level marking (<level>.dat) as the lines of its places file. Throws, naming the
// file and the place, when the marking cannot be read or holds what the places text cannot.
std::string dump_marking(const std::filesystem::path& marking);

// The walls and patrols of a walking game's folder (its obstacles.dat and enemies.dat) as the walk
// layout text. Throws, naming the file, when either cannot be read or the layout text cannot hold it.
std::string dump_walk(const std::filesystem::path& folder);

} // namespace seekscape::demo
