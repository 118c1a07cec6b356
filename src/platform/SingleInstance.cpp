/*
 * Keeps one process per product by taking an exclusive, non-blocking flock on a lock file in the
 * runtime folder, then binding a datagram socket beside it on which later instances send a short
 * notice asking the holder to come forward. acquire must succeed before listen has anything to
 * hand the window layer; notify_first is what a process told AlreadyRunning calls. The lock and
 * socket paths come from the same sanitised base name, so both sides of a product agree on them.
 * release, run again by acquire and the destructor, drops the notice source, the socket file and
 * the lock in that order.
 */
#include "platform/SingleInstance.h"

#include "platform/Folders.h"
#include "platform/WindowInternal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// sun_path must also hold the terminating null, so a path of exactly its size is refused; on
// Linux's 108-byte sun_path that leaves 107 characters.
bool socket_address(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads errno itself, so it must run before any other call that may change it, which is why
// acquire builds the message before closing the descriptor.
std::string system_error(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

InstanceLock::~InstanceLock()
{
    release();
}

std::string InstanceLock::base_name(const std::string& product)
{
    std::string name;
    for (const char c : product) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        name += plain ? c : '_';
    }
    // Nothing but dots would name the folder itself or its parent.
    if (name.find_first_not_of('.') == std::string::npos)
        name = "seekscape";
    // The shared temporary folder holds every user's files: the user id keeps them apart.
    const std::string temp = temp_folder();
    // The temporary folder's last character is dropped before comparing, so a runtime folder equal
    // to it without that trailing character counts as the shared folder.
    if (runtime_folder() == temp.substr(0, temp.size() - 1))
        name += "-" + std::to_string(::getuid());
    return name;
}

std::string InstanceLock::lock_path(const std::string& product)
{
    return runtime_folder() + "/" + base_name(product) + ".lock";
}

std::string InstanceLock::socket_path(const std::string& product)
{
    return runtime_folder() + "/" + base_name(product) + ".notify";
}

InstanceLock::State InstanceLock::acquire(const std::string& product)
{
    // Drops any lock and socket held from an earlier acquire, so a second call starts over instead
    // of leaking descriptors.
    release();
    m_error.clear();
    const std::string path = lock_path(product);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = system_error("cannot open", path);
        return State::Failed;
    }
    // The lock belongs to this open descriptor and lasts until m_lock_fd is closed; EWOULDBLOCK
    // means another descriptor, normally another process, holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held_elsewhere = errno == EWOULDBLOCK;
        m_error = held_elsewhere ? std::string() : system_error("cannot lock", path);
        ::close(fd);
        return held_elsewhere ? State::AlreadyRunning : State::Failed;
    }
    m_lock_fd = fd;

    // Holding the lock, a socket left by an instance that died is ours to replace. Without the
    // socket the lock still works; the second instance then just cannot call this one forward.
    const std::string notify = socket_path(product);
    sockaddr_un address;
    if (!socket_address(notify, address)) {
        m_error = "socket path too long: " + notify;
        // Still First: the lock is held, and only the notice channel is missing, with error()
        // telling why.
        return State::First;
    }
    ::unlink(notify.c_str());
    m_socket_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket_fd < 0 || ::bind(m_socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        m_error = system_error("cannot listen on", notify);
        if (m_socket_fd >= 0)
            ::close(m_socket_fd);
        m_socket_fd = -1;
        return State::First;
    }
    m_socket_path = notify;
    return State::First;
}

bool InstanceLock::notify_first(const std::string& product)
{
    const std::string notify = socket_path(product);
    sockaddr_un address;
    if (!socket_address(notify, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    static constexpr char k_notice[] = "notify";
    // Sends the six bytes without a terminator; MSG_DONTWAIT makes a full receive queue fail at
    // once rather than block, and sendto also fails when no socket is bound at the path.
    const bool sent = ::sendto(fd, k_notice, sizeof k_notice - 1, MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0;
    ::close(fd);
    return sent;
}

void InstanceLock::listen(WindowHandle window, std::uint32_t message)
{
    if (m_socket_fd >= 0)
        detail::set_notice_source(window == 0 ? -1 : m_socket_fd, window, message);
}

void InstanceLock::release()
{
    if (m_socket_fd >= 0) {
        // The window layer lets go of the descriptor before it is closed, as its number may then
        // be reused by an unrelated file.
        detail::clear_notice_source(m_socket_fd);
        ::close(m_socket_fd);
        ::unlink(m_socket_path.c_str());
        m_socket_fd = -1;
        m_socket_path.clear();
    }
    if (m_lock_fd >= 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
    }
}

} // namespace platform
