#pragma once

#include "KWFramework/Renderer/LRenderContextInfo.h"

#include <GL/gl.h>

#include <utility>

namespace Platform {
class GLWindowTarget;
}

namespace KW {

class LGLRenderer;

// A render context of the OpenGL renderer. A window context draws into the
// back buffer of its window, which must have been made for OpenGL; an
// offscreen context draws into the colour texture of a framebuffer object
// of the viewport's size, made at its first frame, whose origin is the
// bottom-left corner. The largest viewport is read from the driver when the
// context is made. GUI thread only.
class LGLRenderContextInfo : public LRenderContextInfo {
public:
    LGLRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen, LGLRenderer* renderer);
    ~LGLRenderContextInfo() override;

    std::pair<int, int> GetMaxSurfaceSize() const override { return {mMaxWidth, mMaxHeight}; }

    // The window's OpenGL side; null without a window or when the window
    // cannot draw with OpenGL.
    Platform::GLWindowTarget* GetGLTarget() const { return mTarget; }

    // The framebuffer object and its colour texture (0 until made).
    GLuint GetFramebuffer() const { return mFramebuffer; }
    GLuint GetSurfaceTexture() const { return mSurface; }
    GLuint GetScratchTexture() const { return mScratch; }
    // Makes (or remakes, at a new viewport size) the framebuffer of an
    // offscreen context; the renderer's context must be current. False when
    // the driver refuses it.
    bool PrepareSurface();
    // A texture of the surface's size for copies of it.
    GLuint PrepareScratch();

    void SetMaxViewport(int width, int height)
    {
        mMaxWidth = width;
        mMaxHeight = height;
    }
    bool HasFrame() const { return mHasFrame; }
    void SetHasFrame() { mHasFrame = true; }
    void ForgetRenderer() { mRenderer = nullptr; }
    // Deletes the framebuffer and its textures; the renderer's context must
    // be current.
    void DeleteSurface();

private:
    Platform::GLWindowTarget* mTarget = nullptr;
    LGLRenderer* mRenderer = nullptr;
    int mMaxWidth = 0;
    int mMaxHeight = 0;
    GLuint mFramebuffer = 0;
    GLuint mSurface = 0;
    GLuint mScratch = 0;
    int mSurfaceWidth = 0;
    int mSurfaceHeight = 0;
    bool mHasFrame = false;
};

} // namespace KW
