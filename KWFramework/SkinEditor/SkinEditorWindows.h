#pragma once

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Notification/LNotificationReceiver.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

class LAppSkin;
class LComboBox;
class LControl;
class LMenuItemDescriptor;
class LRefCountedObject;
class LRootWindow;

// The skin editor's windows are made from the controls of its own app skin,
// "Framework.Skinning", which the reader appends to every description that
// lacks one. GUI thread only.

// The app skin named "Framework.Skinning" without suffixes (found ignoring
// case, the last of equal ones) in the current control factory's
// description; a shared null pointer when there is none.
const RCPtr<LAppSkin>& GetFrameworkSkinningSkin();

// Creates the editor skin's top-level control of that name as the root
// control of a new window (see LFrameworkApp::CreateRootWindow; the small
// dialogs pass kFrameSystemMenu). Null when there is no application object,
// no editor skin (a null skin would mean the current one), or the window or
// control could not be made. A control the editor skin lacks, or an error
// of a control's creator, is told to the user in one message box naming the
// control; the program goes on and no window is left behind.
RCPtr<LRootWindow> CreateEditorDialog(const WideString& controlName, std::uint32_t frameFlags);

// The menu item a menu activation notification names; null when the
// notification is no activation or names no item of its menu.
const LMenuItemDescriptor* ActivatedMenuItem(ConstNotificationRCPtr notification);

// Whether the notification is the activation of a menu item (a menu and a
// valid index) whose notification id is the given one.
bool IsMenuItemActivation(ConstNotificationRCPtr notification, const char16_t* id);

// Asks for a new name of an editor component (a look, a visual part, a
// non-client list) in the rename dialog, "dialogRenameSkin": kind names the
// component in its caption, taken holds the names in use. True, with the
// name, when the dialog ends with OK and the name is neither empty nor an
// automatic one ("*..."); false when the dialog could not be made too.
bool AskNewComponentName(const WideString& kind, const WideString& current, const StringArray& taken,
                         WideString& newName);

// What the editor's small entry dialogs share.
namespace EditorDialogParts {

// The dialog's caption: the text of the id in its own string table; empty
// when the table or the entry is missing.
void SetCaptionFromTable(LControl& dialog, const char16_t* id);
// Selects the first item whose text is the given one (case counts), or
// appends the text as a new item and selects that.
void SelectOrAddItem(LComboBox& combo, const WideString& text);
// Gives a text box's validation payload its text in upper case, valid.
void AcceptInUpperCase(const RCPtr<LRefCountedObject>& payload);
// Keeps a dialog that ends with OK (1) open while the combo's text is
// empty: the closing notification's payload is cancelled.
void RefuseOkWithEmptyText(const RCPtr<LRefCountedObject>& payload, KWRESULT result, const LComboBox& combo);

} // namespace EditorDialogParts

} // namespace KW
