// Message boxes, the screensaver's error log, web addresses and the system description.
#include "framework/app/ZestAppBase.h"

namespace Zest {

int ZestAppBase::ShowMessageBox(const std::u16string& text, const std::u16string& caption, std::uint32_t type)
{
    (void)text;
    (void)caption;
    (void)type;
    return 1;
}

int ZestAppBase::ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t type)
{
    (void)text;
    (void)caption;
    (void)type;
    return 1;
}

void ZestAppBase::LogScreensaverError(const std::string& text) { (void)text; }
void ZestAppBase::UrlOpenFailed(const std::string& url) { (void)url; }
void ZestAppBase::UrlOpenSucceeded(const std::string& url) { (void)url; }

bool ZestAppBase::OpenUrl(const std::string& url, bool quitAfterOpening)
{
    (void)url;
    (void)quitAfterOpening;
    return false;
}

std::string ZestAppBase::BuildSystemInfo() { return std::string(); }

} // namespace Zest
