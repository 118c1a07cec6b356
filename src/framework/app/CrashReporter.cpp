#include "framework/app/CrashReporter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/Encoding.h"
#include "framework/app/DemoFile.h"
#include "framework/app/ZestAppBase.h"
#include "platform/AudioMixer.h"
#include "platform/Clipboard.h"
#include "platform/DebugInfo.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"
#include "platform/Window.h"

namespace Zest {

namespace {

namespace safe = platform::signal_safe;

// The viewer's marker: the report's path, and the crashed process it resolves addresses in.
constexpr const char* kReportVariable = "SEEKSCAPE_CRASH_REPORT";
constexpr const char* kProcessVariable = "SEEKSCAPE_CRASH_PROCESS";
// The program itself, whatever path it was started by or tests pretend it has.
constexpr const char* kSelf = "/proc/self/exe";
// The viewer resolves and shows at once under a headless driver; a hung one is not waited for.
constexpr int kViewerTimeoutMs = 60000;
// How long a second faulting thread waits for the report: the viewer and some time to write.
constexpr int kOtherFaultWaitMs = kViewerTimeoutMs + 10000;

// ---- Prepared at registration --------------------------------------------------------------------

// Replaced only by registering again; a replaced set is never freed, since a crash on another
// thread may still be reading it.
struct Prepared {
    std::string reportFolder;
    std::string reportPath;
    std::string systemLine;
    std::string reportMarker;
    std::string demoFolder;
    std::string demoPath;
    std::string demoTemp;

    bool operator==(const Prepared&) const = default;
};

std::atomic<const Prepared*> g_prepared{nullptr};
std::atomic<ZestAppBase*> g_app{nullptr};

// Taken from the main loop: written into the copy the handler does not read, then made current.
constexpr std::size_t kAppTextSize = 8192;
char g_appText[2][kAppTextSize];
std::atomic<int> g_appTextCurrent{0};
std::vector<std::uint8_t> g_demoHead[2];
std::atomic<int> g_demoHeadCurrent{0};

// The report as the handler builds it: a few hundred frames of about a hundred characters.
char g_report[128 * 1024];
// The process id of the viewer's marker, written by the handler.
char g_processMarker[64];

// The thread writing the report (0: none yet), and whether it is done.
std::atomic<std::uint64_t> g_writer{0};
std::atomic<bool> g_done{false};

// The absolute system path a write of the narrow (Windows-1251) path lands on.
std::string WritePath(const std::string& narrow)
{
    std::string path = platform::fs::resolve(velko::cp1251_to_utf8(narrow), true);
    if (!path.empty() && path[0] != '/')
        path = platform::current_folder() + "/" + path;
    return path;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Bytes the recording's closing records take after a gap of so many updates: a filler per 15
// updates, the last time and the record's kind, 10 bits each.
std::size_t ClosingBytes(std::int64_t gap)
{
    return static_cast<std::size_t>((std::max<std::int64_t>(gap, 0) / 15 + 1) * 10 / 8 + 2);
}

// ---- Text without allocation ---------------------------------------------------------------------

class ReportText {
public:
    ReportText(char* out, std::size_t capacity) : m_out(out), m_capacity(capacity) {}

    void Text(const char* text, std::size_t length)
    {
        const std::size_t n = std::min(length, m_capacity - m_length);
        std::memcpy(m_out + m_length, text, n);
        m_length += n;
    }
    void Text(const char* text) { Text(text, std::strlen(text)); }
    // At least digits digits, more when the value needs them.
    void Hex(std::uint64_t value, int digits, bool upper = true)
    {
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char buffer[16];
        int n = 0;
        do {
            buffer[n++] = set[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n < digits && n < 16)
            buffer[n++] = '0';
        char forward[16];
        for (int i = 0; i < n; ++i)
            forward[i] = buffer[n - 1 - i];
        Text(forward, static_cast<std::size_t>(n));
    }
    void Register(const char* name, std::uint64_t value, int digits, const char* after)
    {
        Text(name);
        Text(":");
        Hex(value, digits);
        Text(after);
    }
    std::size_t Length() const { return m_length; }

private:
    char* m_out;
    std::size_t m_capacity;
    std::size_t m_length = 0;
};

const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

const char* ExceptionName(std::uint32_t code)
{
    static constexpr struct {
        std::uint32_t code;
        const char* name;
    } kNames[] = {
        {0x40000005, "Segment Notification"},
        {0x80000003, "Breakpoint"},
        {0x80000004, "Single step"},
        {0x00000000, "Wait 0"},
        {0x00000080, "Abandoned Wait 0"},
        {0x000000C0, "User APC"},
        {0x00000102, "Timeout"},
        {0x00000103, "Pending"},
        {0x80000001, "Guard Page Violation"},
        {0x80000002, "Data Type Misalignment"},
        {0xC0000005, "Access Violation"},
        {0xC0000006, "In Page Error"},
        {0xC0000017, "No Memory"},
        {0xC000001D, "Illegal Instruction"},
        {0xC0000025, "Noncontinuable Exception"},
        {0xC0000026, "Invalid Disposition"},
        {0xC000008C, "Array Bounds Exceeded"},
        {0xC000008D, "Float Denormal Operand"},
        {0xC000008E, "Divide by Zero"},
        {0xC000008F, "Float Inexact Result"},
        {0xC0000090, "Float Invalid Operation"},
        {0xC0000091, "Float Overflow"},
        {0xC0000092, "Float Stack Check"},
        {0xC0000093, "Float Underflow"},
        {0xC0000094, "Integer Divide by Zero"},
        {0xC0000095, "Integer Overflow"},
        {0xC0000096, "Privileged Instruction"},
        {0xC00000FD, "Stack Overflow"},
        {0xC000013A, "Ctrl+C Exit"},
    };
    for (const auto& entry : kNames)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

void WriteRegisters(ReportText& out, const platform::FaultInfo& fault)
{
#if defined(__x86_64__)
    // The kernel's general registers of the signal context, in its order.
    enum { R8, R9, R10, R11, R12, R13, R14, R15, RDI, RSI, RBP, RBX, RDX, RAX, RCX, RSP, RIP, EFL, CSGSFS, kCount };
    if (fault.register_count < kCount)
        return;
    const std::uint64_t* r = fault.registers;
    out.Register("RAX", r[RAX], 16, " ");
    out.Register("RBX", r[RBX], 16, " ");
    out.Register("RCX", r[RCX], 16, " ");
    out.Register("RDX", r[RDX], 16, " ");
    out.Register("RSI", r[RSI], 16, " ");
    out.Register("RDI", r[RDI], 16, "\r\n");
    out.Register("R8", r[R8], 16, " ");
    out.Register("R9", r[R9], 16, " ");
    out.Register("R10", r[R10], 16, " ");
    out.Register("R11", r[R11], 16, " ");
    out.Register("R12", r[R12], 16, " ");
    out.Register("R13", r[R13], 16, " ");
    out.Register("R14", r[R14], 16, " ");
    out.Register("R15", r[R15], 16, "\r\n");
    out.Register("RIP", r[RIP], 16, " ");
    out.Register("RSP", r[RSP], 16, "  ");
    out.Register("RBP", r[RBP], 16, "\r\n");
    // cs, gs, fs and ss, 16 bits each from the lowest; data and extra segments are null in 64-bit mode.
    const std::uint64_t segments = r[CSGSFS];
    out.Register("CS", segments & 0xFFFF, 4, " ");
    out.Register("SS", (segments >> 48) & 0xFFFF, 4, " ");
    out.Register("DS", 0, 4, " ");
    out.Register("ES", 0, 4, " ");
    out.Register("FS", (segments >> 32) & 0xFFFF, 4, " ");
    out.Register("GS", (segments >> 16) & 0xFFFF, 4, "\r\n");
    out.Register("Flags", r[EFL], 8, "\r\n");
    out.Text("\r\n");
#else
    (void)out;
    (void)fault;
#endif
}

// ---- The handler ---------------------------------------------------------------------------------

void WriteReport(const Prepared& prepared, std::size_t length)
{
    if (!safe::make_folders(prepared.reportFolder.c_str()))
        return;
    const int fd = safe::create_file(prepared.reportPath.c_str());
    if (fd < 0)
        return;
    safe::write_all(fd, g_report, length);
    safe::close(fd);
}

// Closes the recording with a filler record at the crash's update and writes it as WriteDemoFile
// would, from the head prepared beforehand.
void SaveRecording(const Prepared& prepared, ZestAppBase& app)
{
    if (!app.mRecordingDemo)
        return;
    app.mRecordingDemo = false;
    app.mPlayingDemo = false;
    const std::vector<std::uint8_t>& head = g_demoHead[g_demoHeadCurrent.load(std::memory_order_acquire)];
    if (head.empty() || prepared.demoPath.empty())
        return;

    Buffer& events = app.mDemoBuffer;
    // Without the room set aside the record would allocate: the recording then ends a little early.
    if (events.SpareBytes() >= ClosingBytes(static_cast<std::int64_t>(app.mUpdateCount) - app.mLastDemoEventTime))
        app.WriteDemoRecordHeader(false, ZestAppBase::DEMO_IDLE);

    if (!safe::make_folders(prepared.demoFolder.c_str()))
        return;
    const int fd = safe::create_file(prepared.demoTemp.c_str());
    if (fd < 0)
        return;
    const auto total = static_cast<std::uint32_t>(app.mUpdateCount);
    const std::uint8_t totalBytes[4] = {static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(total >> 8),
                                        static_cast<std::uint8_t>(total >> 16), static_cast<std::uint8_t>(total >> 24)};
    const bool written = safe::write_all(fd, head.data(), head.size()) && safe::write_all(fd, totalBytes, 4) &&
                         safe::write_all(fd, events.mData.data(), static_cast<std::size_t>(events.GetDataLen()));
    safe::close(fd);
    if (written)
        safe::rename(prepared.demoTemp.c_str(), prepared.demoPath.c_str());
}

void RunViewer(const Prepared& prepared)
{
    ReportText marker(g_processMarker, sizeof g_processMarker - 1);
    marker.Text(kProcessVariable);
    marker.Text("=");
    char digits[16];
    int n = 0;
    for (int id = safe::process_id(); n == 0 || id != 0; id /= 10)
        digits[n++] = static_cast<char>('0' + id % 10);
    while (n > 0)
        marker.Text(&digits[--n], 1);
    g_processMarker[marker.Length()] = '\0';

    const char* const argv[] = {kSelf, nullptr};
    const char* const added[] = {prepared.reportMarker.c_str(), g_processMarker, nullptr};
    safe::run_and_wait(kSelf, argv, added, kViewerTimeoutMs);
}

void OnFault(const platform::FaultInfo& fault)
{
    const Prepared* prepared = g_prepared.load(std::memory_order_acquire);
    if (prepared == nullptr)
        return;
    std::uint64_t writer = 0;
    if (!g_writer.compare_exchange_strong(writer, fault.thread_id)) {
        // A fault of the reporting thread itself, while reporting, goes straight on. Another thread
        // waits for the report, though not for ever: the reporter may wait for a lock it holds.
        if (writer != fault.thread_id) {
            for (int waited = 0; !g_done.load() && waited < kOtherFaultWaitMs; ++waited)
                safe::pause_briefly();
        }
        return;
    }

    // What HideApp can do from here: the sound stops; the window stays.
    platform::AudioMixer::silence_all(true);
    ZestAppBase* app = g_app.load(std::memory_order_acquire);
    const char* appText = app != nullptr ? g_appText[g_appTextCurrent.load(std::memory_order_acquire)] : "";
    const std::size_t length =
        FormatCrashReport(fault, prepared->systemLine.c_str(), appText, g_report, sizeof g_report);
    WriteReport(*prepared, length);
    if (app != nullptr)
        SaveRecording(*prepared, *app);
    RunViewer(*prepared);
    g_done.store(true);
}

// ---- The viewer ----------------------------------------------------------------------------------

bool ParseHex(const std::string& text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

std::string HexText(std::uint64_t value)
{
    char buffer[20];
    ReportText out(buffer, sizeof buffer);
    out.Hex(value, 1);
    return std::string(buffer, out.Length());
}

// The stack line resolved, or empty when the address is not found.
std::string ResolveStackLine(const std::string& line, bool returnAddress, platform::ProcessDebugInfo& modules)
{
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    std::uint64_t address = 0;
    if (first != 16 || !ParseHex(line.substr(0, first), address))
        return std::string();
    platform::SourceLocation where;
    if (!modules.resolve(address, returnAddress, where) || where.function.empty())
        return std::string();
    std::string resolved = line.substr(0, first + 1) + where.function;
    if (where.function_offset != 0)
        resolved += "+0x" + HexText(where.function_offset);
    if (second != std::string::npos)
        resolved += line.substr(second);
    if (!where.file.empty())
        resolved += "\r\n    " + where.file + " line " + std::to_string(where.line) + " +0x" +
                    HexText(where.line_offset);
    return resolved;
}

} // namespace

std::size_t FormatCrashReport(const platform::FaultInfo& fault, const char* systemLine, const char* appText,
                              char* out, std::size_t capacity)
{
    ReportText text(out, capacity);
    const std::uint32_t code = platform::exception_code(fault);
    if (const char* name = ExceptionName(code)) {
        text.Text("Exception: ");
        text.Text(name);
        text.Text(" (code 0x");
    } else {
        text.Text("Unknown exception: (code 0x");
    }
    text.Hex(code, 1, false);
    text.Text(") at address ");
    text.Hex(fault.instruction, 16);
    text.Text(" in thread ");
    text.Hex(fault.thread_id, 1);
    text.Text("\r\n");

    platform::CodeAddress where;
    const bool inModule = platform::describe_code_address(fault.instruction, where);
    text.Text("Module: ");
    if (inModule && where.module)
        text.Text(FileNameOf(where.module));
    text.Text("\r\nLogical Address: ");
    text.Hex(static_cast<std::uint64_t>(where.segment), 4);
    text.Text(":");
    text.Hex(where.offset, 8);
    text.Text("\r\n\r\n");

    for (int i = 0; i < fault.frame_count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(fault.frames[i]);
        if (address == 0)
            continue;
        platform::describe_code_address(address, where);
        text.Hex(address, 16);
        text.Text(" ");
        text.Hex(static_cast<std::uint64_t>(where.segment), 4);
        text.Text(":");
        text.Hex(where.offset, 8);
        text.Text(" ");
        if (where.module)
            text.Text(FileNameOf(where.module));
        if (where.symbol) {
            text.Text(" ");
            text.Text(where.symbol);
            text.Text("+0x");
            text.Hex(where.symbol_offset, 1);
        }
        text.Text("\r\n");
    }
    text.Text("\r\n");

    WriteRegisters(text, fault);
    text.Text(systemLine);
    if (appText != nullptr && *appText != '\0') {
        text.Text("\r\n");
        text.Text(appText);
    }
    return text.Length();
}

void RegisterCrashReporter(ZestAppBase* app)
{
    // A viewer that went on past its entry (a program without one) starts no viewer of its own: a
    // crash that happens again there would start viewers without end.
    if (CrashViewerAsked())
        return;
    auto prepared = std::make_unique<Prepared>();
    prepared->reportPath = WritePath("crash.txt");
    prepared->reportFolder = FolderOf(prepared->reportPath);
    prepared->systemLine = "OS Ver: " + platform::system_version_text() + "\r\n";
    prepared->reportMarker = std::string(kReportVariable) + "=" + prepared->reportPath;
    if (app != nullptr && !app->mDemoFileName.empty()) {
        prepared->demoPath = WritePath(app->mDemoFileName);
        prepared->demoFolder = FolderOf(prepared->demoPath);
        prepared->demoTemp = prepared->demoPath + ".crash";
    }
    // Every set ever made stays, reachable, for the handler; an unchanged one is not made again.
    static auto* const made = new std::vector<std::unique_ptr<const Prepared>>;
    const Prepared* current = g_prepared.load(std::memory_order_acquire);
    if (current == nullptr || !(*current == *prepared)) {
        made->push_back(std::move(prepared));
        g_prepared.store(made->back().get(), std::memory_order_release);
    }
    g_app.store(app, std::memory_order_release);
    if (app != nullptr)
        RefreshCrashReporter(*app);
    platform::install_fault_handler(&OnFault);
}

void UnregisterCrashReporter(ZestAppBase* app)
{
    g_app.compare_exchange_strong(app, nullptr, std::memory_order_acq_rel);
}

void RefreshCrashReporter(ZestAppBase& app)
{
    if (g_app.load(std::memory_order_acquire) != &app)
        return;
    const std::string text = app.BuildSystemInfo();
    const int spareText = 1 - g_appTextCurrent.load(std::memory_order_acquire);
    const std::size_t length = std::min(text.size(), kAppTextSize - 1);
    std::memcpy(g_appText[spareText], text.data(), length);
    g_appText[spareText][length] = '\0';
    g_appTextCurrent.store(spareText, std::memory_order_release);

    if (!app.mRecordingDemo)
        return;
    DemoFileContents demo;
    demo.mSeed = app.mRandSeed;
    demo.mProductVersion = app.mProductVersion;
    demo.mMarkers = app.mDemoMarkerList;
    const int spareHead = 1 - g_demoHeadCurrent.load(std::memory_order_acquire);
    g_demoHead[spareHead] = EncodeDemoFileHead(demo);
    g_demoHeadCurrent.store(spareHead, std::memory_order_release);
    // Room for the closing records after the gap so far and a good many updates more.
    constexpr std::int64_t kUpdatesAhead = 2000;
    const std::size_t room = ClosingBytes(static_cast<std::int64_t>(app.mUpdateCount) - app.mLastDemoEventTime +
                                          kUpdatesAhead);
    if (app.mDemoBuffer.SpareBytes() < room)
        app.mDemoBuffer.ReserveSpare(room);
}

bool CrashViewerAsked()
{
    return std::getenv(kReportVariable) != nullptr;
}

std::string ResolveCrashReport(const std::string& report, int processId)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find("\r\n", at);
        lines.push_back(report.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? report.size() : end + 2;
    }
    // The stack: the lines after the empty one that follows the logical address, up to the next
    // empty one.
    std::size_t first = 0;
    while (first < lines.size() && lines[first].rfind("Logical Address: ", 0) != 0)
        ++first;
    first += 2;
    platform::ProcessDebugInfo modules(processId);
    if (modules.ok()) {
        for (std::size_t i = first; i < lines.size() && !lines[i].empty(); ++i) {
            // The first frame is the faulting instruction; the others are return addresses.
            const std::string resolved = ResolveStackLine(lines[i], i != first, modules);
            if (!resolved.empty())
                lines[i] = resolved;
        }
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || (report.size() >= 2 && report.compare(report.size() - 2, 2, "\r\n") == 0))
            text += "\r\n";
    }
    return text;
}

void RunCrashViewerIfAsked()
{
    const char* reportPath = std::getenv(kReportVariable);
    if (reportPath == nullptr)
        return;
    const char* process = std::getenv(kProcessVariable);
    const int processId = process != nullptr ? std::atoi(process) : 0;

    std::string report;
    {
        std::ifstream in(reportPath, std::ios::binary);
        report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!report.empty() && processId > 0) {
        report = ResolveCrashReport(report, processId);
        std::ofstream out(reportPath, std::ios::binary | std::ios::trunc);
        out << report;
    }

    std::string error;
    const bool video = platform::video_init(error);
    if (video)
        platform::system_clipboard().set_text(report);
    platform::MessageBoxRequest box;
    box.caption = "Fatal Error!";
    box.text = std::string(kCrashHeaderText) + "\r\n\r\n" + report;
    box.ok_text = "Close Now";
    platform::show_message_box(box);
    if (video)
        platform::video_quit();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace Zest
