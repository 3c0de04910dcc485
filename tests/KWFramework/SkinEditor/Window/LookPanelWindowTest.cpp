// The look edit panel as the editor skin draws it, in a real window on the
// test's own X server, in both modes and after a click of real (SDL-queued)
// input; a picture of each state is kept for a person to look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/ImageSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LLookEditPanel.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "Platform/Window/EventLoop.h"
#include "Support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace StandardControlsTest;
using namespace std::chrono_literals;

// The test application with a clock that moves 40 ms each time it is read:
// the sections' growing and shrinking moves at every step, whatever the
// machine's speed, and ends at its limit.
class LookWindowApplication : public TestApplication {
public:
    std::uint32_t GetTimeMs() override
    {
        timeMs += 40;
        return timeMs;
    }
};

class LookPanelWindowTest : public EditorTest::PanelWindowFixture<LookWindowApplication> {
protected:
    // The whole panel, its part and non-client list panels included, on a
    // screen tall enough for it.
    LookPanelWindowTest() : PanelWindowFixture(u"LookPanelWindowTest", u"Look panel", {20, 20, 456, 1916}) {}
    static void SetUpTestSuite() { sSuite.StartWithVideo(1024, 1960); }

    void TopChildren(std::vector<RCPtr<LControlDescriptor>>& children) override
    {
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        ASSERT_TRUE(skin);
        const RCPtr<LControlDescriptor> panel = factory->FindTopLevelDescriptor(u"lookEditPanel", skin.Get());
        ASSERT_TRUE(panel);
        children = {panel};
    }

    LLookEditPanel* Panel() { return dynamic_cast<LLookEditPanel*>(top->GetChild(u"lookEditPanel").Get()); }
    LControl* Child(std::initializer_list<const char16_t*> path)
    {
        RCPtr<LControl> at = top->GetChild(u"lookEditPanel");
        for (const char16_t* name : path)
            at = at ? at->GetChild(WideString(name)) : RCPtr<LControl>();
        return at.Get();
    }

    // The groups of the panel are no taller than their children need: each
    // ends at most 8 pixels (its margin and its frame line) under its
    // lowest child. A group of no height is closed and not looked at.
    void ExpectGroupsFitTheirSections(const char* state)
    {
        SCOPED_TRACE(state);
        const std::vector<std::vector<const char16_t*>> groups = {
            {u"panelClientAreaDefinition"},
            {u"panelClientAreaDefinition", u"panelPart"},
            {u"panelClientAreaDefinition", u"panelPart", u"panelPartEditor", u"colorizorPanel"},
            {u"panelNonClientList"},
            {u"panelTextDescriptor"},
        };
        for (const auto& path : groups) {
            RCPtr<LControl> at = top->GetChild(u"lookEditPanel");
            for (const char16_t* name : path)
                at = at ? at->GetChild(WideString(name)) : RCPtr<LControl>();
            LControl* group = at.Get();
            ASSERT_NE(group, nullptr) << Utf8(WideString(path.back()));
            if (group->GetBounds().height == 0.0)
                continue;
            const RectT<double> client = group->GetLookClientRect(-1);
            double lowest = 0.0;
            const auto& children = group->GetChildren();
            for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
                const RectT<double>& b = children.GetAt(i)->GetBounds();
                lowest = std::max(lowest, client.y + b.y + b.height);
            }
            EXPECT_LE(group->GetBounds().height - lowest, 8.0) << Utf8(WideString(path.back()));
        }
    }

    // Sections grow and shrink a step at each idle notification: waits
    // until the condition holds (at most 100 steps).
    bool SettleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 100 && !done(); ++i) {
            root->Notify(ConstRCPtr<LNotification>(LNotification::Create(u"NID_IDLE", nullptr)));
            Settle();
        }
        return done();
    }
};

RCPtr<LDockedPart> LookWindowClientPart(std::uint32_t argb, std::int32_t inset)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    DockedPartLayout layout;
    layout.sideMask = 15;
    layout.left = inset;
    layout.top = inset;
    layout.right = -inset;
    layout.bottom = -inset;
    return MakeDockedPart(MakePartFromColorizer(MakeColorizer(colour), 8, 8, 0, 1.0f, ImageSource()), layout);
}

RCPtr<LLookTextDescriptor> LookWindowText(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    LookTextBox box;
    box.xNearAbsolute = 4;
    box.xFarRelative = 1.0f;
    box.xFarAbsolute = -4;
    box.xAlignment = 0.5f;
    box.yNearAbsolute = 2;
    box.yFarRelative = 1.0f;
    box.yFarAbsolute = -2;
    box.yAlignment = 0.5f;
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetFamily(WideString(u"DejaVu Sans"));
    font->SetSize(11.0f);
    return RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(
        box, MakePartFromColorizer(MakeColorizer(colour), 4, 4, 0, 1.0f, ImageSource()), font.Get()));
}

TEST_F(LookPanelWindowTest, BothModesShowTheirSectionsAndAClickSwitchesTheTextOff)
{
    LLookEditPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    const RCPtr<LLookDescriptor> entry =
        LLookDescriptor::Create(MakeLookDescriptorBase(LookWindowClientPart(0xFF336699u, 2), nullptr, nullptr));
    ASSERT_TRUE(entry);

    // Base mode: no override buttons; the text section closed for a look
    // without text.
    ASSERT_EQ(panel->SetLook(entry, false, nullptr), 0);
    auto* overrideClient = Child({u"panelClientAreaDefinition", u"panelHeader", u"buttonOverrideClientAreaDefinition"});
    auto* editText = Child({u"panelTextDescriptor", u"panelEditTextDescriptor"});
    ASSERT_TRUE(overrideClient && editText);
    EXPECT_TRUE(SettleUntil([&] {
        return overrideClient->GetBounds().width == 0.0 && editText->GetBounds().height == 0.0;
    }));
    Shoot("base-without-text");
    ExpectGroupsFitTheirSections("base-without-text");

    // Override mode with all three overridden: everything open.
    entry->SetParts(LookWindowClientPart(0xFF993366u, 3), nullptr, LookWindowText(0xFFFF0000u));
    ASSERT_EQ(panel->SetLook(entry, true, nullptr), 0);
    EXPECT_TRUE(SettleUntil([&] {
        return overrideClient->GetBounds().width == 100.0 && editText->GetBounds().height == 372.0;
    }));
    Shoot("override-with-text");
    ExpectGroupsFitTheirSections("override-with-text");

    // A click on "Shown" switches the text off: one report, the section
    // closes and the copy button goes.
    RCPtr<EditorTest::NotificationCounter> listener(new EditorTest::NotificationCounter());
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(panel), u"NID_VALUE_CHANGE");
    auto* shown = dynamic_cast<LButton*>(Child({u"panelTextDescriptor", u"panelHeader", u"buttonIsEnabled"}));
    auto* copy = Child({u"panelTextDescriptor", u"panelHeader", u"buttonCopyToAllOtherLooks"});
    ASSERT_TRUE(shown && copy);
    ASSERT_TRUE(shown->IsOn());
    ClickNearLeftOf(shown);
    EXPECT_FALSE(shown->IsOn());
    EXPECT_EQ(listener->changes, 1);
    EXPECT_TRUE(SettleUntil([&] { return editText->GetBounds().height == 0.0; }));
    EXPECT_FALSE(copy->GetLayout()->visible);
    EXPECT_EQ(panel->ApplyToLookDescriptor(entry), 0);
    EXPECT_EQ(entry->GetTextOverride().Get(), LLookTextDescriptor::GetNoText().Get());
    Shoot("override-text-off");
    ExpectGroupsFitTheirSections("override-text-off");
}

} // namespace
