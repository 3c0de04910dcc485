#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

#include <vector>

namespace KW {

// An element for the container tests: it has an id and writes the id into
// a log when it is destroyed.
class TestItem : public LTaggableObject {
public:
    explicit TestItem(int id, std::vector<int>* destroyed = nullptr) : mId(id), mDestroyed(destroyed) {}
    ~TestItem() override
    {
        if (mDestroyed != nullptr)
            mDestroyed->push_back(mId);
    }

    int GetId() const { return mId; }

private:
    int mId;
    std::vector<int>* mDestroyed;
};

using TestItemPtr = RCPtr<TestItem>;

} // namespace KW
