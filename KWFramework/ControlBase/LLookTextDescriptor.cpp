/*
 * Holds a look's text box, text part and font request, and gives them equality, a strict order and
 * a text form. IsEqual and IsBefore go through the same fields in the same sequence, box first,
 * and both accept null arguments. The font is copied on construction, so later changes to the
 * caller's request do not reach this object.
 */
#include "KWFramework/ControlBase/LLookTextDescriptor.h"

namespace KW {

LLookTextDescriptor::LLookTextDescriptor(const LookTextBox& textBox, const RCPtr<LVisualPartDescriptor>& textPart,
                                         const LFontDescriptor* font)
    : mTextBox(textBox), mTextPart(textPart)
{
    if (font != nullptr)
        font->Clone(mFont);
    else
        LFontDescriptor::Create(mFont);
}

LLookTextDescriptor::~LLookTextDescriptor() = default;

const RCPtr<LLookTextDescriptor>& LLookTextDescriptor::GetNoText()
{
    // Built on the first call and never deleted, so the returned reference stays valid even while
    // other static objects are destroyed at exit.
    static const RCPtr<LLookTextDescriptor>* const marker =
        new RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(LookTextBox(), nullptr, nullptr));
    return *marker;
}

bool LLookTextDescriptor::IsEqual(const LLookTextDescriptor* other) const
{
    if (other == nullptr || !(mTextBox == other->mTextBox))
        return false;
    // Entered when at least one side has a text part; a part on one side only makes the two
    // unequal.
    if (mTextPart || other->mTextPart) {
        if (!mTextPart || !mTextPart->IsValueEqual(other->mTextPart.Get()))
            return false;
    }
    if (mFont || other->mFont) {
        if (!mFont || !other->mFont || !mFont->IsEqual(*other->mFont))
            return false;
    }
    return true;
}

bool LLookTextDescriptor::IsBefore(const LLookTextDescriptor* a, const LLookTextDescriptor* b)
{
    if (b == nullptr)
        return false;
    if (a == nullptr)
        return true;
    if (LookTextBox::IsBefore(a->mTextBox, b->mTextBox))
        return true;
    // Reached when a's box is not before b's. Unequal boxes then mean b comes first; only equal
    // boxes let the text part decide.
    if (!(a->mTextBox == b->mTextBox))
        return false;
    const LVisualPartDescriptor* partA = a->mTextPart.Get();
    const LVisualPartDescriptor* partB = b->mTextPart.Get();
    if (LVisualPartDescriptor::IsBefore(partA, partB))
        return true;
    if (LVisualPartDescriptor::IsBefore(partB, partA))
        return false;
    const LFontDescriptor* fontA = a->mFont.Get();
    const LFontDescriptor* fontB = b->mFont.Get();
    // A null font sorts first: null against a font gives true, while a font against null, or two
    // nulls, gives false.
    if (fontA == nullptr || fontB == nullptr)
        return fontA == nullptr && fontB != nullptr;
    return LFontDescriptor::IsBefore(*fontA, *fontB);
}

WideString LLookTextDescriptor::ToString() const
{
    WideString text = mTextBox.ToString();
    text.Append(WideString(u":"));
    // The colon above is written even without a text part, so a box with only a special font reads
    // as box, two colons, font.
    if (mTextPart)
        text.Append(mTextPart->GetName());
    if (mFont && !mFont->IsEqual(LFontDescriptor::GetDefault())) {
        text.Append(WideString(u":"));
        text.Append(mFont->ToString());
    }
    return text;
}

} // namespace KW
