/*
 * Checks the layout record in three respects: the values it starts with, cloning together with
 * equality, and the parsing of reference texts into a kind and a name. The clone test leans on
 * operator== to see whether a field was copied, then changes single fields to show that the
 * operator notices them. Parsing depends on the role passed in, because the same word can mean
 * different things for a position, a size and a size limit.
 */
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace KW;

using TestSupport::Utf8;

TEST(LayoutDescriptorTest, NewRecordSitsAtTheClientOriginWithSixteenByForty)
{
    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    EXPECT_EQ(layout->lOrder, 0);
    EXPECT_EQ(layout->tabStop, 0);
    EXPECT_EQ(layout->zOrder, 0);
    EXPECT_TRUE(layout->clip && layout->visible && layout->enabled && layout->scaled);
    for (const LLayoutDescriptor::Axis* axis : {&layout->x, &layout->y}) {
        EXPECT_EQ(axis->position.anchor, 0.0f);
        EXPECT_EQ(axis->position.kind, PositionClient);
        EXPECT_TRUE(axis->position.name.IsEmpty());
        EXPECT_EQ(axis->position.relOffset, 0.0f);
        EXPECT_EQ(axis->position.absOffset, 0.0);
        EXPECT_FALSE(axis->position.docked);
        EXPECT_EQ(axis->size.kind, SizeSelf);
        EXPECT_EQ(axis->size.relOffset, 0.0f);
        EXPECT_FALSE(axis->minSize.named);
        EXPECT_FALSE(axis->maxSize.named);
        EXPECT_EQ(axis->maxSize.absOffset, 0.0);
    }
    // The two axes share their other checked defaults and differ in this offset: 16 wide, 40 high.
    EXPECT_EQ(layout->x.size.absOffset, 16.0);
    EXPECT_EQ(layout->y.size.absOffset, 40.0);
}

TEST(LayoutDescriptorTest, CloneCopiesEveryFieldAndEqualityNoticesEach)
{
    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    // The fields set here move away from their defaults, so a clone that skipped one of them would
    // not compare equal.
    layout->lOrder = 3;
    layout->tabStop = -1;
    layout->y.maxSize = {true, WideString(u"Children"), 0.5f, 2.0};
    layout->x.position.docked = true;
    RCPtr<LLayoutDescriptor> copy = layout->Clone();
    EXPECT_NE(copy.Get(), layout.Get());
    EXPECT_TRUE(*copy == *layout);

    // A change of case in the name is enough for inequality.
    copy->y.maxSize.name = WideString(u"children");
    EXPECT_FALSE(*copy == *layout);
    // Cloning again before another change keeps the difference to one field, so an earlier change
    // cannot hide a field the comparison overlooks.
    copy = layout->Clone();
    copy->enabled = false;
    EXPECT_FALSE(*copy == *layout);
    copy = layout->Clone();
    copy->x.size.absOffset = 16.5;
    EXPECT_FALSE(*copy == *layout);
}

TEST(LayoutDescriptorTest, ReferenceTextsGiveKindAndName)
{
    struct Case {
        LayoutReferenceRole role;
        const char16_t* text;
        std::int32_t kind;
        const char* name;
    };
    // Keywords are matched by exact case, so "Parent" is the name of a sibling. For sizes a prefix
    // picks the kind and is cut off: "~WID~labelA" gives SizeSiblingWidth with "labelA", while
    // "~POS~" gives the same as no prefix. For limits the kind is 0 for "self" and 1 for a name,
    // and both spellings of children become "Children".
    const Case cases[] = {
        {LayoutReferenceRole::Position, u"parent", PositionParent, ""},
        {LayoutReferenceRole::Position, u"client", PositionClient, ""},
        {LayoutReferenceRole::Position, u"buttonOk", PositionSibling, "buttonOk"},
        {LayoutReferenceRole::Position, u"Parent", PositionSibling, "Parent"},
        {LayoutReferenceRole::Size, u"parent", SizeParent, ""},
        {LayoutReferenceRole::Size, u"client", SizeClient, ""},
        {LayoutReferenceRole::Size, u"self", SizeSelf, ""},
        {LayoutReferenceRole::Size, u"labelA", SizeSibling, "labelA"},
        {LayoutReferenceRole::Size, u"~POS~labelA", SizeSibling, "labelA"},
        {LayoutReferenceRole::Size, u"~WID~labelA", SizeSiblingWidth, "labelA"},
        {LayoutReferenceRole::Size, u"~HGT~labelA", SizeSiblingHeight, "labelA"},
        {LayoutReferenceRole::SizeLimit, u"self", 0, ""},
        {LayoutReferenceRole::SizeLimit, u"children", 1, "Children"},
        {LayoutReferenceRole::SizeLimit, u"Children", 1, "Children"},
        {LayoutReferenceRole::SizeLimit, u"panel", 1, "panel"},
    };
    for (const Case& c : cases) {
        const LayoutReference reference = ParseLayoutReference(c.role, WideString(c.text));
        EXPECT_EQ(reference.kind, c.kind) << Utf8(WideString(c.text));
        EXPECT_EQ(Utf8(reference.name), c.name) << Utf8(WideString(c.text));
    }
}

} // namespace
