// The archive layer over one archive: its directory, then every entry read through each read
// operation, which must give the entry's own bytes and keep the position inside it.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "framework/PakWriter.h"
#include "base/PakInterface.h"

namespace {

using Zest::PakInterface;

// Every read of one open entry; bytes is what the entry holds, descrambled.
void read_entry(PakInterface& pak, Zest::PakFile* file, const std::string& bytes)
{
    const auto size = static_cast<std::int32_t>(bytes.size());
    std::string whole(bytes.size(), '\0');
    fuzz::check(pak.FRead(whole.data(), 1, whole.size() + 1, file) == whole.size(), "a whole entry reads short");
    fuzz::check(whole == bytes, "an entry reads other bytes than it holds");
    fuzz::check(pak.FEof(file) != 0 && pak.FTell(file) == size, "a whole read ends elsewhere than at the end");
    fuzz::check(pak.FGetC(file) == -1 && pak.FGetWC(file) == 0xFFFF, "a read past the end gives a character");

    // Characters and lines drop the carriage returns and nothing else.
    std::string without_returns;
    for (const char c : bytes) {
        if (c != '\r')
            without_returns += c;
    }
    pak.FSeek(file, 0, 0);
    std::string by_char;
    for (int c = pak.FGetC(file); c != -1; c = pak.FGetC(file))
        by_char += static_cast<char>(c);
    fuzz::check(by_char == without_returns, "the characters of an entry are not its bytes");
    pak.FSeek(file, 0, 0);
    std::string by_line;
    char line[17];
    while (pak.FGetS(line, sizeof line, file) != nullptr)
        by_line.append(line, std::strlen(line));
    if (without_returns.find('\0') == std::string::npos)
        fuzz::check(by_line == without_returns, "the lines of an entry are not its bytes");

    // A unit 0xFFFF in the data reads as the end does: the reads are counted, not their value.
    pak.FSeek(file, 0, 0);
    for (std::int32_t unit = 0; unit < size / 2; ++unit)
        (void)pak.FGetWC(file);
    fuzz::check(pak.FTell(file) >= size - 1 && pak.FGetWC(file) == 0xFFFF, "wide characters stop before the end");

    // Seeks clamp to the entry; a step back stops at its start.
    const std::int32_t offsets[] = {-5, 0, 1, size / 2, size, size + 10, INT32_MIN, INT32_MAX};
    for (const std::int32_t offset : offsets) {
        for (int origin = 0; origin < 4; ++origin) {
            pak.FSeek(file, offset, origin);
            const std::int32_t at = pak.FTell(file);
            fuzz::check(at >= 0 && at <= size, "a seek leaves the entry");
            pak.UnGetC('x', file);
            fuzz::check(pak.FTell(file) >= 0, "a step back leaves the entry");
        }
    }
}

fuzz::Outcome read_pak(fuzz::Input input)
{
    const std::string path = fuzz::write_file("main.pak", input.view());
    PakInterface pak;
    if (!pak.AddPakFile(path))
        return fuzz::Outcome::refused;

    for (const auto& [key, entry] : pak.Entries()) {
        fuzz::check(entry.mStart + entry.mSize <= input.size, "an entry lies past the archive's end");
        std::string bytes(input.view().substr(entry.mStart, entry.mSize));
        for (char& c : bytes)
            c = static_cast<char>(static_cast<unsigned char>(c) ^ Zest::PakScrambleByte);
        // Only names that reach their own entry: any other falls through to the disk, and a name
        // holding a zero byte cannot be passed as one.
        const std::string name = entry.mName;
        const auto found = pak.Entries().find(PakInterface::NormalizeName(name));
        if (found == pak.Entries().end() || &found->second != &entry || name.find('\0') != std::string::npos)
            continue;
        Zest::PakFile* file = pak.FOpen(name.c_str(), "rb");
        fuzz::check(file != nullptr, "an entry of the directory does not open");
        read_entry(pak, file, bytes);
        pak.FClose(file);
    }

    // A search over the archive's entries, the disk's after them.
    Zest::PakFindData data;
    if (Zest::PakFind* find = pak.FindFirst("*", &data)) {
        for (std::size_t n = 0; n <= pak.Entries().size() && pak.FindNext(find, &data); ++n) {
        }
        pak.FindFinish(find);
    }
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    std::vector<pak_test::PakWriterEntry> entries;
    for (const char* name : {"data\\language_id.xml", "data\\publisher.xml", "data\\fonts\\small_12.txt"}) {
        std::string path = from.demo + name;
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        entries.push_back({name, fuzz::file_seed(name, path).bytes, 0x01D0000000000000ull});
    }
    entries.push_back({"data\\lines.txt", "one\r\ntwo\r\n\r\nthree", 0});
    return {{"demo.pak", pak_test::build_pak(entries)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_pak)
SEEKSCAPE_FUZZ_SEEDS(seeds)
