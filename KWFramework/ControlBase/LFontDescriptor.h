#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// How text wider or taller than its box is handled; -1 means not requested.
enum TextOverflow : std::int32_t {
    kOverflowNotRequested = -1,
    kOverflowClip = 0,
    kOverflowExpand = 1,
    kOverflowWrap = 2,
};

// Font style bits.
enum FontStyleBits : std::int32_t {
    kFontStyleNotRequested = -1,
    kFontBold = 1,
    kFontItalic = 2,
    kFontUnderline = 4,
    kFontStrikeOut = 8,
};

// A font request: each element optional. A default request asks for
// nothing: empty family, style -1, size 0, absolute size, no decoration,
// both overflows -1. Requests are plain values, not interned: each holder
// keeps its own object. GUI thread only.
class LFontDescriptor : public virtual LRefCountedObject {
public:
    LFontDescriptor() = default;

    // A new default request.
    static void Create(RCPtr<LFontDescriptor>& font);
    // A new request with all fields copied.
    void Clone(RCPtr<LFontDescriptor>& copy) const;

    // The process-wide default request, the reference for "no font".
    static const LFontDescriptor& GetDefault();

    const WideString& GetFamily() const { return mFamily; }
    void SetFamily(const WideString& family) { mFamily = family; }
    std::int32_t GetStyle() const { return mStyle; }
    void SetStyle(std::int32_t style) { mStyle = style; }
    // In points; 0 means not requested and sizes below 1 are ignored when a
    // font is resolved.
    float GetSize() const { return mSize; }
    void SetSize(float size) { mSize = size; }
    // When set, the size is a factor applied to the inherited size.
    bool IsSizeRelative() const { return mSizeIsRelative; }
    void SetSizeRelative(bool relative) { mSizeIsRelative = relative; }
    // A decoration word that skin files carry; only compared and printed.
    const WideString& GetDecoration() const { return mDecoration; }
    void SetDecoration(const WideString& decoration) { mDecoration = decoration; }
    std::int32_t GetXOverflow() const { return mXOverflow; }
    void SetXOverflow(std::int32_t overflow) { mXOverflow = overflow; }
    std::int32_t GetYOverflow() const { return mYOverflow; }
    void SetYOverflow(std::int32_t overflow) { mYOverflow = overflow; }

    // All fields equal; the relative flag counts only for a size other than 0.
    bool IsEqual(const LFontDescriptor& other) const;
    // Family (ordinal), style, size, relative flag (size not 0), decoration,
    // x overflow, y overflow.
    static bool IsBefore(const LFontDescriptor& a, const LFontDescriptor& b);

    // "%s:%d:%.20g:%d:%s:%d:%d" of family, style, size, relative flag,
    // decoration, x overflow and y overflow.
    WideString ToString() const override;

    ~LFontDescriptor() override;

private:
    WideString mFamily;
    std::int32_t mStyle = kFontStyleNotRequested;
    float mSize = 0.0f;
    bool mSizeIsRelative = false;
    WideString mDecoration;
    std::int32_t mXOverflow = kOverflowNotRequested;
    std::int32_t mYOverflow = kOverflowNotRequested;
};

} // namespace KW
