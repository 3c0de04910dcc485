#pragma once

#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// An Array of strings; elements are copied by the string copy rules.
template <class C, class O>
class StringArrayT : public Array<StringT<C, O>> {
public:
    using Array<StringT<C, O>>::Array;

    // The index of the first element from startIndex on that shares the
    // text's buffer or equals it; -1 when there is none or startIndex is not
    // below the count.
    std::int32_t Find(const StringT<C, O>& text, CaseSensitivity sensitivity = CaseSensitivity::Sensitive,
                      std::uint32_t startIndex = 0) const
    {
        const std::uint32_t count = this->GetCount();
        for (std::uint32_t i = startIndex; i < count; ++i) {
            const StringT<C, O>& element = this->GetAt(i);
            if (element.UsesSameBuffer(text) || element.Compare(text, sensitivity) == 0)
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
};

using StringArray = StringArrayT<char16_t, char>;

} // namespace KW
