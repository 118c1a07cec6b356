/*
 * Asks an SDL renderer's OpenGL context for its vendor, renderer and version strings and for the
 * shared library that supplies glGetString, and recognises the names of renderers that rasterise
 * on the processor. gl_identity looks up glGetString only after it has checked that the renderer
 * is an OpenGL one with a current context, then reads each string through gl_text.
 */
#include "platform/GlIdentity.h"

#include <SDL.h>
#include <dlfcn.h>

#include "platform/RenderDevice.h"

namespace platform {

namespace {

constexpr unsigned kGlVendor = 0x1F00;
constexpr unsigned kGlRenderer = 0x1F01;
constexpr unsigned kGlVersion = 0x1F02;

using GetString = const unsigned char* (*)(unsigned);

std::string gl_text(GetString get, unsigned name)
{
    // A null answer from glGetString becomes an empty string, so std::string is never built from
    // null.
    const unsigned char* text = get(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

bool gl_identity(const RenderDevice& device, GlIdentity& out)
{
    // SDL's OpenGL renderers are "opengl" and "opengles2"; the others have no context to ask.
    if (device.caps().name.rfind("opengl", 0) != 0 || SDL_GL_GetCurrentContext() == nullptr)
        return false;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get == nullptr)
        return false;
    out.vendor = gl_text(get, kGlVendor);
    out.renderer = gl_text(get, kGlRenderer);
    out.version = gl_text(get, kGlVersion);
    Dl_info info{};
    // dladdr maps the function's address back to the file that holds it; when it fails or names no
    // file, library stays empty.
    out.library = dladdr(reinterpret_cast<void*>(get), &info) != 0 && info.dli_fname != nullptr
                      ? std::string(info.dli_fname) : std::string();
    return true;
}

bool is_software_rasteriser(const std::string& name)
{
    static const char* const kSoftwareNames[] = {"llvmpipe", "softpipe",    "swrast",
                                                 "software rasterizer", "gdi generic", "swiftshader"};
    // Lowered in ASCII only, so the match does not depend on the locale: "SwiftShader Device"
    // becomes "swiftshader device", which contains "swiftshader".
    std::string lower;
    for (const char c : name)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* software : kSoftwareNames)
        if (lower.find(software) != std::string::npos)
            return true;
    // SDL's own software renderer is named just that.
    const auto first = lower.find_first_not_of(" \t\r\n");
    const auto last = lower.find_last_not_of(" \t\r\n");
    // Only the whole trimmed name counts here: " Software\n" matches, while "software renderer"
    // matches nothing.
    return first != std::string::npos && lower.substr(first, last - first + 1) == "software";
}

} // namespace platform
