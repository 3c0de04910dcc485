/*
 * Opens the skin editor's dialogs in the editor's own skin and gives them shared helpers for menu
 * choices, captions, combo boxes and payload checks. CreateEditorDialog finds the skin through the
 * application descriptor of a control factory, has gFrameworkApp build the window, and turns a
 * missing skin or an exception into a null window. AskNewComponentName builds on it and treats
 * that null as a refusal. The factory is looked up again on every call, so no skin is cached here.
 */
#include "KWFramework/SkinEditor/SkinEditorWindows.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Controls/LCancelArgs.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"

#include <exception>
#include <string>

namespace KW {

namespace {

constexpr std::uint32_t kErrorIcon = 0x10;

// The application's own factory wins; the current one serves while there is no application or it
// has no factory.
const RCPtr<LControlFactory>& EditorFactory()
{
    if (gFrameworkApp != nullptr && gFrameworkApp->GetControlFactory())
        return gFrameworkApp->GetControlFactory();
    return GetCurrentControlFactory();
}

// Relies on gFrameworkApp being set, which CreateEditorDialog checks before it can get here. The
// cause goes to the log alone; the box names just the window.
void ReportFailedEditorWindow(const WideString& controlName, const std::string& why)
{
    DebugLog::GetInstance().GetNarrowStream() << "The editor window \"" << controlName.ToNarrow().GetText()
                                              << "\" could not be created: " << why << std::endl;
    WideString text(u"The skin editor window \"");
    text.Append(controlName);
    text.Append(WideString(u"\" could not be created."));
    gFrameworkApp->ShowMessageBox(text, WideString(u"Skin Editor"), kErrorIcon);
}

// A description read without the editor's skin because its file was
// damaged keeps the reason: the editor cannot open, and says why.
void ReportUnreadableEditorSkin()
{
    const RCPtr<LControlFactory>& factory = EditorFactory();
    // Without a recorded error nothing is shown, so a skin that is merely absent leaves the caller
    // with a silent null.
    if (!factory || !factory->GetApplicationDescriptor() ||
        factory->GetApplicationDescriptor()->mEditorSkinError.IsEmpty())
        return;
    const WideString& reason = factory->GetApplicationDescriptor()->mEditorSkinError;
    DebugLog::GetInstance().GetNarrowStream() << "The skin editor cannot open: its skin file could not be read: "
                                              << reason.ToNarrow().GetText() << std::endl;
    // The box keeps the reason's words: where in the program a failure was
    // raised is for the log.
    WideString text(u"The skin editor cannot open: its skin file could not be read.\n\n");
    const std::string words = SplitExceptionMessage(reason.ToNarrow().GetText()).words;
    WideString shown;
    (void)ConvertUtf8ToWide(shown, words.data(), static_cast<std::int32_t>(words.size()));
    text.Append(shown);
    gFrameworkApp->ShowMessageBox(text, WideString(u"Skin Editor"), kErrorIcon);
}

} // namespace

const RCPtr<LAppSkin>& GetFrameworkSkinningSkin()
{
    // Static because the function returns a reference: a local null pointer would be gone by the
    // time the caller read it.
    static const RCPtr<LAppSkin> kNoSkin;
    const RCPtr<LControlFactory>& factory = EditorFactory();
    if (!factory || !factory->GetApplicationDescriptor())
        return kNoSkin;
    return factory->GetApplicationDescriptor()->FindAppSkin(AppSkinName(WideString(kFrameworkSkinningSkinName)));
}

RCPtr<LRootWindow> CreateEditorDialog(const WideString& controlName, std::uint32_t frameFlags)
{
    if (gFrameworkApp == nullptr)
        return nullptr;
    // Held by value so that the skin stays referenced while the window is built from the raw
    // pointer.
    const RCPtr<LAppSkin> skin = GetFrameworkSkinningSkin();
    if (!skin) {
        ReportUnreadableEditorSkin();
        return nullptr;
    }
    RCPtr<LRootWindow> window;
    try {
        gFrameworkApp->CreateRootWindowForControlInSkin(window, controlName, skin.Get(), frameFlags);
    } catch (const std::exception& error) {
        ReportFailedEditorWindow(controlName, error.what());
        return nullptr;
    } catch (...) {
        ReportFailedEditorWindow(controlName, "unknown error");
        return nullptr;
    }
    return window;
}

// The result is a raw pointer that holds no reference, so use it only while the menu behind the
// notification is alive. Null means that the payload is no menu activation or its index names no
// item.
const LMenuItemDescriptor* ActivatedMenuItem(ConstNotificationRCPtr notification)
{
    const auto* activation = notification ? dynamic_cast<const LMenuActivationParam*>(notification->GetPayload().Get())
                                          : nullptr;
    // The sign is tested before the cast, which would turn -1 into 4294967295. In a menu of three
    // items, indexes 0 to 2 pass.
    if (activation == nullptr || !activation->mMenuRCPtr || activation->mItemIndex < 0 ||
        static_cast<std::uint32_t>(activation->mItemIndex) >= activation->mMenuRCPtr->GetItemCount())
        return nullptr;
    return activation->mMenuRCPtr->GetItem(static_cast<std::uint32_t>(activation->mItemIndex)).Get();
}

bool IsMenuItemActivation(ConstNotificationRCPtr notification, const char16_t* id)
{
    const LMenuItemDescriptor* item = ActivatedMenuItem(notification);
    return item != nullptr && item->notificationId == WideString(id);
}

// Go by the return value, not by newName: a refused automatic name returns false but is still left
// in newName. After a cancel or a failed dialog newName is empty.
bool AskNewComponentName(const WideString& kind, const WideString& current, const StringArray& taken,
                         WideString& newName)
{
    newName = WideString();
    {
        const RCPtr<LRootWindow> window = CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu);
        const RCPtr<LRenameSkinDlg> dialog(window ? dynamic_cast<LRenameSkinDlg*>(window->GetRootControl().Get())
                                                  : nullptr);
        if (!dialog)
            return false;
        dialog->SetupForRename(kind, current, taken);
        // Only 1 counts as acceptance; any other result ends the rename.
        if (dialog->RunModal() != 1)
            return false;
        dialog->GetNewName(newName);
    }
    return !newName.IsEmpty() && !IsAutomaticName(newName);
}

namespace EditorDialogParts {

// Without a string table the caption is set to empty text, which replaces the one the dialog had.
void SetCaptionFromTable(LControl& dialog, const char16_t* id)
{
    WideString caption;
    if (const RCPtr<LStringTable>& table = dialog.GetStringTable())
        table->GetString(id, caption);
    dialog.SetText(caption);
}

void SelectOrAddItem(LComboBox& combo, const WideString& text)
{
    const RCPtr<LListBox> list = combo.GetListBox();
    if (!list)
        return;
    std::int32_t index = list->SelectItemByText(text, -1, true);
    // No match: the text is added at the end, so a list of three items gets it at index 3. A
    // negative index after that leaves the selection alone.
    if (index < 0)
        index = combo.InsertItem(static_cast<std::int32_t>(list->GetItemCount()), CreateStringWrapper(text));
    if (index >= 0)
        combo.SetSelectedIndex(index);
}

// Accepts any text once it is in upper case, so "ab1" becomes "AB1". Other payloads are left
// untouched.
void AcceptInUpperCase(const RCPtr<LRefCountedObject>& payload)
{
    if (auto* params = dynamic_cast<LTextValidationParams*>(payload.Get())) {
        params->text = params->text.ToUpper();
        params->valid = true;
    }
}

// Holds the dialog open only for result 1 with an empty combo box; other results close it even
// without text. A cancel already set is never cleared.
void RefuseOkWithEmptyText(const RCPtr<LRefCountedObject>& payload, KWRESULT result, const LComboBox& combo)
{
    auto* args = dynamic_cast<LCancelArgs*>(payload.Get());
    if (args != nullptr && result == 1 && combo.GetText().IsEmpty())
        args->cancel = 1;
}

} // namespace EditorDialogParts

} // namespace KW
