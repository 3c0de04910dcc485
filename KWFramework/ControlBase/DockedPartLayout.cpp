/*
 * Compares, orders and prints docked part layouts. Equality and IsBefore rest on the same
 * three-way comparison, so two layouts are equal exactly when neither comes before the other, as
 * sorted containers need. A size whose flag is clear is ignored in the comparison and left out of
 * the text.
 */
#include "KWFramework/ControlBase/DockedPartLayout.h"

#include "KWFramework/ControlBase/SkinNames.h"

namespace KW {

namespace {

int CompareInts(std::int32_t a, std::int32_t b)
{
    // Compared rather than subtracted, because a - b can overflow when the signs differ.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// -1, 0 or 1 over every field in order.
int CompareLayouts(const DockedPartLayout& a, const DockedPartLayout& b)
{
    const std::int32_t fieldsA[] = {a.sideMask, a.left, a.top, a.right, a.bottom};
    const std::int32_t fieldsB[] = {b.sideMask, b.left, b.top, b.right, b.bottom};
    for (int i = 0; i < 5; ++i) {
        if (const int order = CompareInts(fieldsA[i], fieldsB[i]); order != 0)
            return order;
    }
    // A layout without a width sorts before one with a width, even a width of 0 or less.
    if (a.hasWidth != b.hasWidth)
        return a.hasWidth ? 1 : -1;
    // The flags are equal by now, so testing a's covers both; a stale width behind two clear flags
    // has no effect.
    if (a.hasWidth) {
        if (const int order = CompareInts(a.width, b.width); order != 0)
            return order;
    }
    if (a.hasHeight != b.hasHeight)
        return a.hasHeight ? 1 : -1;
    if (a.hasHeight)
        return CompareInts(a.height, b.height);
    return 0;
}

} // namespace

bool DockedPartLayout::operator==(const DockedPartLayout& other) const
{
    return CompareLayouts(*this, other) == 0;
}

bool DockedPartLayout::IsBefore(const DockedPartLayout& a, const DockedPartLayout& b)
{
    return CompareLayouts(a, b) < 0;
}

WideString DockedPartLayout::ToString() const
{
    // Mask 3, offsets 4, 5, 0, -6 and a width of 20 without a height give "3:4:5:0:-6:W20".
    WideString text;
    AppendInt(text, sideMask);
    for (const std::int32_t value : {left, top, right, bottom}) {
        AppendText(text, u":");
        AppendInt(text, value);
    }
    if (hasWidth) {
        AppendText(text, u":W");
        AppendInt(text, width);
    }
    if (hasHeight) {
        AppendText(text, u":H");
        AppendInt(text, height);
    }
    return text;
}

} // namespace KW
