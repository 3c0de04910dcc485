// Every standard and editor control class registers a creator, and each
// builds from a descriptor: the standard ones from the smallest children
// they need, the editor's as its own app skin describes them.

#include "KWFramework/Controls/StandardControlsTestSupport.h"
#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

// The folder's tests build as one unit in the order of their file names:
// this one comes first, so that the support headers it includes are read
// before the others declare the application tests' own TestApplication,
// and it keeps to a namespace of its own.
namespace ControlRegistrationTest {

using namespace StandardControlsTest;

// Works in two passes over one set of names. The registration table is read first: every entry
// must yield a creator, and its name is kept. Then the classes listed here are created for real,
// first those with hand-made descriptors, then those described by the editor's skin. A class that
// is registered but in neither list has only its creator checked, so a new control class should be
// added to one of them.
TEST_F(ControlsFixture, EveryNameHasACreatorAndEachBuiltClassCreates)
{
    // A tab control needs its holders and a tab.
    const std::vector<RCPtr<LControlDescriptor>> tabParts = {
        Make({u"Framework.ScrollView", u"buttonHolder", FixedLayout(0, 0, 50, 10), Looks(1), nullptr, nullptr,
              {Make({u"Framework.Button", u"A", FixedLayout(0, 0, 10, 10), Looks(14)})}}),
        Make({u"Framework.ScrollView", u"pageHolder", FixedLayout(0, 10, 50, 40), Looks(1), nullptr, nullptr,
              {Make({u"Framework.Panel", u"A", FixedLayout(0, 0, 50, 40), Looks(1)})}}),
    };
    // A slider needs its two markers.
    const std::vector<RCPtr<LControlDescriptor>> sliderMarkers = {
        Make({u"Framework.Button", u"thumbStart", FixedLayout(0, 0, 10, 10), Looks(14)}),
        Make({u"Framework.Button", u"thumbEnd", FixedLayout(40, 0, 10, 10), Looks(14)}),
    };
    // A combo box needs its list.
    const std::vector<RCPtr<LControlDescriptor>> comboParts = {
        Make({u"Framework.ListBox", u"listBox", FixedLayout(0, 20, 50, 40), Looks(3), nullptr, nullptr,
              {RowTemplate()}}),
    };
    // Here each row of the list carries a check box, and the combo box takes one more of its own
    // beside the list.
    const std::vector<RCPtr<LControlDescriptor>> checkedComboParts = {
        Make({u"Framework.CheckedListBox", u"listBox", FixedLayout(0, 20, 50, 40), Looks(3), nullptr, nullptr,
              {RowTemplate(u"Framework.CheckedListBoxItem", {CheckBox()})}}),
        CheckBox(),
    };
    // Each class name with the children its descriptor gets; an empty list means that the class
    // must build without any. Copying a vector of RCPtr copies the pointers only, so the three tab
    // controls, for example, are given the same holder descriptors, each time under a new parent.
    const std::pair<const char16_t*, std::vector<RCPtr<LControlDescriptor>>> built[] = {
        {u"Framework.Button", {}},
        {u"Framework.Label", {}},
        {u"Framework.ProgressBar", {}},
        {u"Framework.ToolTip", {}},
        {u"Framework.StatusBar", {}},
        {u"Framework.ScrollBar", {}},
        {u"Framework.ScrollView", {}},
        {u"Framework.ScrollChannel", {}},
        {u"Framework.ControlEditorDialog.ColorizorEditorPanel.GardientEditPanel", {}},
        {u"Framework.ListBoxItem", {}},
        {u"Framework.OverlayButton", {}},
        {u"Framework.ListBox", {RowTemplate()}},
        {u"Framework.CheckedListBoxItem", {CheckBox()}},
        {u"Framework.CheckedListBox", {RowTemplate(u"Framework.CheckedListBoxItem", {CheckBox()})}},
        {u"Framework.MenuItem", {CheckBox()}},
        {u"Framework.PopupMenu", {}},
        {u"Framework.ComboMenu", {}},
        {u"Framework.MainMenu", {}},
        {u"Framework.MultiStateButton", {}},
        {u"Framework.RadioButtonPanel", {}},
        {u"Framework.LevelMeter", {}},
        {u"Framework.Graph", {}},
        {u"Framework.FileDropper", {}},
        {u"Framework.Dropper", {}},
        {u"Framework.TreeViewItem", {CheckBox()}},
        {u"Framework.TreeView", {RowTemplate(u"Framework.TreeViewItem", {CheckBox()})}},
        {u"Framework.listbox2ColumnSortable", {}},
        {u"Framework.ListBox2ColumnSortableEditable", {}},
        {u"Framework.ControlEditorDialog.ChildViewPanel.ChildViewMultiColumnListBox", {}},
        {u"Framework.AppChildrenPanel.MultiColumnListBox2ndColumnTextBoxEditable", {}},
        {u"Framework.AppChildrenPanel.MultiColumnListBox2ndColumnComboBoxEditable", {}},
        {u"Framework.Dialog", {}},
        {u"Framework.SplitterH", {}},
        {u"Framework.SplitterV", {}},
        {u"Framework.TabControl", tabParts},
        {u"Framework.ControlEditorDialog.TabControl", tabParts},
        {u"Framework.ControlEditorDialog.LookListEditorPanel.TabControl", tabParts},
        {u"Framework.Slider", sliderMarkers},
        {u"Framework.CenteredSlider", sliderMarkers},
        {u"Framework.Knob", {}},
        {u"Framework.TextBox", {}},
        {u"Framework.ComboBox", comboParts},
        {u"Framework.ComboTextBox", comboParts},
        {u"Framework.CheckedComboBox", checkedComboParts},
        {u"Framework.ComboBoxWithIcons", checkedComboParts},
        {u"Framework.ComboView", {Make({u"Framework.ScrollView", u"view", FixedLayout(0, 20, 50, 40), Looks(1)})}},
        {u"Framework.ComboSlider",
         {Make({u"Framework.ComboSlider.DropDownPanel", u"dropDownPanel", FixedLayout(0, 20, 60, 20), Looks(1),
                nullptr, nullptr,
                {Make({u"Framework.Slider", u"slider", FixedLayout(0, 0, 60, 20), Looks(3), nullptr, nullptr,
                       sliderMarkers})}})}},
        {u"Framework.NumericUpDown",
         {Make({u"Framework.TextBox", u"textBox", FixedLayout(0, 0, 30, 20), Looks(12)}),
          Make({u"Framework.Button", u"buttonUp", FixedLayout(30, 0, 10, 10), Looks(14)}),
          Make({u"Framework.Button", u"buttonDown", FixedLayout(30, 10, 10, 10), Looks(14)})}},
    };
    // Held as strings, so that the lookups below compare the text of the names and not the
    // addresses of the literals.
    std::set<std::u16string> names;
    for (const StandardControlRegistration& registration : GetStandardControlRegistrations()) {
        // Set back to null for every entry, so that a creator found for the previous class cannot
        // hide a lookup that leaves it untouched.
        ControlCreateFunction creator = nullptr;
        // A failed expectation does not end the test, so one run reports every faulty entry.
        EXPECT_EQ(app.factory->GetControlCreateFunction(registration.skinClassName, creator), S_OK);
        EXPECT_NE(creator, nullptr);
        // Added whether or not the creator was found: the set says only that a class is
        // registered, and a missing creator has been reported just above.
        names.insert(registration.skinClassName);
    }
    for (const auto& [className, children] : built) {
        // A set counts a name as 0 or 1, which serves as the truth value. The class name is
        // printed because the loop gives no other hint of which entry failed.
        EXPECT_TRUE(names.count(className)) << Utf8(WideString(className));
        RCPtr<LControl> control;
        // Every class gets the same name, the same 50 by 50 layout and Looks(14), as many as the
        // buttons above, so that entries differ only in class and children.
        app.factory->CreateControl(control, Make({className, u"one", FixedLayout(0, 0, 50, 50), Looks(14), nullptr,
                                                  nullptr, children}),
                                   nullptr);
        // The pointer is what decides: the result of CreateControl is not looked at, and a control
        // left null counts as the failure.
        EXPECT_TRUE(control) << Utf8(WideString(className));
        // The expectation above lets the test go on, so a control that was not created must be
        // kept from the call to Close.
        if (control)
            control->Close();
    }
    // The skin editor's classes are made as its own app skin describes them:
    // the first descriptor of the class in "Framework.Skinning".
    const RCPtr<LAppSkin> editorSkin = EditorTest::ReadEditorSkin();
    // Ends the test when the skin could not be read, since the loop below dereferences it for
    // every class.
    ASSERT_TRUE(editorSkin);
    // Names alone are enough here, because children, layout and looks come with the descriptor
    // that the skin holds for the class.
    const std::vector<const char16_t*> fromEditorSkin = {
        u"Framework.ControlEditorDialog.LayoutEditPanel.FontEditPanel",
        u"Framework.ControlEditorDialog.LayoutEditPanel.PositionPanel",
        u"Framework.ControlEditorDialog.LayoutEditPanel.SizeToControlPanel",
        u"Framework.ControlEditorDialog.LayoutEditPanel.MinMaxSizeToControlPanel",
        u"Framework.ControlEditorDialog.ColorSelectorPanel",
        u"Framework.ColorizorPanel",
        u"Framework.ControlEditorDialog.ChildViewPanel",
        u"Framework.ControlEditorDialog.StringEditPanel",
        u"Framework.ControlEditorDialog.CreateParamsEditPanel",
        u"Framework.ControlEditorDialog.LookEditorPanel",
        u"Framework.PartPanel",
        u"Framework.NonClientListPanel",
        u"Framework.Skinning.DialogRenameSkin",
        u"Framework.Skinning.DialogEditLookList",
        u"Framework.Skinning.DialogAddEditStringTableEntry",
        u"Framework.Skinning.DialogAddEditChildControl",
        u"Framework.Skinning.DialogAddEditCreateParam",
        u"Framework.DiaplogAppSkinEditor.SkinsPanel",
        u"Framework.AppChildrenPanel",
        u"Framework.Skinning.DialogAddEditSkin",
        u"Framework.Skinning.ControlEditorDialog",
        u"Framework.Skinning.DialogAppSkinEditor",
    };
    for (const char16_t* className : fromEditorSkin) {
        EXPECT_TRUE(names.count(className)) << Utf8(WideString(className));
        // The name passed to the search is the class, not the name of a control, and the
        // descriptor found is used as it is, with the children it has in the skin.
        const RCPtr<LControlDescriptor> descriptor = EditorTest::FindDescriptorOfClass(*editorSkin, className);
        EXPECT_TRUE(descriptor) << "the editor skin has no " << Utf8(WideString(className));
        // A class without a descriptor has already been reported; there is nothing to build it
        // from, so the loop moves on to the next one.
        if (!descriptor)
            continue;
        // A new pointer for each class, so that a control from the previous round cannot pass for
        // this one.
        RCPtr<LControl> control;
        app.factory->CreateControl(control, descriptor, nullptr);
        EXPECT_TRUE(control) << Utf8(WideString(className));
        if (control)
            control->Close();
    }
}

} // namespace ControlRegistrationTest
