// The system clipboard over SDL: usable only while video runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/Clipboard.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

TEST(Clipboard, CannotBeOpenedWithoutVideo)
{
    // Video must not be running yet; then set_text fails and get_text gives an empty string.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    platform::Clipboard& clipboard = platform::system_clipboard();
    EXPECT_FALSE(clipboard.set_text("text"));
    EXPECT_EQ(clipboard.get_text(), "");
}

TEST(Clipboard, KeepsUtf8TextWhileVideoRuns)
{
    // The dummy driver lets video start with no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    platform::Clipboard& clipboard = platform::system_clipboard();
    const std::string text = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // "Привет"
    EXPECT_TRUE(clipboard.set_text(text));
    EXPECT_EQ(clipboard.get_text(), text);
    // Video is shut down again, leaving the clipboard as unusable as the other test expects to
    // find it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

} } // namespace
