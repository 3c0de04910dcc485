#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// A taggable holder of one constant object, as the skin editor's lists keep
// their entries; its text is the wrapped object's, empty when it wraps none.
class LTaggableConstWrapper : public LTaggableObject {
public:
    explicit LTaggableConstWrapper(const ConstRCPtr<LRefCountedObject>& object) : mObject(object) {}

    const ConstRCPtr<LRefCountedObject>& GetObject() const { return mObject; }

    WideString ToString() const override;

private:
    ConstRCPtr<LRefCountedObject> mObject;
};

// A new wrapper of the object, as list data.
RCPtr<LTaggableObject> MakeTaggableConstWrapper(const ConstRCPtr<LRefCountedObject>& object);

} // namespace KW
