#pragma once
// The system clipboard's plain text. Text is UTF-8; the callers convert their own text at the
// boundary. Tests put a double in place of the system's.
#include <string>

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's text; false (nothing stored) when the clipboard cannot be opened.
    virtual bool set_text(const std::string& text) = 0;
    // Empty when there is no text or the clipboard cannot be opened.
    virtual std::string get_text() = 0;
};

// The clipboard of the window system: SDL's, usable only while SDL video runs.
Clipboard& system_clipboard();

} // namespace platform
