#pragma once
// One running instance per product: an advisory lock on "<product>.lock" in the runtime folder, and a
// local datagram socket named alike through which a second instance asks the first to come forward.
#include "platform/Window.h"

#include <cstdint>
#include <string>

namespace platform {

class InstanceLock {
public:
    enum class State { First, AlreadyRunning, Failed };

    InstanceLock() = default;
    ~InstanceLock(); // releases the lock and closes the socket
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock for the product. First: this process holds it (and listens for notices);
    // AlreadyRunning: another process does; Failed: no lock could be made (error()).
    State acquire(const std::string& product);
    // Sends the notice to the instance holding the product's lock. False when nobody listens.
    bool notify_first(const std::string& product);
    // While the lock is held, pump_messages dispatches each notice to window as message (wParam and
    // lParam 0). A window of 0 stops the dispatch.
    void listen(WindowHandle window, std::uint32_t message);

    bool held() const { return m_lock_fd >= 0; }
    const std::string& error() const { return m_error; }

    // The file name part shared by the lock and the socket: the product with every character but
    // letters, digits, '-', '_' and '.' replaced by '_' ("seekscape" when nothing is left), and the user
    // id when the runtime folder is the shared temporary folder.
    static std::string base_name(const std::string& product);
    // The lock file ("<base>.lock") and the socket ("<base>.notify") in the runtime folder.
    static std::string lock_path(const std::string& product);
    static std::string socket_path(const std::string& product);

private:
    void release();

    int m_lock_fd = -1;
    int m_socket_fd = -1;
    std::string m_socket_path;
    std::string m_error;
};

} // namespace platform
