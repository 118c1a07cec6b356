// The command line: recording, playback, screensaver mode, the working folder and a crash test.
#include "framework/app/ZestAppBase.h"

namespace Zest {

void ZestAppBase::ParseCommandLine() { mCmdLineParsed = true; }
void ZestAppBase::SplitCommandLine(const std::string& arguments) { (void)arguments; }
void ZestAppBase::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    (void)name;
    (void)value;
}
int ZestAppBase::FindNumberedDemos(const std::string& prefix, int limit, bool deleteOldest)
{
    (void)prefix;
    (void)limit;
    (void)deleteOldest;
    return 0;
}

} // namespace Zest
