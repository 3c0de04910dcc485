/*
 * Checks the clipboard object against the main notification queue, and the helpers that wrap text
 * in taggable objects. The queue is reached through a global function and is not owned by the
 * test, so the clipboard test registers, posts, dispatches and finally takes its registrations
 * back.
 */
#include "KWFramework/Application/LClipboard.h"
#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/MainNotificationQueue.h"

#include <gtest/gtest.h>

namespace {

using namespace KW;

TEST(LClipboard, InitializeRegistersTheFourEditRequestsOnTheMainQueue)
{
    const RCPtr<LClipboard> clipboard = LClipboard::Create();
    EXPECT_FALSE(clipboard->IsInitialized());
    EXPECT_EQ(clipboard->GetRegistrationCount(), 0);
    EXPECT_EQ(clipboard->Initialize(), S_OK);
    EXPECT_TRUE(clipboard->IsInitialized());
    EXPECT_EQ(clipboard->GetRegistrationCount(), 4);
    EXPECT_EQ(clipboard->GetDistributorCount(), 1u);

    // Without a window there is nothing to edit; the request is taken anyway.
    ASSERT_FALSE(Failed(GetMainNotificationQueue()->PostNotification(LNotification::Create(u"NID_EDIT_PASTE_REQ"))));
    // Posting only queues the request; it is delivered here, before the checks below.
    GetMainNotificationQueue()->DispatchQueuedNotifications(false);
    EXPECT_FALSE(clipboard->CanPerformEdit(EditPaste));
    // S_FALSE counts as success: nothing was edited, but nothing failed.
    EXPECT_EQ(clipboard->PerformEdit(EditPaste), S_FALSE);
    clipboard->UnregisterFromAllDistributors();
}

TEST(LClipboard, StringWrapperHoldsACopyOfTheText)
{
    WideString text(u"copied");
    const RCPtr<LTaggableObject> wrapper = CreateStringWrapper(text);
    // A wrapper that merely referred to text would now read "changed".
    text = u"changed";
    EXPECT_EQ(wrapper->ToString(), WideString(u"copied"));
}

TEST(CreateTaggableStringList, WrapsEachTextInOrder)
{
    StringArray texts;
    texts.Insert(0, WideString(u"one"));
    texts.Insert(1, WideString(u"two"));
    // Starts out null; the call fills in the list through its reference parameter.
    RCPtr<LRCPtrArray<LTaggableObject, 1, 0>> list;
    CreateTaggableStringList(list, texts);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetAt(1)->ToString(), WideString(u"two"));
}

} // namespace
