#pragma once

#include "KWFramework/ControlBase/DockedPartLayout.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/RectT.h"

#include <cstdint>

namespace KW {

template <class T>
class SkinRegistry;

// One visual part placed in a rectangle by offsets from some of its edges,
// with an optional fixed width or height. Docked parts are interned in one
// process-wide registry (MakeDockedPart): equal ones, the same descriptor
// object with an equal layout, are one object. The registry's reference is
// internal; the last outside release removes the docked part. A docked part
// may lack a part descriptor (readers of stored lists make such entries):
// it prints an empty part name and is placed as if its part were 0 by 0.
// GUI thread only.
class LDockedPart : public virtual LRefCountedObject {
public:
    LDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPartLayout& layout);

    const RCPtr<LVisualPartDescriptor>& GetPart() const { return mPart; }
    const DockedPartLayout& GetLayout() const { return mLayout; }

    // The same descriptor object and equal layouts.
    bool IsEqual(const LDockedPart* other) const;
    // Part descriptors (null first), then layouts.
    static bool IsBefore(const LDockedPart* a, const LDockedPart* b);

    // The rectangle the part covers in a width by height rectangle at the
    // given scale; every product with the scale is truncated toward zero.
    RectT<std::int32_t> GetPlacement(std::int32_t width, std::int32_t height, float scale) const;

    // The layout text, ':' and the part descriptor's name.
    WideString ToString() const override;
    KWRESULT ReleaseInternalReferences() override;

    static std::uint32_t GetRegisteredCount();

    ~LDockedPart() override;

private:
    friend class SkinRegistry<LDockedPart>;

    RCPtr<LVisualPartDescriptor> mPart;
    DockedPartLayout mLayout;
};

// The registered docked part with the same descriptor object and an equal
// layout, or a new one entered in the registry. Never null.
RCPtr<LDockedPart> MakeDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPartLayout& layout);

} // namespace KW
