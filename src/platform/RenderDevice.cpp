#include "platform/RenderDevice.h"

namespace platform {

std::unique_ptr<RenderDevice> screen_render_device(Screen& screen)
{
    (void)screen;
    return nullptr;
}

std::unique_ptr<RenderDevice> software_render_device(std::int32_t width, std::int32_t height, std::string& error)
{
    (void)width;
    (void)height;
    error = "no software renderer yet";
    return nullptr;
}

} // namespace platform
