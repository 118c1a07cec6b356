#pragma once
// The reader of ".log.ini", the log settings beside the program. Sections name channels ("[name]";
// "[*]" the default record, "[!]" the global one), and "= n", "+ n", "- n" or "*" after an optional
// level word (error, warning, info) set the thresholds of the section's channel on that level or on
// all three. Comments start with ";" or "//"; "#" lines and unknown tokens are skipped.
//
// Used by the log only (Log.cpp), which reads the file on the first line and after a reset.
#include <string_view>

namespace velko::detail {

// Reads the settings file (found as every file of the program is) into the channel records; a
// missing file leaves them as they are. Lines are held back meanwhile.
void read_log_ini();

// Defined by the log: every channel record known so far set to the default record, as after a
// change of the defaults.
void copy_defaults_to_channels();

} // namespace velko::detail
