// Input recording and playback: the records, the demo file and the synchronised outside reads.
#include "framework/app/ZestAppBase.h"

#include "framework/display/DDInterface.h"

namespace Zest {

void ZestAppBase::WriteDemoTime() {}
void ZestAppBase::WriteDemoRecordHeader(bool group1, int kind)
{
    (void)group1;
    (void)kind;
}
bool ZestAppBase::ReadDemoTime() { return false; }
bool ZestAppBase::TakeDemoRecord(int expectedKind)
{
    (void)expectedKind;
    return false;
}
void ZestAppBase::ProcessDemoEvents() {}
void ZestAppBase::RecordDemoMessage(const platform::WindowMessage& entry) { (void)entry; }
void ZestAppBase::RecordMouseInWindow(bool entered) { (void)entered; }
void ZestAppBase::RecordLoadingComplete() {}
bool ZestAppBase::WriteDemoFile() { return false; }
bool ZestAppBase::ReadDemoFile(std::string& error)
{
    error = "Invalid demo file.";
    return false;
}
void ZestAppBase::RecordDisplayMode()
{
    if (mDDInterface != nullptr)
        mRefreshRate = mDDInterface->mRefreshHz;
}
void ZestAppBase::ReadDemoDisplayMode() {}
void ZestAppBase::DemoSyncBuffer(Buffer& buffer) { (void)buffer; }
void ZestAppBase::DemoSyncBool(bool& value) { (void)value; }
void ZestAppBase::DemoSyncString(std::string& text) { (void)text; }
bool ZestAppBase::ReadFileThroughDemo(const std::string& path, Buffer& out, bool bypassDemo)
{
    (void)path;
    (void)out;
    (void)bypassDemo;
    return false;
}
void ZestAppBase::DemoRecordRegistryRead(bool found, std::uint32_t type, const std::uint8_t* data,
                                         std::uint32_t size)
{
    (void)found;
    (void)type;
    (void)data;
    (void)size;
}
bool ZestAppBase::DemoReplayRegistryRead(std::uint32_t& type, std::uint8_t* data, std::uint32_t& size)
{
    (void)type;
    (void)data;
    (void)size;
    return false;
}
void ZestAppBase::DemoRecordRegistryWrite(bool succeeded) { (void)succeeded; }
bool ZestAppBase::DemoReplayRegistryWrite() { return true; }
void ZestAppBase::DemoInputMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                   std::uint32_t lParam)
{
    (void)window;
    (void)message;
    (void)wParam;
    (void)lParam;
}

} // namespace Zest
