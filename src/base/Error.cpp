/*
 * Reports errors and failed assertions. Source locations and trimmed compiler signatures supply
 * the text, ErrorInfo objects chain their descriptions into one bounded char buffer, and Exception
 * keeps its message in a fixed array. A report flows from report_exception through
 * show_assertion_message to report_error, which builds a message box from the message, the last
 * log lines and extra text. Each layer turns the answer into a smaller integer code. The
 * interactive flag, the assertion nesting level, a function-name cache and the current allocator
 * are shared process-wide.
 */
#include "base/Error.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "base/Encoding.h"
#include "base/File.h"
#include "base/Log.h"
#include "platform/Debugger.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

namespace velko {

namespace {

Logger s_exception_error("exception", Logger::error_flag, 0);
Logger s_assertion_error("assertion", Logger::error_flag, 0);
Logger s_assertion_info("assertion", Logger::info_flag, 0);

// Copies at most size - 1 characters of text and terminates; returns the characters copied.
int copy_bounded(char* buffer, int size, std::string_view text)
{
    // Example: size 4 and "hello" store "hel" plus the terminator and return 3; a null buffer or a
    // non-positive size writes nothing.
    if (!buffer || size <= 0)
        return 0;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::atomic<bool> g_interactive{false};

// The assertion dialog: serialised between threads; re-entered by its own thread while a dialog is
// open, which only logs.
std::recursive_mutex& assertion_lock()
{
    // Allocated and never destroyed, so the lock stays usable after static destructors begin.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}
// -1 while no dialog is open; show_assertion_message raises it on entry and restores it on exit.
int g_assertion_level = -1;  // under the assertion lock

} // namespace

// ---- source locations ----

std::string location_text(const SourceLocation& location)
{
    std::string text;
    if (location.file && *location.file) {
        text += location.file;
        text += '(';
        text += std::to_string(location.line);
        text += ") : ";
    }
    if (location.function && *location.function) {
        text += location.function;
        text += " : ";
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const SourceLocation& location)
{
    return out << location_text(location);
}

std::ostream& operator<<(std::ostream& out, Indent)
{
    return out.write("    ", 4);
}

namespace detail {

namespace {

bool is_identifier_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether "operator" starts at i as a keyword.
bool operator_at(std::string_view s, std::size_t i)
{
    // Both neighbours must be non-identifier characters, so names such as "myoperator" or
    // "operators" do not match.
    constexpr std::string_view keyword = "operator";
    if (s.compare(i, keyword.size(), keyword) != 0)
        return false;
    if (i > 0 && is_identifier_char(s[i - 1]))
        return false;
    const std::size_t after = i + keyword.size();
    return after >= s.size() || !is_identifier_char(s[after]);
}

} // namespace

// Trims a compiler signature to the qualified name. Example: "void velko::Foo::operator<(const
// Foo&) const" gives "velko::Foo::operator<", and "std::vector<int> f<T>(T) [with T = int]" loses
// its "[with" part and gives "f<T>".
std::string qualified_function_name(const char* signature)
{
    if (!signature)
        return {};
    // Clang writes an anonymous namespace "(anonymous namespace)", GCC "{anonymous}": GCC's
    // spelling names a function alike from both, and keeps the brackets out of the parameter scan.
    constexpr std::string_view clang_anonymous = "(anonymous namespace)";
    std::string spelled = signature;
    for (std::size_t at = spelled.find(clang_anonymous); at != std::string::npos;
         at = spelled.find(clang_anonymous, at))
        spelled.replace(at, clang_anonymous.size(), "{anonymous}");
    std::string_view s = spelled;
    if (const auto with = s.find(" [with "); with != std::string_view::npos)
        s = s.substr(0, with);

    // The parameter list is the first "(" outside template arguments, past an operator's symbol.
    std::size_t name_end = std::string_view::npos;
    std::size_t operator_start = std::string_view::npos;
    int depth = 0;
    // The loop stops at the first '(' outside template arguments; a '(' nested inside them counts
    // as one more level instead.
    for (std::size_t i = 0; i < s.size() && name_end == std::string_view::npos; ++i) {
        if (depth == 0 && operator_at(s, i)) {
            operator_start = i;
            // Skips the keyword and any blanks. For "()" or "[]", one character is skipped here
            // and the loop's increment skips the other, so these brackets never touch depth.
            i += 8;
            while (i < s.size() && s[i] == ' ')
                ++i;
            if (s.compare(i, 2, "()") == 0 || s.compare(i, 2, "[]") == 0) {
                ++i;
                continue;
            }
            // An operator's symbol is consumed whole, so the '<' of operator< opens no template
            // argument. --i leaves the loop's increment on the first character after the symbol.
            while (i < s.size() && std::strchr("<>=!+-*/%^&|~,", s[i]))
                ++i;
            --i;
            continue;
        }
        switch (s[i]) {
        case '<':
        case '[':
            ++depth;
            break;
        case '>':
        case ']':
            --depth;
            break;
        case '(':
            if (depth == 0)
                name_end = i;
            else
                ++depth;
            break;
        case ')':
            --depth;
            break;
        default:
            break;
        }
    }
    if (name_end == std::string_view::npos)
        return std::string(s);

    // The return type and specifiers end at the last blank outside template arguments.
    const std::string_view name = s.substr(0, name_end);
    // Scanning backward from the operator keyword, when there is one, keeps the blanks and
    // brackets of its symbol (as in operator new) out of the search.
    std::size_t scan_end = operator_start != std::string_view::npos ? operator_start : name.size();
    depth = 0;
    std::size_t start = 0;
    // Brackets are counted in reverse, so blanks inside the template or parameter lists of a
    // return type are passed over; with no blank at depth 0 the whole name is kept.
    for (std::size_t i = scan_end; i-- > 0;) {
        const char c = name[i];
        if (c == '>' || c == ')' || c == ']')
            ++depth;
        else if (c == '<' || c == '(' || c == '[')
            --depth;
        else if (c == ' ' && depth == 0) {
            start = i + 1;
            break;
        }
    }
    return std::string(name.substr(start));
}

// Caches each result by the signature's address, not its text. Map nodes are never erased, and the
// mutex and map are never destroyed, so the returned pointer stays valid for the program's life.
const char* function_name(const char* signature)
{
    if (!signature)
        return "";
    static auto* mutex = new std::mutex;
    static auto* names = new std::unordered_map<const char*, std::string>;
    std::lock_guard<std::mutex> lock(*mutex);
    auto [it, inserted] = names->try_emplace(signature);
    if (inserted)
        it->second = qualified_function_name(signature);
    return it->second.c_str();
}

} // namespace detail

// ---- error details ----

int ErrorInfo::write(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    return write_base_(buffer, size, 0);
}

// Appends to what a subclass wrote in the first used characters: the inner info's text, then "
// ('text')". Example: message "open failed" with text "a.txt" gives "open failed ('a.txt')".
// Returns the total count of characters, at most size - 1.
int ErrorInfo::write_base_(char* buffer, int size, int used) const
{
    if (!buffer || size <= 0)
        return 0;
    used = std::min(used, size - 1);
    if (m_inner && used < size - 1)
        used += m_inner->write(buffer + used, size - used);
    if (m_text && *m_text && used < size - 1) {
        std::string part = " ('";
        part += m_text;
        part += "')";
        used += copy_bounded(buffer + used, size - used, part);
    }
    return used;
}

int TextualErrorInfo::write(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    const int used = copy_bounded(buffer, size, m_message ? m_message : "");
    return write_base_(buffer, size, used);
}

// A code of 0 takes platform::fs::last_error() at construction, so the object must be built before
// another call can change that value.
SystemErrorInfo::SystemErrorInfo(int code, const char* text, const ErrorInfo* inner)
    : ErrorInfo(text, inner), m_code(code != 0 ? code : platform::fs::last_error())
{
}

void SystemErrorInfo::set_code(int code)
{
    m_code = code != 0 ? code : platform::fs::last_error();
}

int SystemErrorInfo::write(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    std::string message = platform::fs::error_message(m_code);
    // Trailing CR and LF are dropped so that the appended " ('text')" follows on the same line.
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n'))
        message.pop_back();
    const int used = copy_bounded(buffer, size, message);
    return write_base_(buffer, size, used);
}

std::ostream& operator<<(std::ostream& out, const ErrorInfo& info)
{
    return out << error_text(info);
}

std::string error_text(const ErrorInfo& info)
{
    // Text longer than 4095 characters is cut; the max guards against a negative count from write.
    char buffer[4096];
    const int n = info.write(buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(std::max(n, 0)));
}

// ---- Exception ----

Exception::Exception(const char* text) noexcept
{
    copy_bounded(m_message, message_size, text ? text : "");
}

Exception::Exception(const ErrorInfo& info) noexcept
{
    m_message[0] = '\0';
    info.write(m_message, message_size);
}

const char* Exception::what() const noexcept
{
    // An empty message, whether from empty text or from a write that produced nothing, is replaced
    // on the first call by the demangled type name.
    if (m_message[0] == '\0')
        describe(m_message);
    return m_message;
}

void Exception::describe(char* buffer) const noexcept
{
    // Falls back to the mangled name when building the demangled string throws.
    try {
        copy_bounded(buffer, message_size, type_name(typeid(*this)));
    } catch (...) {
        copy_bounded(buffer, message_size, typeid(*this).name());
    }
}

std::string type_name(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which the unique_ptr releases with free; a status
    // other than 0 leaves the mangled name.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                &std::free);
    if (status == 0 && name)
        return name.get();
    return type.name();
}

// ---- reports ----

void set_interactive(bool on)
{
    g_interactive.store(on);
}

bool interactive()
{
    return g_interactive.load();
}

bool report_exception(const SourceLocation& location, const std::exception& failure)
{
    // Without an interactive user no box is shown and the answer is 1, so the exception is only
    // logged and false is returned.
    const int answer = interactive() ? show_assertion_message(location, failure.what()) : 1;

    {
        LogLine line = s_exception_error.line();
        if (line.enabled())
            line << type_name(typeid(failure)) << "\n" << indent << location << "\n" << indent
                 << failure.what() << std::endl;
    }

    // An answer of 0 (Retry, to debug) returns true and 1 (Ignore, or no box) returns false; 2
    // (Abort) aborts after the log line is written.
    if (answer == 0)
        return true;
    if (answer == 1)
        return false;
    std::abort();
}

int show_assertion_message(const SourceLocation& location, const char* message)
{
    try {
        std::lock_guard<std::recursive_mutex> lock(assertion_lock());
        // The recursive lock lets the thread whose dialog is open re-enter, while other threads
        // wait. Restore puts the level back on every exit, including early returns and exceptions.
        const int level = g_assertion_level;
        g_assertion_level = level + 1;
        struct Restore {
            int level;
            ~Restore() { g_assertion_level = level; }
        } restore{level};

        if (level >= 0) {
            // A report from within the open dialog (a message handled while the box is up).
            s_assertion_error.line() << "Nested failed assertion: \n" << indent << location
                                     << (message ? message : "") << std::endl;
            return 1;
        }

        try {
            std::string text;
            if (location.file && *location.file)
                text += std::string("File:     ") + location.file + "\n";
            if (location.line != 0)
                text += "Line:     " + std::to_string(location.line) + "\n";
            if (location.function && *location.function)
                text += std::string("Function: ") + location.function + "\n";
            text += "\nPress 'Abort'  to stop program execution\n"
                    "Press 'Retry'  to debug program\n"
                    "Press 'Ignore' to continue program execution\n";

            // Kind 7 asks for Abort, Retry and Ignore. report_error answers 4, 2, 0 or anything
            // else, which map to 1 (continue), 0 (debug), 1 and 2 (abort).
            const int answer = report_error(message, "Assertion failed!", 7, nullptr, text.c_str());
            switch (answer) {
            case 4: return 1;  // Ignore
            case 2: return 0;  // Retry: debug
            // No box could be shown (no display): nobody chose to stop, so go on.
            case 0: return 1;
            default: return 2;
            }
        } catch (...) {
            s_assertion_error.line() << "\n" << indent << location << "\n" << indent
                                     << "Unexpected exception within vk::show_assertion_message()"
                                     << std::endl;
            return 2;
        }
    } catch (...) {
        return 2;
    }
}

namespace {

// The last lines of the log file, oldest first, as the error box shows them.
void append_recent_log_lines(std::string& text)
{
    // A missing log stream, or a stream with no file name, adds nothing.
    LogStream* stream = info_log().stream();
    if (!stream)
        return;
    std::string name;
    std::string path;
    {
        // Name and path are copied under the buffer's lock, which is released before the file is
        // read.
        std::lock_guard<std::recursive_mutex> lock(stream->buffer().lock());
        name = stream->buffer().file_name();
        path = stream->buffer().file_path();
    }
    if (name.empty())
        return;

    // Ten slots of up to 258 characters; the read that meets the end of the file takes a slot too.
    constexpr int slot_count = 10;
    constexpr std::size_t slot_size = 258;
    std::string slots[slot_count];
    int next = 0;

    {
        detail::QuietScope quiet;  // the file layer's own lines would land in the file being read
        File file;
        // No path yet: nothing has reached the file.
        if (!path.empty() && file.open(path.c_str(), mode_in | mode_binary)) {
            std::string current;
            char block[4096];
            for (;;) {
                const std::int32_t n = file.read(block, sizeof block);
                if (n <= 0)
                    break;
                // Lines go into a ring of ten slots, with next pointing at the oldest; a CR before
                // the LF is dropped.
                for (std::int32_t i = 0; i < n; ++i) {
                    const char c = block[i];
                    if (c == '\n') {
                        if (!current.empty() && current.back() == '\r')
                            current.pop_back();
                        slots[next] = std::move(current);
                        next = (next + 1) % slot_count;
                        current.clear();
                    } else if (current.size() < slot_size) {
                        // A longer line is cut, and the reading goes on, so that the lines shown
                        // stay the last ones.
                        current += c;
                    }
                }
            }
            if (!current.empty()) {
                slots[next] = std::move(current);
                next = (next + 1) % slot_count;
            }
            file.close();
        }
    }
    // Clearing the slot at next drops the oldest line, so at most nine lines are shown, printed
    // from the oldest on; empty slots print nothing.
    slots[next].clear();
    next = (next + 1) % slot_count;

    // Path and name are taken as Windows-1251 and converted for the UTF-8 box; the name is used
    // when nothing has reached the file yet.
    text += "Recent log entries (\"" + cp1251_to_utf8(path.empty() ? name : path) + "\"):\n";
    for (int i = 0; i < slot_count; ++i) {
        const std::string& line = slots[(next + i) % slot_count];
        if (!line.empty())
            text += line + "\n";
    }
    text += "\n";
}

} // namespace

int report_error(const char* text, const char* caption, int kind, void* owner, const char* extra)
{
    // When neither bit 2 nor bit 4 is set, bit 1 is cleared: kind 1 becomes 0, while 3 and 7 keep
    // their value and choose the buttons below.
    if (!(kind & 6))
        kind &= ~1;
    try {
        // The box takes UTF-8; the log file is UTF-8 already.
        std::string box_text;
        if (text) {
            box_text += cp1251_to_utf8(text);
            box_text += "\n\n";
        }
        append_recent_log_lines(box_text);
        if (extra)
            box_text += cp1251_to_utf8(extra);

        platform::MessageBoxRequest request;
        request.text = std::move(box_text);
        request.caption = cp1251_to_utf8(caption ? caption : "");
        request.buttons = kind == 7   ? platform::MessageButtons::AbortRetryIgnore
                          : kind == 3 ? platform::MessageButtons::RetryCancel
                                      : platform::MessageButtons::Ok;
        request.error_icon = true;
        request.owner = owner;

        // Cancel and Abort give 1, Retry gives 2 and Ignore gives 4; Ok and any other answer give
        // 0.
        switch (platform::show_message_box(request)) {
        case platform::MessageAnswer::Cancel:
        case platform::MessageAnswer::Abort:
            return 1;
        case platform::MessageAnswer::Retry:
            return 2;
        case platform::MessageAnswer::Ignore:
            return 4;
        default:
            return 0;
        }
    } catch (const std::exception& failure) {
        // A failure while building or showing the box is logged, with any logging failure
        // swallowed, and counts as 1.
        try {
            error_log().line() << "vk::report_error() failed with std::exception: " << failure.what()
                               << std::endl;
        } catch (...) {
        }
        return 1;
    } catch (...) {
        try {
            error_log().line() << "vk::report_error() failed" << std::endl;
        } catch (...) {
        }
        return 1;
    }
}

int report_error(const std::exception& failure, int kind, void* owner, const char* extra)
{
    std::string caption;
    try {
        // The caption is the exception's demangled type; if naming it throws, the caption stays
        // empty.
        caption = type_name(typeid(failure));
    } catch (...) {
    }
    return report_error(failure.what(), caption.c_str(), kind, owner, extra);
}

void throw_logic_error(const SourceLocation& location, const std::string& message)
{
    // The location and a std::logic_error carrying the message are passed to raise; the domain and
    // runtime variants below differ only in the exception's type.
    raise(location, std::logic_error(message));
}

void throw_domain_error(const SourceLocation& location, const std::string& message)
{
    raise(location, std::domain_error(message));
}

void throw_runtime_error(const SourceLocation& location, const std::string& message)
{
    raise(location, std::runtime_error(message));
}

void debug_trap()
{
    platform::debug_break();
}

void expect_failed(const char* condition)
{
    error_log().line() << "EXPECT: " << condition << std::endl;
}

// ---- Allocator ----

namespace {

class DefaultAllocator final : public Allocator {
public:
    // nothrow new returns null on failure, which Allocator::allocate turns into an Exception.
    void* allocate_raw(std::size_t size) override { return ::operator new(size, std::nothrow); }
    void free_raw(void* p) override { ::operator delete(p); }
};

Allocator& default_allocator()
{
    static auto* allocator = new DefaultAllocator;
    return *allocator;
}

std::atomic<Allocator*> g_current_allocator{nullptr};

} // namespace

// A non-null argument becomes the process-wide current allocator and is returned. Null only reads
// it, giving the never-destroyed default when none has been set.
Allocator* current_allocator(Allocator* allocator)
{
    if (allocator) {
        g_current_allocator.store(allocator);
        return allocator;
    }
    Allocator* current = g_current_allocator.load();
    return current ? current : &default_allocator();
}

void* Allocator::allocate(std::size_t size)
{
    // A null result raises an Exception naming this function instead of being returned.
    void* p = current_allocator(nullptr)->allocate_raw(size);
    if (!p)
        raise(SourceLocation{__FILE__, __LINE__, "velko::Allocator::allocate"},
              Exception("Allocator: Memory allocation failed."));
    return p;
}

void Allocator::deallocate(void* p)
{
    // Frees through whichever allocator is current at the time of this call.
    current_allocator(nullptr)->free_raw(p);
}

} // namespace velko
