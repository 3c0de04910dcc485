#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"

namespace KW {

class LScrollbar;

// A control whose children live on a client area that may be larger than
// the control. It shows "hBar" and "vBar" when the extent does not fit,
// keeps the bars and the scroll offset in step both ways without echoes,
// scrolls with the wheel, and can take its extent from its children.
// Subclasses that manage their own content write the extent and call
// RefreshLayout. GUI thread only.
class LScrollView : public LControlLevel<LScrollView, LControl> {
public:
    LScrollView(const RCPtr<LControl>& parent, const WideString& name);

    virtual KWRESULT RefreshLayout();
    virtual void OnClientRectChanged();
    virtual void OnScrollBarVisibilityChanged(std::int32_t axis);

    void OnBoundsChanging() override;
    void OnBoundsChanged() override;
    void ScrollRenderCache(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void OnChildInvalidated(LControl* child) override;
    PointT<double> GetMaxSize() override;
    // Moves the view unless MayScrollTo refuses; the bars then show the
    // offset the view keeps.
    const PointT<double>& SetScrollOffset(const PointT<double>& offset) override;
    // Asked before the view moves to another offset; true here.
    virtual bool MayScrollTo(const PointT<double>& offset);
    RectT<double> GetContentExtent() override;
    RectT<double> GetClientRect() override;
    void OnChildRemoved(const RCPtr<LControl>& child, std::int32_t index) override;
    KWRESULT SetDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    KWRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& event) override;
    KWRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& event) override;
    KWRESULT Initialize() override;
    KWRESULT ProcessCreateParams() override;
    RectT<double> GetRenderExtent() override;

    KWRESULT UpdateScrollBars();
    KWRESULT SetAutoClientExtent(std::int32_t mode, std::int32_t extraWidth, std::int32_t extraHeight);
    KWRESULT SetClientExtent(double width, double height);
    PointT<double> GetClientExtent() const { return {mClientExtentWidth, mClientExtentHeight}; }
    // (vertical bar width, horizontal bar height) as laid out.
    PointT<double> GetScrollBarBreadths() const;
    PointT<double> GetChildrenSize() const;
    const RCPtr<LScrollbar>& GetHBar() const { return mHBarRCPtr; }
    const RCPtr<LScrollbar>& GetVBar() const { return mVBarRCPtr; }
    void SetRowScrolling(bool rows, std::int32_t rowHeight)
    {
        mRowScrolling = rows ? 1 : 0;
        mRowHeight = rowHeight;
    }

protected:
    ~LScrollView() override;

    KWRESULT BindScrollBars();
    void SetScrollBarVisible(std::int32_t axis, bool show);
    void UpdateScrollBarRanges();
    // Sets the bars' values for the offset without hearing them echo.
    void ShowOffsetOnBars(const PointT<double>& offset);
    KWRESULT UpdateAutoClientExtent();
    static bool IsBarShown(const LControl* bar);
    static double WholeRows(double rows);
    NHRESULT OnScrollBarValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification);
    // Row scrolling applies only with a positive row height.
    bool ScrollsByRows() const { return mRowScrolling == 1 && mRowHeight > 0; }

    std::uint8_t mUpdating = 0;
    std::uint8_t mScrolling = 0;
    std::uint8_t mBoundsChanging = 0;
    RCPtr<LScrollbar> mHBarRCPtr;
    RCPtr<LScrollbar> mVBarRCPtr;
    RCPtr<LControl> mCornerRCPtr;
    double mClientExtentWidth = 0.0;
    double mClientExtentHeight = 0.0;
    double mVBarWidth = 0.0;
    double mHBarHeight = 0.0;
    std::int32_t mRowScrolling = 0;
    std::int32_t mRowHeight = 0;
    std::int32_t mAutoExtentMode = 0;
    std::int32_t mAutoExtraWidth = 0;
    std::int32_t mAutoExtraHeight = 0;
    std::uint8_t mApplyingDescriptor = 0;
};

} // namespace KW
