#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <vector>

namespace KW {

// The identity of a control skin: class name, skin name and suffix list,
// ordered by class, then skin (UTF-16 code units), then the suffix lists
// element by element, a list that is a prefix of another sorting first.
struct SkinKey {
    WideString className;
    WideString skinName;
    std::vector<WideString> suffixes;

    bool operator<(const SkinKey& other) const;
    bool operator==(const SkinKey& other) const;

    // "class:skin", and "--" with the suffixes joined by "_" when there are any.
    WideString ToString() const;
};

} // namespace KW
