// Input recording and playback: the records, the demo file and the synchronised outside reads.
#include "framework/app/ZestAppBase.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/Log.h"
#include "framework/app/DemoFile.h"
#include "framework/app/MersenneTwister.h"
#include "base/PakInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/WindowMessages.h"

namespace Zest {

using namespace platform;

namespace {

velko::Logger s_log_warning("Zest.Demo", velko::Logger::warning_flag);
velko::Logger s_log_error("Zest.Demo", velko::Logger::error_flag);

// Bits of a record header before its kind, and of the kind in each group.
constexpr int kDeltaBits = 4;
// One bit is enough for the two group-1 kinds (kRelativeMove and kMouseButton), while group 0 has
// five bits, so up to 32 kinds. With the 4 time bits and the group bit, a group-1 header takes 6
// bits and a group-0 header takes 10.
constexpr int kGroup1KindBits = 1;
constexpr int kGroup0KindBits = 5;
// A relative move holds differences up to this size; absolute coordinates are 12 unsigned bits.
constexpr int kMaxRelativeMove = 31;
constexpr int kMaxAbsolute = 4095;

// Group 1 kinds.
constexpr int kRelativeMove = 0;
constexpr int kMouseButton = 1;

// The window message of a click code (down or up); 0 for a code without one.
std::uint32_t ButtonMessageOf(int clickCode, bool down)
{
    // Positive codes are the left button and negative codes the right; 2 and -2 are double clicks,
    // and their release is the ordinary button-up. 3 is the middle button. Any other code, such as
    // 0 or -3, gives 0, and DemoMouseMessage then sends nothing.
    switch (clickCode) {
    case 1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2: return down ? WM_LBUTTONDBLCLK : WM_LBUTTONUP;
    case -1: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case -2: return down ? WM_RBUTTONDBLCLK : WM_RBUTTONUP;
    case 3: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

// The click code of a button message, 0 for a move.
int ClickCodeOf(std::uint32_t message, bool& down)
{
    // down starts true and is cleared only by the three button-up messages. Any message not
    // listed, a move among them, returns 0, which RecordDemoMouse treats as "no button record".
    down = true;
    switch (message) {
    case WM_LBUTTONDOWN: return 1;
    case WM_LBUTTONDBLCLK: return 2;
    case WM_RBUTTONDOWN: return -1;
    case WM_RBUTTONDBLCLK: return -2;
    case WM_MBUTTONDOWN: return 3;
    case WM_LBUTTONUP: down = false; return 1;
    case WM_RBUTTONUP: down = false; return -1;
    case WM_MBUTTONUP: down = false; return 3;
    default: return 0;
    }
}

// Kinds that an outside read takes within its update; the input replay leaves them to it.
bool IsSynchronousKind(int kind)
{
    // Records of these kinds are claimed through TakeDemoRecord by the outside-read methods, never
    // by ProcessDemoEvents. That loop stops when it reaches one of them and leaves its header
    // pending.
    switch (kind) {
    case ZestAppBase::DEMO_REGISTRY_READ:
    case ZestAppBase::DEMO_REGISTRY_WRITE:
    case ZestAppBase::DEMO_FILE_READ:
    case ZestAppBase::DEMO_HTTP_RESULT:
    case ZestAppBase::DEMO_SYNC:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Record headers ------------------------------------------------------------------------------

void ZestAppBase::WriteDemoTime()
{
    // The reader takes this time part as a kDeltaBits-wide step added to mLastDemoEventTime, so
    // the two must stay in step with ReadDemoRecordHeader.
    WriteDemoTimeTo(mDemoBuffer, mLastDemoEventTime, mUpdateCount);
}

// Layout: time, then one group bit, then the kind in 1 or 5 bits. For example, a relative move is
// the time, a 1 and a 0.
void ZestAppBase::WriteDemoRecordHeader(bool group1, int kind)
{
    WriteDemoTime();
    mDemoBuffer.WriteNumBits(group1 ? 1 : 0, 1);
    mDemoBuffer.WriteNumBits(kind, group1 ? kGroup1KindBits : kGroup0KindBits);
}

// Once the read position is moved to the end, BitsLeft is 0 and AtEnd holds, so every later read
// sees no records. mDemoNeedsCommand is set so that no half-read header is acted on.
void ZestAppBase::EndDemoEvents(const char* why)
{
    // What is left of the last byte is the padding after the last record: a normal end.
    if (mDemoBuffer.BitsLeft() >= 8)
        s_log_error << "Playback ends at update " << mUpdateCount << " (bit " << mDemoBuffer.mReadBitPos
                    << " of " << mDemoBuffer.mDataBitSize << "): " << why << std::endl;
    mDemoBuffer.mReadBitPos = mDemoBuffer.mDataBitSize;
    mDemoNeedsCommand = true;
}

// A negative count (from a corrupt length) fails the check just as an oversized one does, and
// either one ends playback.
bool ZestAppBase::DemoPayloadFits(std::int64_t bits)
{
    if (bits >= 0 && bits <= mDemoBuffer.BitsLeft())
        return true;
    EndDemoEvents("a record does not fit in the events left");
    return false;
}

// A block is a 32-bit length followed by that many bytes. A negative length read as uint32 becomes
// huge and fails the fit check. The product is taken in 64 bits, so 0xFFFFFFFF * 8 cannot
// overflow. A length of 3 needs 24 more bits.
bool ZestAppBase::ReadDemoBlock(std::vector<std::uint8_t>& bytes)
{
    if (!DemoPayloadFits(32))
        return false;
    const auto size = static_cast<std::uint32_t>(mDemoBuffer.ReadLong());
    if (!DemoPayloadFits(static_cast<std::int64_t>(size) * 8))
        return false;
    bytes.resize(size);
    mDemoBuffer.ReadBytes(bytes.data(), static_cast<std::int32_t>(size));
    return true;
}

bool ZestAppBase::ReadDemoRecordHeader()
{
    // Read into locals first: a header cut short must not move the time.
    if (mDemoBuffer.BitsLeft() < kDeltaBits + 1) {
        EndDemoEvents("a record header does not fit in the events left");
        return false;
    }
    // The start is kept so that a header cut short is rolled back, and the log in EndDemoEvents
    // then reports the bit where that header began.
    const std::int64_t start = mDemoBuffer.mReadBitPos;
    const std::int32_t delta = mDemoBuffer.ReadNumBits(kDeltaBits, false);
    const bool group1 = mDemoBuffer.ReadNumBits(1, false) != 0;
    const int kindBits = group1 ? kGroup1KindBits : kGroup0KindBits;
    if (mDemoBuffer.BitsLeft() < kindBits) {
        mDemoBuffer.mReadBitPos = start;
        EndDemoEvents("a record header does not fit in the events left");
        return false;
    }
    // The time and kind change only after the whole header is known to fit.
    mLastDemoEventTime += delta;
    mDemoIsShortCmd = group1;
    mDemoCmdNum = mDemoBuffer.ReadNumBits(kindBits, false);
    mDemoNeedsCommand = false;
    return true;
}

// A new header is read only when none is pending. A header for a later update stays pending, with
// mDemoNeedsCommand false, and is used again on the next update without being reread.
bool ZestAppBase::ReadDemoTime()
{
    if (mDemoNeedsCommand && !ReadDemoRecordHeader())
        return false;
    return mUpdateCount == mLastDemoEventTime;
}

// Used by outside reads while playing. It returns false when not playing, after a replayed close,
// or when no record is left. The record's update time is not compared with mUpdateCount.
bool ZestAppBase::TakeDemoRecord(int expectedKind)
{
    if (!mPlayingDemo || mManualShutdown)
        return false;
    if (mDemoNeedsCommand) {
        if (mDemoBuffer.AtEnd() || !ReadDemoRecordHeader())
            return false;
    }
    // A wrong kind is logged once per playback. The record is still taken, and the caller reads
    // its payload as the kind it expected.
    if ((mDemoIsShortCmd || mDemoCmdNum != expectedKind) && !mDemoKindMismatchLogged) {
        // Playback needs the same outside reads in the same order; from here it has diverged.
        mDemoKindMismatchLogged = true;
        s_log_warning << "Playback diverged at update " << mUpdateCount << ": record " << (mDemoIsShortCmd ? 1 : 0)
                      << "/" << mDemoCmdNum << " where kind " << expectedKind << " was expected" << std::endl;
    }
    // Marks the record as consumed, so the next take or update reads a fresh header.
    mDemoNeedsCommand = true;
    return true;
}

// ---- Input ----------------------------------------------------------------------------------------

void ZestAppBase::DemoKeyboardMessage(std::uint32_t message, std::uint32_t wParam, bool usedByWidget)
{
    // The cell exists only while DemoInputMessage runs. TakeInputUseCell can take it during that
    // call, and afterwards the member is null again.
    mInputUseHandedOn = std::make_shared<bool>(usedByWidget);
    DemoInputMessage(mHWnd, message, wParam, 0);
    mInputUseHandedOn.reset();
}

void ZestAppBase::DemoMouseMessage(bool button, bool down, int clickCode)
{
    // The replay's current position is packed into the message's lParam, for moves and buttons
    // alike.
    const std::uint32_t position = make_lparam(mDemoMouseX, mDemoMouseY);
    if (!button) {
        DemoInputMessage(mHWnd, WM_MOUSEMOVE, 0, position);
    } else if (const std::uint32_t message = ButtonMessageOf(clickCode, down); message != 0) {
        DemoInputMessage(mHWnd, message, 0, position);
    }
}

// Runs every record due at the current update. A header already read for a later update stops the
// loop, and so does a synchronous kind. The condition lets a pending header run even after the
// last byte has been read.
void ZestAppBase::ProcessDemoEvents()
{
    // A header read at the end of the bytes may still be pending: that record is still due.
    while (mPlayingDemo && !mShutdown && mUpdateCount == mLastDemoEventTime &&
           (!mDemoNeedsCommand || !mDemoBuffer.AtEnd())) {
        if (!ReadDemoTime())
            break;
        // An outside read of this pass (a draw, say) takes it; the update is held until then.
        if (!mDemoIsShortCmd && IsSynchronousKind(mDemoCmdNum))
            break;
        // Consumed before its payload is read. A payload that does not fit ends playback through
        // DemoPayloadFits, which also sets this flag.
        mDemoNeedsCommand = true;

        if (mDemoIsShortCmd) {
            if (mDemoCmdNum == kRelativeMove) {
                if (!DemoPayloadFits(12))
                    break;
                // Each difference is 6 signed bits, -32..31, added to the replayed position.
                // RecordDemoMouse only writes differences of -31..31.
                mDemoMouseX += mDemoBuffer.ReadNumBits(6, true);
                mDemoMouseY += mDemoBuffer.ReadNumBits(6, true);
                mWidgetManager->OnMouseMove(mDemoMouseX, mDemoMouseY);
                DemoMouseMessage(false, false, 0);
            } else {
                if (!DemoPayloadFits(4))
                    break;
                const bool down = mDemoBuffer.ReadNumBits(1, false) != 0;
                // 3 signed bits give -4..3, which covers the codes -2..3 that ButtonMessageOf
                // knows.
                const int clickCode = mDemoBuffer.ReadNumBits(3, true);
                // As the live button did (after a replayed move this moves nothing).
                MoveMouseForButton(mDemoMouseX, mDemoMouseY);
                if (down)
                    mWidgetManager->OnMouseDown(mDemoMouseX, mDemoMouseY, clickCode);
                else
                    mWidgetManager->OnMouseUp(mDemoMouseX, mDemoMouseY, clickCode);
                DemoMouseMessage(true, down, clickCode);
            }
            // Group-1 records skip the group-0 switch. In that switch, a failed fit returns at
            // once, because EndDemoEvents has already emptied the buffer.
            continue;
        }

        switch (mDemoCmdNum) {
        case DEMO_MOUSE_MOVE:
            // Two 12-bit unsigned coordinates replace the position outright, where group-1 moves
            // add to it.
            if (!DemoPayloadFits(24))
                return;
            mDemoMouseX = mDemoBuffer.ReadNumBits(12, false);
            mDemoMouseY = mDemoBuffer.ReadNumBits(12, false);
            mWidgetManager->OnMouseMove(mDemoMouseX, mDemoMouseY);
            DemoMouseMessage(false, false, 0);
            break;
        case DEMO_ACTIVATE:
            if (!DemoPayloadFits(1))
                return;
            mActive = mDemoBuffer.ReadNumBits(1, false) != 0;
            UpdateFocus();
            // In full screen, gaining activation redraws every widget.
            if (mActive && !mWantWindowed)
                mWidgetManager->MarkAllDirty();
            // Losing activation while a URL is being opened is taken as that opening having
            // succeeded.
            if (mIsOpeningURL && !mActive)
                UrlOpenSucceeded(mOpeningURL);
            break;
        case DEMO_SIZE: {
            // The fit checks count a boolean as 8 bits, as the 16 for DEMO_VIDEO_DATA count a
            // boolean plus a byte.
            if (!DemoPayloadFits(8))
                return;
            const bool minimized = mDemoBuffer.ReadBoolean();
            // A close replayed earlier in this pass leaves the window's minimized state unchanged.
            if (!mShutdown)
                SetMinimized(minimized);
            break;
        }
        case DEMO_KEY_DOWN:
        case DEMO_KEY_UP: {
            if (!DemoPayloadFits(8))
                return;
            // The key is the 8 bits the recorder kept from wParam. WM_SYSKEYDOWN/UP were recorded
            // as plain down/up, so they replay as WM_KEYDOWN/WM_KEYUP.
            const int key = mDemoBuffer.ReadNumBits(8, false);
            const bool down = mDemoCmdNum == DEMO_KEY_DOWN;
            const bool used = down ? mWidgetManager->OnKeyDown(key) : mWidgetManager->OnKeyUp(key);
            DemoKeyboardMessage(down ? WM_KEYDOWN : WM_KEYUP, static_cast<std::uint32_t>(key), used);
            break;
        }
        case DEMO_KEY_CHAR: {
            if (!DemoPayloadFits(1))
                return;
            // The first bit picks an 8- or 16-bit unit. The recorder always writes the 16-bit
            // form, and the 8-bit form is still read.
            const bool wide = mDemoBuffer.ReadNumBits(1, false) != 0;
            if (!DemoPayloadFits(wide ? 16 : 8))
                return;
            const auto unit = static_cast<char16_t>(mDemoBuffer.ReadNumBits(wide ? 16 : 8, false));
            const bool used = mWidgetManager->OnKeyChar(unit);
            DemoKeyboardMessage(WM_CHAR, unit, used);
            break;
        }
        case DEMO_CLOSE:
            // Setting mManualShutdown before Shutdown makes TakeDemoRecord refuse every later
            // outside read.
            mManualShutdown = true;
            Shutdown();
            break;
        case DEMO_MOUSE_ENTER:
            mMouseIn = true;
            ApplyCursor();
            break;
        case DEMO_MOUSE_EXIT:
            mWidgetManager->OnMouseExit(mDemoMouseX, mDemoMouseY);
            mMouseIn = false;
            ApplyCursor();
            break;
        case DEMO_LOADING_COMPLETE:
            mDemoLoadingComplete = true;
            break;
        case DEMO_MOUSE_WHEEL: {
            if (!DemoPayloadFits(8))
                return;
            // Whole wheel notches, -128..127, rebuilt into the message as delta * WHEEL_DELTA in
            // the high word of wParam.
            const int delta = mDemoBuffer.ReadNumBits(8, true);
            mWidgetManager->OnMouseWheel(delta);
            DemoInputMessage(mHWnd, WM_MOUSEWHEEL,
                             static_cast<std::uint32_t>(delta * WHEEL_DELTA) << 16,
                             make_lparam(mDemoMouseX, mDemoMouseY));
            break;
        }
        case DEMO_VIDEO_DATA:
            if (!DemoPayloadFits(16))
                return;
            // Same layout as ReadDemoDisplayMode. This kind is not synchronous, so whichever
            // reader reaches it first applies it.
            mWantWindowed = mDemoBuffer.ReadBoolean();
            mRefreshRate = mDemoBuffer.ReadByte();
            break;
        case DEMO_CLOSE_REQUEST:
            ReplayDemoCloseRequest();
            break;
        // A header with no payload; it only moves the replay time forward.
        case DEMO_IDLE:
            break;
        // With the payload's length unknown, nothing after it can be found.
        default:
            // Its payload is unknown, so nothing after it can be read.
            EndDemoEvents("a record of an unknown kind");
            return;
        }
    }
}

void ZestAppBase::RecordDemoMouse(int x, int y, bool buttonDown, int clickCode)
{
    // Outside 0..4095 a position cannot be held: the nearest one that can is recorded, and the
    // relative moves after it start from what the replay will have.
    x = std::clamp(x, 0, kMaxAbsolute);
    y = std::clamp(y, 0, kMaxAbsolute);
    // Differences from the last recorded position, which is also where the replay will be.
    const int dx = x - mDemoMouseX;
    const int dy = y - mDemoMouseY;
    // From (100,100) to (140,90), dx is 40, beyond 31, so an absolute 24-bit move is written. To
    // (110,95) it is a relative (10,-5) in 12 bits. No move writes nothing.
    if (std::abs(dx) > kMaxRelativeMove || std::abs(dy) > kMaxRelativeMove) {
        WriteDemoRecordHeader(false, DEMO_MOUSE_MOVE);
        mDemoBuffer.WriteNumBits(x, 12);
        mDemoBuffer.WriteNumBits(y, 12);
    } else if (dx != 0 || dy != 0) {
        WriteDemoRecordHeader(true, kRelativeMove);
        mDemoBuffer.WriteNumBits(dx, 6);
        mDemoBuffer.WriteNumBits(dy, 6);
    }
    const bool moved = dx != 0 || dy != 0;
    // Updated after writing, so the next difference starts from the value the replay will hold.
    mDemoMouseX = x;
    mDemoMouseY = y;
    if (moved)
        DemoMouseMessage(false, false, 0);
    // clickCode 0 (a plain move) writes no button record.
    if (clickCode != 0) {
        WriteDemoRecordHeader(true, kMouseButton);
        mDemoBuffer.WriteNumBits(buttonDown ? 1 : 0, 1);
        mDemoBuffer.WriteNumBits(clickCode, 3);
        DemoMouseMessage(true, buttonDown, clickCode);
    }
}

void ZestAppBase::RecordDemoMessage(const platform::WindowMessage& entry)
{
    if (!mRecordingDemo || mShutdown)
        return;
    const bool mainWindow = entry.window == mHWnd;
    switch (entry.message) {
    case WM_SIZE:
        // Only the main window's size acts on the application.
        if (!mainWindow)
            break;
        WriteDemoRecordHeader(false, DEMO_SIZE);
        // Only whether the window was minimized is kept; every other size change records false.
        mDemoBuffer.WriteBoolean(entry.wParam == SIZE_MINIMIZED);
        break;
    case WM_CLOSE:
        // A close aimed at the invisible window is recorded as the same DEMO_CLOSE.
        if (mainWindow || entry.window == mInvisHWnd)
            WriteDemoRecordHeader(false, DEMO_CLOSE);
        break;
    case WM_ACTIVATEAPP:
        if (!mainWindow)
            break;
        WriteDemoRecordHeader(false, DEMO_ACTIVATE);
        mDemoBuffer.WriteNumBits(entry.wParam != 0 ? 1 : 0, 1);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = entry.message == WM_KEYDOWN || entry.message == WM_SYSKEYDOWN;
        // Only the low 8 bits of the key code are kept, matching the 8 bits the replay reads.
        const std::uint32_t key = entry.wParam & 0xFF;
        WriteDemoRecordHeader(false, down ? DEMO_KEY_DOWN : DEMO_KEY_UP);
        mDemoBuffer.WriteNumBits(static_cast<std::int32_t>(key), 8);
        DemoInputMessage(mHWnd, down ? WM_KEYDOWN : WM_KEYUP, key, 0);
        break;
    }
    case WM_CHAR: {
        // Always the wide form: a 1 bit, then the 16-bit UTF-16 unit.
        const std::uint32_t unit = entry.wParam & 0xFFFF;
        WriteDemoRecordHeader(false, DEMO_KEY_CHAR);
        mDemoBuffer.WriteNumBits(1, 1);
        mDemoBuffer.WriteNumBits(static_cast<std::int32_t>(unit), 16);
        DemoInputMessage(mHWnd, WM_CHAR, unit, 0);
        break;
    }
    case WM_MOUSEWHEEL: {
        // Whole notches only. -240 / 120 gives -2, and a 60 step gives 0.
        const int delta = high_word_signed(entry.wParam) / WHEEL_DELTA;
        WriteDemoRecordHeader(false, DEMO_MOUSE_WHEEL);
        mDemoBuffer.WriteNumBits(delta, 8);
        // The replay reads 8 signed bits: the message carries what it will read.
        const int replayed = static_cast<std::int8_t>(delta);
        // The same message the replay will send is passed on now, built from the value the replay
        // will read back.
        DemoInputMessage(mHWnd, WM_MOUSEWHEEL, static_cast<std::uint32_t>(replayed * WHEEL_DELTA) << 16,
                         make_lparam(mDemoMouseX, mDemoMouseY));
        break;
    }
    default: {
        // Only the mouse messages from WM_MOUSEMOVE to WM_MBUTTONUP reach RecordDemoMouse; the
        // rest are not recorded.
        if (entry.message < WM_MOUSEMOVE || entry.message > WM_MBUTTONUP)
            break;
        // Recorded as the widgets see it, so a replay in another window mode gives the same calls.
        int x = low_word_signed(entry.lParam);
        int y = high_word_signed(entry.lParam);
        // Mapped to the widget manager's coordinates before recording, so a replay in another
        // window mode makes the same widget calls.
        mWidgetManager->MapMousePoint(x, y);
        bool down = false;
        const int clickCode = ClickCodeOf(entry.message, down);
        RecordDemoMouse(x, y, down, clickCode);
        break;
    }
    }
}

void ZestAppBase::RecordMouseInWindow(bool entered)
{
    if (!mRecordingDemo)
        return;
    WriteDemoRecordHeader(false, entered ? DEMO_MOUSE_ENTER : DEMO_MOUSE_EXIT);
}

void ZestAppBase::RecordLoadingComplete()
{
    if (!mRecordingDemo)
        return;
    WriteDemoRecordHeader(false, DEMO_LOADING_COMPLETE);
}

void ZestAppBase::RecordDemoCloseRequest()
{
    if (!mRecordingDemo || mShutdown)
        return;
    WriteDemoRecordHeader(false, DEMO_CLOSE_REQUEST);
}

// ---- The demo file --------------------------------------------------------------------------------

bool ZestAppBase::WriteDemoFile()
{
    DemoFileContents demo;
    demo.mSeed = mRandSeed;
    demo.mProductVersion = mProductVersion;
    demo.mMarkers = mDemoMarkerList;
    demo.mTotalUpdates = mUpdateCount;
    // The buffer's storage may be longer than what was written, so the copy is cut to GetDataLen.
    demo.mEvents = mDemoBuffer.mData;
    demo.mEvents.resize(static_cast<std::size_t>(mDemoBuffer.GetDataLen()));
    return SaveDemoFileBytes(mDemoFileName, EncodeDemoFile(demo));
}

// Seeding the shared twister with the recorded seed lets replayed random draws repeat the recorded
// ones.
bool ZestAppBase::ReadDemoFile(std::string& error)
{
    DemoFileContents demo;
    if (!LoadDemoFile(mDemoFileName, &mProductVersion, demo, error))
        return false;
    mRandSeed = demo.mSeed;
    gMersenneTwister.Seed(mRandSeed);
    // Markers are appended to whatever the list already holds.
    for (auto& marker : demo.mMarkers)
        mDemoMarkerList.push_back(std::move(marker));
    // Used by the demo-time overlay to count down the updates left.
    mDemoLength = demo.mTotalUpdates;
    mDemoBuffer.SetData(demo.mEvents.data(), static_cast<std::int32_t>(demo.mEvents.size()));
    // The replay starts at update 0 with a header still to be read, matching a recording made from
    // update 0.
    mLastDemoEventTime = 0;
    mDemoNeedsCommand = true;
    return true;
}

void ZestAppBase::AddDemoMarker(const std::string& name)
{
    if (mRecordingDemo)
        mDemoMarkerList.emplace_back(name, mUpdateCount);
}

// ---- Synchronous records ------------------------------------------------------------------------

void ZestAppBase::RecordDisplayMode()
{
    // The refresh rate is refreshed from the display even when nothing is being recorded.
    if (mDDInterface != nullptr)
        mRefreshRate = mDDInterface->mRefreshHz;
    if (!mRecordingDemo)
        return;
    WriteDemoRecordHeader(false, DEMO_VIDEO_DATA);
    mDemoBuffer.WriteBoolean(mIsWindowed);
    // Clamped to fit a byte: 360 Hz is recorded as 255.
    mDemoBuffer.WriteByte(static_cast<std::uint8_t>(std::min<std::uint32_t>(mRefreshRate, 255)));
}

void ZestAppBase::ReadDemoDisplayMode()
{
    if (!TakeDemoRecord(DEMO_VIDEO_DATA) || !DemoPayloadFits(16))
        return;
    mWantWindowed = mDemoBuffer.ReadBoolean();
    mRefreshRate = mDemoBuffer.ReadByte();
}

void ZestAppBase::DemoSyncBuffer(Buffer& buffer)
{
    // Written as a block, a 32-bit length then the bytes, which ReadDemoBlock reads back on
    // replay.
    if (mRecordingDemo) {
        WriteDemoRecordHeader(false, DEMO_SYNC);
        mDemoBuffer.WriteLong(buffer.GetDataLen());
        mDemoBuffer.WriteBytes(buffer.mData.data(), buffer.GetDataLen());
        return;
    }
    std::vector<std::uint8_t> bytes;
    // If there is no record, or it does not fit, the buffer keeps what the caller put in it.
    if (!TakeDemoRecord(DEMO_SYNC) || !ReadDemoBlock(bytes))
        return;
    buffer.Clear();
    buffer.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void ZestAppBase::DemoSyncBool(bool& value)
{
    if (!mRecordingDemo && !mPlayingDemo)
        return;
    // A round trip through a buffer: while recording the value comes back unchanged, and while
    // playing it is replaced by the recorded one. If no record is left, the caller's own value
    // comes back.
    Buffer buffer;
    buffer.WriteBoolean(value);
    DemoSyncBuffer(buffer);
    value = buffer.ReadBoolean();
}

void ZestAppBase::DemoSyncString(std::string& text)
{
    if (!mRecordingDemo && !mPlayingDemo)
        return;
    Buffer buffer;
    buffer.WriteString(text);
    DemoSyncBuffer(buffer);
    text = buffer.ReadString();
}

std::uint32_t ZestAppBase::DemoSyncSeed(std::uint32_t clockValue)
{
    // Outside recording and playback, the clock value passes straight through. While playing, the
    // recorded value is returned instead.
    if (!mRecordingDemo && !mPlayingDemo)
        return clockValue;
    Buffer buffer;
    buffer.WriteLong(static_cast<std::int32_t>(clockValue));
    DemoSyncBuffer(buffer);
    return static_cast<std::uint32_t>(buffer.ReadLong());
}

bool ZestAppBase::ReadFileThroughDemo(const std::string& path, Buffer& out, bool bypassDemo)
{
    // While playing, the file is not opened at all. The record holds a found bit, then the block,
    // and a 0 bit returns false with out unchanged.
    if (mPlayingDemo && !bypassDemo) {
        if (!TakeDemoRecord(DEMO_FILE_READ) || !DemoPayloadFits(1))
            return false;
        std::vector<std::uint8_t> bytes;
        if (mDemoBuffer.ReadNumBits(1, false) == 0 || !ReadDemoBlock(bytes))
            return false;
        out.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return true;
    }

    bool found = false;
    std::vector<std::uint8_t> bytes;
    if (PakFile* file = PakOpenFile(path.c_str(), "rb"); file != nullptr) {
        // The file is measured by seeking to its end (origin 2), reading the position, then
        // seeking back to the start (origin 0). Any failure counts as not found.
        found = PakSeek(file, 0, 2) == 0;
        const std::int32_t size = found ? PakTell(file) : -1;
        found = found && size >= 0 && PakSeek(file, 0, 0) == 0;
        if (found) {
            bytes.resize(static_cast<std::size_t>(size));
            // An empty file is found, with zero bytes. A short read keeps what was read, and the
            // file still counts as found.
            const std::size_t read = bytes.empty() ? 0 : PakRead(bytes.data(), 1, bytes.size(), file);
            if (read != bytes.size()) {
                s_log_warning << "Only " << read << " of " << bytes.size() << " bytes of " << path << " were read"
                              << std::endl;
                bytes.resize(read);
            }
        }
        PakCloseFile(file);
    }
    if (found)
        out.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()));

    // The bytes given to the caller are recorded, so a replay returns exactly what this live read
    // returned. bypassDemo skips both the recording and the replay.
    if (mRecordingDemo && !bypassDemo) {
        WriteDemoRecordHeader(false, DEMO_FILE_READ);
        mDemoBuffer.WriteNumBits(found ? 1 : 0, 1);
        if (found) {
            mDemoBuffer.WriteLong(static_cast<std::int32_t>(bytes.size()));
            mDemoBuffer.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        }
    }
    return found;
}

void ZestAppBase::DemoRecordRegistryRead(bool found, std::uint32_t type, const std::uint8_t* data,
                                         std::uint32_t size)
{
    if (!mRecordingDemo)
        return;
    // Layout: a found bit, then the 32-bit type, the 32-bit size and that many bytes. A value not
    // found is the single bit.
    WriteDemoRecordHeader(false, DEMO_REGISTRY_READ);
    mDemoBuffer.WriteNumBits(found ? 1 : 0, 1);
    if (!found)
        return;
    mDemoBuffer.WriteLong(static_cast<std::int32_t>(type));
    mDemoBuffer.WriteLong(static_cast<std::int32_t>(size));
    if (data != nullptr) {
        mDemoBuffer.WriteBytes(data, static_cast<std::int32_t>(size));
    } else {
        // Only the size was asked: the record still holds as many bytes as it says.
        const std::vector<std::uint8_t> zeros(size);
        // Zeros keep the record's length equal to its stated size, so the replay can pass over
        // them.
        mDemoBuffer.WriteBytes(zeros.data(), static_cast<std::int32_t>(size));
    }
}

// Returns false with nothing changed when no record is left or the value was not found. Otherwise
// type and size always take the recorded values.
bool ZestAppBase::DemoReplayRegistryRead(std::uint32_t& type, std::uint8_t* data, std::uint32_t& size)
{
    if (!TakeDemoRecord(DEMO_REGISTRY_READ) || !DemoPayloadFits(1))
        return false;
    if (mDemoBuffer.ReadNumBits(1, false) == 0)
        return false;
    if (!DemoPayloadFits(64))
        return false;
    const auto recordedType = static_cast<std::uint32_t>(mDemoBuffer.ReadLong());
    const auto recordedSize = static_cast<std::uint32_t>(mDemoBuffer.ReadLong());
    if (!DemoPayloadFits(static_cast<std::int64_t>(recordedSize) * 8))
        return false;
    // A null data buffer has no room, so only the type and size are handed back.
    const std::uint32_t capacity = data != nullptr ? size : 0;
    const std::uint32_t fits = std::min(recordedSize, capacity);
    if (fits > 0)
        mDemoBuffer.ReadBytes(data, static_cast<std::int32_t>(fits));
    // What does not fit is passed over: the caller learns the size, as from a live read.
    mDemoBuffer.mReadBitPos += static_cast<std::int64_t>(recordedSize - fits) * 8;
    // Recorded 10 bytes with room for 4: 4 bytes are copied, 48 bits are skipped, size becomes 10,
    // and the result is false.
    type = recordedType;
    size = recordedSize;
    return recordedSize <= capacity;
}

void ZestAppBase::DemoRecordRegistryWrite(bool succeeded)
{
    if (!mRecordingDemo)
        return;
    WriteDemoRecordHeader(false, DEMO_REGISTRY_WRITE);
    mDemoBuffer.WriteNumBits(succeeded ? 1 : 0, 1);
}

bool ZestAppBase::DemoReplayRegistryWrite()
{
    // Nothing is written while playing: with no record left the write simply succeeds.
    if (!TakeDemoRecord(DEMO_REGISTRY_WRITE) || !DemoPayloadFits(1))
        return true;
    // The recorded outcome of the live write is returned in its place.
    return mDemoBuffer.ReadNumBits(1, false) != 0;
}

void ZestAppBase::DemoInputMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                   std::uint32_t lParam)
{
    (void)window;
    (void)message;
    (void)wParam;
    (void)lParam;
}

// Exchanging with null means each cell can be taken only once; any later take before the next
// keyboard message gets null.
std::shared_ptr<const bool> ZestAppBase::TakeInputUseCell()
{
    return std::exchange(mInputUseHandedOn, nullptr);
}

} // namespace Zest
