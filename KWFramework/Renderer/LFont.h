#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace KW {

// A font as the skin model, the controls and the renderers share it: a
// family, a size in points and style bits (1 bold, 2 italic, 4 underline,
// 8 strikeout), with its height, ascent and descent measured once by the
// application's measurement renderer. Fonts are interned: GetFont gives the
// one font for a family (compared ignoring case), size and style, and every
// font lives for the rest of the run. GUI thread only; nothing here locks.
class LFont : public virtual LRefCountedObject {
public:
    static RCPtr<LFont> GetFont(const WideString& family, float size, std::int32_t style);
    // The index of the cached font, or -1.
    static int FindFont(const WideString& family, float size, std::int32_t style);
    static int GetUniqueID(const ConstRCPtr<LFont>& font) { return font != nullptr ? font->mUniqueId : 0; }

    // Whether a family is installed, compared ignoring case with the
    // installed fonts' full names ("Montserrat Regular" is also known as
    // "Montserrat"). The installed names are read once per run.
    static bool EnumerateFamilies(const WideString& family);
    // Where the installed names come from: by default the font system's
    // fonts that cover Latin text. Setting a source forgets the names read.
    using FamilySource = std::function<std::vector<WideString>()>;
    static void SetFamilySource(FamilySource source);
    // The number of times the installed names were read.
    static int GetFamilyEnumerationCount();
    // The installed font families that cover Latin text, each once, sorted
    // by UTF-16 code units; read once per run (Platform::GetFontFamilies,
    // whose source tests replace with Platform::SetFontFamilySource).
    static std::vector<WideString> GetFamilyNames();

    const WideString& GetFamily() const { return mFamily; }
    float GetSize() const { return mSize; }
    std::int32_t GetStyle() const { return mStyle; }

    // Measured on the first call of any of the three; without a
    // measurement renderer they stay unmeasured and give 0.
    int GetHeight() const;
    int GetAscent() const;
    int GetDescent() const;

    KWRESULT ReleaseInternalReferences() override;

private:
    LFont(const WideString& family, float size, std::int32_t style, int uniqueId)
        : mFamily(family), mSize(size), mStyle(style), mUniqueId(uniqueId)
    {
    }
    void Measure() const;

    WideString mFamily;
    float mSize = 0.0f;
    std::int32_t mStyle = 0;
    mutable int mHeight = -1;
    mutable int mAscent = 0;
    mutable int mDescent = 0;
    int mUniqueId = 0;
};

} // namespace KW
