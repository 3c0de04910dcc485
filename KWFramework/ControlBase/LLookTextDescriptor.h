#pragma once

#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/LookTextBox.h"
#include "KWFramework/ObjectBase/RCPtr.h"

namespace KW {

// Where a look places its label text, the part whose fill colours the text,
// and the font request. The font is never null: the constructor keeps its own
// copy of the given request, or a default request. Not interned. GUI thread
// only.
class LLookTextDescriptor : public virtual LRefCountedObject {
public:
    LLookTextDescriptor(const LookTextBox& textBox, const RCPtr<LVisualPartDescriptor>& textPart,
                        const LFontDescriptor* font);

    const LookTextBox& GetTextBox() const { return mTextBox; }
    const RCPtr<LVisualPartDescriptor>& GetTextPart() const { return mTextPart; }
    const RCPtr<LFontDescriptor>& GetFont() const { return mFont; }

    // The one process-wide marker that switches the text of a look off: an
    // all-zero box, no text part and the default font request.
    static const RCPtr<LLookTextDescriptor>& GetNoText();

    // Boxes equal, text parts both null or value-equal, fonts equal.
    bool IsEqual(const LLookTextDescriptor* other) const;
    // Box, then text part (null first), then font.
    static bool IsBefore(const LLookTextDescriptor* a, const LLookTextDescriptor* b);

    // The box's Base64 text, ':' and the text part's name; then ':' and the
    // font's text unless the font is the default request.
    WideString ToString() const override;

    ~LLookTextDescriptor() override;

private:
    LookTextBox mTextBox;
    RCPtr<LVisualPartDescriptor> mTextPart;
    RCPtr<LFontDescriptor> mFont;
};

} // namespace KW
