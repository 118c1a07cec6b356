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
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int k_fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int k_fault_signal_count = sizeof k_fault_signals / sizeof k_fault_signals[0];

// Written while installing, read by the signal action: a slot once taken keeps its handler until
// removed, so the action never sees a half-made list.
std::atomic<FaultHandler> g_handlers[max_fault_handlers] = {};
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

// The machine context's general registers into out (room for 64); ip gets the faulting instruction
// and sp the stack pointer.
int machine_registers(const void* context, std::uint64_t* out, std::uint64_t& ip, std::uint64_t& sp)
{
    ip = 0;
    sp = 0;
    if (!context)
        return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    for (int i = 0; i < NGREG; ++i)
        out[i] = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[i]);
    ip = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    sp = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
    return NGREG;
#elif defined(__aarch64__)
    int n = 0;
    for (int i = 0; i < 31; ++i)
        out[n++] = uc->uc_mcontext.regs[i];
    out[n++] = uc->uc_mcontext.sp;
    out[n++] = uc->uc_mcontext.pc;
    out[n++] = uc->uc_mcontext.pstate;
    ip = uc->uc_mcontext.pc;
    sp = uc->uc_mcontext.sp;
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
    std::uint64_t sp = 0;
    const int register_count = machine_registers(context, registers, ip, sp);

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
    fault.stack_pointer = sp;
    fault.registers = registers;
    fault.register_count = register_count;
    fault.frames = frames + first;
    fault.frame_count = std::min(captured - first, max_fault_frames);
    // A frame's pushes and stores land within a few pages of the stack pointer; other bad accesses
    // lie far from the stack.
    constexpr std::uint64_t k_near_stack = 64 * 1024;
    fault.stack_overflow = signal == SIGSEGV && fault.code > 0 && sp != 0 &&
                           (fault.address > sp ? fault.address - sp : sp - fault.address) <= k_near_stack;

    for (const auto& slot : g_handlers) {
        if (const FaultHandler handler = slot.load(std::memory_order_acquire))
            handler(fault);
    }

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
#ifdef SEEKSCAPE_NO_FAULT_HANDLERS
    // A build without fault handlers (SEEKSCAPE_FAULT_HANDLERS off) leaves faults to the sanitizers.
    (void)handler;
    return false;
#else
    give_thread_signal_stack();
    prepare_backtrace();

    bool held = false;
    for (const auto& slot : g_handlers)
        held = held || slot.load(std::memory_order_acquire) == handler;
    for (auto& slot : g_handlers) {
        if (held || !handler)
            break;
        FaultHandler empty = nullptr;
        held = slot.compare_exchange_strong(empty, handler, std::memory_order_acq_rel);
    }

    bool all = held;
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
#endif
}

std::uint32_t exception_code(const FaultInfo& fault)
{
    switch (fault.signal) {
    case SIGSEGV:
        return fault.stack_overflow ? 0xC00000FD : 0xC0000005;
    case SIGFPE:
        switch (fault.code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        default: return 0xC0000090;
        }
    case SIGILL:
        return fault.code == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
    case SIGBUS:
        return fault.code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGABRT:
        return 0xE06D7363;
    default:
        return 0;
    }
}

void remove_fault_handler(FaultHandler handler)
{
    for (auto& slot : g_handlers) {
        FaultHandler expected = handler;
        slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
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

namespace {

// The loadable segment of one module holding an address.
struct SegmentSearch {
    std::uintptr_t address = 0;
    std::uintptr_t base = 0;
    int segment = 0;
    std::uint64_t offset = 0;
};

int find_segment(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<SegmentSearch*>(data);
    if (info->dlpi_addr != search->base)
        return 0;
    int number = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        ++number;
        // Both ends count: the end is where a module's last return address may point.
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const std::uintptr_t size = std::max(header.p_memsz, header.p_filesz);
        if (search->address >= start && search->address <= start + size) {
            search->segment = number;
            search->offset = search->address - start;
            return 1;
        }
    }
    return 0;
}

} // namespace

bool describe_code_address(std::uint64_t address, CodeAddress& where)
{
    where = CodeAddress{};
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &info,
                  reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map)
        return false;
    where.module = info.dli_fname;
    if (info.dli_sname && *info.dli_sname && info.dli_saddr) {
        where.symbol = info.dli_sname;
        where.symbol_offset = address - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    }
    SegmentSearch search;
    search.address = static_cast<std::uintptr_t>(address);
    search.base = map->l_addr;
    ::dl_iterate_phdr(&find_segment, &search);
    where.segment = search.segment;
    where.offset = search.offset;
    return true;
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

int duplicate_for_child(int fd)
{
    return fd >= 0 ? ::dup(fd) : -1;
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

int process_id()
{
    return static_cast<int>(::getpid());
}

namespace {

constexpr int k_environment_capacity = 1024;
const char* g_environment[k_environment_capacity];

// The length of an entry's name, with its "=".
std::size_t name_length(const char* entry)
{
    const char* equals = std::strchr(entry, '=');
    return equals ? static_cast<std::size_t>(equals - entry) + 1 : std::strlen(entry);
}

bool replaced(const char* entry, const char* const added[])
{
    const std::size_t length = name_length(entry);
    for (int i = 0; added && added[i]; ++i) {
        if (name_length(added[i]) == length && std::strncmp(entry, added[i], length) == 0)
            return true;
    }
    return false;
}

} // namespace

int run_and_wait(const char* path, const char* const argv[], const char* const added[], int timeout_ms)
{
    int count = 0;
    for (char** entry = environ; entry && *entry && count < k_environment_capacity - 1; ++entry) {
        if (!replaced(*entry, added))
            g_environment[count++] = *entry;
    }
    for (int i = 0; added && added[i] && count < k_environment_capacity - 1; ++i)
        g_environment[count++] = added[i];
    g_environment[count] = nullptr;

    const pid_t child = ::_Fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The crashed program's signal mask (the fault's signal is blocked in its handler) and
        // actions must not reach the new program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : k_fault_signals) {
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            ::sigaction(signal, &fallback, nullptr);
        }
        ::execve(path, const_cast<char* const*>(argv), const_cast<char* const*>(g_environment));
        ::_exit(127);
    }
    int status = 0;
    for (int waited = 0;; ++waited) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (waited >= timeout_ms) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        pause_briefly();
    }
}

bool ended_well(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool was_killed(int status)
{
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace signal_safe

} // namespace platform
