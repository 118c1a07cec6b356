#pragma once
// Failure vocabulary of the core library: soft checks (EXPECT), reported throws, the library's
// exception and error-detail classes, the error box with the recent log lines, and the allocator.
#include <cstddef>
#include <exception>
#include <iosfwd>
#include <string>
#include <typeinfo>

namespace velko {

struct SourceLocation {
    const char* file = "";      // may be empty
    int line = 0;               // 0: unknown
    const char* function = "";  // qualified name; may be empty or null
};

// "file(line) : function : ", leaving out the parts that are empty.
std::string location_text(const SourceLocation& location);
std::ostream& operator<<(std::ostream& out, const SourceLocation& location);

// Writes exactly four spaces.
struct Indent {};
inline constexpr Indent indent{};
std::ostream& operator<<(std::ostream& out, Indent);

// A chainable error detail: the inner detail is written first, then " ('text')".
class ErrorInfo {
public:
    explicit ErrorInfo(const char* text = nullptr, const ErrorInfo* inner = nullptr)
        : m_text(text), m_inner(inner) {}
    virtual ~ErrorInfo() = default;

    // Writes the detail into buffer (NUL-terminated, bounded by size); returns the characters written.
    virtual int write(char* buffer, int size) const;

    const char* text() const { return m_text; }
    const ErrorInfo* inner() const { return m_inner; }
    void set_text(const char* text) { m_text = text; }
    void set_inner(const ErrorInfo* inner) { m_inner = inner; }

protected:
    // Writes inner and own text after what is in buffer already (at position used).
    int write_base_(char* buffer, int size, int used) const;

private:
    const char* m_text;
    const ErrorInfo* m_inner;
};

class TextualErrorInfo : public ErrorInfo {
public:
    explicit TextualErrorInfo(const char* message, const char* text = nullptr,
                              const ErrorInfo* inner = nullptr)
        : ErrorInfo(text, inner), m_message(message) {}
    int write(char* buffer, int size) const override;
    const char* message() const { return m_message; }

private:
    const char* m_message;
};

// A system error code (errno here); code 0 takes the calling thread's last error at construction.
class SystemErrorInfo : public ErrorInfo {
public:
    explicit SystemErrorInfo(int code = 0, const char* text = nullptr, const ErrorInfo* inner = nullptr);
    int write(char* buffer, int size) const override;
    int code() const { return m_code; }
    // Sets the code; 0 takes the calling thread's last error.
    void set_code(int code);

private:
    int m_code;
};

// Writes the detail's text (at most 4095 characters).
std::ostream& operator<<(std::ostream& out, const ErrorInfo& info);
std::string error_text(const ErrorInfo& info);

// The library's exception: a bounded message; when empty, what() gives the run-time type name.
class Exception : public std::exception {
public:
    static constexpr int message_size = 2048;

    Exception() noexcept { m_message[0] = '\0'; }
    explicit Exception(const char* text) noexcept;
    explicit Exception(const ErrorInfo& info) noexcept;
    Exception(const Exception& other) noexcept = default;
    Exception& operator=(const Exception& other) noexcept = default;
    ~Exception() override = default;

    const char* what() const noexcept override;
    virtual void describe(char* buffer) const noexcept;

private:
    mutable char m_message[message_size];
};

// A readable name of the object's dynamic type ("velko::io::Failure").
std::string type_name(const std::type_info& type);

// Interactive mode: reports show the assertion dialog. Off unless turned on.
void set_interactive(bool on);
bool interactive();

// Reports a failure about to be thrown: logs it on the "exception" channel, asks the dialog in
// interactive mode. True means the caller breaks into the debugger.
bool report_exception(const SourceLocation& location, const std::exception& failure);

// 0 debug, 1 continue, 2 abort.
int show_assertion_message(const SourceLocation& location, const char* message);

// Kinds and answers: 1 stop, 2 retry, 4 continue (0 for anything else).
int report_error(const char* text, const char* caption, int kind, void* owner, const char* extra);
int report_error(const std::exception& failure, int kind, void* owner, const char* extra);

[[noreturn]] void throw_logic_error(const SourceLocation& location, const std::string& message);
[[noreturn]] void throw_domain_error(const SourceLocation& location, const std::string& message);
[[noreturn]] void throw_runtime_error(const SourceLocation& location, const std::string& message);

// Breaks into the debugger when one is attached.
void debug_trap();

// The common throw path for the library's own exceptions: report, trap when asked, throw.
template <class E>
[[noreturn]] void raise(const SourceLocation& location, const E& failure)
{
    if (report_exception(location, failure))
        debug_trap();
    throw failure;
}

// Soft check support: writes "EXPECT: " + condition on the unnamed error logger.
void expect_failed(const char* condition);

namespace detail {
// The qualified function name within a compiler's function signature text ("velko::io::File::open"
// from "bool velko::io::File::open(const char*, int)"); kept for the life of the process.
const char* function_name(const char* signature);
// The same, computed anew (no cache).
std::string qualified_function_name(const char* signature);
} // namespace detail

// The process's replaceable raw-memory allocator.
class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* allocate_raw(std::size_t size) = 0;
    virtual void free_raw(void* p) = 0;

    // Memory from the current allocator; throws Exception "Allocator: Memory allocation failed." on failure.
    static void* allocate(std::size_t size);
    static void deallocate(void* p);
};

// With null: returns the current allocator. Otherwise makes the given one current and returns it.
Allocator* current_allocator(Allocator* allocator);

} // namespace velko

// The source location of the statement: file, line and qualified function name.
#define VELKO_HERE \
    (::velko::SourceLocation{__FILE__, __LINE__, ::velko::detail::function_name(__PRETTY_FUNCTION__)})

// A soft check: when the condition is false, one error line "EXPECT: <condition>"; execution goes on.
#define EXPECT(condition)                                   \
    do {                                                    \
        if (!(condition))                                   \
            ::velko::expect_failed(#condition);             \
    } while (false)
