#pragma once
// Processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL), aborts (SIGABRT: abort, an uncaught exception)
// and the few calls a handler of them may make.
//
// Everything in the namespace signal_safe, and thread_id, capture_backtrace, exception_code,
// symbol_name and describe_code_address, can be called inside a signal handler: they allocate
// nothing and take no lock of ours (symbol_name and describe_code_address take the dynamic loader's
// own lock, as backtrace_symbols_fd does).
#include <cstddef>
#include <cstdint>

namespace platform {

// Frames a fault report keeps at most.
constexpr int max_fault_frames = 512;

// What a fault handler is told. Pointers are valid for the duration of the call.
struct FaultInfo {
    int signal = 0;
    int code = 0;                    // si_code: > 0 raised by the processor, <= 0 sent by a process
    std::uint64_t address = 0;       // the faulting address (si_addr); 0 for a sent signal
    std::uint64_t thread_id = 0;     // the system's id of the faulting thread
    std::uint64_t instruction = 0;   // the faulting instruction, 0 when the machine is not known
    std::uint64_t stack_pointer = 0; // the faulting thread's stack pointer, 0 when not known
    // The general registers of the machine context, in the machine's own order: on x86-64 the 23
    // of the kernel's gregset (r8..r15, rdi, rsi, rbp, rbx, rdx, rax, rcx, rsp, rip, eflags,
    // csgsfs, err, trapno, oldmask, cr2); on AArch64 x0..x30, sp, pc, pstate (34).
    const std::uint64_t* registers = nullptr;
    int register_count = 0;
    // The call stack from the faulting instruction outwards, at most max_fault_frames.
    void* const* frames = nullptr;
    int frame_count = 0;
    // A bad access close to the stack pointer: the stack ran into its guard (an overflow).
    bool stack_overflow = false;
};

// The Win32 exception code a fault stands for, by signal and si_code: SIGSEGV 0xC0000005 (0xC00000FD
// for a stack overflow); SIGFPE 0xC0000094 integer division by zero, 0xC0000095 integer overflow,
// 0xC000008E float division by zero, 0xC0000091 float overflow, 0xC0000093 underflow, 0xC000008F
// inexact result, 0xC0000090 invalid operation or any other; SIGILL 0xC000001D, 0xC0000096 for a
// privileged instruction; SIGBUS 0xC0000006, 0x80000002 for a misaligned address; SIGABRT (abort, an
// uncaught C++ exception) 0xE06D7363, the code of an exception thrown by the language runtime.
std::uint32_t exception_code(const FaultInfo& fault);

using FaultHandler = void (*)(const FaultInfo& fault);

// Handlers held at most; installing more fails.
constexpr int max_fault_handlers = 4;

// Adds handler to those run for the four processor faults and SIGABRT, on the alternate signal
// stack, and gives the calling thread one (see give_thread_signal_stack). One signal action serves
// every handler: each is run in the order of installation (a handler installed again keeps its
// place), and once all have returned the signal's previous action is put back and the signal passed
// on to it: a fault of the processor by returning, so that the faulting instruction raises it again
// with its own details, a signal sent by a process by raising it again. The actions found in place
// are kept; installing again over our own action keeps the actions found the first time, over
// another handler's keeps that one. Returns false when a signal could not be taken or no room is
// left for the handler.
bool install_fault_handler(FaultHandler handler);
// Takes a handler out again (tests); the signal actions stay.
void remove_fault_handler(FaultHandler handler);

// Where a code address lies. Pointers stay valid while the module stays loaded.
struct CodeAddress {
    // The module's file as the dynamic loader names it (for the program itself the path it was
    // started by), null when the address lies in no module.
    const char* module = nullptr;
    // The module's loadable segment holding the address, counted from 1 in the order of its
    // program headers, and the address's distance from the segment's start; 0 and 0 in none.
    int segment = 0;
    std::uint64_t offset = 0;
    // The exported symbol containing the address (mangled) and the address's distance from it;
    // null when none is found.
    const char* symbol = nullptr;
    std::uint64_t symbol_offset = 0;
};
// Fills where for the address; false (where cleared) when no module holds it. Takes the dynamic
// loader's lock, as symbol_name does.
bool describe_code_address(std::uint64_t address, CodeAddress& where);

// Gives the calling thread its own alternate signal stack, so that a stack overflow in it still
// reaches the fault handler. Every thread the program starts calls it first; a second call does
// nothing. The stack is freed when the thread ends. Returns false when none could be made.
bool give_thread_signal_stack();

// Calls backtrace once, so that what it loads on first use is loaded before any crash.
void prepare_backtrace();
// The return addresses of the calling thread's stack, innermost first; returns the count.
int capture_backtrace(void** frames, int capacity);
// The name of the exported symbol containing address (as the dynamic loader finds it, mangled),
// or null.
const char* symbol_name(const void* address);

// The system's id of the calling thread.
std::uint64_t thread_id();

// Raises SIGSEGV in the calling thread: the fault handler reports it as it would a real access
// violation (a test of the crash report), and the process then ends by it.
void raise_fault();

// System paths (UTF-8) and descriptors; -1 for a failed open.
namespace signal_safe {
// Creates or truncates a file for writing, readable by the owner only.
int create_file(const char* path);
int open_for_reading(const char* path);
// Bytes read, 0 at the end, -1 on failure.
long read(int fd, void* buffer, std::size_t size);
// Writes all of it, retrying short and interrupted writes.
bool write_all(int fd, const void* data, std::size_t size);
// Replaces an existing `to`.
bool rename(const char* from, const char* to);
void close(int fd);
// A second descriptor of the same open file, which a program started by run_and_wait inherits
// (the originals are closed on exec); -1 on failure.
int duplicate_for_child(int fd);
// Creates the folder and its missing parents (owner only). False when one cannot be made or the
// path is longer than a system path may be.
bool make_folders(const char* folder);
// Sleeps a millisecond.
void pause_briefly();
// The calling process's id.
int process_id();
// Runs the program at path with the arguments (null-terminated, the program's name first) and this
// process's environment, in which the entries of added (null-terminated "NAME=value" texts) replace
// those of their names, in a new process, and waits for it at most timeout_ms, after which it is
// killed. Returns the wait status, -1 when no process could be made. The new process is made without
// running the program's fork handlers (which may take locks), so a crashed program can start one.
// Not for two threads at once: the environment is put together in one static table.
int run_and_wait(const char* path, const char* const argv[], const char* const added[], int timeout_ms);
// What a status of run_and_wait says: the program ran and ended with exit code 0; it was killed
// (as at the timeout).
bool ended_well(int status);
bool was_killed(int status);
} // namespace signal_safe

// The text naming every mapping of the process's memory, for the addresses of a dump.
constexpr const char* memory_map_path = "/proc/self/maps";
// The running program's own file, whatever path it was started by.
constexpr const char* self_program_path = "/proc/self/exe";

} // namespace platform
