#include "platform/Signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int k_fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int k_fault_signal_count = sizeof k_fault_signals / sizeof k_fault_signals[0];

// Written while installing (static initialisation), read by the handler.
std::atomic<FaultHandler> g_handler{nullptr};
struct sigaction g_previous[k_fault_signal_count];
bool g_has_previous[k_fault_signal_count] = {};

// backtrace also sees the handler's own frames and the signal trampoline; they are dropped.
constexpr int k_handler_frames = 32;

constexpr std::size_t k_signal_stack_size = 128 * 1024;

int signal_index(int signal)
{
    for (int i = 0; i < k_fault_signal_count; ++i)
        if (k_fault_signals[i] == signal)
            return i;
    return -1;
}

// The machine context's general registers into out (room for 64); ip gets the faulting instruction.
int machine_registers(const void* context, std::uint64_t* out, std::uint64_t& ip)
{
    ip = 0;
    if (!context)
        return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    for (int i = 0; i < NGREG; ++i)
        out[i] = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[i]);
    ip = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    return NGREG;
#elif defined(__aarch64__)
    int n = 0;
    for (int i = 0; i < 31; ++i)
        out[n++] = uc->uc_mcontext.regs[i];
    out[n++] = uc->uc_mcontext.sp;
    out[n++] = uc->uc_mcontext.pc;
    out[n++] = uc->uc_mcontext.pstate;
    ip = uc->uc_mcontext.pc;
    return n;
#else
    (void)uc;
    (void)out;
    return 0;
#endif
}

void on_fault(int signal, siginfo_t* info, void* context);

bool is_ours(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &on_fault;
}

// Puts back the action found at installation (the default one when there was none) and hands the
// signal to it.
void pass_on(int signal, const siginfo_t* info)
{
    const int index = signal_index(signal);
    if (index >= 0 && g_has_previous[index]) {
        ::sigaction(signal, &g_previous[index], nullptr);
    } else {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
    }
    // A processor fault comes again by itself when the faulting instruction runs again on return,
    // with its own address and code; a signal sent by a process has to be sent again. It stays
    // pending while this handler blocks it, and arrives once the handler has returned.
    if (!info || info->si_code <= 0)
        ::raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* context)
{
    const int saved_errno = errno;

    std::uint64_t registers[64];
    std::uint64_t ip = 0;
    const int register_count = machine_registers(context, registers, ip);

    void* frames[max_fault_frames + k_handler_frames];
    const int captured = ::backtrace(frames, max_fault_frames + k_handler_frames);
    // The stack from the faulting instruction on. When it is not among the frames (a jump to a bad
    // address), everything is kept.
    int first = 0;
    for (int i = 0; i < captured; ++i) {
        if (ip != 0 && reinterpret_cast<std::uintptr_t>(frames[i]) == ip) {
            first = i;
            break;
        }
    }

    FaultInfo fault;
    fault.signal = signal;
    fault.code = info ? info->si_code : 0;
    fault.address = info && info->si_code > 0 ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    fault.thread_id = thread_id();
    fault.instruction = ip;
    fault.registers = registers;
    fault.register_count = register_count;
    fault.frames = frames + first;
    fault.frame_count = std::min(captured - first, max_fault_frames);

    if (const FaultHandler handler = g_handler.load(std::memory_order_acquire))
        handler(fault);

    pass_on(signal, info);
    errno = saved_errno;
}

// The alternate stack of one thread, freed when the thread ends.
struct SignalStack {
    char* mapping = nullptr;
    std::size_t mapping_size = 0;

    ~SignalStack()
    {
        if (!mapping)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(mapping, mapping_size);
    }
};

thread_local SignalStack t_signal_stack;

} // namespace

bool install_fault_handler(FaultHandler handler)
{
    give_thread_signal_stack();
    prepare_backtrace();
    g_handler.store(handler, std::memory_order_release);

    bool all = true;
    for (int i = 0; i < k_fault_signal_count; ++i) {
        const int signal = k_fault_signals[i];
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) {
            all = false;
            continue;
        }
        if (!is_ours(current)) {
            g_previous[i] = current;
            g_has_previous[i] = true;
        }
        struct sigaction ours {};
        ours.sa_sigaction = &on_fault;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        if (::sigaction(signal, &ours, nullptr) != 0)
            all = false;
    }
    return all;
}

bool give_thread_signal_stack()
{
    if (t_signal_stack.mapping)
        return true;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true;  // given one by someone else

    const long page_value = ::sysconf(_SC_PAGESIZE);
    const std::size_t page = page_value > 0 ? static_cast<std::size_t>(page_value) : 4096;
    std::size_t size = k_signal_stack_size;
#ifdef _SC_MINSIGSTKSZ
    const long minimum = ::sysconf(_SC_MINSIGSTKSZ);
    if (minimum > 0)
        size = std::max(size, static_cast<std::size_t>(minimum) * 4);
#endif
    size = (size + page - 1) / page * page;

    // One page below the stack stays inaccessible, so that a handler overrunning it faults at once.
    const std::size_t mapping_size = size + page;
    void* mapping = ::mmap(nullptr, mapping_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    char* bytes = static_cast<char*>(mapping);
    ::mprotect(bytes, page, PROT_NONE);

    stack_t stack{};
    stack.ss_sp = bytes + page;
    stack.ss_size = size;
    stack.ss_flags = 0;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, mapping_size);
        return false;
    }
    t_signal_stack.mapping = bytes;
    t_signal_stack.mapping_size = mapping_size;
    return true;
}

void prepare_backtrace()
{
    void* frames[4];
    ::backtrace(frames, 4);
}

int capture_backtrace(void** frames, int capacity)
{
    return capacity > 0 ? ::backtrace(frames, capacity) : 0;
}

const char* symbol_name(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_sname || !*info.dli_sname)
        return nullptr;
    return info.dli_sname;
}

std::uint64_t thread_id()
{
    return static_cast<std::uint64_t>(::gettid());
}

void raise_fault()
{
    std::raise(SIGSEGV);
}

namespace signal_safe {

int create_file(const char* path)
{
    // Not through a link: a link planted in a shared folder must not aim the dump at another file.
    for (;;) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

int open_for_reading(const char* path)
{
    for (;;) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

long read(int fd, void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

bool write_all(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool rename(const char* from, const char* to)
{
    return ::rename(from, to) == 0;
}

void close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool make_folders(const char* folder)
{
    char path[PATH_MAX];
    const std::size_t length = std::strlen(folder);
    if (length == 0 || length >= sizeof path)
        return false;
    std::memcpy(path, folder, length + 1);
    for (std::size_t i = 1; i < length; ++i) {
        if (path[i] != '/')
            continue;
        path[i] = '\0';
        if (::mkdir(path, 0700) != 0 && errno != EEXIST)
            return false;
        path[i] = '/';
    }
    if (::mkdir(path, 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

void pause_briefly()
{
    timespec wait{0, 1000000};
    ::nanosleep(&wait, nullptr);
}

} // namespace signal_safe

} // namespace platform
