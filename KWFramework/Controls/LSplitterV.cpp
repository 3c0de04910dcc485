/*
 * Passes orientation 1 to the base, which then drags along x.
 */
#include "KWFramework/Controls/LSplitterV.h"

namespace KW {

LSplitterV::LSplitterV(const RCPtr<LControl>& parent, const WideString& name) : LSplitterBase(parent, name, 1) {}

} // namespace KW
