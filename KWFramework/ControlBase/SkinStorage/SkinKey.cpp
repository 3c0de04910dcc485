/*
 * Compares skin keys and prints them; the ordering and the equality read the same three fields, so
 * two keys of which neither sorts before the other are also equal, as a sorted container needs.
 */
#include "KWFramework/ControlBase/SkinStorage/SkinKey.h"

#include <algorithm>

namespace KW {

bool SkinKey::operator<(const SkinKey& other) const
{
    if (className < other.className)
        return true;
    if (other.className < className)
        return false;
    if (skinName < other.skinName)
        return true;
    if (other.skinName < skinName)
        return false;
    return std::lexicographical_compare(suffixes.begin(), suffixes.end(), other.suffixes.begin(),
                                        other.suffixes.end());
}

bool SkinKey::operator==(const SkinKey& other) const
{
    return className == other.className && skinName == other.skinName && suffixes == other.suffixes;
}

WideString SkinKey::ToString() const
{
    WideString text = className;
    text.Append(WideString(u":"));
    text.Append(skinName);
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
        // Only the first suffix is led by "--": class "A", skin "B" and suffixes "x" and "y" give
        // "A:B--x_y".
        text.Append(WideString(i == 0 ? u"--" : u"_"));
        text.Append(suffixes[i]);
    }
    return text;
}

} // namespace KW
