#pragma once
// The skins' language code ("en", "ru"), which the application sets at start-up. Kept in the core
// library because the property manager maps data paths to their language folder with it.
#include <string>

namespace velko::fenwix {

// Null counts as empty.
void set_skin_language(const char* language);
// Empty until set.
std::string skin_language();

} // namespace velko::fenwix
