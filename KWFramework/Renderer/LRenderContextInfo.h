#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Renderer/RenderState.h"
#include "KWFramework/Utilities/Storage/RectList.h"
#include "KWFramework/Utilities/Storage/RectT.h"

#include <deque>
#include <utility>

namespace Platform {
class PresentTarget;
}

namespace KW {

// What a window context presents to; none for a context without a window.
using RenderWindow = Platform::PresentTarget*;

// A drawing target of a renderer with its current state and its stack of
// saved states. A window context is presented to its window at the end of
// each paint; an offscreen context (a control's render cache) never is.
// The window fills the dirty region before each paint. GUI thread only.
class LRenderContextInfo : public LRefCountedObject {
public:
    // The largest surface the context supports.
    virtual std::pair<int, int> GetMaxSurfaceSize() const = 0;

    RenderWindow GetWindow() const { return mWindow; }
    bool IsOffscreen() const { return mOffscreen; }
    RectList& GetDirtyRegion() { return mDirtyRegion; }
    const RectList& GetDirtyRegion() const { return mDirtyRegion; }
    const RectT<int>& GetViewport() const { return mViewport; }
    void SetViewport(const RectT<int>& viewport) { mViewport = viewport; }

    RenderState& GetState() { return mState; }
    const RenderState& GetState() const { return mState; }
    std::deque<RenderState>& GetSavedStates() { return mSavedStates; }
    const std::deque<RenderState>& GetSavedStates() const { return mSavedStates; }

protected:
    LRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen)
        : mWindow(window), mOffscreen(offscreen), mViewport(viewport)
    {
    }

private:
    RenderWindow mWindow = nullptr;
    bool mOffscreen = false;
    RectList mDirtyRegion;
    RectT<int> mViewport;
    RenderState mState;
    std::deque<RenderState> mSavedStates;
};

} // namespace KW
