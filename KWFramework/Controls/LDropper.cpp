/*
 * Lets go of the carried object when the token is destroyed.
 */
#include "KWFramework/Controls/LDropper.h"

namespace KW {

LDropper::LDropper(const RCPtr<LControl>& parent, const WideString& name) : LDragToken(parent, name) {}

LDropper::~LDropper()
{
    mDropObjectRCPtr = nullptr;
}

} // namespace KW
