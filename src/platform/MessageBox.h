#pragma once
// The message box used by error reports. The default handler writes the box to standard error and
// answers as a program without a display would (NotShown), so that nothing ever blocks on it.
// The window layer installs a real one.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class MessageButtons { Ok, RetryCancel, AbortRetryIgnore, YesNo, OkCancel, YesNoCancel, CancelTryContinue };

enum class MessageAnswer { NotShown, Ok, Cancel, Abort, Retry, Ignore, Yes, No, TryAgain, Continue };

struct MessageBoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    MessageButtons buttons = MessageButtons::Ok;
    bool error_icon = true;
    // Without the error icon: a warning rather than information.
    bool warning_icon = false;
    void* owner = nullptr;
    // The window (Window.h) the box belongs to; 0: none.
    std::uint32_t owner_window = 0;
    // The text of the one button of MessageButtons::Ok (UTF-8); empty: "OK".
    std::string ok_text = {};
};

// The Win32 box types and results the framework's callers pass and expect.
enum : std::uint32_t {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_CANCELTRYCONTINUE = 0x6,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0xF0,
};
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
    IDTRYAGAIN = 10,
    IDCONTINUE = 11,
};

// The buttons and icon of a Win32 box type; an unknown button set is OK alone.
void apply_box_type(MessageBoxRequest& request, std::uint32_t type);
// The Win32 result of an answer; 0 for a box that was not shown, as a failed box answers.
int box_result(MessageAnswer answer);

using MessageBoxHandler = std::function<MessageAnswer(const MessageBoxRequest&)>;

MessageAnswer show_message_box(const MessageBoxRequest& request);

// The default handler: writes "caption: text" to standard error and answers NotShown. A real box
// falls back to it when it cannot be shown.
MessageAnswer default_message_box(const MessageBoxRequest& request);

// Installs a handler; an empty one restores the default. Returns the previous handler.
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

} // namespace platform
