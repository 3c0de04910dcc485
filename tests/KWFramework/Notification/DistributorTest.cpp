/*
 * Tests the registration of clients with a notification distributor and the synchronous delivery
 * through Notify. The clients of the fixture write to one shared log, so comparing that log shows
 * who was reached, in what order and how often. Other tests follow the reference counts, since
 * registrations link clients and distributors in both directions and still must not keep either
 * alive. Some clients run an action while they receive, which lets a test change the registrations
 * or throw in the middle of a delivery.
 */
#include "KWFramework/Notification/LNotificationDistributor.h"

#include "NotificationTestSupport.h"

#include <gtest/gtest.h>

namespace KWTest {
namespace {

using Strings = std::vector<std::string>;

// Holds one distributor and four clients that are not registered yet; each test makes the
// registrations it needs.
class DistributorTest : public ::testing::Test {
protected:
    RCPtr<RecordingClient> MakeClient(const std::string& name)
    {
        return RCPtr<RecordingClient>(new RecordingClient(name, mLog));
    }

    // A negative payload means none. The log entry then has no third part: "A:NID_X" instead of
    // "A:NID_X:5".
    KWRESULT Send(const char16_t* id, int payload = -1)
    {
        return mDistributor->Notify(LNotification::Create(id, payload >= 0 ? MakePayload(payload) : nullptr));
    }

    void TearDown() override
    {
        // Registrations are removed before the references are dropped. The counters must then be
        // back at 0, so a reference leaked by any test in this fixture shows up here.
        mDistributor->UnregisterAllClients();
        mA = mB = mC = mD = nullptr;
        mDistributor = nullptr;
        EXPECT_EQ(RecordingClient::sAlive, 0);
        EXPECT_EQ(TestDistributor::sAlive, 0);
    }

    // Must stay above the clients: members are initialized in order of declaration, and MakeClient
    // passes the log to each of them.
    Strings mLog;
    RCPtr<LNotificationDistributor> mDistributor{new TestDistributor};
    RCPtr<RecordingClient> mA = MakeClient("A");
    RCPtr<RecordingClient> mB = MakeClient("B");
    RCPtr<RecordingClient> mC = MakeClient("C");
    RCPtr<RecordingClient> mD = MakeClient("D");
};

TEST_F(DistributorTest, DeliversNewestRegistrationFirst)
{
    for (auto* client : {&mA, &mB, &mC})
        ASSERT_NE((*client)->RegisterWithDistributor(mDistributor, u"NID_X"), nullptr);
    EXPECT_EQ(Send(u"NID_X", 5), S_OK);
    EXPECT_EQ(mLog, (Strings{"C:NID_X:5", "B:NID_X:5", "A:NID_X:5"}));
}

TEST_F(DistributorTest, UnknownOrEmptiedIdReachesNobody)
{
    EXPECT_EQ(Send(u"NID_NOBODY"), S_FALSE);
    mA->RegisterWithDistributor(mDistributor, u"NID_X");
    // Removing the last registration leaves an empty pool behind, which has to give the same
    // S_FALSE as an id that was never used.
    EXPECT_EQ(mA->UnregisterFromDistributor(mDistributor, u"NID_X"), S_OK);
    EXPECT_EQ(Send(u"NID_X"), S_FALSE) << "the pool stays, but has no registration";
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(mDistributor->Notify(nullptr), E_INVALIDARG);
}

TEST_F(DistributorTest, RegisteringTwiceCountsOnceAndDeliversOnce)
{
    // Taken before any registration, so the check below can tell that registering twice through
    // the client adds one internal reference and not two.
    const std::int32_t internal = mA->GetInternalRefCount();
    EXPECT_EQ(mDistributor->RegisterClient(mA, u"NID_X", 0), S_OK);
    EXPECT_EQ(mDistributor->RegisterClient(mA, u"NID_X", 0), S_FALSE);
    // Undoes the direct registration, so the second half starts again from an unregistered client.
    mDistributor->UnregisterClient(mA.Get(), u"NID_X");

    EXPECT_NE(mA->RegisterWithDistributor(mDistributor, u"NID_X"), nullptr);
    EXPECT_NE(mA->RegisterWithDistributor(mDistributor, u"NID_X"), nullptr);
    EXPECT_EQ(mA->GetRegistrationCount(), 1);
    EXPECT_EQ(mA->GetInternalRefCount(), internal + 1);
    EXPECT_EQ(mDistributor->GetRegistrationCount(), 1);
    Send(u"NID_X");
    EXPECT_EQ(mLog, (Strings{"A:NID_X"}));
}

TEST_F(DistributorTest, ReRegisteringChangesFlagsInPlace)
{
    mA->RegisterWithDistributor(mDistributor, u"NID_X", 4);
    mB->RegisterWithDistributor(mDistributor, u"NID_X", 0);
    // The new flags replace the old ones: the result is 2, not 4 | 2 = 6, and the summary of the
    // pool drops the 4 as well. A also keeps its older place, so B is still reached first.
    mA->RegisterWithDistributor(mDistributor, u"NID_X", 2);
    std::uint32_t flags = 0;
    EXPECT_EQ(mDistributor->GetClientValue(mA.Get(), u"NID_X", flags), S_OK);
    EXPECT_EQ(flags, 2u);
    EXPECT_EQ(mDistributor->FindClientPool(InternNotificationId(u"NID_X"))->GetFlagSummary(), 2u);
    Send(u"NID_X");
    EXPECT_EQ(mLog, (Strings{"B:NID_X", "A:NID_X"}));
    EXPECT_EQ(mDistributor->GetClientValue(mC.Get(), u"NID_X", flags), E_FAIL);
    EXPECT_EQ(mDistributor->GetClientValue(mA.Get(), u"", flags), E_FAIL);
}

TEST_F(DistributorTest, ChangesDuringDeliveryNeitherSkipNorRepeat)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        Strings expected;
    };
    // The change runs while B receives, after C and before A. With A, B and C at positions 0, 1
    // and 2, removing A moves B to 0, where a plain countdown would deliver to B again. A client
    // removed before its turn is not reached, and D, registered during the delivery, has to wait
    // for the next one.
    const std::vector<Case> cases = {
        {"B unregisters A", [&] { mA->UnregisterFromDistributor(mDistributor, u"NID_X"); },
         {"C:NID_X", "B:NID_X"}},
        {"B unregisters C", [&] { mC->UnregisterFromDistributor(mDistributor, u"NID_X"); },
         {"C:NID_X", "B:NID_X", "A:NID_X"}},
        {"B unregisters itself", [&] { mB->UnregisterFromDistributor(mDistributor, u"NID_X"); },
         {"C:NID_X", "B:NID_X", "A:NID_X"}},
        {"B registers D", [&] { mD->RegisterWithDistributor(mDistributor, u"NID_X"); },
         {"C:NID_X", "B:NID_X", "A:NID_X"}},
        {"B unregisters C and A", [&] {
             mC->UnregisterFromDistributor(mDistributor, u"NID_X");
             mA->UnregisterFromDistributor(mDistributor, u"NID_X");
         },
         {"C:NID_X", "B:NID_X"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case needs the same starting order, and the case before may have left D registered
        // or others removed.
        mDistributor->UnregisterAllClients();
        mLog.clear();
        for (auto* client : {&mA, &mB, &mC})
            (*client)->RegisterWithDistributor(mDistributor, u"NID_X");
        // Limits the change to the first time B receives, so it is made once even if B were
        // reached again.
        bool changed = false;
        mB->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr) {
            if (!changed) {
                changed = true;
                testCase.change();
            }
        };
        EXPECT_EQ(Send(u"NID_X"), S_OK);
        EXPECT_EQ(mLog, testCase.expected);
        // The action refers to variables of this loop pass and must not outlive them.
        mB->mAction = nullptr;
    }
}

TEST_F(DistributorTest, LatestOnlyRegistrationIsSkippedBySynchronousDelivery)
{
    // Such a registration is passed over by Notify unless the notification has been marked as the
    // latest in the pool of its id.
    mA->RegisterWithDistributor(mDistributor, u"NID_X", LNotificationDistributor::kLatestOnly);
    mB->RegisterWithDistributor(mDistributor, u"NID_X");
    EXPECT_EQ(Send(u"NID_X"), S_OK);
    EXPECT_EQ(mLog, (Strings{"B:NID_X"}));

    mLog.clear();
    const RCPtr<LNotification> marked = LNotification::Create(u"NID_X");
    // The mark is used up by the first delivery: the first Notify reaches B and A, the second one
    // only B.
    mDistributor->FindClientPool(marked->GetId())->MarkLatest(marked);
    mDistributor->Notify(marked);
    mDistributor->Notify(marked);
    EXPECT_EQ(mLog, (Strings{"B:NID_X", "A:NID_X", "B:NID_X"})) << "the marked notification reaches it once";
}

TEST_F(DistributorTest, UnregisteringWithoutRegistrationsIgnoresArguments)
{
    // With no registrations there is nothing to remove, so the client returns S_FALSE before it
    // looks at the arguments. After the registration below, the same null distributor is an error.
    EXPECT_EQ(mA->UnregisterFromDistributor(nullptr, nullptr), S_FALSE);
    mA->RegisterWithDistributor(mDistributor, u"NID_X");
    EXPECT_EQ(mA->UnregisterFromDistributor(nullptr, u"NID_X"), E_INVALIDARG);
    EXPECT_EQ(mA->UnregisterFromDistributor(mDistributor, nullptr), E_INVALIDARG);
    EXPECT_EQ(mA->UnregisterFromDistributor(mDistributor, u"NID_OTHER"), S_FALSE);
    EXPECT_EQ(mDistributor->UnregisterClient(nullptr, u"NID_X"), E_INVALIDARG);
    EXPECT_EQ(mDistributor->UnregisterClient(mA.Get(), u""), E_INVALIDARG);
    EXPECT_EQ(mDistributor->RegisterClient(nullptr, u"NID_X", 0), E_INVALIDARG);
    // An empty id is no error when registering directly, unlike in UnregisterClient above; the
    // client's own method reports it by returning null.
    EXPECT_EQ(mDistributor->RegisterClient(mA, u"", 0), S_FALSE);
    EXPECT_EQ(mA->RegisterWithDistributor(nullptr, u"NID_X"), nullptr);
    EXPECT_EQ(mA->RegisterWithDistributor(mDistributor, u""), nullptr);
}

TEST_F(DistributorTest, DistributorLeavesClientListWithItsLastRegistration)
{
    mA->RegisterWithDistributor(mDistributor, u"NID_X");
    mA->RegisterWithDistributor(mDistributor, u"NID_Y");
    // Two ids with the same distributor count as one distributor. It leaves the list when the
    // second id is removed, not the first.
    EXPECT_EQ(mA->GetDistributorCount(), 1u);
    mA->UnregisterFromDistributor(mDistributor, u"NID_X");
    EXPECT_EQ(mA->GetDistributorCount(), 1u);
    EXPECT_TRUE(mDistributor->HasClient(mA.Get()));
    mA->UnregisterFromDistributor(mDistributor, u"NID_Y");
    EXPECT_EQ(mA->GetDistributorCount(), 0u);
    EXPECT_FALSE(mDistributor->HasClient(mA.Get()));
}

TEST_F(DistributorTest, UnregisterAllClientsEmptiesEveryPool)
{
    RCPtr<LNotificationDistributor> other(new TestDistributor);
    mA->RegisterWithDistributor(mDistributor, u"NID_X");
    mA->RegisterWithDistributor(mDistributor, u"NID_Y");
    mA->RegisterWithDistributor(other, u"NID_X");
    mB->RegisterWithDistributor(mDistributor, u"NID_Y");
    // One internal reference for each registration here: A for two ids and B for one. The
    // registration of A with the other distributor does not count.
    EXPECT_EQ(mDistributor->GetInternalRefCount(), 3);

    EXPECT_EQ(mDistributor->UnregisterAllClients(), S_OK);
    EXPECT_EQ(mDistributor->GetRegistrationCount(), 0);
    EXPECT_EQ(mDistributor->GetInternalRefCount(), 0);
    // The reference of the fixture is the only one left.
    EXPECT_EQ(mDistributor->GetRefCount(), 1);
    // A is still registered with the other distributor, which this call must not touch.
    EXPECT_EQ(mA->GetRegistrationCount(), 1);
    EXPECT_EQ(mA->GetDistributorCount(), 1u);
    EXPECT_EQ(mB->GetRegistrationCount(), 0);
    EXPECT_EQ(mB->GetInternalRefCount(), 0);
    EXPECT_EQ(Send(u"NID_Y"), S_FALSE);
    other->UnregisterAllClients();
}

TEST_F(DistributorTest, ReleasingTheLastOutsideReferenceUnregistersAndFreesTheClient)
{
    RCPtr<LNotificationDistributor> other(new TestDistributor);
    mA->RegisterWithDistributor(mDistributor, u"NID_X");
    mA->RegisterWithDistributor(mDistributor, u"NID_Y");
    mA->RegisterWithDistributor(other, u"NID_X");
    // One reference from the fixture and one for each of the three registrations.
    EXPECT_EQ(mA->GetRefCount(), 4);
    const int alive = RecordingClient::sAlive;
    // Only references from registrations are left now. The client must notice this, unregister
    // from both distributors and be freed, or the two sides would keep each other alive.
    mA = nullptr;
    EXPECT_EQ(RecordingClient::sAlive, alive - 1);
    EXPECT_EQ(mDistributor->GetRegistrationCount(), 0);
    EXPECT_EQ(other->GetRegistrationCount(), 0);
    EXPECT_EQ(other->GetRefCount(), 1);
}

TEST_F(DistributorTest, DistributorThatNobodyHoldsGoesWithItsRegistrations)
{
    RCPtr<LNotificationDistributor> other(new TestDistributor);
    mA->RegisterWithDistributor(other, u"NID_X");
    mB->RegisterWithDistributor(other, u"NID_X");
    // The same rule from the other side: two registrations do not keep a distributor that has no
    // outside holder, and its clients end up with no trace of it.
    other = nullptr;
    EXPECT_EQ(TestDistributor::sAlive, 1) << "only the fixture's distributor is left";
    EXPECT_EQ(mA->GetRegistrationCount(), 0);
    EXPECT_EQ(mA->GetDistributorCount(), 0u);
    EXPECT_EQ(mB->GetInternalRefCount(), 0);
}

TEST_F(DistributorTest, WalkingAPoolWithNotifyClientAdjustsToRemovals)
{
    for (auto* client : {&mA, &mB, &mC})
        (*client)->RegisterWithDistributor(mDistributor, u"NID_X");
    // Removes B while C, the newest registration, is receiving, so the positions shift during the
    // walk.
    mC->mAction = [&](NotificationDistributorRCPtr, ConstNotificationRCPtr) {
        mB->UnregisterFromDistributor(mDistributor, u"NID_X");
    };
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_X");
    const auto pool = mDistributor->FindClientPool(notification->GetId());
    // NotifyClient returns where the client stands after the call. C starts at 2, slides to 1 when
    // B goes, and the walk goes on at 0 with A; a plain countdown would go to 1 and reach C twice.
    for (std::int32_t i = static_cast<std::int32_t>(pool->GetCount()) - 1; i >= 0;)
        i = pool->NotifyClient(mDistributor, i, notification) - 1;
    EXPECT_EQ(mLog, (Strings{"C:NID_X", "A:NID_X"}));
    // A position past the end reaches nobody and gives the current count, 2 for A and C, so a walk
    // can go on from there.
    EXPECT_EQ(pool->NotifyClient(mDistributor, 7, notification), 2);
    mC->mAction = nullptr;
}

TEST_F(DistributorTest, ReceiverExceptionLeavesNotifyAndKeepsRegistrations)
{
    mA->RegisterWithDistributor(mDistributor, u"NID_X");
    mB->RegisterWithDistributor(mDistributor, u"NID_X");
    // The exception passes through Notify to the caller. Neither client loses its registration,
    // and the next delivery reaches both in the usual order.
    mB->mAction = [](NotificationDistributorRCPtr, ConstNotificationRCPtr) { throw std::runtime_error("boom"); };
    EXPECT_THROW(Send(u"NID_X"), std::runtime_error);
    mB->mAction = nullptr;
    // Drops whatever the interrupted delivery logged, so only the second one is compared.
    mLog.clear();
    Send(u"NID_X");
    EXPECT_EQ(mLog, (Strings{"B:NID_X", "A:NID_X"}));
}

} // namespace
} // namespace KWTest
