#pragma once
// What an OpenGL renderer says of the card behind it, for the video-card tester's identity.
#include <string>

namespace platform {

class RenderDevice;

struct GlIdentity {
    std::string vendor;    // GL_VENDOR
    std::string renderer;  // GL_RENDERER
    std::string version;   // GL_VERSION
    std::string library;   // the shared library providing glGetString; empty when not known
};

// False unless the device draws through OpenGL with its context current (the renderer's own, on the
// main thread).
bool gl_identity(const RenderDevice& device, GlIdentity& out);

// Whether a renderer's name (GL_VENDOR, GL_RENDERER or SDL's renderer name) is that of one that
// rasterises on the processor: Mesa's llvmpipe, softpipe and swrast, SwiftShader, Windows' GDI
// generic, SDL's software renderer.
bool is_software_rasteriser(const std::string& name);

} // namespace platform
