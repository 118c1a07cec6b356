/*
 * Backs system_clipboard with one function-local SdlClipboard, built on first use, that forwards
 * to SDL's clipboard calls and reports false or empty text while SDL video is not initialised.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

namespace platform {

namespace {

class SdlClipboard : public Clipboard {
public:
    bool set_text(const std::string& text) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return false;
        return SDL_SetClipboardText(text.c_str()) == 0;
    }

    std::string get_text() override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() == SDL_FALSE)
            return {};
        char* text = SDL_GetClipboardText();
        if (text == nullptr)
            return {};
        std::string result(text);
        // SDL allocates the returned text, so it is copied into result before SDL_free releases
        // it.
        SDL_free(text);
        return result;
    }
};

} // namespace

Clipboard& system_clipboard()
{
    static SdlClipboard clipboard;
    return clipboard;
}

} // namespace platform
