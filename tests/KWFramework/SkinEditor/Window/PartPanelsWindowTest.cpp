// The part edit panel inside the look edit panel, as the editor skin draws
// them, in a real window on the test's own X server: the look's client part
// shown in the part panel, its rows opened and an image switched on by real
// (SDL-queued) clicks, and the client override switched off, which folds
// the part panel away. A picture of each state is kept for a person to
// look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LLookEditPanel.h"
#include "KWFramework/SkinEditor/LPartEditPanel.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "Platform/Window/EventLoop.h"
#include "Support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace StandardControlsTest;

// The test application with a clock that moves 40 ms each time it is read:
// the sections' growing and shrinking moves at every step, whatever the
// machine's speed, and ends at its limit.
class PartWindowApplication : public TestApplication {
public:
    std::uint32_t GetTimeMs() override
    {
        timeMs += 40;
        return timeMs;
    }
};

class PartPanelsWindowTest : public EditorTest::PanelWindowFixture<PartWindowApplication> {
protected:
    // The whole look panel on a screen tall enough for it.
    PartPanelsWindowTest() : PanelWindowFixture(u"PartPanelsWindowTest", u"Part panel in a look", {20, 20, 456, 1916})
    {
    }
    static void SetUpTestSuite() { sSuite.StartWithVideo(1024, 1960); }

    void TopChildren(std::vector<RCPtr<LControlDescriptor>>& children) override
    {
        const RCPtr<LControlDescriptor> panel = EditorPanel(u"lookEditPanel");
        ASSERT_TRUE(panel);
        children = {panel};
    }

    LLookEditPanel* LookPanel() { return dynamic_cast<LLookEditPanel*>(top->GetChild(u"lookEditPanel").Get()); }
    template <class T = LControl>
    T* Child(std::initializer_list<const char16_t*> path)
    {
        RCPtr<LControl> at = top->GetChild(u"lookEditPanel");
        for (const char16_t* name : path)
            at = at ? at->GetChild(WideString(name)) : RCPtr<LControl>();
        return dynamic_cast<T*>(at.Get());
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

TEST_F(PartPanelsWindowTest, TheClientPartIsEditedInThePartPanelByClicks)
{
    LLookEditPanel* look = LookPanel();
    ASSERT_NE(look, nullptr);
    auto* part = Child<LPartEditPanel>({u"panelClientAreaDefinition", u"panelPart"});
    ASSERT_NE(part, nullptr) << "the look panel's part section is a part panel";
    auto* expand = dynamic_cast<LButton*>(
        part->GetChild(u"panelNameCollapseButton")->GetChild(u"buttonExpandCollapse").Get());
    auto* usesImage = dynamic_cast<LButton*>(
        part->GetChild(u"panelPartEditor")->GetChild(u"paneImageSettingsHeader")->GetChild(u"buttonUsesImageFile").Get());
    LControl* size = part->GetChild(u"panelPartEditor")->GetChild(u"panelPartSize").Get();
    LControl* header = part->GetChild(u"panelHeader").Get();
    auto* overrideClient =
        Child<LButton>({u"panelClientAreaDefinition", u"panelHeader", u"buttonOverrideClientAreaDefinition"});
    ASSERT_TRUE(expand && usesImage && size && header && overrideClient);

    // A look overriding its client part with the fixture's grey part.
    const RCPtr<LVisualPartDescriptor> grey = FindVisualPartDescriptor(u"Fixture.Back", true);
    ASSERT_TRUE(grey);
    DockedPartLayout layout;
    layout.sideMask = 15;
    layout.left = 2;
    layout.top = 2;
    layout.right = -2;
    layout.bottom = -2;
    const RCPtr<LLookDescriptor> entry = LLookDescriptor::Create(
        MakeLookDescriptorBase(MakeDockedPart(grey, layout), FindNonClientList(u"Fixture.Frame", true), nullptr));
    ASSERT_TRUE(entry);
    entry->SetParts(MakeDockedPart(grey, layout), nullptr, nullptr);
    ASSERT_EQ(look->SetLook(entry, true, nullptr), 0);
    ASSERT_TRUE(overrideClient->IsOn());
    // The part's rows closed, the list's docked part hidden (the look does
    // not override its list).
    LControl* docking =
        Child({u"panelNonClientList", u"panelEditNonClientList", u"panelDocking"});
    ASSERT_NE(docking, nullptr);
    EXPECT_TRUE(SettleUntil([&] {
        return header->GetBounds().height > 0.0 && size->GetBounds().height == 0.0 &&
               docking->GetBounds().height == 0.0;
    }));
    RCPtr<LVisualPartDescriptor> shown;
    ASSERT_EQ(part->GetPart(shown), 0);
    EXPECT_EQ(shown.Get(), grey.Get());
    Shoot("client-part");

    // A click on the expand button opens the part's rows.
    ClickInside(expand, expand->GetBounds().width / 2);
    EXPECT_TRUE(expand->IsOn());
    EXPECT_TRUE(SettleUntil([&] { return size->GetBounds().height > 0.0; }));
    Shoot("part-rows-open");

    // A click on "Image file" gives the part an image: the look reports
    // the change and its client part carries the image, without colorizer.
    RCPtr<EditorTest::NotificationCounter> listener(new EditorTest::NotificationCounter());
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(look), u"NID_VALUE_CHANGE");
    ASSERT_FALSE(usesImage->IsOn());
    ClickNearLeftOf(usesImage);
    EXPECT_TRUE(usesImage->IsOn());
    EXPECT_GE(listener->changes, 1);
    const RCPtr<LLookDescriptor> applied =
        LLookDescriptor::Create(MakeLookDescriptorBase(MakeDockedPart(grey, layout), nullptr, nullptr));
    ASSERT_EQ(look->ApplyToLookDescriptor(applied), 0);
    ASSERT_TRUE(applied->GetClientPartOverride());
    const RCPtr<LVisualPartDescriptor>& made = applied->GetClientPartOverride()->GetPart();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->GetImage().fileName.IsEmpty());
    EXPECT_FALSE(made->GetColorizer()) << "an image turns the colorizer off";
    EXPECT_EQ(applied->GetClientPartOverride()->GetLayout().left, 2);
    EXPECT_TRUE(SettleUntil([&] {
        return part->GetChild(u"panelPartEditor")->GetChild(u"panelImageSettingsEditor")->GetBounds().height > 0.0;
    }));
    Shoot("image-on");

    // The client override switched off by a click folds the part panel away.
    const int before = listener->changes;
    ClickNearLeftOf(overrideClient);
    EXPECT_FALSE(overrideClient->IsOn());
    EXPECT_EQ(listener->changes, before) << "the switch alone moves sections and reports nothing";
    EXPECT_TRUE(SettleUntil([&] { return header->GetBounds().height == 0.0; }));
    Shoot("client-override-off");
}

} // namespace
