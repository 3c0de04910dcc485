#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"

namespace KW {

// The process-wide null pointer of a type: what an operation that returns a
// pointer by reference returns when it has nothing, for example a lookup that
// finds nothing. It is constant-initialised, so it exists before any static
// initialiser runs, and holds nothing, so its destruction at exit does
// nothing. It converts to a null ConstRCPtr<T> reference as well.
template <class T>
constinit const RCPtr<T> NullRCPtr{};

} // namespace KW
