#pragma once
// The demo file of a recorded run: its header (seed, product version, markers, update count) and the
// event bytes. Written and read here for the application and for the developer tools alike.
// Little-endian throughout:
//   magic (4) version (4) seed (4) product-version length (2) product version (n)
//   [version above 1: marker block length (4) marker block (m)] total updates (4) events (rest)
// The marker block is a Buffer's bytes: the count (WriteLong), then per marker its name
// (WriteString) and its update number (WriteLong).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Zest {

class Buffer;

inline constexpr std::uint32_t kDemoFileMagic = 0x42BEEF78;
inline constexpr std::uint32_t kDemoFileVersion = 2;
// The reader compares no more of the product version than this.
inline constexpr std::size_t kDemoVersionCompared = 255;

struct DemoFileContents {
    std::uint32_t mVersion = kDemoFileVersion;
    std::uint32_t mSeed = 0;
    std::string mProductVersion;
    // (name, update number), in order.
    std::vector<std::pair<std::string, std::int32_t>> mMarkers;
    std::int32_t mTotalUpdates = 0;
    std::vector<std::uint8_t> mEvents;
};

// The marker block's bytes for the markers.
std::vector<std::uint8_t> EncodeDemoMarkers(const std::vector<std::pair<std::string, std::int32_t>>& markers);
std::vector<std::uint8_t> EncodeDemoFile(const DemoFileContents& demo);
// The file's bytes before the total updates: what a writer that cannot allocate (the crash
// handler) prepares, to add the total and the events itself.
std::vector<std::uint8_t> EncodeDemoFileHead(const DemoFileContents& demo);

// Parses the file's bytes. Errors, exactly: "Invalid demo file." for a wrong magic or anything that
// does not fit; with expectedProductVersion given, "This demo file appears to be for '<text>'" when
// the first 255 characters of the stored version differ from it. markerBlock (when given) receives
// the marker block's bytes as stored.
bool DecodeDemoFile(const std::uint8_t* data, std::size_t size, const std::string* expectedProductVersion,
                    DemoFileContents& demo, std::string& error,
                    std::vector<std::uint8_t>* markerBlock = nullptr);

// Reads the file at path (Windows-1251): "Demo file not found: <path>" when it cannot be read, else
// as DecodeDemoFile.
bool LoadDemoFile(const std::string& path, const std::string* expectedProductVersion, DemoFileContents& demo,
                  std::string& error, std::vector<std::uint8_t>* markerBlock = nullptr);

// Appends the time of a record at update to the events: its distance from the last record's
// (time, which it advances), bridged by filler records where it exceeds 4 bits. The group and the
// kind follow (1 bit in group 1, 5 bits in group 0).
void WriteDemoTimeTo(Buffer& events, std::int32_t& time, std::int32_t update);

// Writes the bytes through a temporary file (folders made); false, logged, when that fails.
bool SaveDemoFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace Zest
