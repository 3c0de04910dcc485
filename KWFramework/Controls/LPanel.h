#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LScrollView.h"

namespace KW {

// The plain container: a scroll view that moves the focus between its
// children with Tab and Shift+Tab (a nested panel hands the key on to its
// parent at its last child instead of wrapping), passes keys it cannot use
// up, and offers its parent's sibling keys to its own children. GUI thread
// only.
class LPanel : public LControlLevel<LPanel, LScrollView> {
public:
    LPanel(const RCPtr<LControl>& parent, const WideString& name);

    RCPtr<LControl> GetNextFocusChild(const LControl* child, bool backward) override;
    KWRESULT PreviewKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT HandleSiblingKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT ProcessKey(const RCPtr<LKeyParam>& event) override;
    KWRESULT Initialize() override;

protected:
    ~LPanel() override;
    NHRESULT OnParentSiblingKey(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
};

} // namespace KW
