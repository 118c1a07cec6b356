#pragma once
// The debugger output channel: whether a debugger is attached, and passing a text to it.
// Both can be replaced, so that tests capture what would reach the debugger.
#include <functional>
#include <string_view>

namespace platform {

bool debugger_present();
void debugger_output(std::string_view text);

// Stops in the debugger when one is attached; does nothing otherwise.
void debug_break();

struct DebuggerHooks {
    std::function<bool()> present;
    std::function<void(std::string_view)> output;
};

// Installs replacements; empty members restore the real behaviour. Returns the previous hooks.
DebuggerHooks set_debugger_hooks(DebuggerHooks hooks);

} // namespace platform
