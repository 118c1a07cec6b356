#include "platform/Screen.h"

namespace platform {

struct Screen::Impl {};

std::unique_ptr<Screen> Screen::open(WindowHandle, std::int32_t, std::int32_t, const PixelFormat&, bool,
                                     std::string& error, Result& result)
{
    error = "not built yet";
    result = kErrUnsupported;
    return nullptr;
}
Screen::Screen(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Screen::~Screen() = default;
std::int32_t Screen::refresh_hz() const { return 0; }
bool Screen::accelerated() const { return false; }
bool Screen::vsync() const { return false; }
std::int32_t Screen::logical_width() const { return 0; }
std::int32_t Screen::logical_height() const { return 0; }
bool Screen::present(Surface&, const SurfaceRect&, const SurfaceRect&, const CursorPicture*) { return false; }
bool Screen::represent(const CursorPicture*) { return false; }
bool Screen::lost() const { return true; }
bool Screen::read_pixels(std::vector<std::uint32_t>&, std::int32_t&, std::int32_t&) { return false; }

} // namespace platform
