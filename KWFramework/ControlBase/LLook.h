#pragma once

#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LVisualPart.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Renderer/LFontText.h"
#include "KWFramework/Renderer/LStencil.h"
#include "KWFramework/Utilities/Storage/PointT.h"
#include "KWFramework/Utilities/Storage/RectList.h"
#include "KWFramework/Utilities/Storage/RectT.h"

#include <cstdint>
#include <vector>

namespace KW {

class LBitmap;
class LDockedPart;
class LFont;
class LNonClientList;
class LRenderer;

// The appearance of a control in one visual state: a client part over the
// client rectangle, the non-client parts of a non-client list around or
// over it, an optional overlay part, and the label text in the colour of a
// text part. A look is laid out for one size and scale at a time and draws
// in three passes (client, non-client, text), each clipped to the dirty
// region and to the look's mask.
//
// A text part that is an image or a gradient cannot colour text: such a
// look draws no text, and is named once in the debug log. GUI thread only.
class LLook : public virtual LRefCountedObject {
public:
    static RCPtr<LLook> Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap);

    virtual KWRESULT DrawBackground(const RCPtr<LRenderer>& renderer, const RectList& dirty);
    virtual KWRESULT DrawForeground(const RCPtr<LRenderer>& renderer, const RectList& dirty);
    // 1 when the look has no text.
    virtual KWRESULT DrawLabelText(const RCPtr<LRenderer>& renderer, const RectList& dirty,
                                   const PointT<double>& textOffset);

    KWRESULT SetDescriptor(const RCPtr<LLookDescriptor>& descriptor, bool wrap);
    bool SetSize(std::int32_t width, std::int32_t height);
    // 1 when unchanged, else 0 after a new layout.
    KWRESULT SetScale(float scale);
    bool SetFont(const RCPtr<LFont>& font);
    bool SetText(const WideString& text);
    // Null removes the overlay (1 when there was none).
    KWRESULT SetOverlay(const RCPtr<LBitmap>& image, std::int32_t resizeType, bool replacesClient);
    void SetTextPart(const RCPtr<LVisualPart>& part) { mTextPart = part; }
    // Switches word wrapping of the text.
    void SetWrap(bool wrap);

    // Packed ARGB; any colour with alpha 0 is transparent.
    std::uint32_t GetColorAtPoint(std::int32_t x, std::int32_t y) const;
    // Asked only of looks with text settings.
    RectT<float> GetTextRect(float width, float height) const;
    PointT<float> GetTextRelativeSize() const;

    const RCPtr<LLookDescriptor>& GetDescriptor() const { return mDescriptor; }
    // The text settings in effect; null when the look has no text.
    const LLookTextDescriptor* GetTextSettings() const;
    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    const RectT<std::int32_t>& GetClientRect() const { return mClientRect; }
    const std::vector<RectT<std::int32_t>>& GetNonClientRects() const { return mNonClientRects; }
    const std::vector<RCPtr<LVisualPart>>& GetNonClientParts() const { return mNonClientParts; }
    const RCPtr<LVisualPart>& GetClientPart() const { return mClientPart; }
    const RCPtr<LVisualPart>& GetOverlayPart() const { return mOverlayPart; }
    const RCPtr<LVisualPart>& GetTextPart() const { return mTextPart; }
    const RCPtr<LStencil>& GetStencil() const { return mStencil; }
    const RCPtr<LFontText>& GetTextLayout() const { return mTextLayout; }
    PointT<std::int32_t> GetTextPosition() const { return {mTextLeft, mTextTop}; }
    PointT<std::int32_t> GetTextBox() const { return {mBoxWidth, mBoxHeight}; }
    float GetScale() const { return mScale; }
    RectList& GetMask() { return mMask; }
    const RectList& GetMask() const { return mMask; }
    // The name the debug log uses for the look.
    WideString GetName() const;

private:
    LLook() = default;
    const LDockedPart* GetClientDockedPart() const;
    const LNonClientList* GetNonClientList() const;
    void Layout();
    // The dirty region as the look may draw it: cut to the mask.
    void GetDrawRegion(const RCPtr<LRenderer>& renderer, const RectList& dirty, RectList& region) const;
    template <class Draw>
    void ForEachPiece(const RCPtr<LRenderer>& renderer, const RectList& region, const RectT<double>& target,
                      Draw draw) const;

    RCPtr<LLookDescriptor> mDescriptor;
    RCPtr<LVisualPart> mTextPart;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    RectT<std::int32_t> mClientRect;
    std::vector<RectT<std::int32_t>> mNonClientRects;
    std::vector<RCPtr<LVisualPart>> mNonClientParts;
    RCPtr<LVisualPart> mClientPart;
    RCPtr<LVisualPart> mOverlayPart;
    bool mOverlayReplacesClient = false;
    RCPtr<LStencil> mStencil;
    RCPtr<LFontText> mTextLayout;
    std::int32_t mTextLeft = 0;
    std::int32_t mTextTop = 0;
    RectList mMask;
    float mScale = 1.0f;
    // What the text layout was last given.
    bool mWrap = false;
    std::int32_t mBoxWidth = 0;
    std::int32_t mBoxHeight = 0;
    float mXAlignment = 0.0f;
    float mYAlignment = 0.0f;
};

} // namespace KW
