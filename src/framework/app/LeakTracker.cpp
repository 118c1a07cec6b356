/*
 * Keeps a process-wide table of live allocations, keyed by address and guarded by a lock, and
 * writes whatever remains as a leak report. AddRecord and RemoveRecord change the table only while
 * the tracker is alive. At destruction the report is written first, when report-at-exit is set,
 * and only then is the tracker marked dead. The report's file text is gathered in memory and
 * written in one go.
 */
#include "framework/app/LeakTracker.h"

#include <mutex>
#include <string_view>

#include "base/Encoding.h"
#include "framework/app/TextFormat.h"
#include "platform/Debugger.h"
#include "platform/FileSystem.h"
#include "platform/LocalTime.h"

namespace Zest {

namespace fs = platform::fs;

namespace {

constexpr const char* kReportFile = "mem_leaks.txt";

// The report goes to the file as written (Windows-1251) and to the debugger in UTF-8.
class ReportWriter {
public:
    explicit ReportWriter(fs::Handle file) : mFile(file) {}

    // Only the debugger copy is converted to UTF-8; the file keeps the bytes unchanged.
    void ToDebugger(std::string_view text) { platform::debugger_output(velko::cp1251_to_utf8(text)); }
    void ToFile(std::string_view text) { mText += text; }
    void ToBoth(std::string_view text)
    {
        ToDebugger(text);
        ToFile(text);
    }

    // The whole report in one write; a short write is not retried (the report is for developers).
    void Finish()
    {
        int error = 0;
        fs::write(mFile, mText.data(), mText.size(), error);
        fs::close(mFile, error);
    }

private:
    fs::Handle mFile;
    std::string mText;
};

} // namespace

LeakTracker gLeakTracker;

// Before this runs, static zero-initialisation leaves mAlive false, so records that arrive earlier
// are dropped.
LeakTracker::LeakTracker() : mAlive(true) {}

LeakTracker::~LeakTracker()
{
    if (mReportAtExit)
        WriteLeakReport();
    // Cleared after the report, so calls made later during static teardown do nothing.
    mAlive = false;
}

void LeakTracker::AddRecord(const void* address, std::size_t size, const char* file, int line)
{
    if (!mAlive)
        return;
    std::lock_guard lock(mLock);
    // operator[] reuses an existing entry, so a repeated address replaces its record.
    AllocationRecord& record = mRecords[reinterpret_cast<std::uintptr_t>(address)];
    record.mSize = size;
    record.mFile = file ? file : "";
    record.mLine = line;
}

void LeakTracker::RemoveRecord(const void* address)
{
    if (!mAlive)
        return;
    std::lock_guard lock(mLock);
    mRecords.erase(reinterpret_cast<std::uintptr_t>(address));
}

std::size_t LeakTracker::GetRecordCount()
{
    std::lock_guard lock(mLock);
    return mRecords.size();
}

void LeakTracker::WriteLeakReport()
{
    if (!mAlive)
        return;
    // The lock is held for the whole report, so the table cannot change while it is listed.
    std::lock_guard lock(mLock);

    int error = 0;
    const fs::Handle file =
        fs::open(kReportFile, fs::OpenRequest{fs::Access::Write, fs::Creation::CreateAlways, true}, error);
    if (file == fs::invalid_handle)
        return;
    ReportWriter out(file);

    const std::string heading = "Memory Leak Report for " + platform::local_time_text() + "\n";
    out.ToFile(heading);
    // The debugger gets an extra blank line first; the file starts directly with the heading.
    out.ToDebugger("\n");
    out.ToDebugger(heading);

    // 64 bits: a sum of sizes does not wrap.
    std::uint64_t total = 0;
    for (const auto& [address, record] : mRecords) {
        // A size of 1 prints "byte"; 0 or 16 prints "bytes".
        out.ToBoth(StrFormat("%s(%d) : Leak %zu byte%s\n", record.mFile.c_str(), record.mLine, record.mSize,
                             record.mSize > 1 ? "s" : ""));
        total += record.mSize;
    }
    out.ToBoth(std::string(59, '-') + "\n");
    // Integer division: a total of 3000 prints "3000 bytes (2KB)".
    out.ToBoth(StrFormat("Total Unfreed: %llu bytes (%lluKB)\n\n", static_cast<unsigned long long>(total),
                         static_cast<unsigned long long>(total / 1024)));
    out.Finish();
}

} // namespace Zest
