#pragma once

#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"

namespace KW {

class LControl;

// What menus hold to ask their owner control for the state of each item
// before they show it. The link back to the control counts as an internal
// reference of the control; the control cuts it when it is torn down.
class LMenuItemUpdater : public virtual LRefCountedObject {
public:
    explicit LMenuItemUpdater(LControl* owner);
    ~LMenuItemUpdater() override;

    const RCPtr<LControl>& GetOwner() const { return mOwnerRCPtr; }
    // Forgets the owner without releasing through it (the owner does the
    // bookkeeping of the internal reference).
    void DetachOwner();

private:
    RCPtr<LControl> mOwnerRCPtr;
};

} // namespace KW
