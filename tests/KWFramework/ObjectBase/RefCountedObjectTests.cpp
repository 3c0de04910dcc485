/*
 * Exercises intrusive reference counting through RCPtr and ConstRCPtr: holding, assigning and
 * moving, copies made for unshareable objects, and cycles broken through internal references. The
 * fixture's two counters are passed into the test objects, which raise them on destruction and on
 * a cycle-release call, so a deletion can be checked without touching the deleted object. Expected
 * errors run through ThrownText, which turns an exception into text, and MessageIs, which compares
 * that text but leaves the line number open.
 */
#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/ObjectBase/RefCountedTestObjects.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace KW;
using KWTest::Child;
using KWTest::Copyable;
using KWTest::Node;
using KWTest::Parent;
using KWTest::WrongCopy;

// E picks the one Exception<E> whose text is returned. Any other outcome gives a fixed text in
// parentheses, so a wrong exception type shows up as a readable mismatch in MessageIs instead of
// ending the test.
template <class E, class F>
std::string ThrownText(F&& raise)
{
    try {
        raise();
    } catch (const Exception<E>& e) {
        return e.what();
    } catch (...) {
        return "(other exception)";
    }
    return "(nothing thrown)";
}

// Matches a whole message whose last part is "Line <number>".
::testing::AssertionResult MessageIs(const std::string& text, const std::string& withoutLine)
{
    const std::string prefix = withoutLine + " : Line ";
    // rfind with position 0 tests only the start of the text. It must come first: substr would
    // throw if the text were shorter than the prefix. regex_match has to cover the whole rest, so
    // "120" passes while an empty rest or "120 x" fails.
    if (text.rfind(prefix, 0) == 0 && std::regex_match(text.substr(prefix.size()), std::regex("[0-9]+")))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "message: " << text << "\nexpected: " << prefix << "<n>";
}

class RefCountedObjectTest : public ::testing::Test {
protected:
    // The fixture outlives the locals of a test body, so objects released when the body ends can
    // still write to these counters.
    std::atomic<int> mDestroyed{0};
    std::atomic<int> mReleaseCalls{0};
};

TEST_F(RefCountedObjectTest, FirstPointerHoldsAndLastReleaseDeletes)
{
    // A new object starts at count 0 and belongs to nobody until a pointer takes it.
    Node* node = new Node(&mDestroyed);
    EXPECT_EQ(node->GetRefCount(), 0);
    {
        RCPtr<Node> first(node);
        EXPECT_EQ(node->GetRefCount(), 1);
        ConstRCPtr<Node> second = first;
        ConstRCPtr<LRefCountedObject> asBase = first;
        // The count lives in the object, not in the pointer type: first, second and asBase add one
        // each.
        EXPECT_EQ(node->GetRefCount(), 3);
        EXPECT_TRUE(asBase->IsSameObject(node));
        EXPECT_FALSE(asBase->IsSameObject(nullptr));
    }
    // The node is gone here, so only the counter may be read, not the raw pointer.
    EXPECT_EQ(mDestroyed, 1);
}

TEST_F(RefCountedObjectTest, AssigningTheHeldObjectChangesNoCount)
{
    RCPtr<Node> pointer(new Node(&mDestroyed));
    RCPtr<Node>& same = pointer;
    pointer = same;
    // With a count of 1, releasing before adding would reach 0 and delete the very node being
    // assigned.
    pointer = pointer.Get();
    EXPECT_EQ(pointer->GetRefCount(), 1);
    EXPECT_EQ(mDestroyed, 0);
}

TEST_F(RefCountedObjectTest, AssignmentHoldsTheNewObjectBeforeReleasingTheOld)
{
    // The second node is kept alive only by the first, which the assignment releases.
    RCPtr<Node> pointer(new Node(&mDestroyed, 1));
    pointer->mNext = new Node(&mDestroyed, 2);
    // The right-hand side is a member of the node being released. Taking the second node first
    // raises it to 2; destroying the first node then drops its mNext and leaves 1.
    pointer = pointer->mNext;
    EXPECT_EQ(mDestroyed, 1);
    EXPECT_EQ(pointer->GetValue(), 2);
    EXPECT_EQ(pointer->GetRefCount(), 1);
}

TEST_F(RefCountedObjectTest, NullPointersTouchNothing)
{
    RCPtr<Node> empty;
    RCPtr<Node> other(nullptr);
    empty = other;
    // Unshare has no object to copy here and must return without dereferencing the null pointer.
    empty.Unshare();
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
}

TEST_F(RefCountedObjectTest, MovingTransfersTheReference)
{
    RCPtr<Node> source(new Node(&mDestroyed));
    RCPtr<Node> target(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_EQ(target->GetRefCount(), 1);
    RCPtr<Node> other(new Node(&mDestroyed));
    // The move assignment gives up the node that other held, which is the one destruction counted;
    // the moved node stays at 1.
    other = std::move(target);
    EXPECT_EQ(mDestroyed, 1);
    EXPECT_EQ(other->GetRefCount(), 1);
}

// One row: how many pointers hold the node, the flag passed to SetUnshareable, and whether that
// call must throw.
struct UnshareableCase {
    int holders;
    bool unshareable;
    bool throws;
};

TEST_F(RefCountedObjectTest, SetUnshareableIsRefusedOnlyForASharedObject)
{
    const UnshareableCase cases[] = {
        {0, true, false}, {1, true, false}, {2, true, true}, {0, false, false}, {1, false, false}, {2, false, false},
    };
    for (const UnshareableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.holders << " holders, unshareable " << c.unshareable);
        Node* node = new Node();
        // Slots beyond c.holders stay null. The array dies at the end of each round and deletes
        // the node if any slot held it; with 0 holders nothing does, hence the explicit delete
        // below.
        RCPtr<Node> holders[2];
        for (int i = 0; i < c.holders; ++i)
            holders[i] = node;
        if (c.throws) {
            EXPECT_TRUE(MessageIs(ThrownText<std::runtime_error>([&] { node->SetUnshareable(c.unshareable); }),
                                  "Runtime Error : KW::LRefCountedObject::SetUnshareable : "
                                  "KWFramework/ObjectBase/LRefCountedObject.cpp"));
            // The refused call must leave the flag as it was.
            EXPECT_TRUE(node->IsShareable());
        } else {
            node->SetUnshareable(c.unshareable);
            EXPECT_EQ(node->IsShareable(), !c.unshareable);
        }
        if (c.holders == 0)
            delete node;
    }
}

TEST_F(RefCountedObjectTest, SecondHolderOfAnUnshareableObjectGetsItsOwnCopy)
{
    RCPtr<Copyable> first(new Copyable(&mDestroyed, 42));
    first->SetUnshareable(true);
    // Copying a pointer to an unshareable object calls CreateCopy and holds the result, so the two
    // pointers end up with separate objects of count 1.
    RCPtr<Copyable> second = first;
    ASSERT_NE(second.Get(), first.Get());
    EXPECT_EQ(second->GetValue(), 42);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_FALSE(first->IsShareable());
    // The flag belongs to the object, and the copy starts out shareable.
    EXPECT_TRUE(second->IsShareable());

    // Once the flag is cleared, copying a pointer shares the object again, which takes the count
    // from 1 to 2.
    first->SetUnshareable(false);
    RCPtr<Copyable> third = first;
    EXPECT_EQ(third.Get(), first.Get());
    EXPECT_EQ(first->GetRefCount(), 2);
}

TEST_F(RefCountedObjectTest, UnshareReplacesASharedObjectByACopy)
{
    RCPtr<Copyable> first(new Copyable(&mDestroyed, 7));
    RCPtr<Copyable> second = first;
    // The count is 2, so second swaps its reference for a copy: 2 becomes 1 on the original and 1
    // on the copy.
    second.Unshare();
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(second->GetValue(), 7);
    second.Unshare(); // A sole holder keeps its object.
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(RefCountedObjectTest, UnshareableObjectWithoutCopyRaisesOnASecondHolder)
{
    RCPtr<Node> first(new Node(&mDestroyed));
    first->SetUnshareable(true);
    // Node does not override CreateCopy, so the base version raises while second is being
    // constructed. No reference to first's object may remain from the attempt.
    EXPECT_TRUE(MessageIs(ThrownText<std::logic_error>([&] { RCPtr<Node> second = first; }),
                          "Logic Error : CreateCopy() not implemented for RefCountedObject : "
                          "KW::LRefCountedObject::CreateCopy : KWFramework/ObjectBase/LRefCountedObject.cpp"));
    EXPECT_EQ(first->GetRefCount(), 1);

    // A failed assignment leaves the target as it was.
    RCPtr<Node> other(new Node(&mDestroyed));
    EXPECT_THROW(other = first, std::logic_error);
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(mDestroyed, 0);
}

TEST_F(RefCountedObjectTest, CopyOfTheWrongClassLeavesTheUnsharedPointerNull)
{
    RCPtr<WrongCopy> first(new WrongCopy(&mDestroyed));
    RCPtr<WrongCopy> second = first;
    // CreateCopy returns a plain Node here, which is not a WrongCopy. By the time Unshare raises,
    // second has already let go of its old object, so it ends up null and first is the sole
    // holder.
    EXPECT_TRUE(MessageIs(ThrownText<std::logic_error>([&] { second.Unshare(); }),
                          "Logic Error : class KWTest::WrongCopy : "
                          "KW::ConstRCPtr<class KWTest::WrongCopy,class KWTest::WrongCopy *>::Unshare : "
                          "KWFramework/ObjectBase/ConstRCPtr.h"));
    EXPECT_FALSE(second);
    EXPECT_EQ(first->GetRefCount(), 1);
}

TEST_F(RefCountedObjectTest, UndoAndTheBaseCopyRaiseLogicErrors)
{
    RCPtr<Node> node(new Node());
    EXPECT_TRUE(MessageIs(ThrownText<std::logic_error>([&] { node->Undo(); }),
                          "Logic Error : Undo() not implemented for RefCountedObject : KW::LRefCountedObject::Undo : "
                          "KWFramework/ObjectBase/LRefCountedObject.cpp"));
    EXPECT_THROW(node->CreateCopy(), std::logic_error);
}

// One row: the number of RCPtr holders, the number of internal references added on top, and the
// result expected from the base implementation.
struct BaseReleaseCase {
    int holders;
    int internal;
    KWRESULT expected;
};

TEST_F(RefCountedObjectTest, BaseReleaseInternalReferencesReportsWhetherOneHolderIsLeft)
{
    const BaseReleaseCase cases[] = {{1, 0, S_OK}, {0, 0, E_FAIL}, {2, 0, E_FAIL}, {2, 1, E_FAIL}};
    for (const BaseReleaseCase& c : cases) {
        Node* node = new Node();
        std::vector<RCPtr<Node>> holders;
        for (int i = 0; i < c.holders; ++i)
            holders.emplace_back(node);
        for (int i = 0; i < c.internal; ++i)
            node->AddInternalReference();
        EXPECT_EQ(node->ReleaseInternalReferences(), c.expected) << c.holders << " " << c.internal;
        // Internal references are taken back while the holders still exist. In the {2, 1} row the
        // total goes from 3 to 2, and the holders then bring it to 0 when the vector dies.
        for (int i = 0; i < c.internal; ++i)
            node->ReleaseInternalReference();
        if (c.holders == 0)
            delete node;
    }
}

TEST_F(RefCountedObjectTest, ReleasingTheLastExternalReferenceBreaksTheCycleOnce)
{
    RCPtr<Parent> parent(new Parent(&mDestroyed, &mReleaseCalls));
    parent->AddChild();
    parent->AddChild();
    Parent* raw = parent.Get();
    // An internal reference counts in both numbers: one external holder plus two children gives 3
    // in total, 2 of them internal.
    EXPECT_EQ(raw->GetRefCount(), 3);
    EXPECT_EQ(raw->GetInternalRefCount(), 2);

    ConstRCPtr<Parent> extra = parent; // Not the last external reference: nothing happens.
    extra = nullptr;
    EXPECT_EQ(mReleaseCalls, 0);

    // Dropping the last external reference leaves only the 2 internal ones, which triggers
    // ReleaseInternalReferences. Both children drop their back reference, the parent reaches 0,
    // and its destruction frees the children.
    parent = nullptr;
    EXPECT_EQ(mReleaseCalls, 1);
    EXPECT_EQ(mDestroyed, 3); // The parent and both children.
}

TEST_F(RefCountedObjectTest, CycleThatSurvivesTheCallIsOfferedAgainLater)
{
    Parent* raw = new Parent(&mDestroyed, &mReleaseCalls);
    RCPtr<Parent> parent(raw);
    raw->AddChild();
    raw->AddChild();
    // No child will drop its reference, so the release call runs but the cycle stays.
    raw->mDropOnRelease = 0;

    parent = nullptr;
    EXPECT_EQ(mReleaseCalls, 1);
    // Only the children hold the parent now, so raw is still valid and is the test's only way back
    // to it.
    EXPECT_EQ(raw->GetRefCount(), 2);
    EXPECT_EQ(mDestroyed, 0);

    // The guard is back at 0: the next last external release calls it again.
    parent = raw;
    // Now both children let go when asked, so this second release frees all three objects.
    raw->mDropOnRelease = 2;
    parent = nullptr;
    EXPECT_EQ(mReleaseCalls, 2);
    EXPECT_EQ(mDestroyed, 3);
}

// Without children the total reaches 0 directly, and the parent is deleted without
// ReleaseInternalReferences being called.
TEST_F(RefCountedObjectTest, ReleaseCallsTheCycleBreakerOnlyWhenInternalReferencesExist)
{
    RCPtr<Parent> parent(new Parent(&mDestroyed, &mReleaseCalls));
    parent = nullptr;
    EXPECT_EQ(mReleaseCalls, 0);
    EXPECT_EQ(mDestroyed, 1);
}

} // namespace
