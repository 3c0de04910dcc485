#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// Text functions of the reference-counted pairs and wrappers: the text form
// of a value that is the first member of a pair or the wrapped string.

// A copy of the string.
inline WideString StringToString(const WideString& text)
{
    return text;
}

// The object's own text; the empty string for a null pointer.
template <class T, class TPointer>
WideString ConstRCPtrToString(const ConstRCPtr<T, TPointer>& pointer)
{
    return pointer ? pointer->ToString() : WideString();
}

} // namespace KW
