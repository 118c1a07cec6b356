#pragma once
// The demo generator's steps. Each writes its files below the demo folder and throws on failure.
#include <filesystem>

namespace seekscape::demo {

// input: tools/generator/input; demo: the demo game's folder (its data/ is written).
void generate_fonts(const std::filesystem::path& input, const std::filesystem::path& demo);
void generate_images(const std::filesystem::path& input, const std::filesystem::path& demo);
void generate_markings(const std::filesystem::path& input, const std::filesystem::path& demo);

} // namespace seekscape::demo
