#include "platform/SingleInstance.h"

namespace platform {

InstanceLock::~InstanceLock() { release(); }
InstanceLock::State InstanceLock::acquire(const std::string&) { return State::Failed; }
bool InstanceLock::notify_first(const std::string&) { return false; }
void InstanceLock::listen(WindowHandle, std::uint32_t) {}
std::string InstanceLock::base_name(const std::string& product) { return product; }
std::string InstanceLock::lock_path(const std::string& product) { return product + ".lock"; }
std::string InstanceLock::socket_path(const std::string& product) { return product; }
void InstanceLock::release() {}

} // namespace platform
