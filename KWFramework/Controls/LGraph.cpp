/*
 * Keeps an ordered list of child controls and draws a line from each to the next. Points enter
 * through AppendPoint, which takes an existing control, or AppendPointAt, which has the factory
 * build one from the template; both end by adding to mPoints and repainting. The list holds
 * references beside those of the child list, so OnChildRemoved keeps the two in step when a point
 * leaves by another way. PaintForeground reads the points' current bounds each time, so a moved
 * point needs only a repaint.
 */
#include "KWFramework/Controls/LGraph.h"

#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/LRenderer.h"

#include <algorithm>
#include <cmath>

namespace KW {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kCoordinateLimit = 8388608.0;

// Clamps before narrowing, since converting a double beyond the range of float is undefined. An
// infinite coordinate ends at the limit with its sign kept.
float ToDrawing(double value)
{
    return static_cast<float>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

} // namespace

LGraph::LGraph(const RCPtr<LControl>& parent, const WideString& name) : LControlLevel(parent, name) {}

LGraph::~LGraph()
{
    mPoints.clear();
    mPointTemplateRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LGraph::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (!mNotificationHandlerRCPtr)
        KW_THROW_NULL_POINTER("Notification Handler not created.", "KW::LGraph::Initialize");
    // The template child only delivers its descriptor. It is closed before child changes are
    // listened to, so its closing is not reported as a moved point.
    if (const RCPtr<LControl> pointTemplate = GetChild(u"pointTemplate")) {
        SetPointTemplate(pointTemplate->GetDescriptor());
        pointTemplate->Close();
    }
    // From here on every change of a child reaches OnChildInvalidated.
    mHearsChildInvalidation = true;
    return result;
}

void LGraph::SetPointTemplate(const RCPtr<LControlDescriptor>& descriptor)
{
    mPointTemplateRCPtr = descriptor;
    // Reset first, so that a null descriptor or one without a layout leaves (0, 0) and not the
    // previous template's offset. Otherwise an anchor of 0.5 on a width of 10 gives 5.
    mPointAnchorOffset = {0.0, 0.0};
    if (descriptor && descriptor->GetLayout()) {
        const LLayoutDescriptor& layout = *descriptor->GetLayout();
        mPointAnchorOffset = {layout.x.position.anchor * layout.x.size.absOffset,
                              layout.y.position.anchor * layout.y.size.absOffset};
    }
    InvalidateAll();
}

KWRESULT LGraph::AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor)
{
    if (!control) {
        if (descriptor && ControlNameOf(descriptor) == u"pointTemplate") {
            SetPointTemplate(descriptor);
            return 0;
        }
        return E_FAIL;
    }
    if (descriptor)
        return LControl::AddChild(control, descriptor);
    if (!mPointTemplateRCPtr)
        return E_FAIL;
    const RCPtr<LControlDescriptor> copy = mPointTemplateRCPtr->Clone(control->GetName());
    const RCPtr<LLayoutDescriptor>& own = control->GetLayout();
    // A layout the control already has wins over the template's, otherwise the point would lose
    // its own position. It is cloned so that descriptor and control do not share one layout
    // object.
    if (own && !(copy->GetLayout() && *own == *copy->GetLayout()))
        copy->SetLayoutDescriptor(own->Clone());
    return LControl::AddChild(control, copy);
}

KWRESULT LGraph::AppendPoint(const RCPtr<LControl>& point, const RCPtr<LControlDescriptor>& descriptor)
{
    if (!point)
        return E_INVALIDARG;
    // A point listed twice would be joined to itself or visited twice by the lines.
    if (std::find(mPoints.begin(), mPoints.end(), point) != mPoints.end())
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    if (point->GetParent().Get() != this) {
        if (!descriptor && !mPointTemplateRCPtr)
            return E_FAIL;
        // A sibling of the same name would make the child list refuse it.
        if (GetChild(point->GetName()))
            return E_FAIL;
        const KWRESULT result = AddChild(point, descriptor);
        if (result < 0)
            return result;
        // Adding may have run other code, so the parent is checked again before the control is
        // listed as a point.
        if (point->GetParent().Get() != this)
            return E_FAIL;
    }
    mPoints.push_back(point);
    InvalidateAll();
    return 0;
}

KWRESULT LGraph::AppendPointAt(const PointT<double>& position, RCPtr<LControl>* created)
{
    if (created != nullptr)
        *created = nullptr;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!mPointTemplateRCPtr || !factory)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    WideString name;
    // Names already used by children are skipped: with "point1" taken, the next try is "point2".
    // The counter moves on with each try, so the number of a removed point is not taken up again
    // at once.
    do {
        name = WideString::Format(u"point%u", mNextPointNumber++);
    } while (GetChild(name));
    // The template's layout is cloned because the next lines write this point's position into it;
    // changing the original would move the template.
    const RCPtr<LLayoutDescriptor> layout =
        mPointTemplateRCPtr->GetLayout() ? mPointTemplateRCPtr->GetLayout()->Clone()
                                         : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    layout->x.position.absOffset = position.x;
    layout->y.position.absOffset = position.y;
    layout->visible = true;
    RCPtr<LControlDescriptor> descriptor;
    factory->MakeDescriptorWithLayout(descriptor, mPointTemplateRCPtr, layout, name);
    RCPtr<LControl> point;
    factory->CreateControl(point, descriptor, hold);
    // Success is judged by the outcome: there must be a control and this graph must be its parent.
    if (!point || point->GetParent().Get() != this)
        return E_FAIL;
    mPoints.push_back(point);
    InvalidateAll();
    if (created != nullptr)
        *created = point;
    return 0;
}

KWRESULT LGraph::RemovePoint(std::uint32_t index)
{
    if (index >= mPoints.size())
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    const RCPtr<LControl> point = mPoints[index];
    // The point leaves the list before it is closed, so OnChildRemoved no longer finds it and does
    // not erase a second time. The local reference keeps it alive in between.
    mPoints.erase(mPoints.begin() + index);
    if (point->GetParent().Get() == this)
        point->Close();
    InvalidateAll();
    return 0;
}

void LGraph::ClearPoints()
{
    const RCPtr<LControl> hold(this);
    // The size is read afresh on each pass, because closing a point can run code that changes the
    // list.
    while (!mPoints.empty())
        RemovePoint(static_cast<std::uint32_t>(mPoints.size() - 1));
}

RCPtr<LControl> LGraph::GetPoint(std::uint32_t index) const
{
    return index < mPoints.size() ? mPoints[index] : RCPtr<LControl>();
}

void LGraph::SetShowLines(bool show)
{
    if (show == mShowLines)
        return;
    mShowLines = show;
    InvalidateAll();
}

void LGraph::SetLineColor(const ColorRGBA& colour)
{
    if (colour == mLineColor)
        return;
    mLineColor = colour;
    InvalidateAll();
}

KWRESULT LGraph::SetLineWidth(float width)
{
    // Written as a negated comparison so that NaN, for which each ordered comparison is false, is
    // refused as well.
    if (!(width >= 0.0f))
        return E_INVALIDARG;
    if (width != mLineWidth) {
        mLineWidth = width;
        InvalidateAll();
    }
    return 0;
}

void LGraph::SetPlotRect(const RectT<double>& rect)
{
    mPlotRect = rect;
    InvalidateAll();
}

RectT<double> LGraph::GetClientRect()
{
    if (mPlotRect.width > kEpsilon && mPlotRect.height > kEpsilon)
        return mPlotRect;
    return LControl::GetClientRect();
}

KWRESULT LGraph::InvalidateAll()
{
    return Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
}

void LGraph::OnChildInvalidated(LControl* child)
{
    if (child == nullptr)
        return;
    // A receiver of the notification may release the graph, which is still needed for the repaint.
    const RCPtr<LControl> hold(this);
    Notify(u"NID_GRAPH_POINT_MOVED", RCPtr<LRefCountedObject>(child));
    InvalidateAll();
}

void LGraph::OnChildRemoved(const RCPtr<LControl>& child, std::int32_t index)
{
    LControl::OnChildRemoved(child, index);
    // A point that leaves the graph, however it goes, leaves the lines.
    const auto found = std::find(mPoints.begin(), mPoints.end(), child);
    // After RemovePoint the search finds nothing; this branch serves points closed or detached in
    // some other way.
    if (found != mPoints.end()) {
        mPoints.erase(found);
        InvalidateAll();
    }
}

KWRESULT LGraph::PaintForeground(const RCPtr<LRenderer>& renderer)
{
    if (!renderer || !mShowLines || mPoints.size() < 2)
        return 0;
    const RectT<double> client = GetLookClientRect(-1);
    const double scale = GetScaleFactor();
    // The anchor offset is in layout pixels and must be scaled before it is added to the bounds.
    // With bounds.x 20, client.x 4, an offset of 5 and scale 2, the line ends at x = 20 + 4 + 10 =
    // 34.
    const PointT<double> anchor{mPointAnchorOffset.x * scale, mPointAnchorOffset.y * scale};
    auto place = [&](const LControl& point) {
        const RectT<double>& bounds = point.GetBounds();
        return PointT<float>{ToDrawing(bounds.x + client.x + anchor.x), ToDrawing(bounds.y + client.y + anchor.y)};
    };
    // Each line's end becomes the start of the next, so every point is placed once; three points
    // give two lines.
    PointT<float> from = place(*mPoints[0]);
    for (std::size_t k = 1; k < mPoints.size(); ++k) {
        const PointT<float> to = place(*mPoints[k]);
        renderer->DrawLine(from, to, mLineColor, mLineWidth);
        from = to;
    }
    return 0;
}

} // namespace KW
