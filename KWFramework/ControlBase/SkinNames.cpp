/*
 * Tests and merges the names of skin-model objects and appends numbers to text forms. A number is
 * formatted alone first and then appended, so the long text itself never passes through the
 * formatter.
 */
#include "KWFramework/ControlBase/SkinNames.h"

#include <algorithm>
#include <string_view>

namespace KW {

bool IsAutomaticName(const WideString& name)
{
    return name.GetLength() > 0 && name.GetText()[0] == u'*';
}

bool HoldsNulCharacter(const WideString& name)
{
    return name.GetView().find(u'\0') != std::u16string_view::npos;
}

std::int32_t CompleteNameList(StringArray& names, const StringArray& stored)
{
    const std::uint32_t storedCount = stored.GetCount();
    for (std::uint32_t i = 0; i < storedCount; ++i) {
        // The search runs on the growing list, so a name that stored holds twice is added once.
        if (names.Find(stored.GetAt(i)) < 0)
            names.Add(stored.GetAt(i));
    }
    const std::uint32_t count = names.GetCount();
    // Fewer than two names need no sorting, and GetAt(0) is not asked of an empty list.
    if (count > 1) {
        WideString* first = &names.GetAt(0);
        std::sort(first, first + count, [](const WideString& a, const WideString& b) { return a < b; });
    }
    return static_cast<std::int32_t>(count);
}

void AppendInt(WideString& text, std::int32_t value)
{
    WideString number;
    number.AssignFormat(u"%d", value);
    text.Append(number);
}

void AppendDouble20g(WideString& text, double value)
{
    WideString number;
    number.AssignFormat(u"%.20g", value);
    text.Append(number);
}

void AppendFixed6(WideString& text, double value)
{
    WideString number;
    number.AssignFormat(u"%f", value);
    text.Append(number);
}

void AppendText(WideString& text, const char16_t* literal)
{
    text.Append(WideString(literal));
}

} // namespace KW
