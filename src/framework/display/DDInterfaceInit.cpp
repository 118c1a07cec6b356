// Display initialisation: surfaces, the presenter, geometry, refresh rate and the screen image.
#include "framework/display/DDInterface.h"


namespace Zest {

bool gD3DDrawingFailed = false;

std::string DDInterface::ResultCodeName(int code)
{
    switch (code) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

bool DDInterface::AspectIsNarrower(const Ratio& a, const Ratio& b)
{
    (void)a;
    (void)b;
    return false;
}

bool DDInterface::RunVideoCardTest(platform::WindowHandle)
{
    return false;
}

int DDInterface::Init(platform::WindowHandle window, bool windowed)
{
    (void)window;
    (void)windowed;
    return RESULT_DD_CREATE_FAIL;
}

void DDInterface::CreateScreenImage(bool videoMemory)
{
    mScreenInVideoMemory = videoMemory;
}

} // namespace Zest
