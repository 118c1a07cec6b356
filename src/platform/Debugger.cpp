/*
 * Keeps one process-wide set of hooks behind a mutex; each call copies them out under the lock and
 * runs them after it is released, so a hook may itself call set_debugger_hooks without
 * deadlocking. Without hooks, presence comes from the kernel's tracer field, output goes to
 * stderr, and breaking raises SIGTRAP.
 */
#include "platform/Debugger.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace platform {

namespace {

std::mutex g_mutex;
DebuggerHooks g_hooks;

DebuggerHooks current_hooks()
{
    std::lock_guard lock(g_mutex);
    return g_hooks;
}

// Linux names the tracing process in /proc/self/status; 0 means none.
bool traced()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = "TracerPid:";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        // strtol skips the blanks after the key; a missing or unreadable number gives 0, so it
        // counts as untraced.
        return std::strtol(line.c_str() + key.size(), nullptr, 10) != 0;
    }
    return false;
}

bool present(const DebuggerHooks& hooks)
{
    return hooks.present ? hooks.present() : traced();
}

} // namespace

bool debugger_present()
{
    return present(current_hooks());
}

void debugger_output(std::string_view text)
{
    const DebuggerHooks hooks = current_hooks();
    if (hooks.output) {
        hooks.output(text);
        return;
    }
    if (!present(hooks))
        return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void debug_break()
{
    const DebuggerHooks hooks = current_hooks();
    if (hooks.on_break) {
        hooks.on_break();
        return;
    }
    if (traced())
        std::raise(SIGTRAP);
}

DebuggerHooks set_debugger_hooks(DebuggerHooks hooks)
{
    std::lock_guard lock(g_mutex);
    // Handing back the replaced hooks lets a caller restore them once it is done.
    DebuggerHooks previous = std::move(g_hooks);
    g_hooks = std::move(hooks);
    return previous;
}

} // namespace platform
