#pragma once
// The message box used by error reports. The default handler writes the box to standard error and
// answers as a program without a display would (NotShown), so that nothing ever blocks on it.
// The window layer installs a real one.
#include <functional>
#include <string>

namespace platform {

enum class MessageButtons { Ok, RetryCancel, AbortRetryIgnore, YesNo };

enum class MessageAnswer { NotShown, Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageBoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    MessageButtons buttons = MessageButtons::Ok;
    bool error_icon = true;
    void* owner = nullptr;
};

using MessageBoxHandler = std::function<MessageAnswer(const MessageBoxRequest&)>;

MessageAnswer show_message_box(const MessageBoxRequest& request);

// The default handler: writes "caption: text" to standard error and answers NotShown. A real box
// falls back to it when it cannot be shown.
MessageAnswer default_message_box(const MessageBoxRequest& request);

// Installs a handler; an empty one restores the default. Returns the previous handler.
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

} // namespace platform
