#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

namespace KW {

// One item of a list box, kept by value in the list. The list writes 1.0 or
// 0.0 as the selection; an item counts as selected at 0.5 or more.
struct ListItemEntry {
    RCPtr<LTaggableObject> data;
    double selection = 0.0;
    std::uint8_t alternate = 0;
    std::uint8_t separator = 0;
    std::uint8_t hidden = 0;

    virtual ~ListItemEntry() = default;
    bool IsSelected() const { return selection >= 0.5; }
};

// The row control of a list box. A row never owns an item: the list hands
// it a copy of one entry, and the row shows that entry's text in one of
// fourteen looks chosen from selection, alternate styling, separator,
// enabled state, hover and press. GUI thread only.
class LListBoxItem : public LControl {
public:
    using Handler = LNotificationHandler<LListBoxItem>;

    LListBoxItem(const RCPtr<LControl>& parent, const WideString& name);

    virtual KWRESULT SetItemEntry(const ListItemEntry& entry, bool relayout);
    virtual std::int32_t GetLookIndex();

    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override;
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override;
    KWRESULT SetText(const WideString& text) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    WideString GetLookName(std::uint32_t index) override;
    KWRESULT OnCreated() override;
    WideString GetToolTipText() override;
    KWRESULT BeginCapture(std::int32_t button, std::int32_t x, std::int32_t y) override;

    WideString GetItemText() const;
    void UpdateState();
    KWRESULT MeasureRow(std::int32_t& width, std::int32_t& height);
    KWRESULT SetSeparator(bool separator);
    std::int32_t GetSeparatorHeight();
    const ListItemEntry& GetEntry() const { return mEntry; }
    void SetForwardCaptureToList(bool on) { mForwardCaptureToList = on; }
    bool HasEditor() const { return static_cast<bool>(mEditorRCPtr); }

protected:
    ~LListBoxItem() override;

    RCPtr<Handler> mNotificationHandlerRCPtr;
    bool mForwardCaptureToList = false;
    RCPtr<LControl> mEditorRCPtr;
    bool mChoicesPending = false;
    ListItemEntry mEntry;
};

} // namespace KW
