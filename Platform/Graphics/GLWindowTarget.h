#pragma once

#include <functional>
#include <string>

namespace Platform {

// What the OpenGL renderer needs of a window made for OpenGL (a window's
// PresentTarget may also be one of these): its rendering contexts, made on
// the window and made current on it, and what the driver offers. Contexts
// are opaque handles. Failures leave their reason in GetGLError. GUI thread
// only.
class GLWindowTarget {
public:
    virtual ~GLWindowTarget() = default;

    // Whether the window was made for OpenGL; the other calls fail when not.
    virtual bool IsOpenGL() const = 0;
    // A new context on the window (compatibility profile); null on failure.
    virtual void* CreateGLContext() = 0;
    virtual void DeleteGLContext(void* context) = 0;
    // Makes the context current on this window; false on failure.
    virtual bool MakeGLCurrent(void* context) = 0;
    // No context is current afterwards.
    virtual void ReleaseGLCurrent() = 0;
    // Whether the current context draws to a back buffer.
    virtual bool IsGLDoubleBuffered() const = 0;
    // Whether the current context's driver offers the extension.
    virtual bool HasGLExtension(const char* name) const = 0;
    virtual void* GetGLProcAddress(const char* name) const = 0;
    // The reason of the last failure, as the window system words it.
    virtual std::string GetGLError() const = 0;
    // What showing the last frame again runs (the renderer's copy of its
    // back buffer to the front); none by default.
    virtual void SetGLRepresent(std::function<void()> represent) = 0;
};

} // namespace Platform
