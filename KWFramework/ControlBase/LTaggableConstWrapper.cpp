#include "KWFramework/ControlBase/LTaggableConstWrapper.h"

namespace KW {

WideString LTaggableConstWrapper::ToString() const
{
    return mObject ? mObject->ToString() : WideString();
}

} // namespace KW
