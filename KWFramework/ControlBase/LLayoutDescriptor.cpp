/*
 * Supplies the defaults, copying and comparison of placement records, and maps reference words to
 * kinds and names. Clone() and operator== list the fields by hand, so a new field has to be added
 * to both.
 */
#include "KWFramework/ControlBase/LLayoutDescriptor.h"

namespace KW {

LLayoutDescriptor::LLayoutDescriptor()
{
    // A SizeSpec starts out as a fixed size, so these absolute offsets are the whole size before
    // scaling.
    x.size.absOffset = 16.0;
    y.size.absOffset = 40.0;
}

RCPtr<LLayoutDescriptor> LLayoutDescriptor::Clone() const
{
    RCPtr<LLayoutDescriptor> copy(new LLayoutDescriptor());
    copy->lOrder = lOrder;
    copy->tabStop = tabStop;
    copy->zOrder = zOrder;
    copy->clip = clip;
    copy->visible = visible;
    copy->enabled = enabled;
    copy->scaled = scaled;
    copy->x = x;
    copy->y = y;
    return copy;
}

bool LLayoutDescriptor::operator==(const LLayoutDescriptor& other) const
{
    return lOrder == other.lOrder && tabStop == other.tabStop && zOrder == other.zOrder && clip == other.clip &&
           visible == other.visible && enabled == other.enabled && scaled == other.scaled && x == other.x &&
           y == other.y;
}

LayoutReference ParseLayoutReference(LayoutReferenceRole role, const WideString& text)
{
    switch (role) {
    case LayoutReferenceRole::Position:
        if (text == u"parent")
            return {PositionParent, WideString()};
        if (text == u"client")
            return {PositionClient, WideString()};
        // Words that are special for sizes are ordinary names here: "self" gives a sibling called
        // "self".
        return {PositionSibling, text};
    case LayoutReferenceRole::Size: {
        if (text == u"parent")
            return {SizeParent, WideString()};
        if (text == u"client")
            return {SizeClient, WideString()};
        if (text == u"self")
            return {SizeSelf, WideString()};
        // Each prefix is five characters long, which Mid(5) cuts off: "~WID~ok" gives kind 4 and
        // "ok". With "~POS~parent" a size can refer to a sibling named "parent", which the bare
        // word cannot.
        const auto view = text.GetView();
        if (view.starts_with(u"~WID~"))
            return {SizeSiblingWidth, text.Mid(5)};
        if (view.starts_with(u"~HGT~"))
            return {SizeSiblingHeight, text.Mid(5)};
        if (view.starts_with(u"~POS~"))
            return {SizeSibling, text.Mid(5)};
        return {SizeSibling, text};
    }
    case LayoutReferenceRole::SizeLimit:
        if (text == u"self")
            return {0, WideString()};
        if (text == u"children")
            return {1, WideString(u"Children")};
        return {1, text};
    }
    // Reached only for a role value outside the enumeration.
    return {0, WideString()};
}

} // namespace KW
