#pragma once
// Live tuning of marked constants: a developer edits a marked literal in a source file while the
// program runs and re-reads it with a key, without rebuilding.
//
// Each marked constant leaves a marker block in the writable section "zestmodval" (see
// LiveTuningMarks.h for the use site). The block's text names the source file as compiled, the
// constant's ordinal in its translation unit and its line: "<path><ordinal>,<line>".
#include <cstddef>
#include <cstdint>
#include <string>

namespace Zest {

// The value a reparse read for one marked constant.
struct TunedValue {
    bool mHasValue = false;
    std::int32_t mInt = 0;
    double mDouble = 0.0;
    std::string mString;
};

inline constexpr char MarkerBytes[10] = {'Z', 'E', 'S', 'T', 'M', 'O', 'D', 'V', 'A', 'L'};

// One marked constant's block; N is the size of its text with the closing zero. The text follows the
// marker directly, so a scan that finds the marker finds the text; the fields before the marker sit
// at the same offsets whatever N is.
template <std::size_t N>
struct MarkerBlock {
    std::uint8_t mUnregistered;  // non-zero until the constant is first used
    TunedValue* mRecord;         // meaningful once registered
    char mMarker[10];
    char mText[N];
};

// Cuts "<ordinal>,<line>" from the end of a block's text, leaving the path in text. False (text
// untouched) when the text does not end in both numbers after at least two other characters.
// Either output may be null.
bool SplitMarkerText(std::string& text, int* ordinal, int* line);

// Registers a block (the address of a MarkerBlock) on the first use of its constant: gives it a
// record and marks its file as one to reparse. Returns the record; a block registered already
// keeps its record.
TunedValue* RegisterMarkedConstant(void* block);

// Enters every marker block found in [begin, end) in the table of marked files. The first reparse
// scans the program's section through it; blocks elsewhere (built by tests) are entered the same way.
void ScanForMarkerBlocks(const void* begin, const void* end);

// Reads the registered source files again and stores the marked literals found there; true when at
// least one of them changed since the last reparse. Errors and "nothing changed" are shown in a
// message box and answer false.
bool ReparseMarkedConstants();

// The named constants an integer literal may name instead of a number. Nothing in the program
// defines any.
void SetNamedConstant(const std::string& name, std::int32_t value);

// For tests: forgets the marked files, the named constants, the newest time seen and the records, so
// the next reparse starts as the first; the program's blocks register again on their next use.
// Blocks built elsewhere must not be used again.
void ResetLiveTuning();

} // namespace Zest
