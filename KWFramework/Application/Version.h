#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

// The program's version block, compiled in from the build: "CompanyName",
// "ProductName", "ProductVersion" (also "FileVersion") and "FileDescription".
// Reading it cannot fail. Any thread.
class Version {
public:
    Version() = default;

    // The value of a key; empty for a key the block does not have.
    WideString GetStringFileInfo(const WideString& key) const;
    WideString GetProductName() const { return GetStringFileInfo(u"ProductName"); }
    WideString GetCompanyName() const { return GetStringFileInfo(u"CompanyName"); }
    WideString GetProductVersion() const { return GetStringFileInfo(u"ProductVersion"); }
};

} // namespace KW
