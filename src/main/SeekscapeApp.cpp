#include "main/SeekscapeApp.h"

#include "framework/widgets/Dialog.h"

namespace velko::game {

SeekscapeApp::SeekscapeApp()
{
    mWidth = 1024;
    mHeight = 768;
    mCompanyName = "Velko";
    mProductName = "Seekscape";
    // The settings file lies in the configuration folder's Velko/Seekscape/.
    mRegistryKey = mCompanyName + "\\" + mProductName;
    mTitle = u"Seekscape";
}

Zest::Dialog* SeekscapeApp::ShowNotice()
{
    Zest::Dialog* notice = NewDialog(kNoticeDialogId, false, u"Seekscape is not playable yet",
                                     not_built_yet_text(), u"Close the window to end.",
                                     Zest::Dialog::BUTTONS_NONE);
    // A list reads better from the left.
    notice->mBodyJustify = -1;
    AddDialog(kNoticeDialogId, notice);
    return notice;
}

std::u16string not_built_yet_text()
{
    return u"This build reads the demo game's data and opens its window, but it has no menus and no "
           u"game screens yet.\n"
           u"Not yet there:\n"
           u"- 3D drawing: the software path draws everything;\n"
           u"- the menus and game screens, so nothing plays a sound or music yet;\n"
           u"- the screens of the campaign manager, so no player is created and no level is played;\n"
           u"- the crash-report upload and input recording.";
}

} // namespace velko::game
