#pragma once
// The saves a run leaves, as text that two runs of one session share: the players (profiles.dat),
// the results (results.bin) and the statistics (stats.dat) of a saves folder. What a clock or chance
// gives is left out: the players' save-folder ids and the statistics' time totals and time bases.
// Files are read as they are, never repaired nor rewritten.
#include <string>

namespace savedump {

// The text of the three files of the folder, each section headed by its file name; a file that is
// not there is said to be missing. False with "<path>: reason" when a file is there but does not
// read whole.
bool Dump(const std::string& saves_folder, std::string& text, std::string& error);

} // namespace savedump
