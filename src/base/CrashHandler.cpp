#include "base/CrashHandler.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "platform/Folders.h"
#include "platform/Signals.h"

namespace velko {

namespace {

namespace safe = platform::signal_safe;

// ---- where the dump goes ----

// One place the dump may be written to: its folder and the system paths of the dump and the kept one.
struct DumpPlace {
    std::string folder;
    std::string dump;
    std::string previous;
};

struct DumpPlaces {
    std::vector<DumpPlace> places;
    const DumpPlaces* replaced = nullptr; // the set before this one
};

// Replaced only by installing again; a replaced set is never freed, since a crash on another thread
// may still be reading it, but stays reachable from the set that replaced it: held, not lost.
std::atomic<const DumpPlaces*> g_places{nullptr};

std::string without_trailing_separators(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The places of the log's own search, fixed now because the file layer cannot run at crash time:
// the program's folder (which is never written: its per-user overlay under the state folder), the
// application-data folder, the temporary folder and the working folder. A folder inside the
// program's folder stands for the same folder under the overlay.
DumpPlaces* prepare_places()
{
    auto* prepared = new DumpPlaces;

    const std::string name = dump_file_name();
    const PathParts parts = split_path(name);
    const std::string file = cp1251_to_utf8(name);
    const std::string previous = cp1251_to_utf8(std::string(parts.name) + ".prev" + std::string(parts.extension));

    const std::string program = platform::program_path().empty() ? std::string() : platform::program_folder();
    const std::string overlay = without_trailing_separators(platform::overlay_folder_for(file));
    auto writable = [&](const std::string& folder) {
        if (program.empty())
            return folder;
        if (folder == program)
            return overlay;
        const std::string inside = program == "/" ? program : program + "/";
        if (folder.compare(0, inside.size(), inside) == 0)
            return overlay + "/" + folder.substr(inside.size());
        return folder;
    };

    std::vector<std::string> folders;
    if (!program.empty())
        folders.push_back(program);
    folders.push_back(platform::data_home());
    folders.push_back(platform::temp_folder());
    folders.push_back(platform::current_folder());

    for (const std::string& candidate : folders) {
        if (candidate.empty())
            continue;
        const std::string folder = without_trailing_separators(writable(candidate));
        bool known = false;
        for (const DumpPlace& place : prepared->places)
            known = known || place.folder == folder;
        if (known)
            continue;
        const std::string prefix = folder == "/" ? folder : folder + "/";
        prepared->places.push_back({folder, prefix + file, prefix + previous});
    }
    return prepared;
}

void prepare()
{
    DumpPlaces* prepared = prepare_places();
    prepared->replaced = g_places.exchange(prepared, std::memory_order_acq_rel);
}

// ---- output without allocation ----

// Collects bytes and writes them to a descriptor in blocks.
class Output {
public:
    explicit Output(int fd) : m_fd(fd) {}
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void bytes(const void* data, std::size_t size)
    {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            if (m_used == sizeof m_buffer)
                flush();
            const std::size_t n = size < sizeof m_buffer - m_used ? size : sizeof m_buffer - m_used;
            std::memcpy(m_buffer + m_used, p, n);
            m_used += n;
            p += n;
            size -= n;
        }
    }
    void text(const char* s) { bytes(s, std::strlen(s)); }

    // Little-endian, whatever the machine.
    void u32(std::uint32_t value)
    {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<unsigned char>(value >> (8 * i));
        bytes(b, sizeof b);
    }
    void u64(std::uint64_t value)
    {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(value >> (8 * i));
        bytes(b, sizeof b);
    }
    // "0x" and 16 upper-case hexadecimal digits.
    void hex(std::uint64_t value)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        char b[18] = {'0', 'x'};
        for (int i = 0; i < 16; ++i)
            b[17 - i] = digits[(value >> (4 * i)) & 0xF];
        bytes(b, sizeof b);
    }

    bool flush()
    {
        if (m_used > 0 && m_ok)
            m_ok = safe::write_all(m_fd, m_buffer, m_used);
        m_used = 0;
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    int m_fd;
    char m_buffer[4096];
    std::size_t m_used = 0;
    bool m_ok = true;
};

// ---- the dump ----
//
// Format of the dump file, version 1. Little-endian, fixed-width fields, no padding:
//
//   offset  size   field
//   0       8      signature "SEEKDUMP"
//   8       4      version, uint32: 1
//   12      4      signal number, int32 (11 SIGSEGV, 7 SIGBUS, 8 SIGFPE, 4 SIGILL on Linux)
//   16      4      si_code, int32: > 0 the processor's reason (for SIGSEGV 1 unmapped, 2 no
//                  access), <= 0 a signal sent by a process
//   20      8      fault address, uint64: the address the fault concerns; 0 for a sent signal
//   28      8      thread id, uint64: the system's id of the faulting thread
//   36      4      register count R, uint32
//   40      8*R    general registers of the machine context, uint64 each, in the machine's order:
//                  x86-64 (R = 23) r8..r15, rdi, rsi, rbp, rbx, rdx, rax, rcx, rsp, rip, eflags,
//                  csgsfs, err, trapno, oldmask, cr2; AArch64 (R = 34) x0..x30, sp, pc, pstate
//   ..      4      frame count F, uint32 (at most 512)
//   ..      8*F    frame addresses, uint64 each, from the faulting instruction outwards (the
//                  others are return addresses)
//   ..      rest   the text of /proc/self/maps at the time of the crash, to the end of the file:
//                  with it the addresses are turned into files and offsets, then functions and
//                  lines, offline (addr2line -e <file> <address - start + offset>).
//
// No memory contents: nothing reads them, and they would carry the player's data.

constexpr char k_dump_signature[8] = {'S', 'E', 'E', 'K', 'D', 'U', 'M', 'P'};
constexpr std::uint32_t k_dump_version = 1;

bool write_dump(int fd, const platform::FaultInfo& fault)
{
    Output out(fd);
    out.bytes(k_dump_signature, sizeof k_dump_signature);
    out.u32(k_dump_version);
    out.u32(static_cast<std::uint32_t>(fault.signal));
    out.u32(static_cast<std::uint32_t>(fault.code));
    out.u64(fault.address);
    out.u64(fault.thread_id);
    out.u32(static_cast<std::uint32_t>(fault.register_count));
    for (int i = 0; i < fault.register_count; ++i)
        out.u64(fault.registers[i]);
    out.u32(static_cast<std::uint32_t>(fault.frame_count));
    for (int i = 0; i < fault.frame_count; ++i)
        out.u64(reinterpret_cast<std::uintptr_t>(fault.frames[i]));

    const int maps = safe::open_for_reading(platform::memory_map_path);
    if (maps < 0)
        return false;
    char block[4096];
    long n = 0;
    while ((n = safe::read(maps, block, sizeof block)) > 0)
        out.bytes(block, static_cast<std::size_t>(n));
    safe::close(maps);
    return out.flush() && n == 0;
}

// ---- the handler ----

// The thread writing the crash (0: none yet), and whether it is done.
std::atomic<std::uint64_t> g_writer{0};
std::atomic<bool> g_written{false};

void on_fault(const platform::FaultInfo& fault)
{
    std::uint64_t writer = 0;
    if (!g_writer.compare_exchange_strong(writer, fault.thread_id)) {
        // A fault of the writing thread itself, while writing, goes straight on.
        if (writer != fault.thread_id) {
            while (!g_written.load())
                safe::pause_briefly();
        }
        return;
    }

    const int log = detail::log_file_descriptor();
    if (log >= 0 && detail::info_lines_on())
        CallStack(log, fault);
    write_minidump(fault);
    g_written.store(true);
}

struct Installation {
    Installation() { install_crash_handler(); }
};
Installation g_installation;

} // namespace

void install_crash_handler()
{
    prepare();
    detail::info_lines_on();  // builds the log's records now, not at crash time
    platform::install_fault_handler(&on_fault);
}

std::string dump_file_name()
{
    PathBuffer path;
    module_path(path);
    std::string_view name = path;
    const auto separator = name.find_last_of("/\\");
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator))
        name = name.substr(0, dot);
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    return name.empty() ? std::string("minidump.dmp") : std::string(name) + ".dmp";
}

void CallStack(int fd, const platform::FaultInfo& fault)
{
    Output out(fd);
    out.text("\nCallStack:\n\n");
    for (int i = 0; i < fault.frame_count; ++i) {
        const void* address = fault.frames[i];
        if (!address)
            continue;
        if (const char* name = platform::symbol_name(address))
            out.text(name);
        else
            out.hex(reinterpret_cast<std::uintptr_t>(address));
        out.text("();\n");
    }
    out.text("\n");
}

bool write_minidump(const platform::FaultInfo& fault)
{
    const DumpPlaces* prepared = g_places.load(std::memory_order_acquire);
    if (!prepared)
        return false;
    for (const DumpPlace& place : prepared->places) {
        if (!safe::make_folders(place.folder.c_str()))
            continue;
        safe::rename(place.dump.c_str(), place.previous.c_str());  // none there is fine
        const int fd = safe::create_file(place.dump.c_str());
        if (fd < 0)
            continue;
        const bool written = write_dump(fd, fault);
        safe::close(fd);
        return written;
    }
    return false;
}

void detail::prepare_crash_paths_for_tests()
{
    prepare();
}

std::vector<std::string> detail::crash_dump_paths()
{
    std::vector<std::string> paths;
    if (const DumpPlaces* prepared = g_places.load(std::memory_order_acquire))
        for (const DumpPlace& place : prepared->places)
            paths.push_back(place.dump);
    return paths;
}

} // namespace velko
