/*
 * Tests the replaceable message box and debugger hooks. By default a message box writes "caption:
 * text" and a newline to standard error and answers NotShown. set_message_box_handler and
 * set_debugger_hooks each install replacements and return what they replaced, and an empty
 * argument restores the default. With presence faked but no output hook, output still goes to
 * standard error and debug_break does not trap.
 */
#include "platform/Debugger.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::MessageAnswer;
using platform::MessageBoxRequest;
using platform::MessageButtons;

TEST(MessageBox, DefaultWritesToStandardErrorAndIsNotShown)
{
    testing::internal::CaptureStderr();
    const MessageAnswer answer = platform::show_message_box({"Disk is full", "Seekscape", MessageButtons::RetryCancel});
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, MessageAnswer::NotShown);
    EXPECT_EQ(written, "Seekscape: Disk is full\n");
}

TEST(MessageBox, HandlerIsReplacedAndRestored)
{
    std::vector<MessageBoxRequest> seen;
    const platform::MessageBoxHandler first = [&](const MessageBoxRequest& r) {
        seen.push_back(r);
        return r.buttons == MessageButtons::AbortRetryIgnore ? MessageAnswer::Ignore : MessageAnswer::Ok;
    };
    // No handler was installed before, so the replaced one comes back empty.
    EXPECT_FALSE(platform::set_message_box_handler(first));

    // Capture spans the whole test: the handler's calls must write nothing, so only the default's
    // line at the end appears.
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::show_message_box({"text", "caption", MessageButtons::AbortRetryIgnore, false}),
              MessageAnswer::Ignore);
    // A request giving only text and caption gets Ok buttons, as seen[1] shows.
    EXPECT_EQ(platform::show_message_box({"second", "c"}), MessageAnswer::Ok);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "text");
    EXPECT_EQ(seen[0].caption, "caption");
    EXPECT_FALSE(seen[0].error_icon);
    EXPECT_EQ(seen[1].buttons, MessageButtons::Ok);

    // The previous handler comes back, and an empty one restores the default.
    const platform::MessageBoxHandler previous = platform::set_message_box_handler({});
    ASSERT_TRUE(previous);
    // The returned handler still works when called directly and still records into seen, which is
    // why its size becomes 3.
    EXPECT_EQ(previous({"x", "y", MessageButtons::Ok}), MessageAnswer::Ok);
    EXPECT_EQ(platform::show_message_box({"back", "Default"}), MessageAnswer::NotShown);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Default: back\n");
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Debugger, HooksCaptureOutputPresenceAndBreaks)
{
    std::string captured;
    int breaks = 0;
    platform::DebuggerHooks hooks;
    hooks.present = [] { return true; };
    hooks.output = [&](std::string_view text) { captured += text; };
    hooks.on_break = [&] { ++breaks; };
    const platform::DebuggerHooks previous = platform::set_debugger_hooks(hooks);
    // Nothing was installed before this test, so every member of the returned hooks is empty.
    EXPECT_FALSE(previous.present || previous.output || previous.on_break);

    EXPECT_TRUE(platform::debugger_present());
    platform::debugger_output("first line\n");
    platform::debugger_output("second");
    platform::debug_break();
    EXPECT_EQ(captured, "first line\nsecond");
    EXPECT_EQ(breaks, 1);

    // Clearing returns the installed hooks intact, and their output lambda still appends to
    // captured.
    const platform::DebuggerHooks replaced = platform::set_debugger_hooks({});
    ASSERT_TRUE(replaced.output);
    replaced.output("!");
    EXPECT_EQ(captured, "first line\nsecond!");

    // Restored: the real debugger, which these tests do not run under.
    if (platform::debugger_present())
        GTEST_SKIP() << "running under a debugger";
    testing::internal::CaptureStderr();
    platform::debugger_output("nobody listens");
    platform::debug_break();  // must not stop the process
    // With the real, absent debugger, output is dropped and the break does nothing, so nothing
    // reaches standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(captured, "first line\nsecond!");
    EXPECT_EQ(breaks, 1);
}

TEST(Debugger, FakedPresenceSendsOutputToStandardErrorButNeverTraps)
{
    platform::DebuggerHooks hooks;
    hooks.present = [] { return true; };
    platform::set_debugger_hooks(hooks);
    testing::internal::CaptureStderr();
    platform::debugger_output("to the debugger");
    platform::debug_break();  // no real debugger: no trap
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the debugger");
    // Restores the real debugger for any later test.
    platform::set_debugger_hooks({});
}
