#pragma once

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlLevel.h"
#include "KWFramework/Utilities/Storage/ColorRGBA.h"

#include <vector>

namespace KW {

// A control whose points are child controls, joined in order by straight
// lines. The skin's sub-control "pointTemplate" gives the descriptor of a
// point: the graph keeps it and closes the template control. Each line ends
// at a point's anchor, the place its layout positions (the template's
// anchor fraction of its size); every graph computes it from its own
// template, again whenever a new skin brings a new one, and uses (0, 0)
// without a template. Any child that reports a changed area is sent on as
// "NID_GRAPH_POINT_MOVED" with the child as payload, and the graph is
// repainted. GUI thread only.
class LGraph : public LControlLevel<LGraph, LControl> {
public:
    LGraph(const RCPtr<LControl>& parent, const WideString& name);

    // Appends a point. A control that is not yet a child is added first,
    // with the descriptor, or without one with a copy of the template's;
    // E_FAIL when there is neither (nothing changes), when another child has
    // its name or when it is a point already; E_INVALIDARG for null.
    KWRESULT AppendPoint(const RCPtr<LControl>& point, const RCPtr<LControlDescriptor>& descriptor = nullptr);
    // Creates a point from the template whose layout places it at the
    // position (layout pixels in the graph's client area, before display
    // scaling) and appends it; E_FAIL without a template or a control
    // factory. The new point, named "point" and a number, is handed out.
    KWRESULT AppendPointAt(const PointT<double>& position, RCPtr<LControl>* created = nullptr);
    // Closes the point and drops it from the lines; E_INVALIDARG past the
    // last point.
    KWRESULT RemovePoint(std::uint32_t index);
    void ClearPoints();
    std::uint32_t GetPointCount() const { return static_cast<std::uint32_t>(mPoints.size()); }
    // Null past the last point.
    RCPtr<LControl> GetPoint(std::uint32_t index) const;

    void SetShowLines(bool show);
    bool GetShowLines() const { return mShowLines; }
    void SetLineColor(const ColorRGBA& colour);
    const ColorRGBA& GetLineColor() const { return mLineColor; }
    // E_INVALIDARG for a negative or NaN width.
    KWRESULT SetLineWidth(float width);
    float GetLineWidth() const { return mLineWidth; }
    // Replaces the client rectangle while its width and height are both
    // above 0; an empty one gives the client rectangle back to the looks.
    void SetPlotRect(const RectT<double>& rect);
    const RectT<double>& GetPlotRect() const { return mPlotRect; }

    const RCPtr<LControlDescriptor>& GetPointTemplate() const { return mPointTemplateRCPtr; }
    // From a point's top-left corner to its anchor, in layout pixels.
    const PointT<double>& GetPointAnchorOffset() const { return mPointAnchorOffset; }

    void OnChildInvalidated(LControl* child) override;
    RectT<double> GetClientRect() override;
    void OnChildRemoved(const RCPtr<LControl>& child, std::int32_t index) override;
    KWRESULT PaintForeground(const RCPtr<LRenderer>& renderer) override;
    KWRESULT Initialize() override;
    // Without a child: a descriptor named exactly "pointTemplate" becomes the
    // template, any other is refused with E_FAIL. A child without a
    // descriptor gets a copy of the template's (E_FAIL without a template).
    KWRESULT AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor) override;

protected:
    ~LGraph() override;
    void SetPointTemplate(const RCPtr<LControlDescriptor>& descriptor);
    KWRESULT InvalidateAll();

    RCPtr<LControlDescriptor> mPointTemplateRCPtr;
    std::vector<RCPtr<LControl>> mPoints;
    bool mShowLines = true;
    ColorRGBA mLineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mLineWidth = 1.0f;
    // The axes' value scale and offset, kept for owners; no drawing uses them.
    PointT<double> mValueScale{1.0, 1.0};
    PointT<double> mValueOffset{0.0, 0.0};
    RectT<double> mPlotRect{};
    PointT<double> mPointAnchorOffset{0.0, 0.0};
    std::uint32_t mNextPointNumber = 1;
};

} // namespace KW
