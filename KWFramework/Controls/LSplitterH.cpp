/*
 * Passes orientation 0 to the base, which then drags along y.
 */
#include "KWFramework/Controls/LSplitterH.h"

namespace KW {

LSplitterH::LSplitterH(const RCPtr<LControl>& parent, const WideString& name) : LSplitterBase(parent, name, 0) {}

} // namespace KW
