/*
 * Checks the error reporting in base/Error.h: location text and qualified function names, the
 * EXPECT macro, bounded Exception messages, chained ErrorInfo text, and throw helpers that log a
 * group before throwing. It also covers dialog answers mapped to results, nested assertion
 * reports, the report_error buttons and composed text including recent log lines, and the
 * replaceable allocator. ErrorReportTest swaps the debugger hooks and the message box for
 * recorders, so no real dialog opens and no real break happens. FreshLogTest supplies the folders
 * and the log, which the tests read back with log_text().
 */
#include "base/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "base/File.h"
#include "base/Log.h"
#include "platform/Debugger.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "support/UnityId.h"

namespace error_test {

// A derived exception without a message: what() names its type.
class ParseFailure : public velko::Exception {};

} // namespace error_test

namespace { namespace SEEKSCAPE_UNITY_ID {

using platform::MessageAnswer;
using platform::MessageBoxRequest;
using platform::MessageButtons;

// Own folders, program path and log state per test; the message box is answered by the test.
class ErrorReportTest : public test_support::FreshLogTest {
protected:
    // "errtest" is the program name behind the errtest.log and errtest.log.ini files used below.
    ErrorReportTest() : FreshLogTest("errtest") {}

    // The hooks first: the fresh log state asks them whether a debugger is there.
    void SetUp() override
    {
        // The first hook reports no debugger and the third counts break requests in m_breaks.
        platform::set_debugger_hooks({[] { return false; }, {}, [this] { ++m_breaks; }});
        // Every request is recorded, and the answer comes from m_answer, or NotShown when a test
        // sets none.
        platform::set_message_box_handler([this](const MessageBoxRequest& request) {
            m_requests.push_back(request);
            return m_answer ? m_answer(request) : MessageAnswer::NotShown;
        });
        FreshLogTest::SetUp();
    }

    // Undoes SetUp in reverse order, so the debugger hooks stay installed until the log state is
    // gone.
    void TearDown() override
    {
        velko::set_interactive(false);
        platform::set_message_box_handler({});
        FreshLogTest::TearDown();
        platform::set_debugger_hooks({});
    }

    // Counts calls of the break hook, which happen when a report decides to trap into the
    // debugger.
    int m_breaks = 0;
    std::vector<MessageBoxRequest> m_requests;
    // Left empty, the box counts as not shown.
    std::function<MessageAnswer(const MessageBoxRequest&)> m_answer;
};

const velko::SourceLocation k_where{"logic\\LevelMarking", 42, "velko::game::logic::LevelMarking::load_level_xml"};
// This is how location_text renders k_where: "file(line) : function : ".
const std::string k_where_text = "logic\\LevelMarking(42) : velko::game::logic::LevelMarking::load_level_xml : ";

TEST(SourceLocationText, LeavesOutEmptyParts)
{
    struct Case {
        velko::SourceLocation location;
        const char* text;
    };
    // An empty or null file drops the "file(line)" part, and an empty or null function drops the
    // function part; the line number alone is never printed.
    const Case cases[] = {
        {{"a.cpp", 3, "f"}, "a.cpp(3) : f : "},
        {{"a.cpp", 0, ""}, "a.cpp(0) : "},
        {{"", 7, "ns::f"}, "ns::f : "},
        {{"", 7, nullptr}, ""},
        {{nullptr, 0, nullptr}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velko::location_text(c.location), c.text);

    std::ostringstream out;
    // The indent manipulator prints four spaces before the location text.
    out << velko::indent << k_where << "|";
    EXPECT_EQ(out.str(), "    " + k_where_text + "|");
}

TEST(SourceLocationText, HereNamesTheQualifiedFunction)
{
    struct Case {
        const char* signature;
        const char* name;
    };
    // Return types, storage and virtual words, parameter lists, template binding suffixes and
    // lambda or anonymous-class tails are all stripped; the anonymous namespace is written
    // "{anonymous}".
    const Case cases[] = {
        {"bool velko::io::File::open(const char*, int)", "velko::io::File::open"},
        {"static void velko::A::f()", "velko::A::f"},
        {"virtual void Suite_Case_Test::TestBody()", "Suite_Case_Test::TestBody"},
        {"std::vector<int, std::allocator<int> > velko::g(std::map<int, int>)", "velko::g"},
        {"void velko::B<T>::h() [with T = int]", "velko::B<T>::h"},
        {"bool velko::operator<(const X&, const X&)", "velko::operator<"},
        {"void velko::C::operator()(int)", "velko::C::operator()"},
        {"velko::C::operator int() const", "velko::C::operator int"},
        {"velko::C::C()", "velko::C::C"},
        {"velko::foo()::<lambda()>", "velko::foo"},
        // Clang's spellings of the same.
        {"virtual void (anonymous namespace)::Suite_Case_Test::TestBody()",
         "{anonymous}::Suite_Case_Test::TestBody"},
        {"void (anonymous namespace)::A::(anonymous namespace)::f(int)", "{anonymous}::A::{anonymous}::f"},
        {"void velko::B<int>::h() [T = int]", "velko::B<int>::h"},
        {"auto velko::foo()::(anonymous class)::operator()(int) const", "velko::foo"},
        {"int main()", "main"},
        {"top level", "top level"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velko::detail::qualified_function_name(c.signature), c.name) << c.signature;

    const velko::SourceLocation here = VELKO_HERE;
    EXPECT_STREQ(here.file, __FILE__);
    // Two lines up, because the VELKO_HERE line sits two lines above this assertion.
    EXPECT_EQ(here.line, __LINE__ - 2);
    // The nested SEEKSCAPE_UNITY_ID namespace shows up in the name through SEEKSCAPE_UNITY_NAME.
    EXPECT_EQ(std::string(here.function),
              std::string("{anonymous}::") + SEEKSCAPE_UNITY_NAME + "::SourceLocationText_HereNamesTheQualifiedFunction_Test::TestBody");
}

TEST_F(ErrorReportTest, ExpectWritesOneErrorLineAndGoesOn)
{
    int reached = 0;
    // A true condition writes nothing.
    EXPECT(reached == 0);
    EXPECT_EQ(log_text(), "");
    // A false condition logs one line with the condition's text under an empty context "[]", and
    // execution continues, as the increment below shows.
    EXPECT(reached != 0 && "m_packets_sender");
    ++reached;
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(log_text(), "[] error: EXPECT: reached != 0 && \"m_packets_sender\"\n");
    EXPECT_TRUE(m_requests.empty());
}

TEST_F(ErrorReportTest, ExpectIsSilentWhenErrorsAreOff)
{
    // Writes an ini that turns errors off; the reset that follows makes it take effect, while
    // warnings still land.
    std::ofstream(root() / "prog" / "errtest.log.ini") << "[!]\nerror = -*\n";
    velko::detail::reset_logging_for_tests();
    EXPECT(1 + 1 == 3);
    velko::warning_log() << "still here" << std::endl;
    EXPECT_EQ(log_text(), "[] warning: still here\n");
}

TEST(ExceptionText, BoundedCopyOrTypeName)
{
    struct Case {
        const char* name;
        std::string text;
        bool null_text;
        std::string what;
    };
    // At most 2047 characters are kept, so 3000 characters come back cut to 2047; null or empty
    // text gives the type name instead.
    const std::vector<Case> cases = {
        {"null text", "", true, "velko::Exception"},
        {"empty text", "", false, "velko::Exception"},
        {"short text", "Allocator: Memory allocation failed.", false, "Allocator: Memory allocation failed."},
        {"exactly 2047", std::string(2047, 'a'), false, std::string(2047, 'a')},
        {"3000 characters", std::string(3000, 'b'), false, std::string(2047, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const velko::Exception failure(c.null_text ? nullptr : c.text.c_str());
        EXPECT_EQ(failure.what(), c.what);
        const velko::Exception copy = failure;
        EXPECT_EQ(copy.what(), c.what);
    }
    EXPECT_STREQ(velko::Exception().what(), "velko::Exception");
    const error_test::ParseFailure derived;
    // With no message, what() names the dynamic type, and type_name through a base reference
    // agrees.
    EXPECT_STREQ(derived.what(), "error_test::ParseFailure");
    const std::exception& base = derived;
    EXPECT_EQ(velko::type_name(typeid(base)), "error_test::ParseFailure");
}

TEST(ErrorInfoText, ChainsInnerDetailFirst)
{
    const velko::TextualErrorInfo io_error("i/o error");
    const velko::ErrorInfo with_file("saves/profile.dat", &io_error);
    const velko::TextualErrorInfo own_text("bad header", "levels/a.xml", &with_file);
    const velko::ErrorInfo empty_text("", &io_error);
    const velko::ErrorInfo nothing;

    struct Case {
        const velko::ErrorInfo* info;
        int size;
        std::string text;
    };
    // The inner info's text comes first, then each outer file in " ('...')". The size includes the
    // terminator: size 5 gives "i/o ", size 14 gives 13 characters, and size 1 gives only the
    // terminator. The returned count leaves the terminator out.
    const std::vector<Case> cases = {
        {&with_file, 4096, "i/o error ('saves/profile.dat')"},
        {&own_text, 4096, "bad headeri/o error ('saves/profile.dat') ('levels/a.xml')"},
        {&empty_text, 4096, "i/o error"},
        {&nothing, 4096, ""},
        {&with_file, 5, "i/o "},
        {&with_file, 14, "i/o error ('s"},
        {&with_file, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[4096];
        // Filling with '#' makes a missing terminator show as trailing '#' in the string built
        // below.
        std::memset(buffer, '#', sizeof buffer);
        const int n = c.info->write(buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.text) << c.size;
        EXPECT_EQ(n, static_cast<int>(c.text.size()));
    }

    char untouched[4] = {'#', '#', '#', '\0'};
    // Size 0 writes nothing, not even a terminator, and a null buffer also gives 0.
    EXPECT_EQ(with_file.write(untouched, 0), 0);
    EXPECT_STREQ(untouched, "###");
    EXPECT_EQ(with_file.write(nullptr, 10), 0);

    // An Exception built from an info and the stream operator both give the same chained text.
    EXPECT_STREQ(velko::Exception(with_file).what(), "i/o error ('saves/profile.dat')");
    std::ostringstream out;
    out << with_file;
    EXPECT_EQ(out.str(), "i/o error ('saves/profile.dat')");
}

TEST(ErrorInfoText, SystemErrorUsesTheSystemMessage)
{
    std::string expected = platform::fs::error_message(ENOENT);
    // Trailing line breaks are trimmed, because the info's text must not contain any.
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
        expected.pop_back();
    ASSERT_FALSE(expected.empty());

    const velko::SystemErrorInfo explicit_code(ENOENT, "data/missing.xml");
    EXPECT_EQ(velko::error_text(explicit_code), expected + " ('data/missing.xml')");

    // Code 0 takes the thread's last error when built.
    errno = EACCES;
    // errno is set just before construction and cleared right after, so code() shows that the
    // value was taken when the object was built.
    const velko::SystemErrorInfo last_error;
    errno = 0;
    EXPECT_EQ(last_error.code(), EACCES);
    EXPECT_EQ(velko::error_text(last_error), platform::fs::error_message(EACCES));
    EXPECT_EQ(velko::error_text(last_error).find('\n'), std::string::npos);
}

TEST_F(ErrorReportTest, ThrowFunctionsLogOneGroupAndThrowTheSameFailure)
{
    struct Case {
        const char* type;
        std::function<void()> throw_it;
        std::function<bool(const std::exception&)> is_type;
    };
    const std::vector<Case> cases = {
        {"std::runtime_error", [] { velko::throw_runtime_error(k_where, "level file is broken"); },
         [](const std::exception& e) { return typeid(e) == typeid(std::runtime_error); }},
        {"std::logic_error", [] { velko::throw_logic_error(k_where, "level file is broken"); },
         [](const std::exception& e) { return typeid(e) == typeid(std::logic_error); }},
        {"std::domain_error", [] { velko::throw_domain_error(k_where, "level file is broken"); },
         [](const std::exception& e) { return typeid(e) == typeid(std::domain_error); }},
        {"velko::Exception", [] { velko::raise(k_where, velko::Exception("level file is broken")); },
         [](const std::exception& e) { return typeid(e) == typeid(velko::Exception); }},
    };
    // Continuation lines of a logged group are indented by 23 spaces.
    const std::string indent(23, ' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Reset for each case so that log_text holds only this case's group.
        velko::detail::reset_logging_for_tests();
        bool caught = false;
        try {
            c.throw_it();
        } catch (const std::exception& e) {
            caught = true;
            EXPECT_TRUE(c.is_type(e)) << velko::type_name(typeid(e));
            EXPECT_STREQ(e.what(), "level file is broken");
        }
        EXPECT_TRUE(caught);
        // Each helper logs the type, then the location, then the message, and then throws exactly
        // that type with the same message.
        EXPECT_EQ(log_text(), std::string("[exception] error: ") + c.type + "\n" + indent + k_where_text + "\n" +
                                  indent + "level file is broken\n");
    }
    EXPECT_TRUE(m_requests.empty());  // not interactive: no dialog
    EXPECT_EQ(m_breaks, 0);
}

TEST_F(ErrorReportTest, InteractiveReportAsksAndMapsTheAnswer)
{
    struct Case {
        MessageAnswer pressed;
        bool breaks;
    };
    // report_exception returns true, meaning break, only for Retry.
    const Case cases[] = {
        {MessageAnswer::Retry, true},
        {MessageAnswer::Ignore, false},
        {MessageAnswer::NotShown, false},  // no display: go on rather than stop
    };
    velko::set_interactive(true);
    for (const Case& c : cases) {
        m_requests.clear();
        m_answer = [&](const MessageBoxRequest&) { return c.pressed; };
        velko::detail::reset_logging_for_tests();
        const std::runtime_error failure("broken");
        EXPECT_EQ(velko::report_exception(k_where, failure), c.breaks);
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].caption, "Assertion failed!");
        EXPECT_EQ(m_requests[0].buttons, MessageButtons::AbortRetryIgnore);
        // rfind with position 0 checks only that the log starts with the group header.
        EXPECT_EQ(log_text().rfind("[exception] error: std::runtime_error\n", 0), 0u);
    }

    // Retry on a throw function traps into the debugger, then throws.
    m_answer = [](const MessageBoxRequest&) { return MessageAnswer::Retry; };
    // The helper calls the break hook once and still throws afterwards.
    EXPECT_THROW(velko::throw_runtime_error(k_where, "x"), std::runtime_error);
    EXPECT_EQ(m_breaks, 1);
}

TEST_F(ErrorReportTest, AbortPressedEndsTheProcess)
{
    // The "fast" style runs the statement in a forked child; Abort ends that child, and the empty
    // pattern accepts any output.
    GTEST_FLAG_SET(death_test_style, "fast");
    velko::set_interactive(true);
    m_answer = [](const MessageBoxRequest&) { return MessageAnswer::Abort; };
    EXPECT_DEATH(velko::report_exception(k_where, std::runtime_error("fatal")), "");
}

TEST_F(ErrorReportTest, AssertionDialogTextAndNestedReports)
{
    const velko::SourceLocation inner{"gui\\Desktop", 7, "velko::game::gui::Desktop::paint"};
    int inner_answer = -1;
    // The handler makes a second report while the first box is still being answered.
    m_answer = [&](const MessageBoxRequest&) {
        if (m_requests.size() == 1)
            inner_answer = velko::show_assertion_message(inner, "paint during the box");
        return MessageAnswer::Ignore;
    };

    // Ignore gives 1; the nested call also gives 1 without opening a box and logs a "Nested failed
    // assertion" group instead.
    EXPECT_EQ(velko::show_assertion_message(k_where, "m_packets_sender"), 1);
    EXPECT_EQ(inner_answer, 1);
    ASSERT_EQ(m_requests.size(), 1u);  // the nested report opened no box
    const MessageBoxRequest& box = m_requests[0];
    EXPECT_EQ(box.caption, "Assertion failed!");
    EXPECT_EQ(box.buttons, MessageButtons::AbortRetryIgnore);
    EXPECT_TRUE(box.error_icon);
    EXPECT_EQ(box.text,
              "m_packets_sender\n\n"
              "File:     logic\\LevelMarking\n"
              "Line:     42\n"
              "Function: velko::game::logic::LevelMarking::load_level_xml\n"
              "\nPress 'Abort'  to stop program execution\n"
              "Press 'Retry'  to debug program\n"
              "Press 'Ignore' to continue program execution\n");
    EXPECT_EQ(log_text(), "[assertion] error: Nested failed assertion: \n" + std::string(23, ' ') +
                              "gui\\Desktop(7) : velko::game::gui::Desktop::paint : paint during the box\n");

    // The level is back: the next report opens a box again.
    m_answer = [](const MessageBoxRequest&) { return MessageAnswer::Retry; };
    // Retry gives 0, and an empty location leaves out the File, Line and Function lines, hence the
    // three line breaks before the instructions.
    EXPECT_EQ(velko::show_assertion_message({"", 0, nullptr}, "again"), 0);
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[1].text.rfind("again\n\n\nPress 'Abort'", 0), 0u) << m_requests[1].text;

    m_answer = [](const MessageBoxRequest&) { return MessageAnswer::NotShown; };
    // NotShown counts as Ignore and gives 1.
    EXPECT_EQ(velko::show_assertion_message(k_where, "no display"), 1);
}

TEST_F(ErrorReportTest, ReportErrorButtonsAndAnswers)
{
    struct Case {
        int kind;
        MessageAnswer pressed;
        MessageButtons buttons;
        int result;
    };
    // Kind 3 gives RetryCancel and kind 7 AbortRetryIgnore; every other kind tried here gives Ok.
    // Results are Ok 0, Cancel 1, Abort 1, Retry 2, Ignore 4 and NotShown 0.
    const Case cases[] = {
        {1, MessageAnswer::Ok, MessageButtons::Ok, 0},
        {0, MessageAnswer::Ok, MessageButtons::Ok, 0},
        {3, MessageAnswer::Retry, MessageButtons::RetryCancel, 2},
        {3, MessageAnswer::Cancel, MessageButtons::RetryCancel, 1},
        {7, MessageAnswer::Ignore, MessageButtons::AbortRetryIgnore, 4},
        {7, MessageAnswer::Abort, MessageButtons::AbortRetryIgnore, 1},
        {7, MessageAnswer::Retry, MessageButtons::AbortRetryIgnore, 2},
        {7, MessageAnswer::NotShown, MessageButtons::AbortRetryIgnore, 0},
        {5, MessageAnswer::Ok, MessageButtons::Ok, 0},
        {2, MessageAnswer::Ok, MessageButtons::Ok, 0},
    };
    int owner_window = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_requests.clear();
        m_answer = [&](const MessageBoxRequest&) { return c.pressed; };
        EXPECT_EQ(velko::report_error("text", "caption", c.kind, &owner_window, nullptr), c.result);
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].buttons, c.buttons);
        // The owner pointer reaches the request unchanged.
        EXPECT_EQ(m_requests[0].owner, &owner_window);
        EXPECT_TRUE(m_requests[0].error_icon);
    }
}

TEST_F(ErrorReportTest, ReportErrorComposesUtf8Text)
{
    // Text and caption are passed as CP1251 bytes and must reach the box as UTF-8, with the extra
    // text after a blank line.
    EXPECT_EQ(velko::report_error("\xCE\xF8\xE8\xE1\xEA\xE0", "\xC8\xE3\xF0\xE0", 0, nullptr, "extra"), 0);
    // All null gives empty text, not even the blank-line separator.
    EXPECT_EQ(velko::report_error(nullptr, nullptr, 0, nullptr, nullptr), 0);
    // The exception form uses what() as the text and the type name as the caption.
    EXPECT_EQ(velko::report_error(std::logic_error("bad state"), 0, nullptr, nullptr), 0);
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(m_requests[0].text, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0\n\nextra");
    EXPECT_EQ(m_requests[0].caption, "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
    EXPECT_EQ(m_requests[1].text, "");
    EXPECT_EQ(m_requests[2].text, "bad state\n\n");
    EXPECT_EQ(m_requests[2].caption, "std::logic_error");
}

TEST_F(ErrorReportTest, FailingBoxCountsAsStopAndIsLogged)
{
    // The handler throws, so report_error gets no answer from the box.
    m_answer = [](const MessageBoxRequest&) -> MessageAnswer { throw std::runtime_error("no window"); };
    // A failed box counts as 1, the same as Cancel or Abort, and one error line names the
    // exception.
    EXPECT_EQ(velko::report_error("text", "caption", 7, nullptr, nullptr), 1);
    EXPECT_EQ(log_text(), "[] error: vk::report_error() failed with std::exception: no window\n");
}

TEST_F(ErrorReportTest, ErrorBoxShowsRecentLogLines)
{
    // Nothing on the unnamed info logger yet: no block, even with other lines in the file.
    velko::error_log() << "early error" << std::endl;
    velko::report_error("first", "caption", 0, nullptr, nullptr);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].text, "first\n\n");

    // Twenty-five numbered lines with two blank lines mixed in, then a 300-character line and
    // "last"; only the tail of this reaches the box.
    for (int i = 1; i <= 25; ++i) {
        velko::info_log() << "line " << i << std::endl;
        if (i == 20 || i == 22)
            velko::info_log().line_for(nullptr) << std::endl;  // a blank line
    }
    velko::info_log() << std::string(300, 'L') << std::endl;
    velko::info_log() << "last" << std::endl;

    velko::report_error("second", "caption", 0, nullptr, "after");
    ASSERT_EQ(m_requests.size(), 2u);
    std::string expected = "second\n\nRecent log entries (\"" + log_path() + "\"):\n";
    // Nine lines (the read that meets the end of the file takes the tenth slot); blank lines take a
    // slot but are not shown; a long line is cut to 258 characters.
    for (int i = 21; i <= 25; ++i)
        expected += "[] line " + std::to_string(i) + "\n";
    expected += "[] " + std::string(255, 'L') + "\n";
    expected += "[] last\n\nafter";
    EXPECT_EQ(m_requests[1].text, expected);
}

TEST_F(ErrorReportTest, ErrorBoxNamesTheLogWhereItIsWritten)
{
    // The program's folder is never written: the log lands in the state folder's overlay, and the
    // box must send the reader there, not to a file beside the program that does not exist.
    velko::info_log() << "a line" << std::endl;
    velko::report_error("failed", "caption", 0, nullptr, nullptr);
    ASSERT_EQ(m_requests.size(), 1u);
    const std::string& text = m_requests[0].text;
    const std::string head = "Recent log entries (\"";
    const auto start = text.find(head);
    ASSERT_NE(start, std::string::npos) << text;
    const auto end = text.find('"', start + head.size());
    // The log path is the text between the quotes after the block heading.
    const std::filesystem::path named = text.substr(start + head.size(), end - start - head.size());
    EXPECT_TRUE(std::filesystem::is_regular_file(named)) << named;
    EXPECT_EQ(named.filename(), "errtest.log");
    const std::string state = (root() / "state").string();
    // The named file must lie under the state folder.
    EXPECT_EQ(named.string().rfind(state, 0), 0u) << named;
}

// Always returns null, to drive the allocation-failure path.
class FailingAllocator : public velko::Allocator {
public:
    void* allocate_raw(std::size_t) override { return nullptr; }
    void free_raw(void*) override {}
};

// Counts calls and passes them on to the global operator new and delete.
class CountingAllocator : public velko::Allocator {
public:
    void* allocate_raw(std::size_t size) override
    {
        ++allocations;
        return ::operator new(size);
    }
    void free_raw(void* p) override
    {
        ++frees;
        ::operator delete(p);
    }
    int allocations = 0;
    int frees = 0;
};

TEST_F(ErrorReportTest, AllocatorIsReplaceableAndReportsFailure)
{
    // A null argument only returns the current allocator; a non-null one installs it and returns
    // it, as the next line checks.
    velko::Allocator* original = velko::current_allocator(nullptr);
    ASSERT_NE(original, nullptr);

    CountingAllocator counting;
    EXPECT_EQ(velko::current_allocator(&counting), &counting);
    void* p = velko::Allocator::allocate(64);
    velko::Allocator::deallocate(p);
    EXPECT_EQ(counting.allocations, 1);
    EXPECT_EQ(counting.frees, 1);

    FailingAllocator failing;
    velko::current_allocator(&failing);
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception's
    // type.
    EXPECT_THROW(
        {
            try {
                velko::Allocator::allocate(16);
            } catch (const velko::Exception& e) {
                EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
                throw;
            }
        },
        velko::Exception);
    // Restores the original allocator so later tests do not run with the failing one.
    velko::current_allocator(original);

    const std::string text = log_text();
    EXPECT_EQ(text.rfind("[exception] error: velko::Exception\n", 0), 0u) << text;
    // The allocator's own location line has an empty file part and ends right after its function
    // name.
    EXPECT_NE(text.find("velko::Allocator::allocate : \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + std::string(23, ' ') + "Allocator: Memory allocation failed.\n"), std::string::npos)
        << text;
}

} } // namespace
