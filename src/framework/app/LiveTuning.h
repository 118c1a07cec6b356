#pragma once
// Live tuning of marked constants: a developer edits a marked literal in a source file while the
// program runs and re-reads it with a key, without rebuilding.

namespace Zest {

// Reads the registered source files again and stores the marked literals found there; true when at
// least one of them changed since the last reparse. Errors and "nothing changed" are shown in a
// message box and answer false.
bool ReparseMarkedConstants();

} // namespace Zest
