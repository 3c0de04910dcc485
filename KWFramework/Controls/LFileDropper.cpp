/*
 * Adds only construction and destruction to the drag token.
 */
#include "KWFramework/Controls/LFileDropper.h"

namespace KW {

LFileDropper::LFileDropper(const RCPtr<LControl>& parent, const WideString& name) : LDragToken(parent, name) {}

LFileDropper::~LFileDropper() = default;

} // namespace KW
