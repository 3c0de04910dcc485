#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/DescriptorPath.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include <algorithm>

namespace KW {

std::int32_t SkinUtils::GetSkinNames(const WideString& className, StringArray& names)
{
    names.RemoveAll();
    std::vector<WideString> sorted;
    const std::uint32_t count = LSkinDescriptor::GetRegisteredCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const RCPtr<LSkinDescriptor>& skin = LSkinDescriptor::GetRegistered(i);
        if (!skin || !(skin->GetClassName() == className))
            continue;
        const WideString& name = skin->GetSkinName();
        const auto place = std::lower_bound(sorted.begin(), sorted.end(), name);
        if (place == sorted.end() || !(*place == name))
            sorted.insert(place, name);
    }
    for (const WideString& name : sorted)
        names.Add(name);
    return static_cast<std::int32_t>(names.GetCount());
}

RCPtr<LSkinDescriptor> SkinUtils::SetControlDescriptorSkin(const WideString& className, const WideString& skinName)
{
    const RCPtr<LSkinIdentifier> identifier = MakeSkinIdentifier(className, skinName);
    // The skin as it is kept: a control that takes it must be saved where
    // the skin is, in its file of its own under its suffixes when it has one,
    // or one skin name would be two skins. The clone shares the sub-controls,
    // which keep theirs; it takes the skin's own storage, which Clone leaves
    // out.
    const RCPtr<LSkinDescriptor> registered = FindSkinAsKept(identifier.Get());
    if (!registered)
        return RCPtr<LSkinDescriptor>();
    RCPtr<LSkinDescriptor> copy = registered->Clone(WideString(), false);
    copy->CopyStorage(*registered);
    return copy;
}

namespace {

void CollectOfClass(const RCPtr<LControlDescriptor>& descriptor, const WideString& className,
                    RCPtrArray<LControlDescriptor>& list, DescriptorPath& path)
{
    if (!descriptor)
        return;
    if (descriptor->GetClassName() == className) {
        list.Add(descriptor);
        return;
    }
    const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkin();
    // A list shared by several skins is the same descriptors each time: it
    // is walked once.
    if (!skin || !skin->GetSubControls() || !path.Enter(skin->GetSubControls().Get()))
        return;
    const SubControlList& children = *skin->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        CollectOfClass(children.GetAt(i), className, list, path);
    path.Leave();
}

} // namespace

void SkinUtils::CollectControlDescriptorsOfClass(const RCPtr<LControlDescriptor>& descriptor,
                                                 const WideString& className, RCPtrArray<LControlDescriptor>& list)
{
    DescriptorPath path;
    CollectOfClass(descriptor, className, list, path);
}

std::string SkinUtils::ReplaceDotsAndDashes(const std::string& text)
{
    std::string copy = text;
    const std::string set = ".-";
    std::int32_t index = FindFirstOf(copy, set, 0);
    while (index >= 0) {
        copy[static_cast<std::size_t>(index)] = '_';
        index = FindFirstOf(copy, set, static_cast<std::size_t>(index));
    }
    return copy;
}

std::int32_t SkinUtils::FindFirstOf(const std::string& text, const std::string& set, std::size_t start)
{
    const std::size_t found = text.find_first_of(set, start);
    return found == std::string::npos ? -1 : static_cast<std::int32_t>(found);
}

} // namespace KW
