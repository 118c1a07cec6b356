#pragma once
// The crash report. When a fault or an abort ends the program, the handler (on the faulting thread,
// inside the signal handler) silences the sound, writes the report to "crash.txt" in the working
// folder (through the write overlay: the state folder for the program's folder), writes the running
// input recording, then starts the program itself once more as the report's viewer and waits for it;
// then the signal goes on and the process ends by it.
//
// Report lines ("\r\n" ends), in order:
//   Exception: <name> (code 0x<code>) at address <instruction %016lX> in thread <id %lX>
//     (or "Unknown exception: (code 0x<code>) at address ... in thread ...")
//   Module: <file name of the module holding the instruction>
//   Logical Address: <loadable segment %04X>:<offset in it %08lX>
//   (empty line)
//   one stack line per frame: <address %016lX> <segment %04X>:<offset %08lX> <module file name>
//     [<exported symbol>+0x<distance>], then an empty line
//   the registers (x86-64), then an empty line
//   OS Ver: <kernel name, release, version, machine>
//   and, when the application gives any, an empty line and its BuildSystemInfo text.
//
// The viewer resolves every stack line's address in the waiting process's modules: the
// "<segment>:<offset>" field and the symbol become "<function>+0x<distance>", and a line
// "    <source file> line <n> +0x<distance>" follows where line information exists. It rewrites
// "crash.txt", copies it to the clipboard and shows it in the "Fatal Error!" box with "Close Now".
//
// Everything the handler uses is prepared beforehand: the paths and the system line at registration,
// the application's text and the recording's head about once a second from the main loop.
#include <cstddef>
#include <string>

namespace platform {
struct FaultInfo;
}

namespace Zest {

class ZestAppBase;

// The box's header text, spelled as the program has always shown it.
inline constexpr const char* kCrashHeaderText = "An unexpected error has occured!";

// Prepares everything for the application (its working folder is taken now) and installs the
// handler. Again after the working folder or the recording changed.
void RegisterCrashReporter(ZestAppBase* app);
// The application goes: the handler no longer reads it.
void UnregisterCrashReporter(ZestAppBase* app);
// From the main loop: takes the application's text, the recording's head and the recording's spare
// room anew.
void RefreshCrashReporter(ZestAppBase& app);

// The report's text for the fault into out (cut at capacity); the length. systemLine and appText are
// inserted as they are. Safe inside a signal handler.
std::size_t FormatCrashReport(const platform::FaultInfo& fault, const char* systemLine, const char* appText,
                              char* out, std::size_t capacity);

// When this process was started as the viewer of a crash: shows it and ends the process (code 0).
// Otherwise returns at once. Call it first in main, before anything else is set up.
void RunCrashViewerIfAsked();
// Whether this process was started as a crash's viewer.
bool CrashViewerAsked();

// The viewer's work on a report: every stack line's address resolved in the process's modules.
std::string ResolveCrashReport(const std::string& report, int processId);

} // namespace Zest
