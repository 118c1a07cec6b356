/*
 * Builds test archives in memory: build_pak appends a header, one directory record per entry,
 * optionally an end-marker byte followed by every entry's bytes in entry order, then scrambles the
 * whole buffer. pak_data_offset gives where those entry bytes begin, and write_pak saves
 * build_pak's output to a file.
 */
#include "PakWriter.h"

#include <fstream>
#include <stdexcept>

#include "base/PakInterface.h"

namespace pak_test {

namespace {

// Appends the value low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string build_pak(const std::vector<PakWriterEntry>& entries, const PakWriterOptions& options)
{
    std::string plain;
    put_u32(plain, options.signature);
    put_u32(plain, options.version);
    for (const PakWriterEntry& entry : entries) {
        // The name's length is stored in a single byte, so 255 is the longest name a record can
        // carry.
        if (entry.name.size() > 255)
            throw std::invalid_argument("archive entry name longer than 255 bytes: " + entry.name);
        plain += '\0';
        plain += static_cast<char>(entry.name.size());
        plain += entry.name;
        put_u32(plain, static_cast<std::uint32_t>(entry.bytes.size()));
        put_u32(plain, static_cast<std::uint32_t>(entry.file_time & 0xFFFFFFFFu));
        put_u32(plain, static_cast<std::uint32_t>(entry.file_time >> 32));
    }
    // Without the marker the buffer ends right after the directory and holds no entry bytes at
    // all.
    if (options.end_marker) {
        plain += static_cast<char>(Zest::PakEndMarkerFlag);
        for (const PakWriterEntry& entry : entries)
            plain += entry.bytes;
    }
    for (char& c : plain)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ Zest::PakScrambleByte);
    return plain;
}

std::size_t pak_data_offset(const std::vector<PakWriterEntry>& entries)
{
    // The 8 header bytes plus the marker byte; each record adds a flag byte, a length byte, the
    // name and 12 bytes of size and time. For one entry named a.txt this gives 9 + 2 + 5 + 12 =
    // 28.
    std::size_t offset = 8 + 1;
    for (const PakWriterEntry& entry : entries)
        offset += 2 + entry.name.size() + 12;
    return offset;
}

void write_pak(const std::string& path, const std::vector<PakWriterEntry>& entries, const PakWriterOptions& options)
{
    const std::string bytes = build_pak(entries, options);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write test archive " + path);
}

} // namespace pak_test
