/*
 * Sends message-box requests to a handler that can be replaced, and translates Win32 box types and
 * results to and from the request and answer types. The handler lives in a global guarded by a
 * mutex. show_message_box calls a copy of it, so a handler that is replaced meanwhile still
 * finishes the call it began.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
MessageBoxHandler g_handler;

} // namespace

MessageAnswer default_message_box(const MessageBoxRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return MessageAnswer::NotShown;
}

MessageAnswer show_message_box(const MessageBoxRequest& request)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    // Called outside the lock: a real box blocks, and its handler may report errors itself.
    return handler ? handler(request) : default_message_box(request);
}

void apply_box_type(MessageBoxRequest& request, std::uint32_t type)
{
    // Indexed by the type's low four bits in Win32's order, from MB_OK at 0 to
    // MB_CANCELTRYCONTINUE at 6; values 7 to 15 fall back to Ok.
    static constexpr MessageButtons kButtons[] = {
        MessageButtons::Ok,    MessageButtons::OkCancel,    MessageButtons::AbortRetryIgnore,
        MessageButtons::YesNoCancel, MessageButtons::YesNo, MessageButtons::RetryCancel,
        MessageButtons::CancelTryContinue,
    };
    const std::uint32_t buttons = type & MB_TYPEMASK;
    request.buttons = buttons < std::size(kButtons) ? kButtons[buttons] : MessageButtons::Ok;
    // Only the hand and exclamation icons map to flags. Question, asterisk or no icon clear both
    // flags. For example, 0x34 gives YesNo with the warning icon.
    const std::uint32_t icon = type & MB_ICONMASK;
    request.error_icon = icon == MB_ICONHAND;
    request.warning_icon = icon == MB_ICONEXCLAMATION;
}

int box_result(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::NotShown: return 0;
    case MessageAnswer::Ok: return IDOK;
    case MessageAnswer::Cancel: return IDCANCEL;
    case MessageAnswer::Abort: return IDABORT;
    case MessageAnswer::Retry: return IDRETRY;
    case MessageAnswer::Ignore: return IDIGNORE;
    case MessageAnswer::Yes: return IDYES;
    case MessageAnswer::No: return IDNO;
    case MessageAnswer::TryAgain: return IDTRYAGAIN;
    case MessageAnswer::Continue: return IDCONTINUE;
    }
    // Reached only for a value outside the enumeration, such as an integer cast to MessageAnswer.
    return 0;
}

MessageBoxHandler set_message_box_handler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_mutex);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

} // namespace platform
