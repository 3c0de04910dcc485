#pragma once

#include "KWFramework/Utilities/Storage/StringArrayT.h"

namespace KW {

// The name of an application skin: a name and optional suffixes. Skins
// loaded from a description have none.
class AppSkinName {
public:
    AppSkinName() = default;
    explicit AppSkinName(const WideString& skinName, const StringArray& skinSuffixes = StringArray())
        : name(skinName), suffixes(skinSuffixes)
    {
    }
    AppSkinName(const AppSkinName&) = default;
    AppSkinName& operator=(const AppSkinName&) = default;
    virtual ~AppSkinName() = default;

    // The name, and with suffixes "--" and the suffixes joined by "_"
    // ("Skin1--Big_Dark").
    WideString ToString() const;

    WideString name;
    StringArray suffixes;
};

} // namespace KW
