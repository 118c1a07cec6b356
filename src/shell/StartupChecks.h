#pragma once
#include <string>

// The start-up's checks of the data files that the game reads later: the object descriptions, the
// campaign and the quest dialogs. Their readers keep what precedes a syntax error; at start-up a
// damaged file stops the start instead, with an error naming the file and line, so that data mistakes
// are found where they are. Runs once the configuration is loaded (the folders are settings) and
// before the session reads the campaign.
namespace velko::game {

// Raises std::runtime_error "<path>(<line>): <problem>" for a file that does not parse, and
// "<path>: <problem>" for a campaign of no known type.
void check_start_up_files();

// Parses the whole file: false when it cannot be opened; a syntax error is logged and raised as
// std::runtime_error "<path>(<line>): <problem>". The XML tree and the readers built on it keep what
// precedes an error, so a reader that must not run on half a file asks this first.
bool check_xml_syntax(const std::string& path);

} // namespace velko::game
