/*
 * Implements font requests as plain values that can be copied, ordered and printed. IsEqual() and
 * IsBefore() both rest on CompareFonts(), so a new field has to be added there as well as in
 * Clone() and ToString().
 */
#include "KWFramework/ControlBase/LFontDescriptor.h"

#include "KWFramework/ControlBase/SkinNames.h"

namespace KW {

namespace {

template <class T>
int CompareValues(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareFonts(const LFontDescriptor& a, const LFontDescriptor& b)
{
    if (const int order = a.GetFamily().Compare(b.GetFamily()); order != 0)
        return order;
    if (const int order = CompareValues(a.GetStyle(), b.GetStyle()); order != 0)
        return order;
    if (const int order = CompareValues(a.GetSize(), b.GetSize()); order != 0)
        return order;
    // A size of 0 requests nothing, so the relative flag has nothing to act on and must not
    // separate two requests.
    if (a.GetSize() != 0.0f) {
        if (const int order = CompareValues(a.IsSizeRelative(), b.IsSizeRelative()); order != 0)
            return order;
    }
    if (const int order = a.GetDecoration().Compare(b.GetDecoration()); order != 0)
        return order;
    if (const int order = CompareValues(a.GetXOverflow(), b.GetXOverflow()); order != 0)
        return order;
    return CompareValues(a.GetYOverflow(), b.GetYOverflow());
}

} // namespace

LFontDescriptor::~LFontDescriptor() = default;

void LFontDescriptor::Create(RCPtr<LFontDescriptor>& font)
{
    font = new LFontDescriptor();
}

void LFontDescriptor::Clone(RCPtr<LFontDescriptor>& copy) const
{
    RCPtr<LFontDescriptor> font(new LFontDescriptor());
    font->mFamily = mFamily;
    font->mStyle = mStyle;
    font->mSize = mSize;
    font->mSizeIsRelative = mSizeIsRelative;
    font->mDecoration = mDecoration;
    font->mXOverflow = mXOverflow;
    font->mYOverflow = mYOverflow;
    // Assigned last, so that all fields have been read even if copy held the last reference to
    // this object.
    copy = font;
}

const LFontDescriptor& LFontDescriptor::GetDefault()
{
    // The handle itself is allocated and never deleted, so the reference stays valid while other
    // static objects are destroyed at exit.
    static const RCPtr<LFontDescriptor>* const font = new RCPtr<LFontDescriptor>(new LFontDescriptor());
    return **font;
}

bool LFontDescriptor::IsEqual(const LFontDescriptor& other) const
{
    // CompareValues() reports 0 for a NaN size against any other, since neither is less. This test
    // makes such a request unequal, even to itself.
    if (mSize != other.mSize)
        return false;
    return CompareFonts(*this, other) == 0;
}

bool LFontDescriptor::IsBefore(const LFontDescriptor& a, const LFontDescriptor& b)
{
    return CompareFonts(a, b) < 0;
}

WideString LFontDescriptor::ToString() const
{
    // A default request gives ":-1:0:0::-1:-1". The relative flag is printed at size 0 too, so
    // equal requests can have different texts.
    WideString text = mFamily;
    AppendText(text, u":");
    AppendInt(text, mStyle);
    AppendText(text, u":");
    AppendDouble20g(text, static_cast<double>(mSize));
    AppendText(text, u":");
    AppendInt(text, mSizeIsRelative ? 1 : 0);
    AppendText(text, u":");
    text.Append(mDecoration);
    AppendText(text, u":");
    AppendInt(text, mXOverflow);
    AppendText(text, u":");
    AppendInt(text, mYOverflow);
    return text;
}

} // namespace KW
