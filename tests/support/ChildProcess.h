#pragma once
// A piece of a test run in a child process, for conditions the test process must not take on itself:
// a limit on file sizes, another user; or several children at once, for what processes do to each
// other. Header-only, for every test program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// The exit code of a child that could not take the condition it was to test under.
constexpr int child_cannot_run = 77;

// Runs body in a forked child and gives its result as the child's exit code: -1 when the child did
// not exit normally. The child leaves through std::exit, so what it logged reaches the log file.
inline int run_in_child(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        std::exit(body());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts body in a forked child that runs alongside this process; its result is the child's exit code,
// which wait_for_child gives. -1 when no child could be made.
inline pid_t start_child(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        std::exit(body());
    return child;
}

// The exit code of a child start_child made: -1 when it did not exit normally (or is no child).
inline int wait_for_child(pid_t child)
{
    if (child < 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lets children started before it is opened begin together: each waits in pass() until the parent
// calls open(). Made before the children, opened after the last one is started.
class StartGate {
public:
    StartGate()
    {
        if (::pipe(m_ends) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~StartGate() { open(); close_end(0); }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    bool made() const { return m_ends[0] >= 0; }
    // In a child: waits until the gate opens (every write end is closed: the parent's and those of
    // the other children, which close theirs here).
    void pass()
    {
        close_end(1);
        char byte = 0;
        while (::read(m_ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // In the parent: the children waiting in pass() go on.
    void open() { close_end(1); }

private:
    void close_end(int which)
    {
        if (m_ends[which] >= 0)
            ::close(m_ends[which]);
        m_ends[which] = -1;
    }

    int m_ends[2] = {-1, -1};
};

// Runs the program (the arguments start with its path) in a fresh process whose standard error goes
// to the file errors (made anew); the result as run_in_child gives it, 127 when it cannot start.
inline int run_program(std::vector<std::string> arguments, const std::string& errors)
{
    return run_in_child([&] {
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0)
            ::dup2(file, 2);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 127;
    });
}

// In a child: no file may grow past the size; a write beyond it fails (EFBIG) instead of ending the
// process. False when the limit cannot be set.
inline bool limit_file_size(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// In a child: when running as root, becomes the unprivileged user "nobody", for whom permission bits
// count. False when that cannot be done.
inline bool drop_root()
{
    if (::geteuid() != 0)
        return true;
    constexpr uid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 && ::geteuid() == nobody;
}

// Lets every user pass through the folders from root down to folder (a test's root is private to
// its owner), so that another user can reach what lies there.
inline void let_others_through(const std::filesystem::path& root, const std::filesystem::path& folder)
{
    namespace sfs = std::filesystem;
    std::error_code ignored;
    sfs::path at = root;
    sfs::permissions(at, sfs::perms::others_exec, sfs::perm_options::add, ignored);
    for (const sfs::path& part : sfs::relative(folder, root)) {
        at /= part;
        sfs::permissions(at, sfs::perms::others_exec, sfs::perm_options::add, ignored);
    }
}

} // namespace test_support
