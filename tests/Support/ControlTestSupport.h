/*
 * Lets a test build controls from descriptors, paint them and read back what they drew, with no
 * window system and no real time. A TestApplication made first installs the clock, the cursors and
 * the measuring renderer as the application's services. Describe turns a ControlSpec into a
 * descriptor, and Build has a factory create the control from it, under the root of a Window if
 * the test passes that as parent. Window::Paint sends the root's dirty region to a
 * RecordingRenderer, whose ops the test then reads. The fakes keep their state in public members:
 * the test sets those they answer from and reads those they fill.
 */
#pragma once

// The structs below may be written as partial aggregates; the warning is off
// for this header alone, never for the files that include it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Test doubles for the control base: a renderer that records what it is
// asked to draw, fake window services, an application with a clock the test
// moves, test controls and helpers that build control descriptors.

#include "Support/TextSupport.h"
#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/IWindowOSServices.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/LRenderContextInfo.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ControlTestSupport {

using namespace KW;

using TestSupport::Utf8;

// --- Recording renderer --------------------------------------------------------

struct RenderOp {
    std::string kind; // "push", "pop", "fill", "frame", "bitmap", "text", "line"
    // In window coordinates like the clip. A text has no size here, and a line's width or height
    // is negative when it runs left or up.
    RectT<double> rect;
    RectT<double> clip; // in force after the operation, window coordinates
    // The render state's alpha when the operation was recorded; it is not multiplied into the
    // colour, which keeps its own.
    float alpha = 1.0f;
    std::string text;
    // As ARGB, set for "text", "fill" and "line" only. A "frame" leaves it 0, so a test cannot
    // tell a frame's colour from here.
    std::uint32_t colour = 0;
};

class TestRenderContext : public LRenderContextInfo {
public:
    explicit TestRenderContext(const RectT<int>& viewport) : LRenderContextInfo(viewport, nullptr, false) {}
    std::pair<int, int> GetMaxSurfaceSize() const override { return {16384, 16384}; }
};

// Every character advances 8 pixels; lines are 16 high (ascent 12).
class RecordingRenderer : public LRenderer {
public:
    // Widths follow from the length alone, whatever the font: a text of length 5 measures 5 * 8 =
    // 40, so a test can work out positions by hand.
    static constexpr int kAdvance = 8;
    static constexpr int kLineHeight = 16;

    RecordingRenderer() { mContext = RCPtr<LRenderContextInfo>(new TestRenderContext({0, 0, 1024, 768})); }

    // Window::Paint puts these two around a paint. They do not touch ops, which stay readable
    // after End and grow until someone clears them.
    void Begin() { RenderStart(ConstRCPtr<LRenderContextInfo>(mContext)); }
    void End() { RenderFinish(ConstRCPtr<LRenderContextInfo>(mContext)); }
    const RCPtr<LRenderContextInfo>& GetContext() const { return mContext; }
    // Equal before and after a paint when each push was matched by a pop.
    std::size_t SavedDepth() const { return mContext->GetSavedStates().size(); }

    std::vector<RenderOp> ops;

    // Copies, in drawing order; empty when no operation has that kind, which a misspelt kind also
    // gives.
    std::vector<RenderOp> OpsOf(const std::string& kind) const
    {
        std::vector<RenderOp> found;
        for (const RenderOp& op : ops)
            if (op.kind == kind)
                found.push_back(op);
        return found;
    }

    KWRESULT GetFontMetrics(const ConstRCPtr<LFont>&, int& height, int& ascent, int& descent) const override
    {
        height = kLineHeight;
        // Negative because it is measured from the baseline, with y growing downwards: from -12 to
        // 4 makes the line height of 16. MeasureText starts its rectangle at the same -12.
        ascent = -12;
        descent = 4;
        return 0;
    }
    RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>&) const override
    {
        // An empty text is 0 wide but still 16 high.
        return {0.0f, -12.0f, static_cast<float>(kAdvance * text.GetLength()), static_cast<float>(kLineHeight)};
    }
    int GetRendererType() const override { return 99; }
    KWRESULT InitRenderContextInfo(const RectT<int>&, RenderWindow, bool, RCPtr<LRenderContextInfo>& context) override
    {
        // The same context for whatever viewport and window are asked for, so that drawing through
        // it ends up in the state that Make reads.
        context = mContext;
        return 0;
    }
    void DrawText(const WideString& text, const ConstRCPtr<LFont>&, const PointT<int>& position,
                  const ColorRGBA& colour) override
    {
        // The position is recorded as the caller gave it, moved only by the origin; the size stays
        // 0 because the text is not measured here.
        RenderOp op = Make("text", {double(position.x), double(position.y), 0, 0});
        op.text = Utf8(text);
        op.colour = colour.ToARGB();
        ops.push_back(op);
    }
    // Neither the colour nor the thickness is recorded, only where the frame is.
    void DrawRect(const RectT<int>& rect, const ColorRGBA&, float) override { ops.push_back(Make("frame", Of(rect))); }
    void FillRect(const RectT<int>& rect, const ColorRGBA& colour, bool) override
    {
        RenderOp op = Make("fill", Of(rect));
        op.colour = colour.ToARGB();
        ops.push_back(op);
    }
    // Leaves no trace in ops, and neither do polylines, polygons and copied contexts below: a test
    // that finds no operation cannot conclude that none of these was drawn.
    void FillColorRectList(const ColorRectListT<float>&, const PointT<double>&, bool) override {}
    // A line's rectangle runs from its start (x, y) by (width, height) to its end.
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const ColorRGBA& colour, float) override
    {
        // Only the start is moved by the origin; the extent is a difference and needs no move.
        // From (10, 20) to (4, 20) is recorded as x 10, y 20, width -6, height 0, before the
        // origin is added.
        RenderOp op = Make("line", {double(from.x), double(from.y), double(to.x - from.x), double(to.y - from.y)});
        op.colour = colour.ToARGB();
        ops.push_back(op);
    }
    void DrawLines(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&, bool) override {}
    void DrawPolyline(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&,
                      bool) override
    {
    }
    void DrawPolygon(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&,
                     bool) override
    {
    }
    void FillPolygon(const PolylineT<float>&, const ColorRGBA&, const PointT<float>&, const PointT<float>&,
                     bool) override
    {
    }
    void DrawBitmap(const ConstRCPtr<LBitmap>&, const RectT<int>& destination, ResizeType) override
    {
        // Which bitmap was drawn, and how it was resized, is not kept.
        ops.push_back(Make("bitmap", Of(destination)));
    }
    KWRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>&, const PointT<int>&, const RectT<int>&) override
    {
        return 0;
    }
    KWRESULT ScrollRenderContext(const ConstRCPtr<LRenderContextInfo>&, const PointT<int>&) override { return 0; }

    void PushTranslate(const PointT<double>& offset) override
    {
        // The base changes the state before Make reads it, here and in the other pushes and the
        // pop; the other way round, the recorded clip would be the one before the operation. The
        // empty rectangle comes out as the origin now in force.
        LRenderer::PushTranslate(offset);
        ops.push_back(Make("push", {}));
    }
    void PushClip(const RectT<double>& bounds, const RectT<double>& clip, const RCPtr<LStencil>& stencil,
                  bool relative) override
    {
        LRenderer::PushClip(bounds, clip, stencil, relative);
        // The bounds are moved by the origin in force after the push, not by the one before it.
        ops.push_back(Make("push", bounds));
    }
    void PushState() override
    {
        LRenderer::PushState();
        ops.push_back(Make("push", {}));
    }
    void PopState() override
    {
        // The recorded clip, origin and alpha are those that the pop brought back.
        LRenderer::PopState();
        ops.push_back(Make("pop", {}));
    }

private:
    static RectT<double> Of(const RectT<int>& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }
    // The rectangle and clip are moved to window coordinates.
    RenderOp Make(const char* kind, const RectT<double>& rect) const
    {
        RenderOp op;
        op.kind = kind;
        const RenderState& state = mContext->GetState();
        // The state keeps its clip relative to its origin, so both rectangles are moved alike.
        // With the origin at (10, 20), a rectangle at (5, 5) is recorded at (15, 25), and a clip
        // at (0, 0) at (10, 20); sizes do not change.
        op.rect = {rect.x + state.originX, rect.y + state.originY, rect.width, rect.height};
        op.clip = {state.clip.x + state.originX, state.clip.y + state.originY, state.clip.width, state.clip.height};
        op.alpha = state.alpha;
        return op;
    }

    // Made once in the constructor and shared with whoever asks for a context; its state is what
    // Make reads.
    RCPtr<LRenderContextInfo> mContext;
};

// --- Window services ------------------------------------------------------------------

class FakeWindowServices : public IWindowOSServices {
public:
    std::int32_t dpiX = 96;
    std::int32_t dpiY = 96;
    // What GetClientRect answers. SetWindowRect does not change it, so a test that resizes the
    // window sets this too.
    RectT<int> client{0, 0, 400, 300};
    // Where the client area's (0, 0) lies on the screen; both coordinate conversions use it.
    PointT<int> screenOrigin{100, 50};
    // The default lies outside the client area, whether it is read as a client or as a screen
    // position.
    PointT<int> cursor{-1, -1};
    std::int32_t buttons = 0;
    bool active = true;
    // Only the test changes this: SetFocus succeeds without setting it.
    bool focused = true;
    // Only the test changes this: RunModalLoop does not set it, so a modalLoop whose steps depend
    // on IsInModalLoop sets it itself.
    bool modal = false;
    CursorHandle cursorHandle = 0;
    WideString title;
    // The rectangles passed to InvalidateRect, in order and with duplicates. InvalidateAll adds
    // nothing, and the test clears the list itself.
    std::vector<RectT<int>> invalidations;
    std::vector<RectT<int>> windowRects;
    // Not 0, since 0 in parent stands for no window. Tests with several windows give each its own.
    WindowHandle handle = 1;
    // The owner's handle; 0 for a window without owner.
    WindowHandle parent = 0;
    // What the modal loop does: the test's steps, returning the loop's
    // result. Without it the loop returns 0 at once.
    std::function<KWRESULT()> modalLoop;
    // The results the root window ended the loop with, in order.
    std::vector<KWRESULT> endModalResults;

    KWRESULT SetWindowText(const WideString& text) override
    {
        title = text;
        return 0;
    }
    KWRESULT InvalidateAll() override { return 0; }
    KWRESULT InvalidateRect(const RectT<int>& rect) override
    {
        invalidations.push_back(rect);
        return 0;
    }
    KWRESULT GetClientRect(RectT<int>& rect) override
    {
        rect = client;
        return 0;
    }
    KWRESULT ScreenToClient(PointT<int>& out, const PointT<int>& point) override
    {
        // With the default origin, the screen point (110, 70) becomes the client point (10, 20);
        // ClientToScreen adds the same origin back.
        out = {point.x - screenOrigin.x, point.y - screenOrigin.y};
        return 0;
    }
    KWRESULT ClientToScreen(PointT<int>& out, const PointT<int>& point) override
    {
        out = {point.x + screenOrigin.x, point.y + screenOrigin.y};
        return 0;
    }
    KWRESULT SetWindowRect(const RectT<int>& rect) override
    {
        // Notes the request only; client and screenOrigin keep their values.
        windowRects.push_back(rect);
        return 0;
    }
    bool ShowWindow(std::int32_t) override { return true; }
    KWRESULT RedrawWindow() override { return 0; }
    KWRESULT BringWindowToTop() override { return 0; }
    KWRESULT SetTopMost(bool) override { return 0; }
    KWRESULT EndModal(KWRESULT result) override
    {
        // Does not end a running modalLoop: that function has to return by itself, and the test
        // compares its result with what is noted here.
        endModalResults.push_back(result);
        return 0;
    }
    // The steps run inside this call, as the events of a real loop would, so the caller goes on
    // only after the last of them.
    KWRESULT RunModalLoop() override { return modalLoop ? modalLoop() : 0; }
    bool IsInModalLoop() override { return modal; }
    bool IsActive() override { return active; }
    bool HasFocus() override { return focused; }
    KWRESULT SetFocus() override { return 0; }
    CursorHandle SetCursor(CursorHandle handle) override
    {
        // Read before it is overwritten, because the caller gets the cursor that was set until now
        // and may put it back.
        const CursorHandle previous = cursorHandle;
        cursorHandle = handle;
        return previous;
    }
    PointT<int> GetCursorPos() override { return cursor; }
    std::int32_t GetMouseButtonState() override { return buttons; }
    WindowHandle GetWindowHandle() override { return handle; }
    WindowHandle GetParent() override { return parent; }
    KWRESULT SetTextInputState(bool, bool, const WideString&) override { return 0; }
    KWRESULT GetDpi(std::int32_t& x, std::int32_t& y) override
    {
        x = dpiX;
        y = dpiY;
        return 0;
    }
};

// --- Application --------------------------------------------------------------------------

// Installs itself as the application for its lifetime, with the recording
// renderer as the measuring renderer. The clock only moves when the test
// moves it.
class TestApplication : public IApplicationServices {
public:
    TestApplication()
    {
        // Installs a plain pointer, which the destructor sets back to null whoever is installed by
        // then. Two applications alive at once would therefore leave the survivor uninstalled.
        SetApplicationServices(this);
        // One measuring renderer for the whole process, never deleted on purpose: the source
        // installed below is not removed with the application, so what it hands out has to outlive
        // each TestApplication and the end of main.
        static const RCPtr<RecordingRenderer>* const measurer = new RCPtr<RecordingRenderer>(new RecordingRenderer());
        SetMeasurementRendererSource([] { return RCPtr<LMeasurementRenderer>(measurer->Get()); });
    }
    ~TestApplication() override { SetApplicationServices(nullptr); }
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

    // The two clocks start at unrelated values (1000 ms and 10.0 s); only their steps agree. Code
    // that mixes them gets visibly wrong times.
    std::uint32_t timeMs = 1000;
    double seconds = 10.0;
    // The key codes that IsKeyDown answers true for; the test puts them in and takes them out.
    std::set<std::int32_t> keysDown;
    std::int32_t buttons = 0;
    PointT<int> cursor{0, 0};
    RectT<int> virtualScreen{0, 0, 1920, 1080};
    // The handles differ from each other, from the default cursor's 7 and from the 0 of an unknown
    // name, so a test can tell from the handle which cursor was set.
    std::map<std::u16string, CursorHandle> cursors{{u"UI_CURSOR_NO_DROP", 71}, {u"UI_CURSOR_DROP_MOVE", 72}};
    RCPtr<LGlobalHotKeyManager> hotKeys;
    // Null until the test sets it, as are the hot keys. Build takes its factory as an argument and
    // does not look here; this one serves code that asks the application.
    RCPtr<LControlFactory> factory;

    // Moves both clocks.
    void Advance(std::uint32_t milliseconds)
    {
        // Advance(250) from the start gives 1250 ms and 10.25 s. The milliseconds wrap to 0 after
        // 2^32 - 1 while the seconds go on, so a test can set timeMs near the limit to try the
        // wrap.
        timeMs += milliseconds;
        seconds += milliseconds / 1000.0;
    }

    std::uint32_t GetTimeMs() override { return timeMs; }
    double GetElapsedSeconds() override { return seconds; }
    bool GetSystemFont(WideString& family, float& size, std::int32_t& style) override
    {
        family = u"Test Sans";
        size = 11.0f;
        style = 0;
        return true;
    }
    bool IsKeyDown(std::int32_t key) override { return keysDown.count(key) != 0; }
    std::int32_t GetMouseButtonState() override { return buttons; }
    PointT<int> GetCursorPos() override { return cursor; }
    RectT<int> GetVirtualScreenRect() override { return virtualScreen; }
    CursorHandle GetDefaultCursor() override { return 7; }
    CursorHandle GetCursor(const WideString& name) override
    {
        const auto found = cursors.find(std::u16string(name.GetView()));
        return found != cursors.end() ? found->second : 0;
    }
    RCPtr<LGlobalHotKeyManager> GetGlobalHotKeyManager() override { return hotKeys; }
    RCPtr<LControlFactory> GetControlFactory() override { return factory; }
};

// --- Notification recording -------------------------------------------------------------

// Records the ids it receives, in order, from every distributor it is
// registered with.
class NotificationLog : public LNotificationClient {
public:
    std::vector<std::string> ids;
    // One for each entry of ids, at the same index, null where the notification had no payload.
    // The references keep the payloads alive as long as the log holds them.
    std::vector<RCPtr<LRefCountedObject>> payloads;

    void ReceiveNotification(NotificationDistributorRCPtr, ConstNotificationRCPtr notification) override
    {
        ids.push_back(Utf8(WideString(notification->GetId())));
        payloads.push_back(notification->GetPayload());
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id) override
    {
        return LNotificationClient::RemoveRegistration(distributor, id);
    }
    void Listen(const RCPtr<LNotificationDistributor>& distributor, std::initializer_list<const char16_t*> idTexts)
    {
        // Calls for several distributors add up, and all of them write into the one list, which
        // shows the order between them.
        for (const char16_t* id : idTexts)
            RegisterWithDistributor(distributor, id);
    }
    // Counts exact matches among the ids received so far, repeats included.
    std::size_t Count(const std::string& id) const
    {
        std::size_t n = 0;
        for (const std::string& each : ids)
            n += each == id ? 1 : 0;
        return n;
    }
};

// --- Test controls ------------------------------------------------------------------------

class TestControl : public LControl {
public:
    // Counted here and taken back in the destructor, so a control that something still refers to
    // shows up in LiveCount.
    TestControl(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) { ++LiveCount(); }
    ~TestControl() override { --LiveCount(); }

    // How many test controls exist: teardown tests check that none is left.
    static int& LiveCount()
    {
        // One count for the process, not reset between tests: a control leaked by one test is
        // still counted in the next.
        static int count = 0;
        return count;
    }

    // The names of the hooks called, in order, without their parameters.
    std::vector<std::string> events;
    // What OnMouseWheel and, below, PreviewKey return; set it to try how the caller treats another
    // answer.
    KWRESULT wheelAnswer = 1;
    KWRESULT previewAnswer = 1;
    // 0 leaves the drag mode alone. Any other value is passed to SetDragMode, with the axes below,
    // when the left button goes down.
    std::int32_t dragModeOnPress = 0;
    std::int32_t dragAxesOnPress = 0;
    bool acceptsText = false;
    // Where hooks and notifications sent straight to the control are noted,
    // beside a NotificationLog's ids, to check their order.
    std::vector<std::string>* journal = nullptr;

    void OnLeftClick(const RCPtr<LMouseButtonParam>&) override
    {
        events.push_back("OnLeftClick");
        if (journal != nullptr)
            journal->push_back("OnLeftClick");
    }
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        // Without a distributor the notification was sent straight to this control. One that came
        // through a distributor is left out, as a NotificationLog registered there notes it and it
        // would appear twice. The base handles both kinds.
        if (!distributor && journal != nullptr && notification)
            journal->push_back(Utf8(WideString(notification->GetId())));
        LControl::ReceiveNotification(distributor, notification);
    }
    KWRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>&) override
    {
        events.push_back("OnMouseWheel");
        return wheelAnswer;
    }
    KWRESULT PreviewKey(const RCPtr<LKeyParam>&) override
    {
        events.push_back("PreviewKey");
        return previewAnswer;
    }
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override
    {
        // Looks at the new conditions only, so each call made while the left button is down sets
        // the mode again, not just the one for the press.
        if ((conditions->mNewConditions & kConditionLeftDown) != 0 && dragModeOnPress != 0)
            SetDragMode(dragModeOnPress, dragAxesOnPress);
    }
    bool AcceptsTextInput() const override { return acceptsText; }

    // What tests inspect directly.
    LLayoutDescriptor* Layout() const { return mLayoutRCPtr.Get(); }
    bool InLayout() const { return mInLayout; }
    const std::vector<RCPtr<LControl>>& PendingClose() const { return mPendingClose; }
    PointT<double> DragVelocity() const { return mDragVelocity; }
    void SetDragVelocity(const PointT<double>& velocity) { mDragVelocity = velocity; }
};

// Null when the control is null or of another class. The pointer holds no reference, so the caller
// keeps the control alive.
inline TestControl* AsTest(const RCPtr<LControl>& control)
{
    return dynamic_cast<TestControl*>(control.Get());
}

// MakeTestFactory registers this name and Describe uses it; the two have to agree for Build to
// find the class.
inline const char16_t* kTestClass = u"Test.Control";

inline RCPtr<LControlFactory> MakeTestFactory()
{
    RCPtr<LControlFactory> factory = LControlFactory::Create(u"ControlTests");
    // Descriptors from Describe need only this class. The factory is not installed in the
    // TestApplication; a test that needs it there sets TestApplication::factory.
    factory->RegisterControlClass(kTestClass, &LControl::Create<TestControl>);
    return factory;
}

// --- Descriptors ----------------------------------------------------------------------------

// A layout at (x, y) of the parent's client area, of fixed size.
inline RCPtr<LLayoutDescriptor> FixedLayout(double x, double y, double width, double height)
{
    // A new object on each call. That matters for siblings, because DescribeClass writes each
    // child's order into its layout.
    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    layout->x.position.kind = PositionClient;
    layout->x.position.absOffset = x;
    layout->y.position.kind = PositionClient;
    layout->y.position.absOffset = y;
    layout->x.size.kind = SizeSelf;
    layout->x.size.absOffset = width;
    layout->y.size.kind = SizeSelf;
    layout->y.size.absOffset = height;
    return layout;
}

inline RCPtr<LStringTable> Table(std::initializer_list<std::pair<const char16_t*, const char16_t*>> texts)
{
    StringTableMap entries;
    // Each id gets a single text, under the key 9.
    for (const auto& [id, text] : texts)
        entries.emplace(WideString(id), StringTableEntry(WideString(), {{9, WideString(text)}}));
    return MakeStringTable(entries);
}

inline RCPtr<LCreateParamTable> Params(std::initializer_list<std::pair<const char16_t*, const char16_t*>> values)
{
    CreateParamMap entries;
    for (const auto& [id, value] : values)
        entries[WideString(id)] = CreateParamEntry{WideString(value), WideString(u"String")};
    return MakeCreateParamTable(entries);
}

inline RCPtr<LVisualPartDescriptor> SolidPart(std::uint32_t argb, std::int32_t width = 4, std::int32_t height = 4,
                                              float alphaModifier = 1.0f)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    // The alpha within argb and alphaModifier are separate: one belongs to the colour, the other
    // is handed to the part.
    return MakePartFromColorizer(MakeColorizer(colour), width, height, 0, alphaModifier, ImageSource());
}

// A text box over the whole look.
inline LookTextBox WholeTextBox()
{
    LookTextBox box;
    // Only the far edges are set, to the full width and height; the rest keeps the defaults of
    // LookTextBox.
    box.xFarRelative = 1.0f;
    box.yFarRelative = 1.0f;
    return box;
}

// A look whose client part fills the control (insets left, top, right,
// bottom), with the text box when a text part is given: the text drawn with
// that part in the font (null: the default request).
inline RCPtr<LLookDescriptor> TextLook(std::uint32_t argb, const LookTextBox& box,
                                       const RCPtr<LVisualPartDescriptor>& textPart,
                                       const LFontDescriptor* font = nullptr,
                                       const RCPtr<LNonClientList>& nonClient = nullptr,
                                       const DockedPartLayout& inset = {})
{
    DockedPartLayout layout = inset;
    // 15 is 1 + 2 + 4 + 8, all four sides. It replaces whatever mask the caller's inset carried;
    // the inset's other fields are kept.
    layout.sideMask = 15;
    RCPtr<LLookTextDescriptor> text;
    // Without a text part the look has no text at all, and the box and font given are ignored.
    if (textPart)
        text = RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(box, textPart, font));
    RCPtr<LLookDescriptorBase> base = MakeLookDescriptorBase(MakeDockedPart(SolidPart(argb), layout), nonClient, text);
    return LLookDescriptor::Create(base);
}

// A look whose client part fills the control (insets left, top, right,
// bottom), with an optional text box over the whole look.
inline RCPtr<LLookDescriptor> SolidLook(std::uint32_t argb, const DockedPartLayout& inset = {},
                                        const RCPtr<LVisualPartDescriptor>& textPart = nullptr,
                                        const RCPtr<LNonClientList>& nonClient = nullptr)
{
    // Takes the text part after the inset, whereas TextLook has the inset last; the null is the
    // font.
    return TextLook(argb, WholeTextBox(), textPart, nullptr, nonClient, inset);
}

// Written in tests as a braced list of its first members; the others keep
// their defaults.
struct ControlSpec {
    // Not explicit and with a default for each argument, so that a braced list such as {u"Name",
    // layout} converts to a spec in a call.
    ControlSpec(const char16_t* name = u"", RCPtr<LLayoutDescriptor> layout = nullptr,
                std::vector<RCPtr<LLookDescriptor>> looks = {}, RCPtr<LStringTable> table = nullptr,
                RCPtr<LCreateParamTable> params = nullptr, std::vector<RCPtr<LControlDescriptor>> children = {})
        : name(name), layout(std::move(layout)), looks(std::move(looks)), table(std::move(table)),
          params(std::move(params)), children(std::move(children))
    {
    }

    // Only the pointer is kept, so the text has to live until the descriptor is made; string
    // literals do.
    const char16_t* name = u"";
    RCPtr<LLayoutDescriptor> layout;
    std::vector<RCPtr<LLookDescriptor>> looks;
    RCPtr<LStringTable> table;
    RCPtr<LCreateParamTable> params;
    std::vector<RCPtr<LControlDescriptor>> children;
};

// A descriptor of the class in the named skin, its children in the order
// given. Descriptors of equal identity are one object, so a test that makes
// several skins names each its own.
inline RCPtr<LControlDescriptor> DescribeClass(const WideString& className, const ControlSpec& spec,
                                               const WideString& skinName = u"TestSkin")
{
    RCPtr<LControlDescriptor> descriptor(
        new LControlDescriptor(className, WideString(spec.name), u"Test.Owner", skinName));
    if (spec.layout)
        descriptor->SetLayoutDescriptor(spec.layout);
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(u"Skin", className, nullptr));
    descriptor->SetSkin(skin);
    RCPtr<LookDescriptorList> looks(new LookDescriptorList());
    // A look's position in the list is its index in the skin.
    for (std::uint32_t i = 0; i < spec.looks.size(); ++i)
        looks->Insert(i, spec.looks[i]);
    // Goes through the descriptor instead of the local skin, so that the looks land on the skin
    // the descriptor holds.
    descriptor->GetSkin()->SetLooks(looks);
    if (spec.table)
        descriptor->SetStringTable(spec.table);
    if (spec.params)
        descriptor->SetCreateParams(spec.params);
    std::int32_t order = 0;
    for (const RCPtr<LControlDescriptor>& child : spec.children) {
        // Only children with a layout use up a number: of three children where the second has
        // none, the first gets 0 and the third 1. Any order the test had set in the layout is
        // overwritten.
        if (child->GetLayout())
            child->GetLayout()->lOrder = order++;
        // Children without a layout are inserted as well.
        descriptor->InsertSubControl(child);
    }
    return descriptor;
}

// A descriptor of the test control class.
inline RCPtr<LControlDescriptor> Describe(const ControlSpec& spec)
{
    return DescribeClass(kTestClass, spec);
}

inline RCPtr<LControl> Build(const RCPtr<LControlFactory>& factory, const RCPtr<LControlDescriptor>& descriptor,
                             const RCPtr<LControl>& parent = nullptr)
{
    // Starts null and the result of CreateControl is not passed on, so a creation that sets
    // nothing shows as a null control.
    RCPtr<LControl> control;
    factory->CreateControl(control, descriptor, parent);
    return control;
}

// A root window over fake services, for a test that owns both.
struct Window {
    // Declared before the root, which keeps a plain pointer to it, so it is destroyed after the
    // root. The same pointer is why a Window cannot be copied.
    FakeWindowServices services;
    RCPtr<RecordingRenderer> renderer{new RecordingRenderer()};
    RCPtr<LRootWindow> root;

    Window() { root = RCPtr<LRootWindow>(new LRootWindow(RCPtr<LRenderer>(renderer.Get()), &services)); }
    // Lets go of the root while the services and the renderer still exist. A test that keeps its
    // own reference to the root has to drop it before the Window ends.
    ~Window() { root = nullptr; }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Paints what is dirty on the recording renderer; the ops start empty.
    void Paint()
    {
        // The region is collected before the renderer starts and handed on as a whole. Clearing
        // ops in between means that they hold this paint alone, with nothing from earlier ones.
        RectList dirty;
        root->CollectDirtyRegion(dirty);
        renderer->ops.clear();
        renderer->Begin();
        root->PaintDirtyRegion(dirty);
        renderer->End();
    }
    void PaintAll()
    {
        // Marks everything dirty first, for a test that wants the full picture and not just what
        // changed since the last paint.
        root->SetRepaintAll();
        Paint();
    }
    // Nothing here sends this by itself, so the test decides when idle work runs, for example
    // after TestApplication::Advance has moved the clock.
    void Idle() { root->Notify(ConstRCPtr<LNotification>(LNotification::Create(u"NID_IDLE", nullptr))); }
};

// Whether a number editor on a row of the list still has a step coming: an
// arrow's simulated click in its pressed phase, or a held arrow's repeats.
inline bool NumberStepComing(const LListBox& list)
{
    for (std::uint32_t p = 0; p < list.GetRowCount(); ++p) {
        const RCPtr<LListBoxItem> row = list.GetItemControl(static_cast<std::int32_t>(p));
        // Rows without a control, without an editor or with an editor of another kind all come out
        // null here and are skipped.
        const auto* upDown = row ? dynamic_cast<const LNumericUpDown*>(row->GetEditor().Get()) : nullptr;
        if (upDown == nullptr)
            continue;
        // Either arrow is enough, and one that does not exist counts as at rest. A test can move
        // the clock and idle until the answer is false, and then knows that the number has
        // settled.
        for (const RCPtr<LButton>& button : {upDown->GetButtonUp(), upDown->GetButtonDown()})
            if (button && (button->IsSimulatingClick() || button->IsAutoRepeating()))
                return true;
    }
    // Also the answer for an empty list.
    return false;
}

} // namespace ControlTestSupport

#pragma GCC diagnostic pop
