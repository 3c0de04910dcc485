#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"

#include <atomic>

// Reference-counted classes for the object-model tests; outside the KW
// namespace, so their type names read "class KWTest::...".
namespace KWTest {

// Counts its destructions.
class Node : public virtual KW::LRefCountedObject {
public:
    explicit Node(std::atomic<int>* destroyed = nullptr, int value = 0) : mDestroyed(destroyed), mValue(value) {}
    ~Node() override
    {
        if (mDestroyed != nullptr)
            ++*mDestroyed;
    }

    int GetValue() const { return mValue; }
    KW::RCPtr<Node> mNext;

private:
    std::atomic<int>* mDestroyed;
    int mValue;
};

// A class whose CreateCopy works, so that it can be unshared.
class Copyable : public Node {
public:
    using Node::Node;
    KW::ConstRCPtr<KW::LRefCountedObject> CreateCopy() const override
    {
        return KW::ConstRCPtr<KW::LRefCountedObject>(new Copyable(nullptr, GetValue()));
    }
};

// A class whose CreateCopy returns an object of another class.
class WrongCopy : public Node {
public:
    using Node::Node;
    KW::ConstRCPtr<KW::LRefCountedObject> CreateCopy() const override
    {
        return KW::ConstRCPtr<KW::LRefCountedObject>(new Node());
    }
};

// A parent that owns its child; the child keeps an internal back reference
// to the parent, so the two form a cycle that ReleaseInternalReferences breaks.
class Parent;

class Child : public virtual KW::LRefCountedObject {
public:
    Child(Parent* parent, std::atomic<int>* destroyed);
    ~Child() override { ++*mDestroyed; }
    void DropParent();

private:
    Parent* mParent;
    std::atomic<int>* mDestroyed;
};

class Parent : public virtual KW::LRefCountedObject {
public:
    Parent(std::atomic<int>* destroyed, std::atomic<int>* releaseCalls)
        : mDestroyed(destroyed), mReleaseCalls(releaseCalls)
    {
    }
    ~Parent() override { ++*mDestroyed; }

    void AddChild() { mChildren[mChildCount++] = new Child(this, mDestroyed); }

    KW::KWRESULT ReleaseInternalReferences() override
    {
        ++*mReleaseCalls;
        for (int i = 0; i < mDropOnRelease && i < mChildCount; ++i)
            mChildren[i]->DropParent();
        return KW::S_OK;
    }

    // How many children drop their back reference when asked.
    int mDropOnRelease = 2;

private:
    KW::RCPtr<Child> mChildren[2];
    int mChildCount = 0;
    std::atomic<int>* mDestroyed;
    std::atomic<int>* mReleaseCalls;
};

inline Child::Child(Parent* parent, std::atomic<int>* destroyed) : mParent(parent), mDestroyed(destroyed)
{
    mParent->AddInternalReference();
}

inline void Child::DropParent()
{
    if (Parent* parent = mParent) {
        mParent = nullptr;
        parent->ReleaseInternalReference();
    }
}

} // namespace KWTest
