#pragma once
// Writes archives for the tests, in the layout the archive layer reads (see PakInterface.h).
#include <cstdint>
#include <string>
#include <vector>

namespace pak_test {

struct PakWriterEntry {
    std::string name;  // as stored: Windows-1251, "\" between folders
    std::string bytes;
    std::uint64_t file_time = 0;  // FILETIME
};

struct PakWriterOptions {
    bool end_marker = true;
    std::uint32_t signature = 0xBAC04AC0u;
    std::uint32_t version = 0;
};

// The archive's bytes, scrambled as stored on disk.
std::string build_pak(const std::vector<PakWriterEntry>& entries, const PakWriterOptions& options = {});
// The byte offset of the data area (the byte after the end marker) of an archive build_pak made.
std::size_t pak_data_offset(const std::vector<PakWriterEntry>& entries);
// Writes build_pak's bytes to a file (a plain write, outside the layer under test).
void write_pak(const std::string& path, const std::vector<PakWriterEntry>& entries,
               const PakWriterOptions& options = {});

} // namespace pak_test
