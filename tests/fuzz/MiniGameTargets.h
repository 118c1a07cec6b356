#pragma once
// What the mini-game targets share: the settings file of the mini-games as the host loads it, and
// the demo's games cut out of its file for seeds.
#include <stdexcept>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "base/XmlTree.h"

namespace fuzz {

// The demo's mini-game file, below the demo folder.
inline const char* const mini_games_file = "data/logic/levels/mini_games.xml";

// Loads the input as the mini-game settings file; false when the file does not open.
inline bool load_settings(velko::XmlTree& tree, std::string_view input, std::string& path)
{
    path = write_file("mini_games.xml", input);
    return tree.load(path.c_str());
}

// The element of the name in the text, from its start tag to its end (an empty one ends its tag);
// raises when the text has none.
inline std::string element_of(const std::string& text, const std::string& name)
{
    std::size_t start = text.find("<" + name);
    while (start != std::string::npos && std::string_view(" \n>/").find(text[start + 1 + name.size()]) ==
                                             std::string_view::npos)
        start = text.find("<" + name, start + 1);
    if (start == std::string::npos)
        throw std::runtime_error("no element " + name);
    const std::size_t tag_end = text.find('>', start);
    if (tag_end != std::string::npos && text[tag_end - 1] == '/')
        return text.substr(start, tag_end + 1 - start);
    const std::string closing = "</" + name + ">";
    const std::size_t end = text.find(closing, start);
    if (end == std::string::npos)
        throw std::runtime_error("element " + name + " is not closed");
    return text.substr(start, end + closing.size() - start);
}

// A settings file of the games' elements, and beside them the other nodes given.
inline std::string settings_file(const std::string& games, const std::string& others = {})
{
    return "<data>\n<mini_games>\n" + games + "\n</mini_games>\n" + others + "</data>\n";
}

} // namespace fuzz
