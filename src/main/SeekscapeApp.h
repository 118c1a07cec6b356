#pragma once
// The game's application while the wrapper's and the game's own are not built: the framework
// application set up for Seekscape, whose first window shows what is not built yet.
#include <string>

#include "framework/app/ZestAppBase.h"

namespace Zest {
class Dialog;
}

namespace velko::game {

class SeekscapeApp : public Zest::ZestAppBase {
public:
    // The id of the notice dialog.
    static constexpr int kNoticeDialogId = 1;

    // 1024 x 768, the product's names and title.
    SeekscapeApp();

    // Opens the notice (a dialog without buttons) saying what the program cannot do yet.
    Zest::Dialog* ShowNotice();
};

// The notice's text: what is missing, as the README lists it.
std::u16string not_built_yet_text();

} // namespace velko::game
