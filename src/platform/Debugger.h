#pragma once
// The debugger output channel: whether a debugger is attached, and passing a text to it.
// All of it can be replaced, so that tests capture what would reach the debugger.
#include <functional>
#include <string_view>

namespace platform {

bool debugger_present();
// Passes the text to the debugger; without one attached (and no hook) it goes nowhere.
void debugger_output(std::string_view text);

// Stops in the debugger when one is attached; does nothing otherwise.
void debug_break();

struct DebuggerHooks {
    std::function<bool()> present;
    std::function<void(std::string_view)> output;  // receives every text, attached or not
    // Called by debug_break in place of stopping. Without it, only a really attached debugger is
    // stopped in: a presence faked by `present` never raises a trap that nobody would catch.
    std::function<void()> on_break;
};

// Installs replacements; empty members restore the real behaviour. Returns the previous hooks.
DebuggerHooks set_debugger_hooks(DebuggerHooks hooks);

} // namespace platform
