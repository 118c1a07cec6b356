#include "base/CrashHandler.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The program started again to write the call stack from the dump: the dump's path, the descriptor
// it writes to and the crashed process, in its environment.
constexpr const char* k_stack_dump_variable = "SEEKSCAPE_CALL_STACK_DUMP";
constexpr const char* k_stack_output_variable = "SEEKSCAPE_CALL_STACK_OUTPUT";
constexpr const char* k_stack_process_variable = "SEEKSCAPE_CALL_STACK_PROCESS";
// How long the crashed thread waits for it.
constexpr int k_stack_timeout_ms = 5000;

// One place the dump may be written to: its folder and the system paths of the dump and the kept
// one, and the environment entry naming the dump for the program that describes it.
struct DumpPlace {
    std::string folder;
    std::string dump;
    std::string previous;
    std::string dump_marker;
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
        prepared->places.push_back(
            {folder, prefix + file, prefix + previous, std::string(k_stack_dump_variable) + "=" + prefix + file});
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
    void decimal(std::uint64_t value)
    {
        char b[20];
        int n = 0;
        do {
            b[sizeof b - 1 - n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        bytes(b + sizeof b - n, static_cast<std::size_t>(n));
    }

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
// Format of the dump file, version 2. Little-endian, fixed-width fields, no padding:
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
//   ..      4      memory block count M, uint32 (0 or 1)
//   ..             M blocks: address, uint64; size S, uint32; S bytes of memory. The faulting
//                  thread's stack from a little below the stack pointer (the red zone) upwards,
//                  at most 256 KiB and not past its mapping's end: the frames' parameters are
//                  read from it
//   ..      rest   the text of /proc/self/maps at the time of the crash, to the end of the file:
//                  with it the addresses are turned into files and offsets, then functions and
//                  lines, offline (addr2line -e <file> <address - start + offset>).
//
// Version 1 is the same without the memory blocks. No other memory is kept: it would carry more
// of the player's data than the stack's few values.

constexpr char k_dump_signature[8] = {'S', 'E', 'E', 'K', 'D', 'U', 'M', 'P'};
constexpr std::uint32_t k_dump_version = 2;
constexpr std::uint64_t k_stack_below = 128;
constexpr std::uint64_t k_stack_kept = 256 * 1024;

// Reads a hexadecimal number at p, moving p past it.
std::uint64_t parse_hex(const char*& p)
{
    std::uint64_t value = 0;
    for (;; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return value;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
}

// The readable mapping holding address, from the process's memory map.
bool readable_mapping(std::uint64_t address, std::uint64_t& start, std::uint64_t& end)
{
    const int maps = safe::open_for_reading(platform::memory_map_path);
    if (maps < 0)
        return false;
    // Only a line's head is needed: "start-end perms ...".
    char line[64];
    std::size_t used = 0;
    bool found = false;
    char block[4096];
    long n = 0;
    while (!found && (n = safe::read(maps, block, sizeof block)) > 0) {
        for (long i = 0; i < n && !found; ++i) {
            if (block[i] != '\n') {
                if (used < sizeof line - 1)
                    line[used++] = block[i];
                continue;
            }
            line[used] = '\0';
            used = 0;
            const char* p = line;
            const std::uint64_t low = parse_hex(p);
            if (*p++ != '-')
                continue;
            const std::uint64_t high = parse_hex(p);
            if (*p++ != ' ' || *p != 'r')
                continue;
            if (address >= low && address < high) {
                start = low;
                end = high;
                found = true;
            }
        }
    }
    safe::close(maps);
    return found;
}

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

    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (fault.stack_pointer != 0 && readable_mapping(fault.stack_pointer, start, end)) {
        const std::uint64_t low =
            fault.stack_pointer - start > k_stack_below ? fault.stack_pointer - k_stack_below : start;
        const std::uint64_t high = end - low > k_stack_kept ? low + k_stack_kept : end;
        out.u32(1);
        out.u64(low);
        out.u32(static_cast<std::uint32_t>(high - low));
        out.bytes(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(low)), static_cast<std::size_t>(high - low));
    } else {
        out.u32(0);
    }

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

// The dump written in the first prepared place that takes it; that place, or null.
const DumpPlace* write_dump_file(const platform::FaultInfo& fault, bool& written)
{
    written = false;
    const DumpPlaces* prepared = g_places.load(std::memory_order_acquire);
    if (!prepared)
        return nullptr;
    for (const DumpPlace& place : prepared->places) {
        if (!safe::make_folders(place.folder.c_str()))
            continue;
        safe::rename(place.dump.c_str(), place.previous.c_str());  // none there is fine
        const int fd = safe::create_file(place.dump.c_str());
        if (fd < 0)
            continue;
        written = write_dump(fd, fault);
        safe::close(fd);
        return &place;
    }
    return nullptr;
}

// ---- the call stack from the dump ----

// The environment entries of the describing program, made at crash time.
char g_output_marker[64];
char g_process_marker[64];

void make_marker(char* marker, std::size_t size, const char* variable, std::uint64_t value)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::size_t used = 0;
    for (const char* p = variable; *p && used + 1 < size; ++p)
        marker[used++] = *p;
    if (used + 1 < size)
        marker[used++] = '=';
    while (n > 0 && used + 1 < size)
        marker[used++] = digits[--n];
    marker[used] = '\0';
}

// Starts the program again to write the call stack described from the dump to the log; its wait
// status, -1 when it could not be started.
int describe_in_program(const DumpPlace& dumped, int log)
{
    const int output = safe::duplicate_for_child(log);
    if (output < 0)
        return -1;
    make_marker(g_output_marker, sizeof g_output_marker, k_stack_output_variable, static_cast<std::uint64_t>(output));
    make_marker(g_process_marker, sizeof g_process_marker, k_stack_process_variable,
                static_cast<std::uint64_t>(safe::process_id()));
    static const char* const argv[] = {platform::self_program_path, nullptr};
    const char* const added[] = {dumped.dump_marker.c_str(), g_output_marker, g_process_marker, nullptr};
    const int status = safe::run_and_wait(platform::self_program_path, argv, added, k_stack_timeout_ms);
    safe::close(output);
    return status;
}

void write_call_stack(int log, const platform::FaultInfo& fault, const DumpPlace* dumped)
{
    if (dumped) {
        const int status = describe_in_program(*dumped, log);
        if (safe::ended_well(status))
            return;
        if (safe::was_killed(status)) {
            Output out(log);
            out.text("\nCallStack - log timeout error ( ");
            out.decimal(k_stack_timeout_ms);
            out.text(" ms )\n");
        }
    }
    CallStack(log, fault);
}

// The describing program's work, in place of the program's own: 0 when the text was written.
int describe_for_crashed_process(const char* dump_path, const char* output)
{
    const char* process = std::getenv(k_stack_process_variable);
    CrashDump dump;
    std::string error;
    if (!read_dump_file(dump_path, dump, error))
        return 1;
    const std::string text = call_stack_text(dump, process ? std::atoi(process) : 0);
    return safe::write_all(std::atoi(output), text.data(), text.size()) ? 0 : 1;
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

    // The dump first: the call stack is described from it.
    bool written = false;
    const DumpPlace* dumped = write_dump_file(fault, written);
    const int log = detail::log_file_descriptor();
    if (log >= 0 && detail::info_lines_on())
        write_call_stack(log, fault, written ? dumped : nullptr);
    g_written.store(true);
}

struct Installation {
    Installation()
    {
        // Started again by a crash of this program: only the call stack is wanted of it.
        const char* dump = std::getenv(k_stack_dump_variable);
        const char* output = std::getenv(k_stack_output_variable);
        if (dump && output)
            std::_Exit(describe_for_crashed_process(dump, output));
        install_crash_handler();
    }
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
    bool written = false;
    write_dump_file(fault, written);
    return written;
}

namespace {

class DumpReader {
public:
    explicit DumpReader(const std::string& bytes) : m_bytes(bytes) {}

    bool take(std::size_t n, std::string& out)
    {
        if (m_bytes.size() - m_pos < n)
            return false;
        out.assign(m_bytes, m_pos, n);
        m_pos += n;
        return true;
    }
    template <class T>
    bool number(T& out)
    {
        if (m_bytes.size() - m_pos < sizeof(T))
            return false;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += sizeof(T);
        out = static_cast<T>(value);
        return true;
    }
    // A count, then as many 64-bit numbers.
    bool list(std::vector<std::uint64_t>& out)
    {
        std::uint32_t count = 0;
        if (!number(count) || count > (m_bytes.size() - m_pos) / 8)
            return false;
        out.resize(count);
        for (auto& value : out)
            number(value);
        return true;
    }
    std::string rest() const { return m_bytes.substr(m_pos); }

private:
    const std::string& m_bytes;
    std::size_t m_pos = 0;
};

std::string hex_address(std::uint64_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int i = 15; i >= 0; --i)
        text += digits[(value >> (4 * i)) & 0xF];
    return text;
}

} // namespace

bool read_dump(const std::string& bytes, CrashDump& dump, std::string& error)
{
    dump = CrashDump{};
    DumpReader in(bytes);
    std::string signature;
    if (!in.take(sizeof k_dump_signature, signature) ||
        signature != std::string_view(k_dump_signature, sizeof k_dump_signature)) {
        error = "not a crash dump (no SEEKDUMP signature)";
        return false;
    }
    if (!in.number(dump.version) || dump.version < 1 || dump.version > k_dump_version) {
        error = "unknown crash dump version " + std::to_string(dump.version);
        return false;
    }
    bool whole = in.number(dump.signal) && in.number(dump.code) && in.number(dump.address) &&
                 in.number(dump.thread_id) && in.list(dump.registers) && in.list(dump.frames);
    std::uint32_t blocks = 0;
    if (whole && dump.version >= 2) {
        whole = in.number(blocks);
        for (std::uint32_t i = 0; whole && i < blocks; ++i) {
            platform::CrashedThread::Memory block;
            std::uint32_t size = 0;
            whole = in.number(block.address) && in.number(size) && in.take(size, block.bytes);
            if (whole)
                dump.memory.push_back(std::move(block));
        }
    }
    if (!whole) {
        error = "crash dump cut short";
        return false;
    }
    dump.maps = in.rest();
    return true;
}

bool read_dump_file(const std::string& path, CrashDump& dump, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!read_dump(bytes, dump, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string call_stack_text(const CrashDump& dump, int process_id)
{
    platform::CrashedThread thread;
    thread.thread_id = dump.thread_id;
    thread.registers = dump.registers;
    thread.frames = dump.frames;
    thread.memory = dump.memory;
    thread.maps = dump.maps;
    thread.process_id = process_id;
    const std::vector<platform::FrameDescription> frames = platform::describe_crashed_frames(thread);

    std::string text = "\nCallStack:\n\n";
    for (std::size_t i = 0; i < dump.frames.size(); ++i) {
        if (dump.frames[i] == 0)
            continue;
        const platform::FrameDescription& frame = frames[i];
        text += frame.function.empty() ? hex_address(dump.frames[i]) : frame.function;
        text += "(";
        for (std::size_t p = 0; p < frame.parameters.size(); ++p) {
            const platform::ParameterDescription& parameter = frame.parameters[p];
            if (p > 0)
                text += ", ";
            text += parameter.text;
            if (!parameter.values.empty())
                text += " = " + parameter.values[0];
            if (parameter.values.size() > 1)
                text += "(" + parameter.values[1] + ")";
        }
        text += ");\n";
    }
    return text + "\n";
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
