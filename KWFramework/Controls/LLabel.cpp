/*
 * Changes a control's text along with its look when the string table holds a text for that look,
 * and offers a text too long for its place as the tooltip instead of the usual one.
 */
#include "KWFramework/Controls/LLabel.h"

#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/ControlHelpers.h"

namespace KW {

LLabel::LLabel(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

KWRESULT LLabel::SelectLook(std::uint32_t index)
{
    const KWRESULT result = SetLookWeight(index, 1.0f, true);
    if (result < 0)
        return result;
    const RCPtr<LStringTable>& table = GetStringTable();
    if (!table)
        return result;
    static const WideString kPrefix(u"LABEL.LOOK.");
    StringPairArray strings;
    table->GetStringsWithPrefix(kPrefix, strings);
    // The loop runs to its end, so of two entries with the same number the later one sets the
    // text. For index 2 the id "LABEL.LOOK.2" leaves "2" after the prefix, which matches.
    for (std::uint32_t i = 0; i < strings.GetCount(); ++i) {
        const WideString& id = strings.GetAt(i).first;
        const std::int64_t number = ParseLeadingInteger(id.GetView().substr(kPrefix.GetLength()));
        if (number == static_cast<std::int64_t>(index))
            SetText(strings.GetAt(i).second);
    }
    return result;
}

KWRESULT LLabel::OnCreated()
{
    SetNotFocusable(true);
    return 0;
}

WideString LLabel::GetToolTipText()
{
    if (IsTextTruncated())
        return GetText();
    return LControl::GetToolTipText();
}

} // namespace KW
