#pragma once
// Processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) and the few calls a handler of them may make.
//
// Everything in the namespace signal_safe, and thread_id, capture_backtrace and symbol_name, can be
// called inside a signal handler: they allocate nothing and take no lock of ours (symbol_name
// takes the dynamic loader's own lock, as backtrace_symbols_fd does).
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
    // The general registers of the machine context, in the machine's own order: on x86-64 the 23
    // of the kernel's gregset (r8..r15, rdi, rsi, rbp, rbx, rdx, rax, rcx, rsp, rip, eflags,
    // csgsfs, err, trapno, oldmask, cr2); on AArch64 x0..x30, sp, pc, pstate (34).
    const std::uint64_t* registers = nullptr;
    int register_count = 0;
    // The call stack from the faulting instruction outwards, at most max_fault_frames.
    void* const* frames = nullptr;
    int frame_count = 0;
};

using FaultHandler = void (*)(const FaultInfo& fault);

// Installs handler for the four processor faults, run on the alternate signal stack, and gives the
// calling thread one (see give_thread_signal_stack). The actions found in place are kept; once the
// handler returns, the fault's previous action is put back and the signal passed on to it: a fault
// of the processor by returning, so that the faulting instruction raises it again with its own
// details, a signal sent by a process by raising it again. Installing again over ourselves keeps
// the actions found the first time; over another handler, keeps that one. Returns false when a
// signal could not be taken.
bool install_fault_handler(FaultHandler handler);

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
// Creates the folder and its missing parents (owner only). False when one cannot be made or the
// path is longer than a system path may be.
bool make_folders(const char* folder);
// Sleeps a millisecond.
void pause_briefly();
} // namespace signal_safe

// The text naming every mapping of the process's memory, for the addresses of a dump.
constexpr const char* memory_map_path = "/proc/self/maps";

} // namespace platform
