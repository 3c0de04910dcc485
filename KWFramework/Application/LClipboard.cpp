/*
 * Carries edit requests from the main notification queue to the control that takes text input, and
 * keeps one content object in step with the desktop's clipboard text. A request enters through
 * ReceiveNotification, the handler passes it to the matching OnEdit method, and PerformEdit looks
 * up the edit target anew each time. GetText and SetText share mContentRCPtr and mLastText: the
 * second records the desktop text that the first was last matched against, so an unchanged desktop
 * text gives back the same object. Initialize has to succeed before requests have any effect.
 */
#include "KWFramework/Application/LClipboard.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"
#include "Platform/Window/ClipboardText.h"

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"

#include <stdexcept>

namespace KW {

RCPtr<LClipboard> LClipboard::Create()
{
    return RCPtr<LClipboard>(new LClipboard());
}

KWRESULT LClipboard::Initialize()
{
    mNotificationHandlerRCPtr = new LNotificationHandler<LClipboard>(this);
    try {
        const RCPtr<LNotificationDistributor> distributor(GetMainNotificationQueue().Get());
        const KWRESULT cut =
            mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditCut, distributor, u"NID_EDIT_CUT_REQ");
        if (Failed(cut))
            KW_THROW_FAILED_RESULT(cut, "KW::LClipboard::Initialize");
        const KWRESULT copy = mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditCopy, distributor,
                                                                                 u"NID_EDIT_COPY_REQ");
        if (Failed(copy))
            KW_THROW_FAILED_RESULT(copy, "KW::LClipboard::Initialize");
        const KWRESULT paste = mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditPaste,
                                                                                  distributor, u"NID_EDIT_PASTE_REQ");
        if (Failed(paste))
            KW_THROW_FAILED_RESULT(paste, "KW::LClipboard::Initialize");
        const KWRESULT remove = mNotificationHandlerRCPtr->RegisterForNotification(&LClipboard::OnEditDelete,
                                                                                   distributor, u"NID_EDIT_DELETE_REQ");
        if (Failed(remove))
            KW_THROW_FAILED_RESULT(remove, "KW::LClipboard::Initialize");
    } catch (const std::runtime_error&) {
        // Registrations made before the error are not undone here. mInitialized stays false, so
        // ReceiveNotification drops whatever they still deliver.
        return E_FAIL;
    }
    // Set last, after all four registrations have succeeded, because ReceiveNotification uses it
    // as its gate.
    mInitialized = true;
    return S_OK;
}

namespace {

RCPtr<LControl> EditTarget()
{
    if (gFrameworkApp == nullptr)
        return nullptr;
    const RCPtr<LRootWindow> root = gFrameworkApp->GetActiveRootWindow();
    if (!root || !root->GetFocusedControl())
        return nullptr;
    // The focused control names the target. No target and a target that takes no text are treated
    // alike, so callers have a single null case to handle.
    const RCPtr<LControl> target = root->GetFocusedControl()->GetEditTarget();
    return target && target->AcceptsTextInput() ? target : nullptr;
}

// Null when the content is not a text wrapper. The pointer leads into the content object itself,
// so it may be used only while that object is held.
const WideString* TextOf(const RCPtr<LTaggableObject>& content)
{
    return dynamic_cast<const LWrapperStringable<>*>(content.Get());
}

} // namespace

bool LClipboard::CanPerformEdit(EditCommand command)
{
    const RCPtr<LControl> target = EditTarget();
    return target && target->CanPerformEdit(command);
}

KWRESULT LClipboard::PerformEdit(EditCommand command)
{
    const RCPtr<LControl> target = EditTarget();
    // Asked here as well as in CanPerformEdit, because the OnEdit methods come straight to this
    // method and the focus may have moved since the request was queued.
    if (!target || !target->CanPerformEdit(command))
        return S_FALSE;
    return target->PerformEdit(command);
}

RCPtr<LTaggableObject> LClipboard::GetText()
{
    const std::optional<std::string> text = Platform::ClipboardText::Get();
    // Two empty optionals are equal too. A non-text object is also returned here while the desktop
    // still holds the text noted when SetText stored that object.
    if (text == mLastText)
        return mContentRCPtr;
    if (!text) {
        // mLastText is left as it was on this path. If it is "a" and the desktop loses its text,
        // the object stays; it still stays when "a" comes back, and "b" replaces it.
        if (mContentRCPtr && TextOf(mContentRCPtr) == nullptr)
            return mContentRCPtr;
        mContentRCPtr = nullptr;
        mLastText.reset();
        return mContentRCPtr;
    }
    WideString wide;
    ConvertUtf8ToWide(wide, text->c_str(), static_cast<std::int32_t>(text->size()));
    mContentRCPtr = CreateStringWrapper(wide);
    mLastText = text;
    return mContentRCPtr;
}

KWRESULT LClipboard::SetText(const RCPtr<LTaggableObject>& content)
{
    // A nested call leaves the content of the running one untouched.
    if (mSettingContent)
        return 1;
    mSettingContent = true;
    // Replaced before the desktop is tried, so a text the desktop refuses is still the content
    // here. mLastText then keeps its earlier value, and GetText goes on returning the new content
    // until the desktop's text differs from that value.
    mContentRCPtr = content;
    KWRESULT result = 0;
    // Null content matches neither branch: the desktop's text and mLastText stay as they are, and
    // GetText returns null until the desktop's text changes.
    if (const WideString* text = content ? TextOf(content) : nullptr) {
        NarrowString utf8;
        ConvertWideToUtf8(utf8, text->GetText(), static_cast<std::int32_t>(text->GetLength()));
        const std::string bytes(utf8.GetText(), static_cast<std::size_t>(utf8.GetLength()));
        if (Platform::ClipboardText::Set(bytes))
            mLastText = bytes;
        else
            result = E_FAIL;
    } else if (content) {
        // The object stays inside the program until another text appears.
        mLastText = Platform::ClipboardText::Get();
    }
    mSettingContent = false;
    return result;
}

NHRESULT LClipboard::OnEditCut(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditCut);
    return 1;
}

NHRESULT LClipboard::OnEditCopy(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditCopy);
    return 1;
}

NHRESULT LClipboard::OnEditPaste(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditPaste);
    return 1;
}

NHRESULT LClipboard::OnEditDelete(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    PerformEdit(EditDelete);
    return 1;
}

void LClipboard::ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification)
{
    if (mNotificationHandlerRCPtr && mInitialized)
        mNotificationHandlerRCPtr->HandleNotification(distributor, notification);
}

KWRESULT LClipboard::RemoveRegistration(NotificationDistributorRCPtr distributor, NotificationId id)
{
    return LNotificationClient::RemoveRegistration(distributor, id);
}

RCPtr<LTaggableObject> CreateStringWrapper(const WideString& text)
{
    return RCPtr<LTaggableObject>(new LWrapperStringable<>(text));
}

} // namespace KW
