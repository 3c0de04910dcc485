#pragma once

#include "KWFramework/ControlBase/SkinStorage/SkinKey.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <map>
#include <string>

namespace KW {

class LColorizer;
class LControlDescriptor;
class LLookDescriptor;
class LNonClientList;
class LVisualPartDescriptor;

// The working state of one read or write of one JSON document: the named
// items by name, the control descriptors by skin key, and the storage
// location. Names are ordered by UTF-16 code units; an insertion keeps the
// object already stored under its key. The maps hold one reference to each
// object. One thread, for the life of one document.
class JsonDescriptionContext {
public:
    explicit JsonDescriptionContext(std::u16string location);
    JsonDescriptionContext(const JsonDescriptionContext&) = delete;
    JsonDescriptionContext& operator=(const JsonDescriptionContext&) = delete;
    virtual ~JsonDescriptionContext();

    // Empties the four name maps; controlMap stays.
    void ClearNameMaps();
    // Enters each look entry under its base look's name.
    void AddLooks(const LRCPtrArray<LLookDescriptor>& looks);
    // Enters the descriptor under the key of its skin (which it must have),
    // and then the skin's looks; false when the key was there already.
    bool AddControlDescriptor(const RCPtr<LControlDescriptor>& descriptor);
    // Adds every part, non-client list and colorizer that the stored looks
    // reach.
    void CollectReferencedItems();

    std::map<WideString, RCPtr<LColorizer>> colorizerMap;
    std::map<WideString, RCPtr<LVisualPartDescriptor>> partMap;
    std::map<WideString, RCPtr<LNonClientList>> nonClientListMap;
    std::map<WideString, RCPtr<LLookDescriptor>> lookMap;
    std::map<SkinKey, RCPtr<LControlDescriptor>> controlMap;
    std::u16string location;
};

} // namespace KW
