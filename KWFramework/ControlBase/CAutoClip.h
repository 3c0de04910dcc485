#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Renderer/LStencil.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectT.h"

#include <cstdint>

namespace KW {

// What CAutoClip pushes: flavor 0 a copy of the current state, 1 a clipped
// state (extent, clip, stencil, relative flag), 2 a translated state.
struct ClipRecord {
    std::int32_t flavor = 0;
    RectT<double> extent;
    RectT<double> clip;
    RCPtr<LStencil> stencil;
    bool relative = true;
    PointT<double> offset;

    static ClipRecord Copy() { return ClipRecord{}; }
    static ClipRecord Clip(const RectT<double>& extent, const RectT<double>& clip,
                           const RCPtr<LStencil>& stencil = nullptr, bool relative = true)
    {
        ClipRecord record;
        record.flavor = 1;
        record.extent = extent;
        record.clip = clip;
        record.stencil = stencil;
        record.relative = relative;
        return record;
    }
    static ClipRecord Translate(const PointT<double>& offset)
    {
        ClipRecord record;
        record.flavor = 2;
        record.offset = offset;
        return record;
    }
};

// Pushes a render state for the lifetime of the object and pops it on the
// way out, also when drawing throws. Another flavor raises "Unknown
// PushClip flavor" and pushes nothing.
class CAutoClip {
public:
    CAutoClip(const RCPtr<LRenderer>& renderer, const ClipRecord& record);
    ~CAutoClip();
    CAutoClip(const CAutoClip&) = delete;
    CAutoClip& operator=(const CAutoClip&) = delete;

    // Multiplies the alpha of the pushed state.
    void MultiplyAlpha(float factor);

private:
    RCPtr<LRenderer> mRenderer;
};

} // namespace KW
