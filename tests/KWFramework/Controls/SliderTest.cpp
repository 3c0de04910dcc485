// The slider, the centred slider and the knob: stepping, dragging, paging,
// the slanted projection, values held during a drag, and skins whose
// numbers would divide by zero or leave parts out.

#include "StandardControlsTestSupport.h"

#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/LValueParam.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCenteredSlider.h"
#include "KWFramework/Controls/LKnob.h"
#include "KWFramework/ControlBase/LLook.h"
#include "KWFramework/ControlBase/LVisualPart.h"
#include "KWFramework/Controls/LSlider.h"
#include "KWFramework/Utilities/Storage/LHolder.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace StandardControlsTest;

// Drives sliders and knobs in a test window with presses, moves, keys, wheel turns and idle time,
// and checks the value, the part positions and the notifications that result. Descriptor helpers
// build the skins, the two fixtures install them and attach a log, and the tests then send input
// and read both control and log. Most slider tests use a track of 254 pixels over a real range of
// 0 to 127, so one step is 1/127 of the value and moves the thumb by 2 pixels. A control pointer
// is valid only while the fixture's tree holds it; installing again replaces that tree, but the
// log goes on.
constexpr std::int32_t kSliderTestLeft = 0x25;
constexpr std::int32_t kSliderTestUp = 0x26;
constexpr std::int32_t kSliderTestRight = 0x27;

// The default size of 20 puts the centre, and so the thumb's hot spot, 10 from each edge; the
// pointer positions in the tests rely on it.
RCPtr<LControlDescriptor> SliderMarker(const char16_t* name, double x, double y, double size = 20)
{
    return Make({u"Framework.Button", name, FixedLayout(x, y, size, size), Looks(14)});
}

// A slider at (10, 10), 300 x 40, its markers 20 x 20 from (sx, sy) to (ex, ey).
RCPtr<LControlDescriptor> SliderDescriptor(const char16_t* className, double sx, double sy, double ex, double ey,
                                           RCPtr<LCreateParamTable> params = nullptr,
                                           std::vector<RCPtr<LControlDescriptor>> extra = {})
{
    std::vector<RCPtr<LControlDescriptor>> children = {SliderMarker(u"thumbStart", sx, sy),
                                                       SliderMarker(u"thumbEnd", ex, ey)};
    for (auto& child : extra)
        children.push_back(child);
    // The box is 300 high, which leaves room for the slanted track and for the vertical one, whose
    // end marker reaches y 200 + 20. The three looks are normal, focused and disabled, in that
    // order.
    return Make({className, u"slider", FixedLayout(10, 10, 300, 300), Looks(3), nullptr, params, children});
}

class SliderFixture : public ControlsFixture {
protected:
    LSlider* InstallSlider(RCPtr<LControlDescriptor> descriptor)
    {
        // The second button lies outside the slider's box, which ends at 310, and gives the focus
        // somewhere else to go.
        top = Install({descriptor, Make({u"Framework.Button", u"other", FixedLayout(370, 270, 20, 20), Looks(14)})});
        // A null result is passed on for the test's own assertion to report, so the log is
        // attached only to a slider that was found.
        LSlider* slider = Find<LSlider>(top, {u"slider"});
        if (slider != nullptr)
            log->Listen(RCPtr<LNotificationDistributor>(slider),
                        {u"NID_VALUE_CHANGE", u"NID_VALUE_CHANGE_CAPTURE", u"NID_VALUE_CHANGE_KEY_DOWN",
                         u"NID_VALUE_CHANGE_KEY_UP"});
        return slider;
    }
    void KeyUp(std::int32_t virtualKey)
    {
        // Key sends only the press. The release is separate so that a test can look at the control
        // while a key counts as held.
        window.root->DispatchKey(LKeyParam::Create(KeyCode::FromKeyMessage(virtualKey, false, false, 0), true));
    }
    static PointT<double> ThumbAt(LSlider* slider)
    {
        // Relative to the slider, the same frame as the markers. Window positions are 10 more on
        // each axis, where no look has an inset.
        return {slider->GetThumb()->GetBounds().x, slider->GetThumb()->GetBounds().y};
    }

    // Keeps the installed tree alive, and with it the raw pointers the tests work on.
    RCPtr<LControl> top;
    RCPtr<NotificationLog> log{new NotificationLog()};
};

// --- Slider ------------------------------------------------------------------------------

TEST_F(SliderFixture, SliderBuildsItsThumbAndHidesTheMarkers)
{
    LSlider* slider = InstallSlider(SliderDescriptor(u"Framework.Slider", 0, 10, 254, 10));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->GetThumb());
    EXPECT_EQ(slider->GetThumb()->GetName(), u"thumb");
    EXPECT_TRUE(slider->GetThumb()->IsShowing(false));
    EXPECT_FALSE(slider->GetChild(u"thumbStart")->IsShowing(false));
    EXPECT_FALSE(slider->GetChild(u"thumbEnd")->IsShowing(false));
    // With no range in the parameters the real values run from 0 to 127.
    EXPECT_EQ(slider->ValueFromNormalized(1.0), 127.0);
    EXPECT_EQ(slider->GetThumbHotSpot().x, 10);
    // Half of the 254 pixel track is 127; the markers share one y, so the thumb's y stays 10.
    slider->SetValue(0.5);
    EXPECT_EQ(ThumbAt(slider).x, 127.0);
    EXPECT_EQ(ThumbAt(slider).y, 10.0);
    // The window gives its first control, the thumb, the focus.
    EXPECT_TRUE(slider->ContainsFocus());
    EXPECT_EQ(slider->GetActiveLookIndex(), 1);
}

TEST_F(SliderFixture, KeysAndWheelStepTheRealValueByOne)
{
    LSlider* slider = InstallSlider(SliderDescriptor(u"Framework.Slider", 0, 10, 254, 10));
    ASSERT_NE(slider, nullptr);
    slider->GetThumb()->SetFocus(true);
    EXPECT_EQ(slider->GetLookWeight(1), 1.0f);
    EXPECT_EQ(slider->GetLookWeight(0), 0.0f) << "the focus look is the only look";
    // Three presses without a release count as one held key repeating: three value changes but a
    // single key-down notification.
    Key(kSliderTestRight);
    Key(kSliderTestRight);
    Key(kSliderTestRight);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 3.0 / 127.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_KEY_DOWN"), 1u);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), 3u);
    KeyUp(kSliderTestRight);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_KEY_UP"), 1u);
    EXPECT_FALSE(slider->IsKeyHeld());
    // This key is not released, so it is still held when the focus moves to the other button
    // below.
    Key(kSliderTestLeft);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 2.0 / 127.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_KEY_DOWN"), 2u) << "a new press after a release";
    // The focus leaving while a key is held ends the key.
    top->GetChild(u"other")->SetFocus(true);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_KEY_UP"), 2u);
    EXPECT_EQ(slider->GetLookWeight(0), 1.0f);
    EXPECT_EQ(slider->GetLookWeight(1), 0.0f);

    // Disabled: look 2 alone; enabled again: look 0 alone.
    slider->SetEnabled(false);
    EXPECT_EQ(slider->GetLookWeight(2), 1.0f);
    EXPECT_EQ(slider->GetLookWeight(0), 0.0f);
    slider->SetEnabled(true);
    EXPECT_EQ(slider->GetLookWeight(0), 1.0f);
    EXPECT_EQ(slider->GetLookWeight(2), 0.0f);

    // The handlers are called directly and the focus is elsewhere, so the wheel must step the
    // value without it: up to 3/127, then back to 2/127.
    slider->OnMouseWheel(LMouseWheelParam::Create(0, 0, 0, LMouseWheelParam::kAwayFromUser));
    EXPECT_DOUBLE_EQ(slider->GetValue(), 3.0 / 127.0);
    slider->OnMouseWheelHorizontal(LMouseWheelParam::Create(0, 0, 0, LMouseWheelParam::kLeft));
    EXPECT_DOUBLE_EQ(slider->GetValue(), 2.0 / 127.0);

    slider->SetValue(1.0);
    slider->GetThumb()->SetFocus(true);
    // Counted after the value is set, so that only the key press below could add to it.
    const std::size_t changes = log->Count("NID_VALUE_CHANGE");
    Key(kSliderTestUp);
    EXPECT_EQ(slider->GetValue(), 1.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE"), changes) << "no change past the top";
}

TEST_F(SliderFixture, DraggingHoldsAnOutsideValueTillTheEnd)
{
    LSlider* slider = InstallSlider(SliderDescriptor(u"Framework.Slider", 0, 10, 254, 10));
    ASSERT_NE(slider, nullptr);
    // The thumb's centre at value 0: (10 + 10, 10 + 20).
    Press({20, 30});
    // 127 of 254 pixels give 0.5. The 3 pixels of drift downwards must not count, since the track
    // has no height.
    Move({20 + 127, 33});
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.5);
    EXPECT_EQ(ThumbAt(slider).x, 127.0);
    EXPECT_EQ(ThumbAt(slider).y, 10.0) << "a horizontal track keeps the thumb's y";
    ASSERT_EQ(log->Count("NID_VALUE_CHANGE_CAPTURE"), 1u);
    // The first entry in the log carries true, so the start of the drag is announced before the
    // value change it causes.
    EXPECT_TRUE(dynamic_cast<LHolder<bool>*>(log->payloads[0].Get())->GetValue());
    // A value set from outside during a drag is kept aside: neither the value nor the thumb may
    // jump away from the pointer.
    slider->SetValue(0.9);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.5) << "held back";
    EXPECT_EQ(ThumbAt(slider).x, 127.0);
    // 500 pixels run past the 254 of the track, so the value stops at 1.0.
    Move({20 + 500, 30});
    EXPECT_EQ(slider->GetValue(), 1.0) << "clamped to the end marker";
    Release({20 + 500, 30});
    // The value set aside takes over at the release, replacing the dragged 1.0. The thumb goes to
    // 0.9 x 254 = 228.6, placed at the whole pixel 229.
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.9);
    EXPECT_EQ(ThumbAt(slider).x, 229.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_CAPTURE"), 2u);
    EXPECT_FALSE(dynamic_cast<LHolder<bool>*>(log->payloads.back().Get())->GetValue());
    EXPECT_FALSE(slider->IsDragging());
}

TEST_F(SliderFixture, FinalValueNotificationAfterADrag)
{
    LSlider* slider = InstallSlider(SliderDescriptor(u"Framework.Slider", 0, 10, 254, 10));
    ASSERT_NE(slider, nullptr);
    slider->SetFinalValueNotification(true);
    Press({20, 30});
    Move({30, 30});
    Release({30, 30});
    // Guards the index below: size() is unsigned, so subtracting 2 from a shorter log would wrap
    // round.
    ASSERT_GE(log->ids.size(), 2u);
    // The order matters: the end of the drag is announced first, then the final value.
    EXPECT_EQ(log->ids[log->ids.size() - 2], "NID_VALUE_CHANGE_CAPTURE");
    EXPECT_EQ(log->ids.back(), "NID_VALUE_CHANGE");
}

TEST_F(SliderFixture, PressingTheTrackPagesTowardThePointer)
{
    LSlider* slider = InstallSlider(SliderDescriptor(u"Framework.Slider", 0, 10, 254, 10));
    ASSERT_NE(slider, nullptr);
    // Above the thumb, near the track's right end: slider point (200, 5).
    const PointT<int> at{210, 15};
    Press(at);
    EXPECT_TRUE(slider->IsPaging());
    EXPECT_EQ(slider->GetValue(), 0.0) << "nothing before the delay";
    // The first page is due between 290 and 310 ms after the press. Later pages come faster: 80 ms
    // more is too soon, 110 ms is enough.
    IdleAfter(290);
    EXPECT_EQ(slider->GetValue(), 0.0);
    IdleAfter(20);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.1);
    IdleAfter(80);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.1);
    IdleAfter(30);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.2);
    // Twenty more pages of 0.1 would go far past the end, so the value can only stay below 1 if
    // paging stops at the pointer.
    for (int i = 0; i < 20; ++i)
        IdleAfter(110);
    // The pressed point less the hot spot, (190, -5), is the limit.
    const double limit = std::hypot(190.0, -15.0) / 254.0;
    // The start marker is at y 10, so the point is (190, -15) from it. The limit uses that
    // straight distance, about 190.6, giving 190.6 / 254 = 0.750: the pages reach 0.7 and the last
    // one is cut short.
    EXPECT_DOUBLE_EQ(slider->GetValue(), limit);
    Release(at);
    EXPECT_FALSE(slider->IsPaging());
    EXPECT_DOUBLE_EQ(slider->GetValue(), limit) << "the release's page stops at the point too";
    // A short click pages once, back toward the start.
    Press({30, 15});
    // No idle time passes, so the page comes from the release. This point's own limit, about 18 /
    // 254 = 0.071, is far below the result of about 0.650 and does not cut the page.
    Release({30, 15});
    EXPECT_DOUBLE_EQ(slider->GetValue(), limit - 0.1);
}

TEST_F(SliderFixture, SlantedTrackProjectsThePointerOntoTheTrack)
{
    LSlider* slider = InstallSlider(SliderDescriptor(u"Framework.Slider", 0, 0, 100, 100));
    ASSERT_NE(slider, nullptr);
    // The thumb goes to the nearest point of the 45 degree track, the mean of the two offsets:
    // (60, 20) gives 40. Beyond the ends it is held, so 290 becomes 100 and -65 becomes 0. (100,
    // -100) is at right angles to the track and gives 0.
    const struct {
        PointT<int> pointer; // offset from the press point
        double x, y;
    } rows[] = {
        {{60, 20}, 40, 40},
        {{20, 60}, 40, 40},
        {{50, 50}, 50, 50},
        {{300, 280}, 100, 100},
        {{-50, -80}, 0, 0},
        {{100, -100}, 0, 0},
    };
    // The thumb's centre at value 0, so an offset of the pointer is also the thumb's offset. All
    // rows belong to one drag and are measured from this point, not from the row before.
    Press({20, 20});
    for (const auto& row : rows) {
        Move({20 + row.pointer.x, 20 + row.pointer.y});
        EXPECT_EQ(ThumbAt(slider).x, row.x) << row.pointer.x << "," << row.pointer.y;
        EXPECT_EQ(ThumbAt(slider).y, row.y) << row.pointer.x << "," << row.pointer.y;
        EXPECT_NEAR(slider->GetValue(), row.x / 100.0, 1e-12);
    }
    Release({20, 20});
}

TEST_F(SliderFixture, InitialValueWaitsForTheThumb)
{
    LSlider* slider =
        InstallSlider(SliderDescriptor(u"Framework.Slider", 0, 10, 254, 10, Params({{u"INITIAL_VALUE", u"0.5"}})));
    ASSERT_NE(slider, nullptr);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.5);
    // Checks the thumb as well as the number: a value taken in before the thumb existed still has
    // to move it, to 0.5 x 254 = 127.
    EXPECT_EQ(ThumbAt(slider).x, 127.0);
}

// With a client inset in the slider's looks the thumb still moves exactly
// as far as the pointer: press point, thumb and markers share one frame.
TEST_F(SliderFixture, DragFollowsThePointerInsideAnInsetLook)
{
    DockedPartLayout inset;
    inset.left = 5;
    inset.top = 5;
    std::vector<RCPtr<LLookDescriptor>> looks;
    // Every look has the same inset, so a change of look during the drag cannot shift the client
    // area.
    for (std::uint32_t i = 0; i < 3; ++i)
        looks.push_back(SolidLook(0xFF000000u + i, inset));
    LSlider* slider = InstallSlider(Make({u"Framework.Slider", u"slider", FixedLayout(10, 10, 300, 60), looks,
                                          nullptr, nullptr,
                                          {SliderMarker(u"thumbStart", 0, 10), SliderMarker(u"thumbEnd", 254, 10)}}));
    ASSERT_NE(slider, nullptr);
    // The inset moves the thumb within the window, so its place is asked for instead of being
    // worked out from the layout.
    const PointT<double> origin = slider->GetThumb()->GetPositionInRoot();
    const PointT<int> grip{static_cast<int>(origin.x) + 10, static_cast<int>(origin.y) + 10};
    Press(grip);
    Move({grip.x + 50, grip.y});
    EXPECT_EQ(ThumbAt(slider).x, 50.0);
    // One pixel more must move the thumb by exactly one. A press point and a thumb measured in
    // different frames would show up here as a jump.
    Move({grip.x + 51, grip.y});
    EXPECT_EQ(ThumbAt(slider).x, 51.0);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 51.0 / 254.0);
    Release({grip.x + 51, grip.y});
}

// Skins without markers, or with both at one point, never divide by zero.
TEST_F(SliderFixture, DegenerateTracksKeepTheValue)
{
    {
        // Both markers at one point make a track of length 0, where a pointer position cannot be
        // divided into a value. The value is still stored, and the thumb stays at x 50.
        LSlider* slider = InstallSlider(SliderDescriptor(u"Framework.Slider", 50, 10, 50, 10));
        ASSERT_NE(slider, nullptr);
        slider->SetValue(0.7);
        EXPECT_DOUBLE_EQ(slider->GetValue(), 0.7);
        EXPECT_EQ(ThumbAt(slider).x, 50.0) << "at the start";
        Press({70, 30});
        Move({150, 90});
        EXPECT_DOUBLE_EQ(slider->GetValue(), 0.7);
        EXPECT_EQ(ThumbAt(slider).x, 50.0);
        Release({150, 90});
        Press({250, 200});
        // Well past the paging delay, so a page would have come by now if a track without length
        // allowed one.
        IdleAfter(400);
        Release({250, 200});
        EXPECT_DOUBLE_EQ(slider->GetValue(), 0.7);
        EXPECT_TRUE(std::isfinite(slider->GetValue()));
    }
    // No end marker, then no markers at all: keys and wheel still act.
    for (const bool withStart : {true, false}) {
        std::vector<RCPtr<LControlDescriptor>> children;
        if (withStart)
            children.push_back(SliderMarker(u"thumbStart", 0, 10));
        // The log outlives the slider it listened to, so the entries of the round before are
        // cleared to let the count below start at zero.
        log->ids.clear();
        LSlider* slider = InstallSlider(
            Make({u"Framework.Slider", u"slider", FixedLayout(10, 10, 300, 40), Looks(3), nullptr, nullptr, children}));
        ASSERT_NE(slider, nullptr);
        // The thumb depends on the start marker alone: with it there is a thumb even when the end
        // marker is missing.
        EXPECT_EQ(static_cast<bool>(slider->GetThumb()), withStart);
        Press({20, 30});
        Move({120, 30});
        Release({120, 30});
        Press({250, 20});
        IdleAfter(400);
        Release({250, 20});
        EXPECT_EQ(slider->GetValue(), 0.0);
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE_CAPTURE"), 0u);
        // Wheel steps come from the real range of 127, not from the track's length, so they work
        // without any markers.
        slider->OnMouseWheel(LMouseWheelParam::Create(0, 0, 0, LMouseWheelParam::kAwayFromUser));
        EXPECT_DOUBLE_EQ(slider->GetValue(), 1.0 / 127.0);
        slider->SetValue(0.25);
        EXPECT_DOUBLE_EQ(slider->GetValue(), 0.25);
    }
}

// --- Centred slider -------------------------------------------------------------------------

RCPtr<LControlDescriptor> CenteredSliderBounds(const char16_t* name)
{
    // The inner panel fills the whole bounds, so a press on the area meets a nested control first.
    return Make({u"Framework.CenteredSliderBounds", name, FixedLayout(0, 0, 30, 10), Looks(1), nullptr, nullptr,
                 {Make({u"Framework.Panel", u"fill", FixedLayout(0, 0, 30, 10), Looks(1)})}});
}

TEST_F(SliderFixture, CenteredSliderPanelsFollowTheThumbCentre)
{
    // InstallSlider returns the base type. A slider that was not found and one of another class
    // both end as null here, and the assertion below catches either.
    auto* slider = dynamic_cast<LCenteredSlider*>(
        InstallSlider(SliderDescriptor(u"Framework.CenteredSlider", 0, 10, 254, 10, nullptr,
                                       {CenteredSliderBounds(u"lowRangeBounds"), CenteredSliderBounds(u"highRangeBounds")})));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->GetLowRangeBounds());
    ASSERT_TRUE(slider->GetHighRangeBounds());
    EXPECT_EQ(slider->GetLowRangeBounds()->GetBounds().x, 10.0) << "at the thumb's centre from the start";
    slider->SetValue(0.5);
    EXPECT_EQ(ThumbAt(slider).x, 127.0);
    // The panels follow the thumb's centre, not its corner: 127 + 10 = 137.
    EXPECT_EQ(slider->GetLowRangeBounds()->GetBounds().x, 137.0);
    EXPECT_EQ(slider->GetHighRangeBounds()->GetBounds().x, 137.0);
    // Every drag step moves them.
    Press({10 + 137, 30});
    // The offsets count from the press, not from one another, so the panels go to 142, 177 and
    // then 47.
    for (const int dx : {5, 40, -90}) {
        Move({10 + 137 + dx, 30});
        EXPECT_EQ(slider->GetLowRangeBounds()->GetBounds().x, 137.0 + dx);
        EXPECT_EQ(slider->GetHighRangeBounds()->GetBounds().x, 137.0 + dx);
    }
    Release({10 + 137 - 90, 30});
    // A press on a filled area reaches the track beneath: it pages.
    const double before = slider->GetValue();
    ASSERT_EQ(slider->GetLowRangeBounds()->GetBounds().x, 47.0);
    Press({10 + 60, 15});
    EXPECT_TRUE(slider->IsPaging());
    Release({10 + 60, 15});
    // The press is at (60, 5) in the slider, which is (50, -15) from the start less the hot spot:
    // about 52.2 / 254 = 0.206. That is less than a full page to 0.246, so the page stops at the
    // point.
    EXPECT_DOUBLE_EQ(slider->GetValue(), std::min(std::hypot(50.0, -15.0) / 254.0, before + 0.1));
}

TEST_F(SliderFixture, CenteredSliderWithOnePanelAndAVerticalTrack)
{
    auto* slider = dynamic_cast<LCenteredSlider*>(InstallSlider(SliderDescriptor(
        u"Framework.CenteredSlider", 10, 0, 10, 200, Params({{u"INITIAL_VALUE", u"0.25"}}),
        {Make({u"Framework.CenteredSliderBounds", u"lowRangeBounds", FixedLayout(0, 0, 10, 30), Looks(1)})})));
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->GetHighRangeBounds());
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.25);
    // A quarter of the 200 pixel track, now measured down the y axis; the panel follows at 50 + 10
    // = 60.
    EXPECT_EQ(ThumbAt(slider).y, 50.0);
    EXPECT_EQ(slider->GetLowRangeBounds()->GetBounds().y, 60.0);
    EXPECT_EQ(slider->GetLowRangeBounds()->GetBounds().x, 0.0) << "the other axis stays";
}

TEST_F(SliderFixture, CenteredSliderWithoutAThumbSaysSo)
{
    // Only the end marker is given, so no thumb can be made. A plain slider works without one, but
    // the centred slider refuses to be created.
    const RCPtr<LControlDescriptor> descriptor =
        Make({u"Framework.CenteredSlider", u"slider", FixedLayout(10, 10, 300, 40), Looks(3),
              nullptr, Params({{u"INITIAL_VALUE", u"0.5"}}), {SliderMarker(u"thumbEnd", 100, 10)}});
    RCPtr<LControl> control;
    try {
        // The factory is called directly instead of through Install, and the line after it is
        // reached only when nothing was thrown.
        app.factory->CreateControl(control, descriptor, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Thumb Child was not created."), std::string::npos);
    }
}

// --- Knob --------------------------------------------------------------------------------

// Frame looks, an empty look, then the focus and disabled overlays.
struct KnobSkin {
    std::vector<RCPtr<LLookDescriptor>> looks;
    // The images are kept beside the looks so that a test can tell by their width which overlay a
    // frame carries.
    RCPtr<LBitmap> focusImage;
    RCPtr<LBitmap> disabledImage;
};

RCPtr<LLookDescriptor> KnobBitmapLook(const RCPtr<LBitmap>& image)
{
    DockedPartLayout layout;
    layout.sideMask = 15;
    return LLookDescriptor::Create(MakeLookDescriptorBase(
        MakeDockedPart(MakePartFromBitmap(image, 0, 1.0f, ImageSource()), layout), nullptr, nullptr));
}

KnobSkin KnobLooks(std::uint32_t frames, bool overlays)
{
    KnobSkin skin;
    skin.looks = Looks(frames);
    if (overlays) {
        ColorRGBA colour;
        colour.FromARGB(0x80FF0000u);
        // The two images differ in size, 3 and 5 pixels, because the overlay check compares
        // widths.
        skin.focusImage = LBitmap::CreateFilledBitmap({3, 3}, colour);
        skin.disabledImage = LBitmap::CreateFilledBitmap({5, 5}, colour);
        // The empty look marks the end of the frames. With 4 frames it is look 4, the focus
        // overlay is look 5 and the disabled overlay look 6.
        skin.looks.push_back(nullptr);
        skin.looks.push_back(KnobBitmapLook(skin.focusImage));
        skin.looks.push_back(KnobBitmapLook(skin.disabledImage));
    }
    return skin;
}

class KnobFixture : public ControlsFixture {
protected:
    // A knob at (10, 10), 100 x 100: its centre is (60, 60) in the window.
    LKnob* InstallKnob(const std::vector<RCPtr<LLookDescriptor>>& looks,
                       std::initializer_list<std::pair<const char16_t*, const char16_t*>> params = {})
    {
        // Without parameters the knob gets no table at all, so the tests see its defaults.
        top = Install({Make({u"Framework.Knob", u"knob", FixedLayout(10, 10, 100, 100), looks, nullptr,
                             params.size() ? Params(params) : nullptr})});
        LKnob* knob = Find<LKnob>(top, {u"knob"});
        if (knob != nullptr)
            log->Listen(RCPtr<LNotificationDistributor>(knob),
                        {u"NID_VALUE_CHANGE", u"NID_VALUE_CHANGE_CAPTURE", u"NID_VALUE_CHANGE_KEY_DOWN",
                         u"NID_VALUE_CHANGE_KEY_UP"});
        return knob;
    }
    static std::int32_t ShownFrame(LKnob* knob)
    {
        // The shown frame is the first look at full weight. A knob without looks, or with none at
        // full weight, gives -1.
        for (std::uint32_t i = 0; i < knob->GetLookCount(); ++i)
            if (knob->GetLookWeight(i) == 1.0f)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    RCPtr<LControl> top;
    RCPtr<NotificationLog> log{new NotificationLog()};
};

TEST_F(KnobFixture, RadialGestureMapsTheAngleOntoTheArc)
{
    // The end angle as given and as a negative angle brought into range.
    for (const char16_t* end : {u"135", u"-225"}) {
        SCOPED_TRACE(Utf8(WideString(end)));
        log->ids.clear();
        LKnob* knob = InstallKnob(Looks(8), {{u"RADIAL_GESTURE_START_ANGLE", u"225"},
                                             {u"RADIAL_GESTURE_END_ANGLE", end}});
        ASSERT_NE(knob, nullptr);
        EXPECT_TRUE(knob->IsRadial());
        // Both texts must end as the same angle: -225 + 360 = 135.
        EXPECT_EQ(knob->GetRadialEndAngle(), 135.0);
        EXPECT_EQ(knob->GetCentre().x, 50);
        // Angles run clockwise from straight up, and the arc goes from 225 over the top to 135,
        // 270 degrees in all. Left is 270, so (270 - 225) / 270 = 45/270. In the 90 degree gap the
        // nearer end wins: the last row is at about 224 degrees, just short of the start, and
        // gives 0.
        const struct {
            PointT<int> at;
            double value;
        } rows[] = {
            {{60, 15}, 0.5},                           // straight above
            {{60, 105}, 1.0},                          // straight below: the middle of the gap
            {{15, 60}, 45.0 / 270.0},                  // left
            {{105, 60}, 225.0 / 270.0},                // right
            {{60 - 30, 60 + 31}, 0.0},                 // in the gap, nearer the start
        };
        Press({60, 20});
        // The press alone starts no drag; the first move does. Start and end together make the two
        // notifications counted after the release.
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE_CAPTURE"), 0u);
        for (const auto& row : rows) {
            Move(row.at);
            EXPECT_NEAR(knob->GetValue(), row.value, 1e-12) << row.at.x << "," << row.at.y;
        }
        Move({60, 15});
        // 7 x 0.5 = 3.5 goes up to frame 4. After the release the value held back takes over, and
        // 7 x 0.1 = 0.7 gives frame 1.
        EXPECT_EQ(ShownFrame(knob), 4) << "frame (8 - 1) x 0.5 rounded";
        knob->SetValue(0.1);
        EXPECT_EQ(knob->GetValue(), 0.5) << "held during the drag";
        Release({60, 15});
        EXPECT_DOUBLE_EQ(knob->GetValue(), 0.1);
        EXPECT_EQ(ShownFrame(knob), 1);
        EXPECT_EQ(log->Count("NID_VALUE_CHANGE_CAPTURE"), 2u);
    }
}

TEST_F(KnobFixture, LinearGestureStepsAndTheDiagonalRule)
{
    LKnob* knob = InstallKnob(Looks(64));
    ASSERT_NE(knob, nullptr);
    EXPECT_FALSE(knob->IsRadial());
    EXPECT_EQ(knob->GetLinearFullRange(), 128);
    EXPECT_EQ(knob->GetFineAdjustMultiplier(), 0.25);
    Press({60, 60});
    // A range of 128 has 127 steps between its ends, so 127 pixels are enough to go from 0 to 1.
    Move({60, 60 - 127});
    EXPECT_EQ(knob->GetValue(), 1.0) << "127 pixels up take the whole range";
    Release({60, 60 - 127});

    knob->SetValue(64.0 / 127.0);
    Press({60, 60});
    Move({70, 70});
    EXPECT_DOUBLE_EQ(knob->GetValue(), 64.0 / 127.0) << "an equal diagonal moves nothing";
    // The pointer goes 5 pixels to the right of the diagonal, and the value rises by those 5
    // steps, from 64 to 69.
    Move({75, 70});
    EXPECT_DOUBLE_EQ(knob->GetValue(), 69.0 / 127.0) << "right raises";
    Release({75, 70});

    knob->SetValue(0.0);
    // While key 17 counts as held, the knob scales the movement by its fine multiplier of 0.25.
    app.keysDown.insert(17);
    Press({60, 60});
    Move({60, 60 - 127});
    // Fine steps are four times as dense: 128 / 0.25 = 512 positions, so 511 steps. A quarter of
    // the range is 0.25 x 511 = 127.75, which rounds to step 128.
    EXPECT_DOUBLE_EQ(knob->GetValue(), 128.0 / 511.0) << "a quarter, on 1/511 steps";
    Move({60, 60 - 128});
    // Checks that the value lies on the fine grid without naming the step: multiplied by 511 it
    // must be a whole number.
    const double steps = knob->GetValue() * 511.0;
    EXPECT_DOUBLE_EQ(steps, std::round(steps));
    Release({60, 60 - 128});
    app.keysDown.clear();
}

TEST_F(KnobFixture, KeysWheelAndOverlays)
{
    const KnobSkin skin = KnobLooks(4, true);
    LKnob* knob = InstallKnob(skin.looks);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetFrameCount(), 4);
    EXPECT_EQ(knob->GetFocusLook(), 5);
    EXPECT_EQ(knob->GetDisabledLook(), 6);
    // The overlay must be on all four frames, since any of them may be shown next. With an image,
    // a missing part or another width fails; with null, any overlay at all fails.
    auto overlaid = [&](const RCPtr<LBitmap>& image) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RCPtr<LVisualPart>& part = knob->GetLook(static_cast<std::int32_t>(i))->GetOverlayPart();
            if (image ? !part || part->GetWidth() != image->GetSize().x : static_cast<bool>(part))
                return false;
        }
        return true;
    };
    // The window gives its first control the focus.
    ASSERT_TRUE(knob->HasFocus());
    EXPECT_TRUE(overlaid(skin.focusImage));
    Key(kSliderTestRight);
    Key(kSliderTestRight);
    EXPECT_DOUBLE_EQ(knob->GetValue(), 2.0 / 127.0);
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_KEY_DOWN"), 1u);
    window.root->DispatchKey(LKeyParam::Create(KeyCode::FromKeyMessage(kSliderTestRight, false, false, 0), true));
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_KEY_UP"), 1u);
    Key(kSliderTestLeft);
    // The left key was pressed and not released, so losing the focus has to send the second
    // key-up.
    knob->LoseFocus();
    EXPECT_EQ(log->Count("NID_VALUE_CHANGE_KEY_UP"), 2u) << "the focus leaving ends a held key";
    EXPECT_TRUE(overlaid(nullptr));
    knob->OnMouseWheel(LMouseWheelParam::Create(0, 0, 0, LMouseWheelParam::kAwayFromUser));
    EXPECT_DOUBLE_EQ(knob->GetValue(), 2.0 / 127.0);
    knob->SetEnabled(false);
    EXPECT_TRUE(overlaid(skin.disabledImage));
    // The focus was lost before, so enabling the knob again brings back no overlay.
    knob->SetEnabled(true);
    EXPECT_TRUE(overlaid(nullptr));
}

// Skins and parameters that would divide by zero, loop or pick frame -1.
TEST_F(KnobFixture, DegenerateSkinsStayFinite)
{
    // Ranges of 1, 0 or less fall back to a whole multiple of the frame count: 2 x 64 = 128, 4 x
    // 31 = 124, 16 x 8 = 128, and 0 without frames. A range of 2 is kept. Multipliers that are
    // zero, negative or not a number become 0.25.
    const struct {
        std::uint32_t frames;
        const char16_t* range;
        const char16_t* multiplier;
        const char16_t* start;
        std::int32_t expectedRange;
        double expectedMultiplier;
    } rows[] = {
        {0, u"0", u"0", u"0", 0, 0.25},
        {64, u"1", u"0", u"0", 128, 0.25},
        {31, u"-5", u"-2", u"0", 124, 0.25},
        {100, u"2", u"1000", u"0", 2, 1000.0},
        {8, u"0", u"0", u"1e300", 128, 0.25},
        {8, u"0", u"nan", u"-1e400", 128, 0.25},
        {8, u"0", u"0", u"inf", 128, 0.25},
        // A number beyond the range of double is the largest one, not 0.
        {8, u"0", u"1e999", u"0", 128, std::numeric_limits<double>::max()},
        {8, u"0", u"-1e999", u"0", 128, 0.25},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(WideString(row.start)) + " " + std::to_string(row.frames));
        LKnob* knob = InstallKnob(Looks(row.frames), {{u"LINEAR_GESTURE_FULL_RANGE", row.range},
                                                      {u"FINE_ADJUST_MULTIPLIER", row.multiplier},
                                                      {u"RADIAL_GESTURE_START_ANGLE", row.start}});
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->GetFrameCount(), static_cast<std::int32_t>(row.frames));
        // A start angle can make the knob radial, and the linear range is compared only when it is
        // not.
        if (!knob->IsRadial()) {
            EXPECT_EQ(knob->GetLinearFullRange(), row.expectedRange);
        }
        EXPECT_EQ(knob->GetFineAdjustMultiplier(), row.expectedMultiplier);
        // Huge and infinite start angles must still end within one turn, 0 up to but not including
        // 360.
        EXPECT_GE(knob->GetRadialStartAngle(), 0.0);
        EXPECT_LT(knob->GetRadialStartAngle(), 360.0);
        // The second round holds key 17, so the same moves also run through the fine multiplier.
        for (const bool fine : {false, true}) {
            if (fine)
                app.keysDown.insert(17);
            // The press is on the knob's exact centre, where a pointer has no angle. The moves go
            // back to that point once and then far outside the window.
            Press({60, 60});
            Move({61, 50});
            Move({80, 20});
            Move({60, 60});
            Move({-500, 900});
            Release({-500, 900});
            app.keysDown.clear();
            EXPECT_TRUE(std::isfinite(knob->GetValue()));
            EXPECT_GE(knob->GetValue(), 0.0);
            EXPECT_LE(knob->GetValue(), 1.0);
        }
        // The drag may leave any value from 0 to 1, so the wheel check starts from a known one.
        knob->SetValue(0.0);
        knob->OnMouseWheel(LMouseWheelParam::Create(0, 0, 0, LMouseWheelParam::kAwayFromUser));
        EXPECT_DOUBLE_EQ(knob->GetValue(), 1.0 / 127.0);
        if (row.frames == 0) {
            EXPECT_EQ(ShownFrame(knob), -1);
        }
    }
}

TEST_F(KnobFixture, InitialValueShowsItsFrame)
{
    LKnob* knob = InstallKnob(Looks(11), {{u"INITIAL_VALUE", u"0.5"}});
    ASSERT_NE(knob, nullptr);
    EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
    // Here the frame is exact, 10 x 0.5 = 5, with no rounding involved.
    EXPECT_EQ(ShownFrame(knob), 5);
}

TEST_F(KnobFixture, KnobAndSliderDrawThroughTheirLooks)
{
    LKnob* knob = InstallKnob(Looks(8), {{u"INITIAL_VALUE", u"0.5"}});
    ASSERT_NE(knob, nullptr);
    window.PaintAll();
    bool frameDrawn = false;
    // The fill's colour identifies the frame, 4 after rounding 7 x 0.5, and the position and width
    // tie it to the knob.
    for (const RenderOp& op : window.renderer->OpsOf("fill"))
        frameDrawn = frameDrawn || (op.colour == 0xFF000004u && op.rect.x == 10 && op.rect.width == 100);
    EXPECT_TRUE(frameDrawn) << "frame 4 of 8 at value 0.5";

    top = Install({SliderDescriptor(u"Framework.Slider", 0, 10, 254, 10, Params({{u"INITIAL_VALUE", u"0.5"}}))});
    window.PaintAll();
    bool thumbDrawn = false;
    bool markerDrawn = false;
    for (const RenderOp& op : window.renderer->OpsOf("fill")) {
        // In window coordinates the thumb is at 10 + 127 and 10 + 10. A start marker that was
        // drawn would be at (10, 20) with the same width of 20.
        thumbDrawn = thumbDrawn || (op.rect.x == 10 + 127 && op.rect.y == 20 && op.rect.width == 20);
        markerDrawn = markerDrawn || (op.rect.x == 10 && op.rect.y == 20 && op.rect.width == 20);
    }
    EXPECT_TRUE(thumbDrawn);
    EXPECT_FALSE(markerDrawn) << "the markers are hidden";
}

} // namespace
