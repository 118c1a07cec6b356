#pragma once
// Ogg streams taken apart by page, for tests that chain, damage or relabel encoded files.
// Header-only, for every test program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct OggPage {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The pages from the start, as far as whole ones go.
inline std::vector<OggPage> ogg_pages(const std::string& bytes)
{
    std::vector<OggPage> pages;
    for (std::size_t page = 0; page + 27 <= bytes.size();) {
        const std::size_t segments = static_cast<unsigned char>(bytes[page + 26]);
        std::size_t length = 27 + segments;
        for (std::size_t i = 0; i < segments && page + 27 + i < bytes.size(); ++i)
            length += static_cast<unsigned char>(bytes[page + 27 + i]);
        if (page + length > bytes.size())
            break;
        pages.push_back({page, length});
        page += length;
    }
    return pages;
}

// Ogg pages carry a CRC over the page with the CRC field zeroed (polynomial 0x04C11DB7, no reflection).
inline void fix_ogg_page_crc(std::string& bytes, std::size_t page)
{
    const std::size_t segments = static_cast<unsigned char>(bytes[page + 26]);
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        length += static_cast<unsigned char>(bytes[page + 27 + i]);
    for (int i = 22; i < 26; ++i)
        bytes[page + i] = 0;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[page + i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + i] = static_cast<char>(crc >> (8 * i) & 0xFF);
}

// Gives every page of an Ogg stream another serial number, so that it can follow a stream with the
// first one as the next link of a chain.
inline void set_ogg_serial(std::string& bytes, std::uint32_t serial)
{
    for (const OggPage& page : ogg_pages(bytes)) {
        for (int i = 0; i < 4; ++i)
            bytes[page.offset + 14 + static_cast<std::size_t>(i)] = static_cast<char>(serial >> (8 * i) & 0xFF);
        fix_ogg_page_crc(bytes, page.offset);
    }
}

} // namespace test_support
