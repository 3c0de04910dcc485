#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

namespace KW {

class LLookDescriptorBase;
class LNonClientList;
class LVisualPartDescriptor;

// What the skin model asks of the storage that the current application
// description came from: single looks, non-client lists and parts loaded on
// demand by name, and the names of the stored items. The control factory
// answers for its storage back end and is made the current source while it
// owns a description; with no current source nothing is stored, so loads find
// nothing and the name lists are empty. GUI thread only.
class ISkinItemSource {
public:
    virtual ~ISkinItemSource() = default;

    // Each sets the out pointer to the loaded item, or null when it is not
    // stored.
    virtual KWRESULT LoadLook(RCPtr<LLookDescriptorBase>& look, const WideString& name) = 0;
    virtual KWRESULT LoadNonClientList(RCPtr<LNonClientList>& list, const WideString& name) = 0;
    virtual KWRESULT LoadPart(RCPtr<LVisualPartDescriptor>& part, const WideString& name) = 0;

    virtual KWRESULT GetLookNames(StringArray& names) = 0;
    virtual KWRESULT GetNonClientListNames(StringArray& names) = 0;
    virtual KWRESULT GetPartNames(StringArray& names) = 0;
};

// The process-wide current source, not owned; null when none is set. Whoever
// sets it clears it before the source is destroyed.
void SetCurrentSkinItemSource(ISkinItemSource* source);
ISkinItemSource* GetCurrentSkinItemSource();

} // namespace KW
