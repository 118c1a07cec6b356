#pragma once
// The skins' language code ("en", "ru") and the resources skin's texts file (the language texts),
// which the application sets at start-up. Kept in the core library because the property manager
// maps data paths to their language folder with the code, and the quests read their texts from the
// file.
#include <string>

namespace velko::fenwix {

// Null counts as empty.
void set_skin_language(const char* language);
// Empty until set.
std::string skin_language();

// The path of the resources skin's texts file; null counts as empty.
void set_skin_texts_file(const char* path);
// Empty until set.
std::string skin_texts_file();

} // namespace velko::fenwix
