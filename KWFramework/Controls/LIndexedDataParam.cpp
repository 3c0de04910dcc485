/*
 * Builds readable text for the two payloads, the derived one by extending the base text.
 */
#include "KWFramework/Controls/LIndexedDataParam.h"

namespace KW {

WideString LIndexedDataParam::ToString() const
{
    WideString text = WideString::Format(u"LIndexedDataParam: Index = %d, Data = ", index);
    if (data)
        text += data->ToString();
    return text;
}

WideString LIndexedDataWithValueParam::ToString() const
{
    // Index 3, null data and value 0.5 end in "Index = 3, Data =  Value = 0.500000".
    return LIndexedDataParam::ToString() + WideString::Format(u" Value = %lf", value);
}

} // namespace KW
