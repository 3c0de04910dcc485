/*
 * Answers version queries by searching a small table filled from compile-time macros, so a new key
 * needs only a new row.
 */
#include "KWFramework/Application/Version.h"

namespace KW {

WideString Version::GetStringFileInfo(const WideString& key) const
{
    struct Entry {
        const char16_t* key;
        const char* value;
    };
    static constexpr Entry kEntries[] = {
        {u"CompanyName", KW_COMPANY_NAME},          {u"ProductName", KW_PRODUCT_NAME},
        {u"ProductVersion", KW_PRODUCT_VERSION},    {u"FileVersion", KW_PRODUCT_VERSION},
        {u"FileDescription", KW_PRODUCT_NAME},
    };
    for (const Entry& entry : kEntries) {
        if (key == entry.key) {
            WideString value;
            // The build's strings are narrow, so the value is widened into a fresh string on each
            // hit.
            value.AssignNarrow(entry.value);
            return value;
        }
    }
    return WideString();
}

} // namespace KW
