#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LListBoxItem.h"

namespace KW {

class LButton;

// The row of a checked list: a list row with a check box, the button child
// "checkBox", which the owning list sets when it binds an entry. A row
// without its check box cannot be created. GUI thread only.
class LCheckedListBoxItem : public LControlLevel<LCheckedListBoxItem, LListBoxItem> {
public:
    LCheckedListBoxItem(const RCPtr<LControl>& parent, const WideString& name);

    virtual bool UpdateCheckBox(std::int32_t lookIndex, bool flag);

    KWRESULT Initialize() override;
    KWRESULT SetItemEntry(const ListItemEntry& entry, bool relayout) override;

    RCPtr<LButton> GetCheckBox() const;
    KWRESULT SelectCheckBoxLook(std::uint32_t lookIndex, bool exclusive);

protected:
    ~LCheckedListBoxItem() override;
    NHRESULT OnCheckBoxHoverChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
};

} // namespace KW
