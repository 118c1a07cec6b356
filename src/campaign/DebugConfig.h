#pragma once
// Developer switches of the application store that more than one part of the game reads: the
// objects data reader, the campaign manager, the main menu and the trophy room. Each is declared once,
// here; its value is the store's, read at start-up (false or empty before).
#include <string>

namespace velko::game::core {

// "debug/@cheating": the developer's tools and jumps (the mask cache is written back, the campaign
// may start at "debug/@start_level_id").
bool cheating();
// "debug/@skip_dialogs": a campaign's dialog actions count as done without being shown.
bool skip_dialogs();
// "debug/@start_level_id": with cheating, the campaign level to jump to; empty for none.
std::string start_level_id();

} // namespace velko::game::core
