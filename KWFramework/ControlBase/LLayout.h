#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/RectT.h"

namespace KW {

class LControl;
class LLayoutDescriptor;

// The reference rectangles of a control without parent, in its root
// window's client coordinates: "parent" the virtual screen, "client" the
// client area, a named reference the pointer (with no length).
struct TopLevelReferences {
    RectT<double> parent;
    RectT<double> client;
    RectT<double> named;
};

// The axis solver: where a layout record places a control.
struct LLayout {
    // With a parent, references are measured in the parent's client
    // coordinates and names are the parent's children (searched from
    // self's place). Without a parent, the top-level references apply.
    // E_INVALIDARG without a record when a parent is given or the top-level
    // parent rectangle is not empty; 0 otherwise.
    static KWRESULT SolveAxis(const LLayoutDescriptor* layout, const LControl* parent,
                              const TopLevelReferences* topLevel, float scale, RectT<double>& out,
                              const LControl* self = nullptr);
};

} // namespace KW
