#pragma once

#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// A pointer array that is itself reference-counted, so that several owners
// can share one list. Held by RCPtr; the last release deletes it. Its text
// form is a text of its own, empty until the owner sets it.
template <class T, std::uint32_t GrowthCount = 1, std::uint32_t SlackCount = 0>
class LRCPtrArray : public RCPtrArray<T, GrowthCount, SlackCount>, public LTaggableObject {
public:
    explicit LRCPtrArray(std::uint32_t count = 0, std::uint32_t capacity = 0)
        : RCPtrArray<T, GrowthCount, SlackCount>(count, capacity)
    {
    }

    ~LRCPtrArray() override = default;

    WideString ToString() const override { return mText; }
    void SetText(const WideString& text) { mText = text; }

private:
    WideString mText;
};

} // namespace KW
