#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"

namespace KW {

class LControl;
class LControlDescriptor;
class LRootWindow;

// The creator registered for a skin class name: makes the control of that
// class for the descriptor, under the descriptor's instance name, fully
// created, into the out pointer, and returns it. The parent is null for a
// top-level control; the root window is given only for one.
using ControlCreateFunction = RCPtr<LControl>& (*)(RCPtr<LControl>& control, const RCPtr<LControl>& parent,
                                                   const RCPtr<LControlDescriptor>& descriptor,
                                                   const RCPtr<LRootWindow>& rootWindow);

} // namespace KW
