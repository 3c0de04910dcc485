// The control editor's list panels (child controls, string table, creation
// parameters) as the editor skin draws them, in a real window on the test's
// own X server, with real (SDL-queued) clicks on the language choice; a
// picture of each state is kept for a person to look at.

#include "KWFramework/Application/OSWindow.h"
#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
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

class StringPanelsWindowTest : public EditorTest::PanelWindowFixture<> {
protected:
    StringPanelsWindowTest() : PanelWindowFixture(u"StringPanelsWindowTest", u"List panels", {60, 50, 904, 544})
    {
    }

    // The three panels, each in a holder of its size.
    void TopChildren(std::vector<RCPtr<LControlDescriptor>>& holders) override
    {
        holders = {
            Holder(u"holderChildren", u"childViewPanel", {8, 8, 440, 260}),
            Holder(u"holderStrings", u"stringEditPanel", {456, 8, 440, 260}),
            Holder(u"holderParams", u"createParamsEditPanel", {8, 276, 440, 260}),
        };
    }
};


TEST_F(StringPanelsWindowTest, PanelsShowTheirListsAndAClickedLanguageLeavesTheDescription)
{
    auto* children = Panel<LControlEditStringPropertyPanel>(u"childViewPanel");
    auto* strings = Panel<LControlEditStringPropertyPanel>(u"stringEditPanel");
    auto* params = Panel<LControlEditStringPropertyPanel>(u"createParamsEditPanel");
    ASSERT_TRUE(children && strings && params);

    const RCPtr<LApplicationDescriptor> description = factory->GetApplicationDescriptor();
    const RCPtr<LControlDescriptor> main =
        factory->FindTopLevelDescriptor(u"mainControl", description->mAppSkins.GetAt(0).Get());
    ASSERT_TRUE(main);
    ASSERT_EQ(children->SetChildControls(main), S_OK);
    ASSERT_EQ(strings->SetLanguages(description, AppSkinName(u"Default")), S_OK);
    const RCPtr<LCreateParamTable> table = MakeCreateParamTable(CreateParamMap());
    table->SetEntry(u"AUTO_VALUE_SET", u"True", CreateParamBoolean);
    table->SetEntry(u"DECIMAL_PLACES", u"2", CreateParamInteger);
    table->SetEntry(u"INCREMENT", u"0.500000", CreateParamReal);
    table->SetEntry(u"TOOLTIP", u"Hello", CreateParamString);
    ASSERT_EQ(params->SetCreateParams(table), S_OK);
    Settle();
    EXPECT_EQ(children->GetList()->GetItemCount(), 3u);
    EXPECT_GT(strings->GetList()->GetItemCount(), 0u);
    EXPECT_EQ(params->GetList()->GetItemCount(), 4u);
    Shoot("loaded");

    // The language box shows the editor's drop-down arrow at its right end
    // inside its frame: a small triangle of 16 pixels of ink, darker than
    // the white and grey faces around it.
    const RCPtr<LCheckedComboBox>& languages = strings->GetLanguageCombo();
    ASSERT_TRUE(languages);
    const RectT<double> box = ClientRect(languages.Get());
    const int right = static_cast<int>(box.x + box.width);
    const int top = static_cast<int>(box.y);
    EXPECT_EQ(TestSupport::PixelsDarkerThan(TestSupport::ArtifactFolder(TestSupport::SuiteAndTestName()) +
                                                "/loaded.png",
                                            200, right - 18, top + 2, right - 2, top + static_cast<int>(box.height) - 2),
              16);

    // The language list drops open under its box; French's check box is
    // clicked off.
    ClickInside(languages.Get(), 40);
    ASSERT_TRUE(languages->IsDroppedDown());
    const RCPtr<LCheckedListBox> list = languages->GetCheckedListBox();
    const std::int32_t position = list->GetItemControlIndex(1);
    ASSERT_GE(position, 0);
    const RCPtr<LCheckedListBoxItem> french = list->GetCheckedItemControl(position);
    ASSERT_TRUE(french);
    Shoot("languages-open");
    ClickInside(french->GetChild(u"checkBox").Get(), 8);
    EXPECT_FALSE(list->IsItemChecked(1));
    std::vector<std::uint32_t> locales;
    for (std::uint32_t i = 0; i < description->mLocales.GetCount(); ++i)
        locales.push_back(description->mLocales.GetAt(i));
    EXPECT_EQ(locales, (std::vector<std::uint32_t>{31748, 9}));
    Shoot("french-unchecked");
}

} // namespace
