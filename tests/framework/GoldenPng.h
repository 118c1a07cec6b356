#pragma once
// Golden pictures of the drawing tests: a checksum of the pixels kept in a reviewed text file, and a
// PNG of the run to look at when the checksum no longer matches.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Zest::testing {

// FNV-1a 64 over the words as little-endian bytes.
std::uint64_t PixelChecksum(const std::vector<std::uint32_t>& words);

// Writes width x height ARGB words as an RGBA PNG (stored deflate blocks, no image library).
void WriteRgbaPng(const std::filesystem::path& path, const std::vector<std::uint32_t>& argb,
                  std::uint32_t width, std::uint32_t height);

// Where pictures of failed runs go: $SEEKSCAPE_TEST_OUTPUT_DIR, else seekscape-test-output in the
// temporary folder.
std::filesystem::path TestOutputFolder();

// Compares the checksum of words with the first line "width height hex-checksum" of the golden
// file (lines starting with '#' are comments). On a mismatch or an unreadable file the ARGB picture
// is written to pngName in the output folder and the failure names the golden file, the values of
// this run and the picture.
::testing::AssertionResult MatchesGolden(const std::filesystem::path& golden,
                                         const std::vector<std::uint32_t>& words,
                                         const std::vector<std::uint32_t>& argb, int width,
                                         int height, const std::string& pngName);

} // namespace Zest::testing
