/*
 * Wraps a constant object as taggable list data and passes text requests on to it, allowing for
 * none.
 */
#include "KWFramework/ControlBase/LTaggableConstWrapper.h"

namespace KW {

WideString LTaggableConstWrapper::ToString() const
{
    return mObject ? mObject->ToString() : WideString();
}

RCPtr<LTaggableObject> MakeTaggableConstWrapper(const ConstRCPtr<LRefCountedObject>& object)
{
    return RCPtr<LTaggableObject>(new LTaggableConstWrapper(object));
}

} // namespace KW
