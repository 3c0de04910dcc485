/*
 * Joins a skin name and its suffixes into one text, with a different separator before the first
 * suffix.
 */
#include "KWFramework/ControlBase/AppSkinName.h"

namespace KW {

WideString AppSkinName::ToString() const
{
    WideString text = name;
    for (std::uint32_t i = 0; i < suffixes.GetCount(); ++i) {
        text += WideString(i == 0 ? u"--" : u"_");
        text += suffixes.GetAt(i);
    }
    return text;
}

} // namespace KW
