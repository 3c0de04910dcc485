#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"

namespace KW {

// A reference-counted object that can carry one tag object for its owner.
// The tag is null when the object is made and is released with the object.
class LTaggableObject : public virtual LRefCountedObject {
public:
    const ConstRCPtr<LRefCountedObject>& GetTag() const { return mTag; }
    void SetTag(const ConstRCPtr<LRefCountedObject>& tag) { mTag = tag; }

protected:
    LTaggableObject() = default;
    LTaggableObject(const LTaggableObject&) = default;
    LTaggableObject& operator=(const LTaggableObject&) = default;
    ~LTaggableObject() override;

private:
    ConstRCPtr<LRefCountedObject> mTag;
};

} // namespace KW
