// Linked into the test programs whose applications install the crash report. A crash there starts
// the test program itself as the report's viewer: it must show the report and end, not run the tests
// again. The check waits for the test framework's start, when every static object is made, and comes
// before any test environment is set up (one would make folders that the viewer's end leaves behind).
#include <gtest/gtest.h>

#include "framework/app/CrashReporter.h"

namespace {

class CrashViewer : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override { Zest::RunCrashViewerIfAsked(); }
};

const bool g_viewer_entry = [] {
    if (Zest::CrashViewerAsked())
        ::testing::UnitTest::GetInstance()->listeners().Append(new CrashViewer);
    return true;
}();

} // namespace
