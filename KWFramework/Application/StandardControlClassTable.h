#pragma once

#include "KWFramework/ControlBase/ControlCreateFunction.h"

#include <cstdint>
#include <iterator>
#include <span>

namespace KW {

// The control classes that start-up registers with the control factory.
enum class StandardControlClass : std::uint8_t {
    LButton,
    LListBoxItem,
    LListBox,
    LCheckedListBox,
    LCheckedListBoxItem,
    LMultiColumnListBox,
    LScrollbar,
    LPanel,
    LComboBox,
    LComboView,
    LCheckedComboBox,
    LComboSlider,
    LSlider,
    LCenteredSlider,
    LKnob,
    LTabControl,
    LLabel,
    LTextBox,
    LNumericUpDown,
    LToolTip,
    LPopupMenu,
    LMenuListBoxItem,
    LComboMenu,
    LMainMenu,
    LFileDropper,
    LStatusBar,
    LSplitterH,
    LSplitterV,
    LLevelMeter,
    LProgressBar,
    LTreeView,
    LTreeViewItem,
    LDropper,
    LScrollView,
    LDialog,
    LRadioButtonPanel,
    LGraph,
    LMultiStateButton,
    LAppEditDlg,
    LControlEditDlg,
    LLookEditPanel,
    LPartEditPanel,
    LNonClientListEditPanel,
    LFontSelectionPanel,
    LSizeOrPositionPanel,
    LColorizerEditPanel,
    LColorizerColorSelectorPanel,
    LControlEditStringPropertyPanel,
    LAddEditStringTableEntryDlg,
    LAddEditCreateParamEntryDlg,
    LAddEditControlDlg,
    LAppSkinsPanel,
    LAppChildrenPanel,
    LAddEditAppSkinDlg,
    LEditLookListDlg,
    LRenameSkinDlg,
};

inline constexpr std::size_t kStandardControlClassCount = 56;

// One registration: the skin class name a descriptor gives as its class,
// compared exactly, and the class whose creator builds it.
struct StandardControlRegistration {
    const char16_t* skinClassName;
    StandardControlClass controlClass;
};

// Every registration in start-up's order: 131 of 127 names over 56 classes.
std::span<const StandardControlRegistration> GetStandardControlRegistrations();
// The index of the first registration of the skin editor's classes.
std::uint32_t GetStandardEditorRegistrationStart();
// The 39 standard control classes the code generator knows, "LPanel" twice.
std::span<const StandardControlClass> GetBuiltInControlClasses();
// The creator of the class, its LControl::Create.
ControlCreateFunction GetStandardControlCreator(StandardControlClass controlClass);
// The class's name, such as "LButton".
const char16_t* GetStandardControlClassName(StandardControlClass controlClass);

} // namespace KW
