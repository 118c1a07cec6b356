// The fault layer: several handlers on one signal action, each run before the signal goes on, and
// the exception codes faults stand for.
#include "platform/Signals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "support/Sanitizers.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

// Writes through signal_safe::write_all because it runs during signal handling; the text goes to
// stderr, which EXPECT_EXIT matches against its pattern.
void Say(const char* text)
{
    platform::signal_safe::write_all(STDERR_FILENO, text, std::strlen(text));
}

// Each handler prints one marker naming itself and whether the signal was SIGABRT, so the pattern
// shows which handlers ran and in what order.
void FirstHandler(const platform::FaultInfo& fault)
{
    Say(fault.signal == SIGABRT ? "first saw an abort;" : "first saw a fault;");
}

void SecondHandler(const platform::FaultInfo& fault)
{
    Say(fault.signal == SIGABRT ? "second saw an abort;" : "second saw a fault;");
}

// Sets the death-test style to fast for each test and puts the previous style back in TearDown;
// m_style holds it in between.
class FaultLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "fast");
    }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, m_style); }

private:
    std::string m_style;
};

TEST_F(FaultLayer, EveryHandlerRunsInInstallationOrderThenTheSignalEndsTheProcess)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // Reinstalling SecondHandler neither moves it behind FirstHandler nor runs it twice: the
    // output names it once, first.
    EXPECT_EXIT(
        {
            platform::install_fault_handler(&SecondHandler);
            platform::install_fault_handler(&FirstHandler);
            // Installed again: keeps its place.
            platform::install_fault_handler(&SecondHandler);
            platform::raise_fault();
        },
        testing::KilledBySignal(SIGSEGV), "^second saw a fault;first saw a fault;$");
    // Each EXPECT_EXIT runs in its own child, so nothing installed in the first block is present
    // here, and now FirstHandler comes first.
    EXPECT_EXIT(
        {
            platform::install_fault_handler(&FirstHandler);
            platform::install_fault_handler(&SecondHandler);
            std::abort();
        },
        testing::KilledBySignal(SIGABRT), "^first saw an abort;second saw an abort;$");
}

TEST_F(FaultLayer, ARemovedHandlerNoLongerRuns)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    // Only SecondHandler's marker appears, and the process still ends by SIGSEGV.
    EXPECT_EXIT(
        {
            platform::install_fault_handler(&FirstHandler);
            platform::install_fault_handler(&SecondHandler);
            platform::remove_fault_handler(&FirstHandler);
            platform::raise_fault();
        },
        testing::KilledBySignal(SIGSEGV), "^second saw a fault;$");
}

// Each case sets only signal, code and stack_overflow; the same SIGSEGV and code give another
// value once stack_overflow is set, and SI_TKILL under SIGSEGV maps as SEGV_MAPERR does.
TEST(FaultCodes, EachSignalAndReasonStandsForItsExceptionCode)
{
    struct Case {
        int signal;
        int code;
        bool stack_overflow;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005},  {SIGSEGV, SI_TKILL, false, 0xC0000005},
        {SIGSEGV, SEGV_MAPERR, true, 0xC00000FD},   {SIGFPE, FPE_INTDIV, false, 0xC0000094},
        {SIGFPE, FPE_INTOVF, false, 0xC0000095},    {SIGFPE, FPE_FLTDIV, false, 0xC000008E},
        {SIGFPE, FPE_FLTOVF, false, 0xC0000091},    {SIGFPE, FPE_FLTUND, false, 0xC0000093},
        {SIGFPE, FPE_FLTRES, false, 0xC000008F},    {SIGFPE, FPE_FLTINV, false, 0xC0000090},
        {SIGILL, ILL_ILLOPC, false, 0xC000001D},    {SIGILL, ILL_PRVOPC, false, 0xC0000096},
        {SIGBUS, BUS_ADRERR, false, 0xC0000006},    {SIGBUS, BUS_ADRALN, false, 0x80000002},
        {SIGABRT, SI_TKILL, false, 0xE06D7363},
    };
    for (const Case& c : cases) {
        platform::FaultInfo fault;
        fault.signal = c.signal;
        fault.code = c.code;
        fault.stack_overflow = c.stack_overflow;
        EXPECT_EQ(platform::exception_code(fault), c.expected) << c.signal << " " << c.code;
    }
}

TEST(FaultCodes, AnAccessNextToTheStackIsAnOverflow)
{
    SEEKSCAPE_SKIP_FAULT_TEST_UNDER_SANITIZERS();
    const auto tell = [](const platform::FaultInfo& fault) { Say(fault.stack_overflow ? "overflow;" : "no overflow;"); };
    // Deep recursion runs into the stack's guard: the handler is told it is an overflow.
    EXPECT_EXIT(
        {
            platform::install_fault_handler(tell);
            struct Deep {
                // Each frame keeps a 512-byte volatile buffer and uses the result after the call,
                // so every level stays a real call with its own frame; depth counts up from 0 and
                // the stack runs out long before it could meet -1.
                [[gnu::noinline]] static int Recurse(int depth)
                {
                    volatile char pad[512];
                    pad[0] = static_cast<char>(depth);
                    if (depth == -1)
                        return 0;
                    const int deeper = Recurse(depth + 1);
                    pad[1] = static_cast<char>(deeper);
                    return pad[0] + pad[1];
                }
            };
            Deep::Recurse(0);
        },
        testing::KilledBySignal(SIGSEGV), "^overflow;$");
    // A write through a null pointer is far from the stack.
    EXPECT_EXIT(
        {
            platform::install_fault_handler(tell);
            int* volatile nowhere = nullptr;
            *nowhere = 1;
        },
        testing::KilledBySignal(SIGSEGV), "^no overflow;$");
}

} } // namespace
