#pragma once

#include "KWFramework/Controls/LDragToken.h"

namespace KW {

// A drag token (LDragToken.h) that carries a reference-counted object. GUI
// thread only.
class LDropper : public LDragToken {
public:
    LDropper(const RCPtr<LControl>& parent, const WideString& name);

    void SetDropObject(const RCPtr<LRefCountedObject>& object) { mDropObjectRCPtr = object; }
    const RCPtr<LRefCountedObject>& GetDropObject() const { return mDropObjectRCPtr; }

protected:
    ~LDropper() override;

    RCPtr<LRefCountedObject> mDropObjectRCPtr;
};

} // namespace KW
