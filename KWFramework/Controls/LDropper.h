#pragma once

#include "KWFramework/ControlBase/LControl.h"

namespace KW {

// A drag token that carries a reference-counted object; it behaves as the
// file dropper (LFileDropper.h): dragged from the press, closed after the
// drop. GUI thread only.
class LDropper : public LControl {
public:
    LDropper(const RCPtr<LControl>& parent, const WideString& name);

    void SetDropObject(const RCPtr<LRefCountedObject>& object) { mDropObjectRCPtr = object; }
    const RCPtr<LRefCountedObject>& GetDropObject() const { return mDropObjectRCPtr; }

    KWRESULT OnCreated() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void EndDrag() override;

protected:
    ~LDropper() override;

    RCPtr<LRefCountedObject> mDropObjectRCPtr;
};

} // namespace KW
