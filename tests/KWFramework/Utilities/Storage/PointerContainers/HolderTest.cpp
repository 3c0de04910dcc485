/*
 * Tests the small classes that put a plain value, a class, a pair, a string or a pointer array
 * behind a reference count. Several of them share a taggable base, through which mixed objects can
 * be stored, tagged and asked for their text. LPair takes its text function as a template
 * argument, and the tests supply functions for numbers, strings and object pointers. Release is
 * observed from outside, through a live counter or through the ids that test items record when
 * destroyed.
 */
#include "KWFramework/Utilities/Storage/LHolder.h"
#include "KWFramework/Utilities/Storage/LPair.h"
#include "KWFramework/Utilities/Storage/LRCPtrArray.h"
#include "KWFramework/Utilities/Storage/LWrapper.h"
#include "KWFramework/Utilities/Storage/LWrapperStringable.h"
#include "KWFramework/Utilities/Storage/TextFunctions.h"

#include "KWFramework/System/TrafficLight.h"
#include "TestItem.h"
#include "KWFramework/Utilities/Storage/StringTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace KW {
namespace {

TEST(LTaggableObjectTest, TagIsNullWhenMadeAndReleasedWithTheObject)
{
    // Declared before the pointers, because the items still write to it when the last reference
    // goes.
    std::vector<int> destroyed;
    TestItemPtr tag(new TestItem(2, &destroyed));
    {
        TestItemPtr item(new TestItem(1, &destroyed));
        EXPECT_EQ(item->GetTag(), nullptr);
        item->SetTag(tag);
        EXPECT_EQ(item->GetTag().Get(), tag.Get());
        EXPECT_EQ(tag->GetRefCount(), 2);
    }
    EXPECT_EQ(tag->GetRefCount(), 1);
    // Only the item is gone: its tag lost one reference but is still held by the test, so id 2 is
    // absent.
    EXPECT_EQ(destroyed, std::vector<int>{1});
}

// Counts its live instances, to show that the holder deletes its value.
struct Counted {
    explicit Counted(int* live) : mLive(live) { ++*mLive; }
    // Copies are counted as well, so a copy left undeleted would keep the counter above zero.
    Counted(const Counted& other) : mLive(other.mLive) { ++*mLive; }
    ~Counted() { --*mLive; }
    int* mLive;
};

TEST(LHolderTest, HoldsOneValueAndDeletesItWithTheHolder)
{
    int live = 0;
    {
        // Held through the base type, so the counter returning to 0 shows that release by way of
        // the base still destroys the value.
        RCPtr<LRefCountedObject> payload(new LHolder<Counted>(std::make_unique<Counted>(&live)));
        EXPECT_EQ(live, 1);
        auto* holder = dynamic_cast<LHolder<Counted>*>(payload.Get());
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->GetValue().mLive, &live);
    }
    EXPECT_EQ(live, 0);

    RCPtr<LHolder<int>> index(new LHolder<int>(-3));
    EXPECT_EQ(index->GetValue(), -3);
    index->GetValue() = 4;
    // Get gives the address of the same value that GetValue refers to, so the 4 written through
    // one is read through the other.
    EXPECT_EQ(*index->Get(), 4);
}

TEST(LWrapperTest, MakesAPlainClassReferenceCounted)
{
    RCPtr<LWrapper<TrafficLight>> gate(new LWrapper<TrafficLight>());
    EXPECT_EQ(gate->GetRefCount(), 1);
    EXPECT_FALSE(gate->IsGreen());
    RCPtr<LWrapper<TrafficLight>> shared = gate;
    // Both pointers refer to one wrapped object, so a change made through shared is seen through
    // gate.
    shared->SetGreen();
    EXPECT_TRUE(gate->IsGreen());
    EXPECT_EQ(gate->GetRefCount(), 2);

    int live = 0;
    {
        // The wrapper passes its constructor argument on to the wrapped class, here the address of
        // the counter.
        RCPtr<LRefCountedObject> wrapped(new LWrapper<Counted>(&live));
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

// The list boxes' text function of an index: a signed decimal number.
WideString IndexToString(int value)
{
    return WideString(static_cast<std::int32_t>(value), -1);
}

TEST(LPairTest, HoldsFirstAndSecondAndATag)
{
    using IntPair = LPair<int, bool, &IndexToString>;
    RCPtr<IntPair> pair(new IntPair(-12, true));
    EXPECT_EQ(pair->first, -12);
    EXPECT_TRUE(pair->second);
    EXPECT_EQ(pair->GetTag(), nullptr);
    RCPtr<LTaggableObject> asTaggable = pair;
    // Converting to the base pointer adds a reference to the same pair rather than making a new
    // object.
    EXPECT_EQ(asTaggable->GetRefCount(), 2);
}

TEST(LPairTest, TextIsTheTextFunctionOfFirst)
{
    using IndexPair = LPair<int, int, &IndexToString>;
    using TextPair = LPair<WideString, std::uint32_t, &StringToString>;
    using ObjectPair = LPair<ConstRCPtr<TestItem>, RCPtr<TestItem>, &ConstRCPtrToString<TestItem, TestItem*>>;

    // The second value, 5, plays no part in the text.
    EXPECT_EQ(Text(RCPtr<IndexPair>(new IndexPair(-12, 5))->ToString()), u"-12");
    EXPECT_EQ(Text(RCPtr<IndexPair>(new IndexPair(0, 5))->ToString()), u"0");

    WideString name(u"first");
    RCPtr<TextPair> textPair(new TextPair(name, 7));
    const WideString text = textPair->ToString();
    EXPECT_EQ(Text(text), u"first");
    // The text shares the buffer of the string in first; the characters are not copied.
    EXPECT_TRUE(text.UsesSameBuffer(name));

    // A null object pointer gives empty text, so a pair may be asked for its text before it has an
    // object.
    EXPECT_EQ(Text(RCPtr<ObjectPair>(new ObjectPair(nullptr, nullptr))->ToString()), u"");
    const ConstRCPtr<TestItem> item(new TestItem(1));
    // With an object present, the pair's text is the object's own.
    EXPECT_EQ(RCPtr<ObjectPair>(new ObjectPair(item, nullptr))->ToString(), item->ToString());
}

TEST(LWrapperStringableTest, IsATaggableObjectWhoseTextIsTheString)
{
    RCPtr<LRCPtrArray<LTaggableObject>> list(new LRCPtrArray<LTaggableObject>());
    for (const char16_t* text : {u"one", u"two"})
        list->Add(RCPtr<LTaggableObject>(new LWrapperStringable<>(WideString(text))));
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(Text(list->GetAt(1)->ToString()), u"two");

    // The list knows its elements only as taggable objects; the cast reaches the string methods of
    // the concrete wrapper.
    auto* wrapper = dynamic_cast<LWrapperStringable<>*>(list->GetAt(0).Get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetLength(), 3u);
    wrapper->Append(WideString(u"!"));
    // The cast pointer refers to the list's own element, so the appended character shows up in the
    // text read through the list.
    EXPECT_EQ(Text(list->GetAt(0)->ToString()), u"one!");
}

TEST(LRCPtrArrayTest, IsASharedPointerArray)
{
    std::vector<int> destroyed;
    RCPtr<LRCPtrArray<LTaggableObject>> list(new LRCPtrArray<LTaggableObject>());
    list->Add(RCPtr<LTaggableObject>(new TestItem(1, &destroyed)));
    list->Add(RCPtr<LTaggableObject>(new TestItem(2, &destroyed)));
    RCPtr<LRCPtrArray<LTaggableObject>> other = list;
    EXPECT_EQ(other->GetCount(), 2u);
    EXPECT_EQ(list->GetTag(), nullptr);
    EXPECT_EQ(Text(list->ToString()), u"");
    // The text belongs to the array object, so every holder of the array sees it.
    list->SetText(WideString(u"skins"));
    EXPECT_EQ(Text(other->ToString()), u"skins");
    // One holder is left, so the array and its elements must survive this; only clearing other
    // destroys them, in index order.
    list = nullptr;
    EXPECT_TRUE(destroyed.empty());
    other = nullptr;
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace KW
