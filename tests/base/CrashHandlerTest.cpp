#include "base/CrashHandler.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CrashFrames.h"
#include "FreshLogTest.h"
#include "base/Log.h"
#include "platform/Folders.h"
#include "platform/Signals.h"
#include "support/Sanitizers.h"

// The faults. External and never inlined or cloned, so that they keep their exported names, which
// the call stack shows. Clang has no noipa: not inlined, its faults stay in them too (it only
// specialises functions that nothing outside can call).
#if defined(__clang__)
#define CRASH_TEST_OPAQUE [[gnu::noinline]]
#else
#define CRASH_TEST_OPAQUE [[gnu::noipa]]
#endif

namespace crash_test {

// Below every mapping a process can make.
constexpr std::uintptr_t k_bad_address = 0x42a8;
constexpr std::uintptr_t k_other_bad_address = 0x1230;

CRASH_TEST_OPAQUE void write_to(std::uintptr_t address)
{
    *reinterpret_cast<volatile int*>(address) = 1;
}

CRASH_TEST_OPAQUE int recurse(int depth)
{
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    if (depth == -1)
        return 0;
    const int deeper = recurse(depth + 1);
    pad[1] = static_cast<char>(deeper);  // after the call: no tail call to turn into a loop
    return pad[0] + pad[1];
}

CRASH_TEST_OPAQUE int divide(int a, int b)
{
    // Kept in a volatile: a call whose quotient goes unused could otherwise be dropped.
    volatile int quotient = a / b;
    return quotient;
}

CRASH_TEST_OPAQUE void trap_here()
{
    __builtin_trap();
}

// Its line in the call stack, the addresses left open.
const char* const k_read_through_line =
    R"(crash_test::read_through\(int count = 42, int\* valid = 0x[0-9A-F]{16}\(7\), )"
    R"(int\* bad = 0x00000000000042A8\(<bad ptr>\), char\* label = 0x[0-9A-F]{16}\("pantry key"\), )"
    R"(crash_test::Box\* box = 0x[0-9A-F]{16}\);)";

} // namespace crash_test

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;

// The start of a function, to tell whether an address lies in it.
template <class F>
std::uintptr_t address_of(F* function)
{
    return reinterpret_cast<std::uintptr_t>(function);
}

// The log line each crashing child writes first: it opens the log and names the thread.
void announce()
{
    velko::error_log() << "before the crash in thread " << platform::thread_id() << std::endl;
}

std::optional<velko::CrashDump> parse_dump(const std::string& bytes)
{
    velko::CrashDump dump;
    std::string error;
    if (!velko::read_dump(bytes, dump, error))
        return std::nullopt;
    return dump;
}

// The frame lines of the log's call stack, or nothing when the log holds none.
std::optional<std::vector<std::string>> call_stack_lines(const std::string& log)
{
    const std::string head = "\nCallStack:\n\n";
    const auto start = log.find(head);
    if (start == std::string::npos)
        return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(log.substr(start + head.size()));
    for (std::string line; std::getline(in, line) && !line.empty();)
        lines.push_back(line);
    return lines;
}

// The qualified name of a function from its symbol: "crash_test::write_to".
std::string function_name(const char* symbol)
{
    int status = 0;
    char* text = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || !text)
        return symbol;
    std::string name = text;
    std::free(text);
    return name.substr(0, name.find('('));
}

std::uint64_t logged_thread(const std::string& log)
{
    std::smatch match;
    static const std::regex pattern("before the crash in thread ([0-9]+)");
    return std::regex_search(log, match, pattern) ? std::stoull(match[1]) : 0;
}

class CrashHandlerTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // The child is a copy of this process: the folders set here are its folders.
        GTEST_FLAG_SET(death_test_style, "fast");
        velko::detail::prepare_crash_paths_for_tests();
    }

    void TearDown() override
    {
        m_environment.restore();
        FreshLogTest::TearDown();
        velko::detail::prepare_crash_paths_for_tests();
    }

    std::string dump_path() const { return at("state/seekscape/seekscape.dmp"); }
    std::string previous_dump_path() const { return at("state/seekscape/seekscape.prev.dmp"); }
    std::string log_file() const { return read_file(at("state/seekscape/seekscape.log")); }

    static std::string executable() { return sfs::read_symlink("/proc/self/exe").string(); }

    test_support::SavedEnvironment m_environment;
};

// ---- without a crash ----

TEST_F(CrashHandlerTest, DumpIsNamedAfterTheProgram)
{
    const struct {
        const char* program;
        const char* dump;
    } cases[] = {
        {"prog/seekscape", "seekscape.dmp"},
        {"prog/hog.exe", "hog.dmp"},
        {"prog/a.b.c", "a.b.dmp"},
        {"prog.d/game", "game.dmp"},  // a dot of the folder is no extension
    };
    for (const auto& c : cases) {
        platform::set_program_path(at(c.program));
        EXPECT_EQ(velko::dump_file_name(), c.dump) << c.program;
    }
}

TEST_F(CrashHandlerTest, DumpGoesWhereTheLogWouldGo)
{
    const std::string real_root = sfs::canonical(root()).string();
    platform::set_program_path(real_root + "/prog/seekscape");
    sfs::create_directories(at("tmp"));
    sfs::create_directories(at("prog/sub"));
    m_environment.set("TMPDIR", at("tmp"));

    const std::string state = at("state/seekscape/seekscape.dmp");
    const std::string data = at("data/seekscape.dmp");
    const std::string temp = at("tmp/seekscape.dmp");
    const struct {
        const char* working_folder;
        std::vector<std::string> expected;
    } cases[] = {
        {"work", {state, data, temp, real_root + "/work/seekscape.dmp"}},
        // The program's folder is never written, nor anything in it.
        {"prog", {state, data, temp}},
        {"prog/sub", {state, data, temp, at("state/seekscape/sub/seekscape.dmp")}},
    };
    for (const auto& c : cases) {
        sfs::current_path(real_root + "/" + c.working_folder);
        velko::detail::prepare_crash_paths_for_tests();
        EXPECT_EQ(velko::detail::crash_dump_paths(), c.expected) << c.working_folder;
    }
}

TEST_F(CrashHandlerTest, CallStackTextHasOneLinePerFrame)
{
    void* frames[] = {reinterpret_cast<void*>(address_of(&crash_test::write_to)), nullptr,
                      reinterpret_cast<void*>(std::uintptr_t{0x1234abcd})};
    platform::FaultInfo fault;
    fault.frames = frames;
    fault.frame_count = 3;
    const char* name = platform::symbol_name(frames[0]);
    ASSERT_NE(name, nullptr) << "the test program is linked without exported symbols";
    ASSERT_NE(std::string(name).find("write_to"), std::string::npos) << name;

    const std::string path = work_path("stack.txt");
    const int fd = platform::signal_safe::create_file(path.c_str());
    ASSERT_GE(fd, 0);
    velko::CallStack(fd, fault);
    platform::signal_safe::close(fd);

    // A null frame is skipped; an address without a symbol is written in hexadecimal.
    EXPECT_EQ(read_file(path), std::string("\nCallStack:\n\n") + name + "();\n0x000000001234ABCD();\n\n");
}

TEST_F(CrashHandlerTest, DumpFieldsAreLittleEndianInOrder)
{
    const std::uint64_t registers[] = {0x0102030405060708, 7};
    void* frames[] = {reinterpret_cast<void*>(std::uintptr_t{0xA1}), reinterpret_cast<void*>(std::uintptr_t{0xB2})};
    platform::FaultInfo fault;
    fault.signal = 7;
    fault.code = -6;
    fault.address = 0x1122334455667788;
    fault.thread_id = 0x2A;
    fault.registers = registers;
    fault.register_count = 2;
    fault.frames = frames;
    fault.frame_count = 2;

    ASSERT_TRUE(velko::write_minidump(fault));
    const std::string bytes = read_file(dump_path());
    const std::string expected_head = std::string("SEEKDUMP", 8) +
        std::string("\x02\x00\x00\x00", 4) +                          // version
        std::string("\x07\x00\x00\x00", 4) +                          // signal
        std::string("\xFA\xFF\xFF\xFF", 4) +                          // si_code -6
        std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8) +          // fault address
        std::string("\x2A\x00\x00\x00\x00\x00\x00\x00", 8) +          // thread id
        std::string("\x02\x00\x00\x00", 4) +                          // registers
        std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) + std::string("\x07\x00\x00\x00\x00\x00\x00\x00", 8) +
        std::string("\x02\x00\x00\x00", 4) +                          // frames
        std::string("\xA1\x00\x00\x00\x00\x00\x00\x00", 8) + std::string("\xB2\x00\x00\x00\x00\x00\x00\x00", 8) +
        std::string("\x00\x00\x00\x00", 4);                           // memory blocks: no stack pointer
    ASSERT_GT(bytes.size(), expected_head.size());
    EXPECT_EQ(bytes.substr(0, expected_head.size()), expected_head);
    // Then this process's memory map, whole: it ends with a line end.
    const std::string maps = bytes.substr(expected_head.size());
    EXPECT_NE(maps.find(executable()), std::string::npos);
    EXPECT_EQ(maps.back(), '\n');
}

// ---- crashes, each in a child process ----

struct CrashCase {
    const char* name;
    std::function<void()> crash;
    int signal;
    std::optional<std::uint64_t> fault_address;
    std::uintptr_t faulting_function = 0;  // where the first frame lies, when known
    bool stack_cut = false;                // deeper than the 512 frames kept
    bool sent = false;                     // by the program, not raised by the processor
};

std::vector<CrashCase> crash_cases()
{
    std::vector<CrashCase> cases = {
        {"write to a bad address",
         [] {
             announce();
             crash_test::write_to(crash_test::k_bad_address);
         },
         SIGSEGV, crash_test::k_bad_address, address_of(&crash_test::write_to)},
        {"stack overflow",
         [] {
             announce();
             crash_test::recurse(0);
         },
         SIGSEGV, std::nullopt, address_of(&crash_test::recurse), true},
        {"stack overflow in a thread with its own signal stack",
         [] {
             std::thread thread([] {
                 platform::give_thread_signal_stack();
                 announce();
                 crash_test::recurse(0);
             });
             thread.join();
         },
         SIGSEGV, std::nullopt, address_of(&crash_test::recurse), true},
        {"signal sent by the program",
         [] {
             announce();
             std::raise(SIGSEGV);
         },
         SIGSEGV, 0, 0, false, true},
    };
#if defined(__x86_64__) || defined(__i386__)
    cases.push_back({"division by zero",
                     [] {
                         announce();
                         volatile int zero = 0;
                         crash_test::divide(1, zero);
                     },
                     SIGFPE, std::nullopt, address_of(&crash_test::divide)});
    cases.push_back({"illegal instruction",
                     [] {
                         announce();
                         crash_test::trap_here();
                     },
                     SIGILL, std::nullopt, address_of(&crash_test::trap_here)});
#endif
    return cases;
}

TEST_F(CrashHandlerTest, FaultLeavesCallStackInLogAndDump)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    const std::regex frame_line(R"(.+\(.*\);)");
    for (const CrashCase& c : crash_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.crash(), testing::KilledBySignal(c.signal), "");

        const std::string log = log_file();
        const std::uint64_t thread = logged_thread(log);
        EXPECT_NE(thread, 0u) << log;
        const auto lines = call_stack_lines(log);
        ASSERT_TRUE(lines) << log;
        ASSERT_FALSE(lines->empty());
        for (const std::string& line : *lines)
            EXPECT_TRUE(std::regex_match(line, frame_line)) << line;

        const auto dump = parse_dump(read_file(dump_path()));
        ASSERT_TRUE(dump);
        EXPECT_EQ(dump->version, 2u);
        EXPECT_EQ(dump->signal, c.signal);
        if (c.fault_address) {
            EXPECT_EQ(dump->address, *c.fault_address);
        }
        EXPECT_EQ(dump->thread_id, thread);
        // A processor fault has its reason; a sent signal says who sent it.
        EXPECT_EQ(dump->code <= 0, c.sent) << dump->code;
        EXPECT_EQ(dump->frames.size(), lines->size());
        if (c.stack_cut) {
            EXPECT_EQ(dump->frames.size(), 512u);
        }
        ASSERT_FALSE(dump->frames.empty());
#if defined(__x86_64__) || defined(__aarch64__)
        // The first frame is the faulting instruction, which the instruction pointer holds.
        EXPECT_NE(std::find(dump->registers.begin(), dump->registers.end(), dump->frames[0]), dump->registers.end());
#endif
        if (c.faulting_function) {
            EXPECT_GE(dump->frames[0], c.faulting_function);
            EXPECT_LT(dump->frames[0], c.faulting_function + 256);
            // Named as the debugging information names it: qualified, without the parameters' types.
            const char* name = platform::symbol_name(reinterpret_cast<void*>(c.faulting_function));
            ASSERT_NE(name, nullptr);
            // Should the describing program run out of time (a heavily loaded machine), the handler
            // writes the stack itself, naming each frame by its symbol as it stands.
            const bool described = log.find("CallStack - log timeout error") == std::string::npos;
            const std::string function = described ? function_name(name) : std::string(name);
            EXPECT_EQ(lines->front().substr(0, function.size() + 1), function + "(") << lines->front();
        }
        EXPECT_NE(dump->maps.find(executable()), std::string::npos);
    }
}

TEST_F(CrashHandlerTest, FaultShowsFrameParametersWithTheirValues)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    const auto crash = [] {
        announce();
        const int valid = 7;
        char label[] = "pantry key";
        const crash_test::Box box{3, 4};
        crash_test::read_through(42, &valid, reinterpret_cast<const int*>(crash_test::k_bad_address), label, &box);
    };
    EXPECT_EXIT(crash(), testing::KilledBySignal(SIGSEGV), "");
    const std::regex expected(crash_test::k_read_through_line);

    const std::string log = log_file();
    const auto lines = call_stack_lines(log);
    ASSERT_TRUE(lines) << log;
    ASSERT_FALSE(lines->empty());
    EXPECT_TRUE(std::regex_match(lines->front(), expected)) << lines->front();

    // The dump alone, once the process is gone, holds all of it: its registers and stack.
    velko::CrashDump dump;
    std::string error;
    ASSERT_TRUE(velko::read_dump_file(dump_path(), dump, error)) << error;
    ASSERT_EQ(dump.memory.size(), 1u);
    const auto offline = call_stack_lines(velko::call_stack_text(dump));
    ASSERT_TRUE(offline);
    ASSERT_FALSE(offline->empty());
    EXPECT_TRUE(std::regex_match(offline->front(), expected)) << offline->front();
    EXPECT_EQ(offline->size(), dump.frames.size());
}

TEST_F(CrashHandlerTest, DumpOfTheFirstVersionStillGivesItsCallStack)
{
    // Without registers and memory: the frames' functions with their parameters' types and names.
    const std::uint64_t inside = address_of(&crash_test::read_through) + 1;
    std::string bytes = std::string("SEEKDUMP", 8) + std::string("\x01\x00\x00\x00", 4) +
                        std::string("\x0B\x00\x00\x00", 4) + std::string("\x01\x00\x00\x00", 4) +
                        std::string(8, '\0') + std::string(8, '\0') + std::string(4, '\0');
    bytes += std::string("\x01\x00\x00\x00", 4);
    for (int i = 0; i < 8; ++i)
        bytes += static_cast<char>((inside >> (8 * i)) & 0xFF);
    bytes += read_file("/proc/self/maps");

    velko::CrashDump dump;
    std::string error;
    ASSERT_TRUE(velko::read_dump(bytes, dump, error)) << error;
    EXPECT_EQ(dump.version, 1u);
    EXPECT_EQ(dump.signal, 11);
    EXPECT_TRUE(dump.memory.empty());
    ASSERT_EQ(dump.frames, std::vector<std::uint64_t>{inside});
    EXPECT_EQ(velko::call_stack_text(dump),
              "\nCallStack:\n\ncrash_test::read_through(int count, int* valid, int* bad, char* label, "
              "crash_test::Box* box);\n\n");
}

TEST_F(CrashHandlerTest, WhatIsNoDumpIsToldApart)
{
    const std::string head = std::string("SEEKDUMP", 8);
    const std::string version2 = head + std::string("\x02\x00\x00\x00", 4);
    const std::string fields = std::string(24, '\0');  // signal, code, address, thread
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a crash dump (no SEEKDUMP signature)"},
        {"another file", "<save version=\"3\"/>", "not a crash dump (no SEEKDUMP signature)"},
        {"a later version", head + std::string("\x03\x00\x00\x00", 4), "unknown crash dump version 3"},
        {"cut in the fields", version2 + std::string(10, '\0'), "crash dump cut short"},
        {"more registers than bytes", version2 + fields + std::string("\xFF\x00\x00\x00", 4),
         "crash dump cut short"},
        {"no memory count", version2 + fields + std::string(8, '\0'), "crash dump cut short"},
        {"memory cut short",
         version2 + fields + std::string(8, '\0') + std::string("\x01\x00\x00\x00", 4) + std::string(8, '\0') +
             std::string("\x10\x00\x00\x00", 4) + "short",
         "crash dump cut short"},
    };
    for (const auto& c : cases) {
        velko::CrashDump dump;
        std::string error;
        EXPECT_FALSE(velko::read_dump(c.bytes, dump, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }

    const std::string path = work_path("broken.dmp");
    write_file(path, "SEEK");
    velko::CrashDump dump;
    std::string error;
    EXPECT_FALSE(velko::read_dump_file(path, dump, error));
    EXPECT_EQ(error, path + ": not a crash dump (no SEEKDUMP signature)");
}

TEST_F(CrashHandlerTest, SecondCrashKeepsFirstDumpAsPrevious)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    EXPECT_EXIT(
        {
            announce();
            crash_test::write_to(crash_test::k_bad_address);
        },
        testing::KilledBySignal(SIGSEGV), "");
    const std::string first = read_file(dump_path());
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(sfs::exists(previous_dump_path()));

    EXPECT_EXIT(
        {
            announce();
            crash_test::write_to(crash_test::k_other_bad_address);
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(read_file(previous_dump_path()), first);
    const auto second = parse_dump(read_file(dump_path()));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->address, crash_test::k_other_bad_address);
}

// For the handler installed before ours: where our dump should be, and where to say what it saw.
char g_dump_to_look_for[4096];
char g_marker_path[4096];

extern "C" void earlier_handler(int)
{
    const int dump = platform::signal_safe::open_for_reading(g_dump_to_look_for);
    const char* seen = dump >= 0 ? "ran after the dump was written" : "ran without a dump";
    platform::signal_safe::close(dump);
    const int marker = platform::signal_safe::create_file(g_marker_path);
    platform::signal_safe::write_all(marker, seen, std::strlen(seen));
    platform::signal_safe::close(marker);
    std::_Exit(3);
}

TEST_F(CrashHandlerTest, HandlerInstalledBeforeStillRuns)
{
    std::snprintf(g_dump_to_look_for, sizeof g_dump_to_look_for, "%s", dump_path().c_str());
    std::snprintf(g_marker_path, sizeof g_marker_path, "%s", work_path("marker").c_str());
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, &earlier_handler);
            velko::install_crash_handler();
            announce();
            crash_test::write_to(crash_test::k_bad_address);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(read_file(work_path("marker")), "ran after the dump was written");
    const auto dump = parse_dump(read_file(dump_path()));
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->address, crash_test::k_bad_address);
    EXPECT_TRUE(call_stack_lines(log_file()));
}

TEST_F(CrashHandlerTest, InfoLinesOffLeaveDumpWithoutCallStack)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    write_file(at("prog/seekscape.log.ini"), "[*]\ninfo = -*\n");
    EXPECT_EXIT(
        {
            announce();  // an error line: the log is open
            crash_test::write_to(crash_test::k_bad_address);
        },
        testing::KilledBySignal(SIGSEGV), "");
    const std::string log = log_file();
    EXPECT_NE(logged_thread(log), 0u) << log;
    EXPECT_EQ(log.find("CallStack"), std::string::npos) << log;
    const auto dump = parse_dump(read_file(dump_path()));
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->address, crash_test::k_bad_address);
}

TEST_F(CrashHandlerTest, NoWritablePlaceLeavesCallStackOnly)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // A file where every folder of the dump would be: none can be made or written.
    const std::string blocker = work_path("blocker");
    write_file(blocker, "not a folder");
    EXPECT_EXIT(
        {
            announce();  // the log opens while its folder is still there
            for (const char* variable : {"XDG_STATE_HOME", "XDG_DATA_HOME", "TMPDIR"})
                ::setenv(variable, blocker.c_str(), 1);
            sfs::current_path(at("prog"));
            velko::detail::prepare_crash_paths_for_tests();
            crash_test::write_to(crash_test::k_bad_address);
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(call_stack_lines(log_file()));
    EXPECT_FALSE(sfs::exists(dump_path()));
    EXPECT_FALSE(sfs::exists(at("prog/seekscape.dmp")));
    EXPECT_EQ(read_file(blocker), "not a folder");
}

} } // namespace
