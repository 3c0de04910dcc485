/*
 * Collects the named items and control descriptors of one JSON document into ordered maps.
 * AddControlDescriptor enters a descriptor and the looks of its skin; once the wanted looks are
 * in, CollectReferencedItems follows them to the lists, parts and colorizers they use. The maps
 * are filled by emplace, which leaves the first object in place when its key comes again.
 */
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionContext.h"

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"

namespace KW {
namespace {

template <class Map, class Pointer>
void Enter(Map& map, const WideString& name, const Pointer& object)
{
    map.emplace(name, object);
}

void EnterPart(std::map<WideString, RCPtr<LVisualPartDescriptor>>& parts, const RCPtr<LVisualPartDescriptor>& part)
{
    // A look's client or text placement may hold no part, and then nothing is entered.
    if (part)
        parts.emplace(part->GetName(), part);
}

} // namespace

JsonDescriptionContext::JsonDescriptionContext(std::u16string location) : location(std::move(location)) {}

JsonDescriptionContext::~JsonDescriptionContext() = default;

void JsonDescriptionContext::ClearNameMaps()
{
    colorizerMap.clear();
    partMap.clear();
    nonClientListMap.clear();
    lookMap.clear();
}

void JsonDescriptionContext::AddLooks(const LRCPtrArray<LLookDescriptor>& looks)
{
    for (std::uint32_t i = 0; i < looks.GetCount(); ++i) {
        const RCPtr<LLookDescriptor>& look = looks.GetAt(i);
        // The name comes from the base look, so an entry without one has no key and is passed
        // over.
        if (look && look->GetBaseLook())
            lookMap.emplace(look->GetBaseLook()->GetName(), look);
    }
}

bool JsonDescriptionContext::AddControlDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkin();
    SkinKey key{skin->GetSkinIdentifier()->GetClassName(), skin->GetSkinIdentifier()->GetSkinName(), {}};
    const StringArray& suffixes = skin->GetSuffixes();
    for (std::uint32_t i = 0; i < suffixes.GetCount(); ++i)
        key.suffixes.push_back(suffixes.GetAt(i));
    // A second descriptor with the same class, skin name and suffixes is refused here, before the
    // looks of its skin are entered.
    if (!controlMap.emplace(std::move(key), descriptor).second)
        return false;
    if (skin->GetLooks())
        AddLooks(*skin->GetLooks());
    return true;
}

// The three passes must run in this order: looks add lists and parts, lists add the parts docked
// in them, and parts add colorizers. Each map is thus complete before it is walked, and no pass
// adds to the map it is walking.
void JsonDescriptionContext::CollectReferencedItems()
{
    for (const auto& [name, entry] : lookMap) {
        if (!entry || !entry->GetBaseLook())
            continue;
        const RCPtr<LLookDescriptorBase>& look = entry->GetBaseLook();
        if (look->GetClientPart())
            EnterPart(partMap, look->GetClientPart()->GetPart());
        if (look->GetNonClientList())
            Enter(nonClientListMap, look->GetNonClientList()->GetName(), look->GetNonClientList());
        if (look->GetText())
            EnterPart(partMap, look->GetText()->GetTextPart());
    }
    for (const auto& [name, list] : nonClientListMap) {
        if (!list)
            continue;
        const ConstRCPtrArray<LDockedPart>& docked = list->GetParts();
        for (std::uint32_t i = 0; i < docked.GetCount(); ++i) {
            const ConstRCPtr<LDockedPart>& part = docked.GetAt(i);
            if (part)
                EnterPart(partMap, part->GetPart());
        }
    }
    for (const auto& [name, part] : partMap) {
        if (part && part->GetColorizer())
            colorizerMap.emplace(part->GetColorizer()->GetName(), part->GetColorizer());
    }
}

} // namespace KW
