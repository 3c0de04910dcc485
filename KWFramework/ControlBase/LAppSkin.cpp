/*
 * Builds application skins and keeps their top-level descriptors keyed by the skin's name text.
 * MakeAppSkin fills the skin's own list and then makes the skin known to each descriptor in it,
 * while SetName renews the identifiers whenever the name changes. Null entries may stand in the
 * list and are passed over by both.
 */
#include "KWFramework/ControlBase/LAppSkin.h"

#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"

namespace KW {

LAppSkin::LAppSkin(const AppSkinName& name, const RCPtr<LFontDescriptor>& font, const RCPtr<LStringTable>& table)
    : mName(name), mFontRCPtr(font), mStringTableRCPtr(table)
{
}

LAppSkin::~LAppSkin() = default;

void LAppSkin::SetFont(const RCPtr<LFontDescriptor>& font)
{
    mFontRCPtr = font;
}

void LAppSkin::SetName(const AppSkinName& name)
{
    mName = name;
    // Read only after mName is replaced, so that the identifiers below are built from the new
    // text.
    const WideString nameText = GetNameText();
    for (std::uint32_t i = 0; i < mControlDescriptors.GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& descriptor = mControlDescriptors.GetAt(i);
        if (!descriptor)
            continue;
        if (const RCPtr<LControlIdentifier> identifier =
                MakeControlIdentifier(WideString(), nameText, descriptor->GetInstanceName()))
            descriptor->SetIdentifier(identifier);
    }
}

RCPtr<LControlIdentifier> LAppSkin::GetRootIdentifier() const
{
    return MakeControlIdentifier(WideString(kAppOwnerClass), GetNameText(), WideString(kRootInstanceName));
}

RCPtr<LAppSkin> MakeAppSkin(const AppSkinName& name, const RCPtr<LFontDescriptor>& font,
                            const RCPtr<LStringTable>& table, const RCPtrArray<LControlDescriptor>& descriptors)
{
    RCPtr<LAppSkin> skin(new LAppSkin(name, font, table));
    RCPtrArray<LControlDescriptor>& list = skin->GetControlDescriptors();
    for (std::uint32_t i = 0; i < descriptors.GetCount(); ++i)
        list.Add(descriptors.GetAt(i));
    // A second pass, so that the skin's list is complete before the first descriptor learns its
    // owner.
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i))
            list.GetAt(i)->SetOwnerAppSkin(skin.Get());
    return skin;
}

} // namespace KW
