/*
 * Ties the class names used in skins to control classes, and each control class to the function
 * that creates it, in constant tables read through five small lookups. A registration holds only
 * an enumerator, so going from a skin class name to a control takes two steps: find the entry in
 * the registration list, then pass its controlClass to the creator lookup. The enumerator's
 * numeric value is the index into both the creator table and the name table, so those two must
 * follow the order of the enum. Everything here is computed at compile time and never changes, so
 * the lookups need no set-up, no order of calls and no lock.
 */
#include "KWFramework/Application/StandardControlClassTable.h"

#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LCenteredSlider.h"
#include "KWFramework/Controls/LCheckedListBox.h"
#include "KWFramework/Controls/LCheckedComboBox.h"
#include "KWFramework/Controls/LCheckedListBoxItem.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LComboSlider.h"
#include "KWFramework/Controls/LComboView.h"
#include "KWFramework/Controls/LDropper.h"
#include "KWFramework/Controls/LFileDropper.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/SkinEditor/LLookEditPanel.h"
#include "KWFramework/Controls/LGraph.h"
#include "KWFramework/Controls/LKnob.h"
#include "KWFramework/Controls/LLevelMeter.h"
#include "KWFramework/Controls/LDialog.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LListBoxItem.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LMenuListBoxItem.h"
#include "KWFramework/Controls/LMultiStateButton.h"
#include "KWFramework/Controls/LMultiColumnListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/SkinEditor/LColorizerColorSelectorPanel.h"
#include "KWFramework/SkinEditor/LColorizerEditPanel.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/SkinEditor/LControlEditDlg.h"
#include "KWFramework/SkinEditor/LNonClientListEditPanel.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/SkinEditor/LPartEditPanel.h"
#include "KWFramework/Controls/LProgressBar.h"
#include "KWFramework/Controls/LRadioButtonPanel.h"
#include "KWFramework/SkinEditor/LEditLookListDlg.h"
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"
#include "KWFramework/SkinEditor/LAddEditStringTableEntryDlg.h"
#include "KWFramework/SkinEditor/LAddEditControlDlg.h"
#include "KWFramework/SkinEditor/LAddEditCreateParamEntryDlg.h"
#include "KWFramework/SkinEditor/LAddEditAppSkinDlg.h"
#include "KWFramework/SkinEditor/LAppChildrenPanel.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/SkinEditor/LAppSkinsPanel.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/Controls/LScrollbar.h"
#include "KWFramework/SkinEditor/LSizeOrPositionPanel.h"
#include "KWFramework/Controls/LSlider.h"
#include "KWFramework/Controls/LSplitterH.h"
#include "KWFramework/Controls/LSplitterV.h"
#include "KWFramework/Controls/LStatusBar.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Controls/LToolTip.h"
#include "KWFramework/Controls/LTreeView.h"
#include "KWFramework/Controls/LTreeViewItem.h"

#include <algorithm>
#include <array>

namespace KW {

namespace {

// The control classes, in the order of their first registration.
constexpr const char16_t* kClassNames[kStandardControlClassCount] = {
    u"LButton",
    u"LListBoxItem",
    u"LListBox",
    u"LCheckedListBox",
    u"LCheckedListBoxItem",
    u"LMultiColumnListBox",
    u"LScrollbar",
    u"LPanel",
    u"LComboBox",
    u"LComboView",
    u"LCheckedComboBox",
    u"LComboSlider",
    u"LSlider",
    u"LCenteredSlider",
    u"LKnob",
    u"LTabControl",
    u"LLabel",
    u"LTextBox",
    u"LNumericUpDown",
    u"LToolTip",
    u"LPopupMenu",
    u"LMenuListBoxItem",
    u"LComboMenu",
    u"LMainMenu",
    u"LFileDropper",
    u"LStatusBar",
    u"LSplitterH",
    u"LSplitterV",
    u"LLevelMeter",
    u"LProgressBar",
    u"LTreeView",
    u"LTreeViewItem",
    u"LDropper",
    u"LScrollView",
    u"LDialog",
    u"LRadioButtonPanel",
    u"LGraph",
    u"LMultiStateButton",
    u"LAppEditDlg",
    u"LControlEditDlg",
    u"LLookEditPanel",
    u"LPartEditPanel",
    u"LNonClientListEditPanel",
    u"LFontSelectionPanel",
    u"LSizeOrPositionPanel",
    u"LColorizerEditPanel",
    u"LColorizerColorSelectorPanel",
    u"LControlEditStringPropertyPanel",
    u"LAddEditStringTableEntryDlg",
    u"LAddEditCreateParamEntryDlg",
    u"LAddEditControlDlg",
    u"LAppSkinsPanel",
    u"LAppChildrenPanel",
    u"LAddEditAppSkinDlg",
    u"LEditLookListDlg",
    u"LRenameSkinDlg",
};

using C = StandardControlClass;

// Standard controls first, then the skin editor's dialogs and panels. The
// editor registers four of the panel names again, with the same class.
constexpr StandardControlRegistration kRegistrations[] = {
    {u"Framework.Button", C::LButton},
    {u"Framework.OverlayButton", C::LListBoxItem},
    {u"Framework.ListBoxItem", C::LListBoxItem},
    {u"Framework.EditableListBoxItem", C::LListBoxItem},
    {u"Framework.TextBoxEditableListBoxItem", C::LListBoxItem},
    {u"Framework.ComboBoxEditableListBoxItem", C::LListBoxItem},
    {u"Framework.ListBox", C::LListBox},
    {u"Framework.listboxNoScroll", C::LListBox},
    {u"Framework.ListBox.NoScrollEditableText", C::LListBox},
    {u"Framework.listboxNoScrollEditable", C::LListBox},
    {u"Framework.ListBox.NoScrollEditableComboBox", C::LListBox},
    {u"Framework.CheckedListBox", C::LCheckedListBox},
    {u"Framework.ListBoxWithIcons", C::LCheckedListBox},
    {u"Framework.CheckedListBoxItem", C::LCheckedListBoxItem},
    {u"Framework.ListBoxItemWithIcons", C::LCheckedListBoxItem},
    {u"Framework.listbox2ColumnSortable", C::LMultiColumnListBox},
    {u"Framework.ListBox2ColumnSortableEditable", C::LMultiColumnListBox},
    {u"Framework.ControlEditorDialog.ChildViewPanel.ChildViewMultiColumnListBox", C::LMultiColumnListBox},
    {u"Framework.AppChildrenPanel.MultiColumnListBox2ndColumnTextBoxEditable", C::LMultiColumnListBox},
    {u"Framework.AppChildrenPanel.MultiColumnListBox2ndColumnComboBoxEditable", C::LMultiColumnListBox},
    {u"Framework.ScrollBar", C::LScrollbar},
    {u"Framework.ScrollChannel", C::LPanel},
    {u"Framework.Panel", C::LPanel},
    {u"Framework.ComboSlider.DropDownPanel", C::LPanel},
    {u"Framework.CenteredSliderBounds", C::LPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.AppearancePanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.OrderPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.RelativeAbsolutePanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.SizeToSibTypePanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.SizeToControlsPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.FontEditPanel.InheritsFromPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.PartEditorPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.PartEditorPanel.SizePanelEdit", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.PartEditorPanel.ImageSettingsEditPanel.HeaderPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.PartEditorPanel.ImageSettingsEditPanel.SettingsPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.ClientPositionPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.NonClientListEditorPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.NonClientListEditorPanel.DockingPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.TextDescriptorPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.OverrideLookEditorPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.ColorizorEditorPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.ColorizorEditorPanel.XYValuesPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.ColorizorEditorPanel.GardientEditPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.ColorSelectorPanel.HexPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.ColorSelectorPanel.RGBEditPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookListEditorPanel.AddRemoveSelectLookPanel", C::LPanel},
    {u"Framework.NonClientListPanel.DockedPartSelectionPanel", C::LPanel},
    {u"Framework.TextDescriptorPanel", C::LPanel},
    {u"Framework.ClientPositionPanel", C::LPanel},
    {u"Framework.ColorizorPanel.HeaderPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.ColorizorEditorPanel.FillTypePanel", C::LPanel},
    {u"Framework.PartPanel.HeaderPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.PartEditorPanel.ResizeTypePanel", C::LPanel},
    {u"Framework.NonClientListPanel.HeaderPanel", C::LPanel},
    {u"Framework.TextDescriptorPanel.HeaderPanel", C::LPanel},
    {u"Framework.PartPanel.NameAndCollapseButtonPanel", C::LPanel},
    {u"Framework.NonClientListPanel.NameAndCollapseButtonPanel", C::LPanel},
    {u"Framework.DialogAppSkinEditor.PanelAppName", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.PartEditorPanel.AlphaMaskHeaderPanel", C::LPanel},
    {u"Framework.ColorizorPanel.AlphaModPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.ClientAreaDefinitionPanel", C::LPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel.ClientAreaDefinitionPanel.HeaderPanel", C::LPanel},
    {u"Framework.DialogAppSkinEditor.SkinAndFontPanel", C::LPanel},
    {u"Framework.ComboBox", C::LComboBox},
    {u"Framework.ComboTextBox", C::LComboBox},
    {u"Framework.ComboView", C::LComboView},
    {u"Framework.CheckedComboBox", C::LCheckedComboBox},
    {u"Framework.ComboBoxWithIcons", C::LCheckedComboBox},
    {u"Framework.ComboSlider", C::LComboSlider},
    {u"Framework.Slider", C::LSlider},
    {u"Framework.CenteredSlider", C::LCenteredSlider},
    {u"Framework.Knob", C::LKnob},
    {u"Framework.TabControl", C::LTabControl},
    {u"Framework.ControlEditorDialog.TabControl", C::LTabControl},
    {u"Framework.ControlEditorDialog.LookListEditorPanel.TabControl", C::LTabControl},
    {u"Framework.Label", C::LLabel},
    {u"Framework.TextBox", C::LTextBox},
    {u"Framework.NumericUpDown", C::LNumericUpDown},
    {u"Framework.ToolTip", C::LToolTip},
    {u"Framework.PopupMenu", C::LPopupMenu},
    {u"Framework.MenuItem", C::LMenuListBoxItem},
    {u"Framework.ComboMenu", C::LComboMenu},
    {u"Framework.MainMenu", C::LMainMenu},
    {u"Framework.FileDropper", C::LFileDropper},
    {u"Framework.StatusBar", C::LStatusBar},
    {u"Framework.SplitterH", C::LSplitterH},
    {u"Framework.SplitterV", C::LSplitterV},
    {u"Framework.LevelMeter", C::LLevelMeter},
    {u"Framework.ProgressBar", C::LProgressBar},
    {u"Framework.TreeView", C::LTreeView},
    {u"Framework.TreeViewItem", C::LTreeViewItem},
    {u"Framework.Dropper", C::LDropper},
    {u"Framework.ScrollView", C::LScrollView},
    {u"Framework.ControlEditorDialog.TabControl.ButtonHolder", C::LScrollView},
    {u"Framework.ControlEditorDialog.TabControl.PageHolder", C::LScrollView},
    {u"Framework.ControlEditorDialog.LookListEditorPanel.TabControl.ButtonHolder", C::LScrollView},
    {u"Framework.ControlEditorDialog.LookListEditorPanel.TabControl.PageHolder", C::LScrollView},
    {u"Framework.ControlEditorDialog.LayoutEditPanel", C::LScrollView},
    {u"Framework.ControlEditorDialog.LookListEditorPanel", C::LScrollView},
    {u"Framework.ControlEditorDialog.ClassEditPanel", C::LScrollView},
    {u"Framework.Dialog", C::LDialog},
    {u"Framework.RadioButtonPanel", C::LRadioButtonPanel},
    {u"Framework.Graph", C::LGraph},
    {u"Framework.MultiStateButton", C::LMultiStateButton},
    // The skin editor.
    {u"Framework.Skinning.DialogAppSkinEditor", C::LAppEditDlg},
    {u"Framework.Skinning.ControlEditorDialog", C::LControlEditDlg},
    {u"Framework.LookEditorPanel", C::LLookEditPanel},
    {u"Framework.ControlEditorDialog.LookEditorPanel", C::LLookEditPanel},
    {u"Framework.PartPanel", C::LPartEditPanel},
    {u"Framework.NonClientListPanel", C::LNonClientListEditPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.FontEditPanel", C::LFontSelectionPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.MinMaxSizeToControlPanel", C::LSizeOrPositionPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.PositionPanel", C::LSizeOrPositionPanel},
    {u"Framework.ControlEditorDialog.LayoutEditPanel.SizeToControlPanel", C::LSizeOrPositionPanel},
    {u"Framework.ColorizorPanel", C::LColorizerEditPanel},
    {u"Framework.ControlEditorDialog.ColorSelectorPanel", C::LColorizerColorSelectorPanel},
    {u"Framework.ControlEditorDialog.ChildViewPanel", C::LControlEditStringPropertyPanel},
    {u"Framework.ControlEditorDialog.StringEditPanel", C::LControlEditStringPropertyPanel},
    {u"Framework.ControlEditorDialog.CreateParamsEditPanel", C::LControlEditStringPropertyPanel},
    {u"Framework.Skinning.DialogAddEditStringTableEntry", C::LAddEditStringTableEntryDlg},
    {u"Framework.Skinning.DialogAddEditCreateParam", C::LAddEditCreateParamEntryDlg},
    {u"Framework.Skinning.DialogAddEditChildControl", C::LAddEditControlDlg},
    {u"Framework.DiaplogAppSkinEditor.SkinsPanel", C::LAppSkinsPanel},
    {u"Framework.AppChildrenPanel", C::LAppChildrenPanel},
    {u"Framework.Skinning.DialogAddEditSkin", C::LAddEditAppSkinDlg},
    {u"Framework.Skinning.DialogEditLookList", C::LEditLookListDlg},
    {u"Framework.Skinning.DialogRenameSkin", C::LRenameSkinDlg},
    {u"Framework.ControlEditorDialog.ColorizorEditorPanel.XYValuesPanel", C::LPanel},
    {u"Framework.NonClientListPanel.DockedPartSelectionPanel", C::LPanel},
    {u"Framework.TextDescriptorPanel", C::LPanel},
    {u"Framework.NonClientListPanel.HeaderPanel", C::LPanel},
};

// A list to walk, not a table to index: its order differs from the enum's. LListBox stands at
// position 1 here, for example, while its enumerator value is 2. It holds the 38 classes that come
// before LAppEditDlg in the enum, and none of the skin editor's 18. LPanel appears at positions 7
// and 35, which is why there are 39 entries, so code that needs each class once must drop the
// repeat itself.
constexpr StandardControlClass kBuiltInClasses[] = {
    C::LButton,
    C::LListBox,
    C::LListBoxItem,
    C::LCheckedListBox,
    C::LCheckedListBoxItem,
    C::LMultiColumnListBox,
    C::LScrollbar,
    C::LPanel,
    C::LComboBox,
    C::LComboView,
    C::LCheckedComboBox,
    C::LComboSlider,
    C::LSlider,
    C::LCenteredSlider,
    C::LKnob,
    C::LTabControl,
    C::LLabel,
    C::LTextBox,
    C::LNumericUpDown,
    C::LToolTip,
    C::LPopupMenu,
    C::LMenuListBoxItem,
    C::LComboMenu,
    C::LMainMenu,
    C::LFileDropper,
    C::LStatusBar,
    C::LSplitterH,
    C::LSplitterV,
    C::LLevelMeter,
    C::LProgressBar,
    C::LTreeView,
    C::LTreeViewItem,
    C::LDropper,
    C::LScrollView,
    C::LDialog,
    C::LPanel,
    C::LRadioButtonPanel,
    C::LGraph,
    C::LMultiStateButton,
};

// Pins the length, so that a row added or lost by accident stops the build. The total is 104
// standard rows plus 27 from the skin editor, and it counts rows, not names: four names occur
// twice, which leaves 127 different ones. A deliberate change to the list has to change this
// number too. The check does not look at the contents, so swapping two rows still compiles.
static_assert(std::size(kRegistrations) == 131);
// The same guard for the shorter list: 38 different classes plus the second LPanel. Removing that
// repeat would make it 38 and stop the build here.
static_assert(std::size(kBuiltInClasses) == 39);

} // namespace

namespace {

// Each class's creator, and whether one was given: a function's address
// cannot be compared in a constant expression in every build (the
// sanitizers'), so the check reads the flags.
struct CreatorTable {
    // Indexed by enumerator value. The braces value-initialise every element, so that the table
    // can be built in a constant expression and an entry nobody sets has a definite empty value.
    std::array<ControlCreateFunction, kStandardControlClassCount> creators{};
    // Runs parallel to creators, with the same index for the same class. Every flag starts false,
    // so a class that is left out of MakeCreators stays false and is found by the check on the
    // finished table.
    std::array<bool, kStandardControlClassCount> given{};
};

// Fills the table by enumerator value, so the order of the calls below is free and need not match
// the enum. Naming a class twice would silently keep the later creator, since the flag is merely
// set to true again. Because the result initialises a constexpr variable, the whole function runs
// in the compiler: the table is ready before any start-up code runs, and an index beyond the array
// is a compile error instead of a stray write. Taking the address of each LControl::Create also
// instantiates that template here, which is why this source needs the header of every control
// class.
constexpr CreatorTable MakeCreators()
{
    // Both arrays get their starting values from the member initialisers of CreatorTable, so no
    // element is left indeterminate, and reading one later is allowed in a constant expression.
    CreatorTable table;
    // Captures by reference so that each call writes into the local table and not into a copy. It
    // is the one place that writes either array, which keeps a creator and its flag in step.
    auto set = [&](StandardControlClass c, ControlCreateFunction f) {
        // A scoped enum does not convert to a number by itself, hence the cast. For C::LPanel, the
        // eighth enumerator, the value is 7, so its creator goes into creators[7].
        table.creators[static_cast<std::size_t>(c)] = f;
        // Set together with the creator, under the same index, so a true flag means that this
        // class went through set. The flag says nothing about which function was passed: a creator
        // of the wrong class would still count as given.
        table.given[static_cast<std::size_t>(c)] = true;
    };
    set(C::LButton, &LControl::Create<LButton>);
    set(C::LLabel, &LControl::Create<LLabel>);
    set(C::LProgressBar, &LControl::Create<LProgressBar>);
    set(C::LToolTip, &LControl::Create<LToolTip>);
    set(C::LStatusBar, &LControl::Create<LStatusBar>);
    set(C::LScrollbar, &LControl::Create<LScrollbar>);
    set(C::LScrollView, &LControl::Create<LScrollView>);
    set(C::LPanel, &LControl::Create<LPanel>);
    set(C::LListBoxItem, &LControl::Create<LListBoxItem>);
    set(C::LListBox, &LControl::Create<LListBox>);
    set(C::LCheckedListBoxItem, &LControl::Create<LCheckedListBoxItem>);
    set(C::LCheckedListBox, &LControl::Create<LCheckedListBox>);
    set(C::LMenuListBoxItem, &LControl::Create<LMenuListBoxItem>);
    set(C::LPopupMenu, &LControl::Create<LPopupMenu>);
    set(C::LComboMenu, &LControl::Create<LComboMenu>);
    set(C::LMainMenu, &LControl::Create<LMainMenu>);
    set(C::LMultiStateButton, &LControl::Create<LMultiStateButton>);
    set(C::LRadioButtonPanel, &LControl::Create<LRadioButtonPanel>);
    set(C::LLevelMeter, &LControl::Create<LLevelMeter>);
    set(C::LGraph, &LControl::Create<LGraph>);
    set(C::LFileDropper, &LControl::Create<LFileDropper>);
    set(C::LDropper, &LControl::Create<LDropper>);
    set(C::LTreeViewItem, &LControl::Create<LTreeViewItem>);
    set(C::LTreeView, &LControl::Create<LTreeView>);
    set(C::LMultiColumnListBox, &LControl::Create<LMultiColumnListBox>);
    set(C::LDialog, &LControl::Create<LDialog>);
    set(C::LSplitterH, &LControl::Create<LSplitterH>);
    set(C::LSplitterV, &LControl::Create<LSplitterV>);
    set(C::LTabControl, &LControl::Create<LTabControl>);
    set(C::LSlider, &LControl::Create<LSlider>);
    set(C::LCenteredSlider, &LControl::Create<LCenteredSlider>);
    set(C::LKnob, &LControl::Create<LKnob>);
    set(C::LTextBox, &LControl::Create<LTextBox>);
    set(C::LComboBox, &LControl::Create<LComboBox>);
    set(C::LCheckedComboBox, &LControl::Create<LCheckedComboBox>);
    set(C::LComboView, &LControl::Create<LComboView>);
    set(C::LComboSlider, &LControl::Create<LComboSlider>);
    set(C::LNumericUpDown, &LControl::Create<LNumericUpDown>);
    set(C::LFontSelectionPanel, &LControl::Create<LFontSelectionPanel>);
    set(C::LSizeOrPositionPanel, &LControl::Create<LSizeOrPositionPanel>);
    set(C::LColorizerColorSelectorPanel, &LControl::Create<LColorizerColorSelectorPanel>);
    set(C::LColorizerEditPanel, &LControl::Create<LColorizerEditPanel>);
    set(C::LLookEditPanel, &LControl::Create<LLookEditPanel>);
    set(C::LRenameSkinDlg, &LControl::Create<LRenameSkinDlg>);
    set(C::LEditLookListDlg, &LControl::Create<LEditLookListDlg>);
    set(C::LAddEditStringTableEntryDlg, &LControl::Create<LAddEditStringTableEntryDlg>);
    set(C::LAddEditControlDlg, &LControl::Create<LAddEditControlDlg>);
    set(C::LAddEditCreateParamEntryDlg, &LControl::Create<LAddEditCreateParamEntryDlg>);
    set(C::LControlEditStringPropertyPanel, &LControl::Create<LControlEditStringPropertyPanel>);
    set(C::LPartEditPanel, &LControl::Create<LPartEditPanel>);
    set(C::LNonClientListEditPanel, &LControl::Create<LNonClientListEditPanel>);
    set(C::LAppSkinsPanel, &LControl::Create<LAppSkinsPanel>);
    set(C::LAppChildrenPanel, &LControl::Create<LAppChildrenPanel>);
    set(C::LAddEditAppSkinDlg, &LControl::Create<LAddEditAppSkinDlg>);
    set(C::LControlEditDlg, &LControl::Create<LControlEditDlg>);
    set(C::LAppEditDlg, &LControl::Create<LAppEditDlg>);
    // Returned by value, and the result becomes the constant below; nothing keeps a reference to
    // the local table after this point.
    return table;
}

// Each class's creator: the class's own LControl::Create.
constexpr CreatorTable kCreators = MakeCreators();
// Fails the build when any of the 56 slots was never set. Someone who adds an enumerator and
// raises kStandardControlClassCount, but forgets the matching set call, is stopped here and does
// not end up with an empty creator at run time. The name table has no such check: a missing last
// name would leave a null pointer in its place, so the name has to be added by hand at the same
// position as the enumerator.
static_assert(std::ranges::all_of(kCreators.given, [](bool given) { return given; }),
              "every standard control class has its creator");

} // namespace

// A plain array read in constant time. The argument must be one of the declared enumerators, since
// the value is used as the index with no range check. For those, the check on the flags guarantees
// that an entry was set.
ControlCreateFunction GetStandardControlCreator(StandardControlClass controlClass)
{
    // The same cast as in MakeCreators, so reading and writing agree on the slot: LButton reads
    // slot 0 and LRenameSkinDlg slot 55.
    return kCreators.creators[static_cast<std::size_t>(controlClass)];
}

// Hands out a view of the constant array, not a copy. The array has static storage, so the span
// and the name pointers in its entries stay valid for the life of the program, and a caller may
// keep them. Repeated names are passed on as they stand; both rows of such a pair give LPanel, so
// it makes no difference to the class found whether the first or the last one wins.
std::span<const StandardControlRegistration> GetStandardControlRegistrations()
{
    // The array converts to a span that takes its length from the array type, so the size always
    // follows the table.
    return kRegistrations;
}

// Finds the boundary by searching for a marker class and not by a stored number, so rows can be
// added to the standard part without touching this function. It relies on two rules of the list:
// the LAppEditDlg row comes first among the editor's rows, and no row before it uses that class.
// With the present list the result is 104, so rows 0 to 103 are the standard controls and rows 104
// to 130 the editor's, including the four repeated panel names at the end.
std::uint32_t GetStandardEditorRegistrationStart()
{
    // A linear walk over at most 131 small rows on each call; the result is not cached.
    for (std::uint32_t i = 0; i < std::size(kRegistrations); ++i) {
        // The first match ends the search. Putting another editor row above this one would leave
        // that row on the standard side of the boundary.
        if (kRegistrations[i].controlClass == C::LAppEditDlg)
            return i;
    }
    // Reached only if no row has the marker class. The length then serves as the start, so the
    // editor's part comes out as an empty range at the end, and a loop from here to the end of the
    // list does nothing.
    return static_cast<std::uint32_t>(std::size(kRegistrations));
}

// Like the registrations, a view of static data that stays valid for the whole run. It gives
// enumerators only; a caller gets the text for each from GetStandardControlClassName.
std::span<const StandardControlClass> GetBuiltInControlClasses()
{
    // The span has 39 elements, with LPanel passed on both times.
    return kBuiltInClasses;
}

// Gives the C++ class name, not a skin class name: LListBoxItem yields "LListBoxItem", although
// five different skin names are registered for it. The pointer refers to a string literal, so the
// caller never frees it and may keep it.
const char16_t* GetStandardControlClassName(StandardControlClass controlClass)
{
    // Cast once to an unsigned type, so the single comparison below covers the whole range; there
    // is no negative case to test.
    const auto index = static_cast<std::size_t>(controlClass);
    // Values 0 to 55 give a name. A number cast to the enum from elsewhere, such as 56, gets an
    // empty string and not a null pointer, so the result can be used as text without a null check.
    // This holds as long as the name table is full, with one entry for each enumerator in the
    // enum's order.
    return index < std::size(kClassNames) ? kClassNames[index] : u"";
}

} // namespace KW
