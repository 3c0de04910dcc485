// The font selection panel and the placement panels as the editor skin
// draws them, in a real window on the test's own X server, with a click of
// real (SDL-queued) input; a picture of each state is kept for a person to
// look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/SkinEditor/LSizeOrPositionPanel.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"
#include "KWFramework/SkinEditor/Window/EditorWindowFixtures.h"
#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "Platform/Window/EventLoop.h"
#include "Support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace StandardControlsTest;
using namespace std::chrono_literals;

class FontAndSizePanelsWindowTest : public EditorTest::PanelWindowFixture<> {
protected:
    FontAndSizePanelsWindowTest()
        : PanelWindowFixture(u"FontAndSizePanelsWindowTest", u"Font and placement panels", {60, 50, 700, 272})
    {
    }

    // The four panels side by side, each in a holder of its size.
    void TopChildren(std::vector<RCPtr<LControlDescriptor>>& holders) override
    {
        holders = {
            Holder(u"holderFont", u"fontSelectionPanel", {8, 8, 336, 164}),
            Holder(u"holderPosition", u"positionPanel", {356, 8, 336, 86}),
            Holder(u"holderSize", u"sizePanel", {356, 100, 336, 86}),
            Holder(u"holderLimit", u"minMaxSizePanel", {356, 192, 336, 60}),
        };
    }
};

RCPtr<LFontDescriptor> WindowFont(const char16_t* family, std::int32_t style, float size, std::int32_t x,
                                  std::int32_t y)
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetFamily(WideString(family));
    font->SetStyle(style);
    font->SetSize(size);
    font->SetXOverflow(x);
    font->SetYOverflow(y);
    return font;
}

TEST_F(FontAndSizePanelsWindowTest, PanelsShowTheirRecordsAndAClickTurnsAnOverrideOff)
{
    auto* font = Panel<LFontSelectionPanel>(u"fontSelectionPanel");
    auto* position = Panel<LSizeOrPositionPanel>(u"positionPanel");
    auto* size = Panel<LSizeOrPositionPanel>(u"sizePanel");
    auto* limit = Panel<LSizeOrPositionPanel>(u"minMaxSizePanel");
    ASSERT_TRUE(font && position && size && limit);

    ASSERT_EQ(font->SetFont(WindowFont(u"DejaVu Sans Mono", 1, 0.0f, 2, -1), WindowFont(u"DejaVu Sans", 0, 9.0f, 0, 0),
                            WindowFont(u"DejaVu Serif", 2, 12.0f, 1, 1), false),
              S_OK);
    StringArray siblings;
    siblings.Add(WideString(u"labelTitle"));
    siblings.Add(WideString(u"buttonApply"));
    PositionSpec at;
    at.kind = PositionSibling;
    at.name = WideString(u"labelTitle");
    at.anchor = 0.5f;
    at.relOffset = 0.25f;
    at.absOffset = 12;
    at.docked = true;
    ASSERT_EQ(position->SetPosition(at, siblings, false), S_OK);
    SizeSpec extent;
    extent.kind = SizeSiblingWidth;
    extent.name = WideString(u"buttonApply");
    extent.absOffset = -4;
    extent.relOffset = 1.0f;
    ASSERT_EQ(size->SetSize(extent, siblings, false), S_OK);
    SizeLimitSpec most;
    most.named = true;
    most.name = WideString(u"Children");
    most.absOffset = 8;
    ASSERT_EQ(limit->SetMinMaxSize(most, siblings), S_OK);
    // The sibling measures grow open on the application clock; a growth
    // ends at an idle pass that finds the clock where it was, so the clock
    // moves once by more than the section's height.
    const RCPtr<LControl>& measures = size->GetChild(WideString(u"sizeToSibTypePanel"));
    app.Advance(100);
    Settle();
    EXPECT_EQ(24.0, measures->GetBounds().height);
    Shoot("loaded");
    // Every drop-down box, the disabled one too, shows its arrow at its
    // right end inside its frame: a small triangle of 16 pixels.
    for (const char16_t* name : {u"comboBoxFont", u"comboBoxStyle", u"comboBoxXTextOverflow",
                                 u"comboBoxYTextOverflow"}) {
        SCOPED_TRACE(Utf8(WideString(name)));
        auto* combo = dynamic_cast<LComboBox*>(font->GetChild(WideString(name)).Get());
        ASSERT_NE(combo, nullptr);
        const RectT<double> r = ClientRect(combo);
        const int right = static_cast<int>(r.x + r.width);
        const int top = static_cast<int>(r.y);
        // Ink, dimmed or not, is darker than the white and grey faces.
        EXPECT_EQ(TestSupport::PixelsDarkerThan(
                      TestSupport::ArtifactFolder(TestSupport::SuiteAndTestName()) + "/loaded.png", 200, right - 18,
                      top + 2, right - 2, top + static_cast<int>(r.height) - 2),
                  16);
    }

    RCPtr<EditorTest::NotificationCounter> listener(new EditorTest::NotificationCounter());
    listener->RegisterWithDistributor(RCPtr<LNotificationDistributor>(font), u"NID_VALUE_CHANGE");
    auto* name = dynamic_cast<LButton*>(font->GetChild(WideString(u"buttonOverrideFontName")).Get());
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->IsOn());
    ClickNearLeftOf(name);
    EXPECT_FALSE(name->IsOn());
    auto* family = dynamic_cast<LComboBox*>(font->GetChild(WideString(u"comboBoxFont")).Get());
    ASSERT_NE(family, nullptr);
    EXPECT_FALSE(family->IsEnabled(false));
    EXPECT_GE(listener->changes, 1);
    RCPtr<LFontDescriptor> back;
    bool fromParent = true;
    font->GetFont(back, fromParent);
    EXPECT_TRUE(back->GetFamily().IsEmpty());
    EXPECT_EQ(1, back->GetStyle());
    EXPECT_FALSE(fromParent);
    Shoot("family-inherited");
}

} // namespace
