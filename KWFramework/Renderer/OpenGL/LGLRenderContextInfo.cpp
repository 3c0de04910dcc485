// Ties a viewport to where it is drawn: a window's GL side, or a framebuffer object with a colour
// texture. PrepareSurface makes or resizes that framebuffer, PrepareScratch adds a texture of
// equal size, and DeleteSurface frees all three and zeroes their names, which marks them as not
// made.
#define GL_GLEXT_PROTOTYPES 1
#include "KWFramework/Renderer/OpenGL/LGLRenderContextInfo.h"

#include "KWFramework/Renderer/OpenGL/LGLRenderer.h"
#include "KWFramework/Renderer/OpenGL/TextureImage.h"
#include "Platform/Graphics/GLWindowTarget.h"
#include "Platform/Graphics/PresentTarget.h"

#include <GL/glext.h>

namespace KW {

LGLRenderContextInfo::LGLRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                           LGLRenderer* renderer)
    : LRenderContextInfo(viewport, window, offscreen), mRenderer(renderer)
{
    if (window != nullptr)
        mTarget = dynamic_cast<Platform::GLWindowTarget*>(window);
}

// A living renderer makes its GL context current before it deletes the surface. Once the renderer
// has gone, it has already called DeleteSurface if it could.
LGLRenderContextInfo::~LGLRenderContextInfo()
{
    if (mRenderer != nullptr)
        mRenderer->ForgetContext(*this);
    else
        DeleteSurface();
}

void LGLRenderContextInfo::DeleteSurface()
{
    if (mFramebuffer != 0)
        glDeleteFramebuffers(1, &mFramebuffer);
    if (mSurface != 0)
        glDeleteTextures(1, &mSurface);
    if (mScratch != 0)
        glDeleteTextures(1, &mScratch);
    mFramebuffer = mSurface = mScratch = 0;
    mSurfaceWidth = mSurfaceHeight = 0;
    DrainGLErrors();
}

namespace {

GLuint MakeSurfaceTexture(int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete; nearest filtering needs only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

} // namespace

bool LGLRenderContextInfo::PrepareSurface()
{
    const RectT<int>& viewport = GetViewport();
    const int width = viewport.width;
    const int height = viewport.height;
    // A maximum of 0 means that the driver's limit is not known yet, so it is not tested.
    if (width <= 0 || height <= 0 || (mMaxWidth > 0 && (width > mMaxWidth || height > mMaxHeight)))
        return false;
    if (mFramebuffer != 0 && width == mSurfaceWidth && height == mSurfaceHeight)
        return true;
    DeleteSurface();
    DrainGLErrors();
    mSurface = MakeSurfaceTexture(width, height);
    glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mSurface, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindTexture(GL_TEXTURE_2D, 0);
    DrainGLErrors();
    if (!complete) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        DeleteSurface();
        return false;
    }
    mSurfaceWidth = width;
    mSurfaceHeight = height;
    // A new surface starts transparent.
    glDisable(GL_SCISSOR_TEST);
    // glClear obeys the scissor, so with the test on, an earlier clip would leave undefined pixels
    // around it.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    return true;
}

// Returns 0 while there is no surface. DeleteSurface drops the scratch too, so its size follows
// the surface's.
GLuint LGLRenderContextInfo::PrepareScratch()
{
    if (mScratch == 0 && mSurfaceWidth > 0)
        mScratch = MakeSurfaceTexture(mSurfaceWidth, mSurfaceHeight);
    return mScratch;
}

} // namespace KW
