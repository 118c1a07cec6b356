#pragma once
// The memory-leak table: allocations recorded by address with their size and source place, and the
// report of what is left, "mem_leaks.txt" in the working folder and the debugger output. Nothing in
// the framework fills the table; a debugging allocator would, and would set the report at exit.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "framework/app/LockSection.h"

namespace Zest {

struct AllocationRecord {
    std::size_t mSize = 0;
    std::string mFile;
    int mLine = 0;
};

class LeakTracker {
public:
    LeakTracker();
    // Writes the report when the report-at-exit flag is set.
    ~LeakTracker();
    LeakTracker(const LeakTracker&) = delete;
    LeakTracker& operator=(const LeakTracker&) = delete;

    // Records (or replaces) the allocation at address; a null file counts as "".
    void AddRecord(const void* address, std::size_t size, const char* file, int line);
    void RemoveRecord(const void* address);
    std::size_t GetRecordCount();

    bool IsAlive() const { return mAlive; }
    void SetReportAtExit(bool report) { mReportAtExit = report; }
    bool GetReportAtExit() const { return mReportAtExit; }

    // "mem_leaks.txt" in the working folder, replaced; an unopenable file skips the whole report.
    void WriteLeakReport();

private:
    std::map<std::uintptr_t, AllocationRecord> mRecords;  // in address order
    LockSection mLock;
    bool mAlive = false;
    bool mReportAtExit = false;
};

// Lives from static initialisation to exit.
extern LeakTracker gLeakTracker;

} // namespace Zest
