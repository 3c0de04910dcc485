#pragma once

#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Controls/LPanel.h"

namespace KW {

// A panel that shows one of several pages and a row of tab buttons to
// choose it. The skin gives it a "buttonHolder", whose children are the tab
// buttons, and a "pageHolder", whose children are the pages: a tab is known
// by its name, which is its button's name and its page's name. The control
// keeps the selected tab by name and only its page visible. Before a
// selected tab loses the selection it sends "NID_TAB_BECOMING_UNSELECTED"
// with an LTabBecomingUnselectedParams, whose receivers may redirect the
// change (another index), keep the old tab (the old index) or refuse it (an
// index without a tab); after a selection it sends "NID_TAB_SELECTED" with
// the selected page. Tab indices are positions among the button holder's
// children in insertion order, except for SelectTabAt, which counts in
// layout order. GUI thread only.
class LTabControl : public LControlLevel<LTabControl, LPanel> {
public:
    LTabControl(const RCPtr<LControl>& parent, const WideString& name);

    virtual std::uint32_t GetTabCount() const;
    // The highest index whose button has the name; -1 when none.
    virtual std::int32_t FindTab(const WideString& name) const;
    // The index must be below GetTabCount: the child list raises its runtime
    // error otherwise. Empty without a button holder.
    virtual WideString GetTabName(std::uint32_t index) const;
    virtual std::int32_t GetSelectedIndex() const;
    // The page of the selected tab, found by the selected name; null when it
    // has none.
    virtual const RCPtr<LControl>& GetSelectedPage();
    virtual const WideString& GetSelectedName() const;
    // The page of the tab, created now when the skin defers it; null when no
    // tab has the name.
    virtual const RCPtr<LControl>& GetPage(const WideString& name);
    virtual const RCPtr<LControl>& GetPageAt(std::uint32_t index);
    virtual const RCPtr<LControl>& GetTabButton(const WideString& name) const;
    virtual const RCPtr<LControl>& GetTabButtonAt(std::uint32_t index) const;
    // E_FAIL, changing nothing, without both holders or when no tab has the
    // name.
    virtual KWRESULT SelectTab(const WideString& name);
    // The tab whose button is at that position in layout order; E_FAIL
    // without a button holder, out of range, or when it is no button.
    virtual KWRESULT SelectTabAt(std::int32_t index);
    // Called by SelectTab once the selected name has changed.
    virtual void OnTabSelected(std::int32_t index);

    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    KWRESULT SetDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    // Selects the first tab in layout order; E_FAIL without holders or tabs.
    KWRESULT Initialize() override;

    const RCPtr<LControl>& GetButtonHolder() const { return mButtonHolderRCPtr; }
    const RCPtr<LControl>& GetPageHolder() const { return mPageHolderRCPtr; }

protected:
    ~LTabControl() override;
    NHRESULT OnTabButtonClick(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // The selected tab's button is on and every other tab button off, so
    // that the row shows the selection however it was made.
    void ShowSelectedButton(std::int32_t selected);

    RCPtr<LControl> mButtonHolderRCPtr;
    RCPtr<LControl> mPageHolderRCPtr;
    WideString mSelectedName;
};

} // namespace KW
