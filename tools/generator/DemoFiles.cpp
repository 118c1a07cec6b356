/*
 * Puts each generated file in place by writing it under a hidden, randomly numbered temporary name
 * in the target's own folder and then renaming that temporary over the target. write_bytes hands
 * its bytes to write_replacing, which owns the temporary: whether the writer fails or the rename
 * does, the temporary is removed and a runtime_error naming the target is thrown.
 */
#include "DemoFiles.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

fs::path temporary_beside(const fs::path& target)
{
    // Seeded once per process, so each call gets a fresh number and repeated writes to one target
    // get differing temporary names.
    static std::mt19937_64 random{std::random_device{}()};
    std::string name = target.filename().string();
    name.append(".").append(std::to_string(random())).append(".tmp");
    // For "data/fonts/Sans.png" this gives "data/fonts/.Sans.png.<number>.tmp": the same folder,
    // so the rename never moves data across file systems.
    return target.parent_path() / name.insert(0, 1, '.');
}

[[noreturn]] void cannot_write(const fs::path& temporary, const fs::path& target)
{
    std::error_code ignored;
    // The error_code form keeps a missing temporary (a writer that never created it) from throwing
    // before the intended message.
    fs::remove(temporary, ignored);
    throw std::runtime_error(target.string() + ": cannot be written");
}

} // namespace

void make_folder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error(folder.string() + ": cannot be made");
}

void write_replacing(const fs::path& target, const std::function<bool(const fs::path& temporary)>& write_temporary)
{
    const fs::path temporary = temporary_beside(target);
    if (!write_temporary(temporary))
        cannot_write(temporary, target);
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error)
        cannot_write(temporary, target);
}

void write_bytes(const fs::path& target, std::string_view bytes)
{
    write_replacing(target, [bytes](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        // Closing first makes a failed flush count; the stream is false if opening, writing or
        // closing failed.
        return bool(out);
    });
}

void write_bytes(const fs::path& target, const std::vector<std::uint8_t>& bytes)
{
    write_bytes(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace seekscape::demo
