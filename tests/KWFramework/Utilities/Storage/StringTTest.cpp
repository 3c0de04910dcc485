/*
 * Exercises reference-counted wide and narrow strings, checking both the characters and the
 * identity of the buffer that holds them. Plain strings share a buffer when copied, while a locked
 * string keeps a writable buffer of its own until Unlock measures the text and makes it plain
 * again. Many cases follow the order Lock, write through the pointer, Unlock, and read in between
 * to show what is visible while the lock is held. Later groups cover number formatting, editing,
 * slicing, splitting, ordering, case mapping, byte encoding and array lookup, mostly as tables of
 * input and expected result.
 */
#include "KWFramework/Utilities/Storage/StringT.h"

#include "KWFramework/ObjectBase/Exception.h"
#include "KWFramework/Utilities/Storage/RawBuffer.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "StringTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace KW {
namespace {

// No text by default, by assigning an empty literal or from a null pointer must end on the same
// shared buffer. GetText still yields a terminated string there, so callers need no null check for
// an empty string.
TEST(StringTBuffers, EmptyStringsShareOneBufferWithoutAllocating)
{
    const WideString defaulted;
    WideString assigned(u"abc");
    assigned.Assign(u"");
    WideString nullText(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(defaulted.UsesSameBuffer(WideString::GetEmpty()));
    EXPECT_TRUE(assigned.UsesSameBuffer(WideString::GetEmpty()));
    EXPECT_TRUE(nullText.UsesSameBuffer(WideString::GetEmpty()));
    EXPECT_EQ(defaulted.GetText()[0], u'\0');
    EXPECT_TRUE(NarrowString().UsesSameBuffer(NarrowString::Empty()));
}

// Built from a zero character, the string is empty by length but not by buffer identity. Code that
// asks whether a string is empty therefore has to use IsEmpty and not compare buffers with
// GetEmpty.
TEST(StringTBuffers, ZeroCharacterGivesAnEmptyStringWithABufferOfItsOwn)
{
    const WideString zero(u'\0');
    EXPECT_TRUE(zero.IsEmpty());
    EXPECT_FALSE(zero.UsesSameBuffer(WideString::GetEmpty()));
    EXPECT_EQ(Text(WideString(u'x')), u"x");
}

TEST(StringTBuffers, CopiesShareThePlainBuffer)
{
    const WideString original(u"shared");
    const WideString copy(original);
    WideString assigned;
    assigned = original;
    EXPECT_TRUE(copy.UsesSameBuffer(original));
    EXPECT_TRUE(assigned.UsesSameBuffer(original));
    // The three holders are original, copy and assigned, so reading the count through GetBuffer
    // must not add a holder of its own.
    EXPECT_EQ(original.GetBuffer()->GetRefCount(), 3);
    // The size is in bytes and includes the terminator: six characters plus the zero make 7 units.
    EXPECT_EQ(original.GetBuffer()->GetSize(), 7u * sizeof(char16_t));
}

TEST(StringTLock, CopyOfALockedStringIsAnIndependentPlainCopy)
{
    WideString locked(u"abc");
    char16_t* text = locked.Lock(10);
    ASSERT_NE(text, nullptr);
    // Both copies are taken before the write below. They have to duplicate the characters, because
    // the pointer from Lock can still change the locked buffer; sharing it would turn both copies
    // into Xbc.
    const WideString copy(locked);
    WideString assigned(u"other");
    assigned = locked;
    text[0] = u'X';
    EXPECT_EQ(Text(copy), u"abc");
    EXPECT_EQ(Text(assigned), u"abc");
    EXPECT_FALSE(copy.IsLocked());
    EXPECT_FALSE(copy.UsesSameBuffer(locked));
    // A write through the pointer is visible in the locked string at once, before any Unlock.
    EXPECT_EQ(Text(locked), u"Xbc");
}

TEST(StringTLock, LockingASharedBufferLeavesTheOtherHoldersUnchanged)
{
    const WideString original(u"abc");
    WideString writer(original);
    // Lock has to detach writer from the buffer it shares with original before it hands out a
    // writable pointer. Otherwise the Z written at index 1 would also appear in original.
    char16_t* text = writer.Lock();
    text[1] = u'Z';
    EXPECT_EQ(writer.Unlock(), S_OK);
    EXPECT_EQ(Text(original), u"abc");
    EXPECT_EQ(Text(writer), u"aZc");
}

// Locks do not nest. The second Lock gives null and leaves the first in force, and one Unlock ends
// it. Unlock on a plain string answers S_FALSE, so a caller can tell that there was nothing to
// end.
TEST(StringTLock, SecondLockReturnsNullAndPlainUnlockDoesNothing)
{
    WideString text(u"abc");
    EXPECT_EQ(text.Unlock(), S_FALSE);
    ASSERT_NE(text.Lock(), nullptr);
    EXPECT_EQ(text.Lock(), nullptr);
    EXPECT_TRUE(text.IsLocked());
    EXPECT_EQ(text.Unlock(), S_OK);
    EXPECT_FALSE(text.IsLocked());
}

TEST(StringTLock, LockZeroKeepsTheTextAndUnlockMeasuresIt)
{
    WideString text(u"abc");
    // A size of 0 asks for no particular room and keeps what the text needs, here three characters
    // and the terminator.
    char16_t* data = text.Lock(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(text.GetBuffer()->GetSize(), 4u * sizeof(char16_t));
    EXPECT_EQ(std::u16string(data), u"abc");
    // The zero at index 1 shortens the text at once, so GetLength gives 1 while the lock is still
    // held. Unlock then trims the buffer from 4 units to 2, one for the letter and one for the
    // terminator.
    data[1] = u'\0';
    EXPECT_EQ(text.GetLength(), 1u);
    text.Unlock();
    EXPECT_EQ(Text(text), u"a");
    EXPECT_EQ(text.GetBuffer()->GetSize(), 2u * sizeof(char16_t));
}

// When Unlock measures a length of 0, the string gives up its own buffer for the shared one, so
// emptying through the pointer ends in the same state as Clear on a plain string.
TEST(StringTLock, UnlockOfAnEmptiedStringSwitchesToTheSharedEmptyBuffer)
{
    WideString text(u"abc");
    text.Lock()[0] = u'\0';
    text.Unlock();
    EXPECT_TRUE(text.UsesSameBuffer(WideString::GetEmpty()));
}

TEST(StringTLock, LockedSizeBoundsTheTextAndTheTerminatorIsWritten)
{
    WideString text(u"abcdef");
    // The size given to Lock counts the terminator. Three units hold two characters and a zero, so
    // abcdef is cut to ab as soon as the lock is taken.
    char16_t* data = text.Lock(3);
    EXPECT_EQ(std::u16string(data), u"ab");
    text.Unlock();
    EXPECT_EQ(Text(text), u"ab");
}

// Assigning while locked writes into the existing buffer, so the pointer from Lock stays valid
// across both assignments. With 4 units, abcdefgh is cut to abc and the terminator, and xy then
// overwrites it in place. Append and Insert behave differently and grow a locked string.
TEST(StringTLock, AssigningToALockedStringCutsTheTextToTheBuffer)
{
    WideString text;
    char16_t* data = text.Lock(4);
    text.Assign(u"abcdefgh");
    EXPECT_EQ(std::u16string(data), u"abc");
    EXPECT_TRUE(text.IsLocked());
    text = WideString(u"xy");
    EXPECT_EQ(std::u16string(data), u"xy");
    text.Unlock();
    EXPECT_EQ(Text(text), u"xy");
}

// For integers the second argument is a zero-padded width that includes the sign, so -5 at width 4
// becomes -005 and not -0005. For doubles it is the number of decimals. A value of -1 means no
// padding for integers and the usual six decimals for doubles.
TEST(StringTNumbers, NumberConstructorsFormatLikeThePrintfConversions)
{
    EXPECT_EQ(Text(WideString(std::int32_t{7}, 3)), u"007");
    EXPECT_EQ(Text(WideString(std::int32_t{-5}, -1)), u"-5");
    EXPECT_EQ(Text(WideString(std::int32_t{-5}, 4)), u"-005");
    // The lowest value has no positive counterpart in 32 bits, so code that negates first and then
    // prints the digits would overflow here.
    EXPECT_EQ(Text(WideString(INT32_MIN, -1)), u"-2147483648");
    EXPECT_EQ(Text(WideString(std::uint32_t{4000000000u}, -1)), u"4000000000");
    EXPECT_EQ(Text(WideString(std::uint32_t{42}, 5)), u"00042");
    EXPECT_EQ(Text(WideString(2.5, 2)), u"2.50");
    EXPECT_EQ(Text(WideString(2.5, -1)), u"2.500000");
    EXPECT_EQ(Text(WideString(-0.125, 1)), u"-0.1");
    // This value is beyond the range of a 64-bit integer but exact as a double, so all 21 digits
    // must come from real floating-point formatting.
    EXPECT_EQ(Text(WideString(1e20, 0)), u"100000000000000000000");
}

TEST(StringTEditing, AppendOnPlainAndLockedStrings)
{
    WideString plain(u"ab");
    // This second holder shares the buffer with plain, so Append has to build a new buffer instead
    // of writing into the shared one.
    const WideString before(plain);
    plain.Append(WideString(u"cd")).Append(WideString());
    EXPECT_EQ(Text(plain), u"abcd");
    EXPECT_EQ(Text(before), u"ab");
    // Source and target are the same string here. The old text must stay readable until both
    // halves are copied, giving eight characters from four.
    plain += plain;
    EXPECT_EQ(Text(plain), u"abcdabcd");

    WideString locked(u"x");
    // Two units hold only x and the terminator. Append needs 4 units for xyz, so it has to enlarge
    // the buffer and still leave the string locked.
    locked.Lock(2);
    locked.Append(WideString(u"yz"));
    EXPECT_TRUE(locked.IsLocked());
    EXPECT_EQ(Text(locked), u"xyz");
    EXPECT_EQ(Text(WideString(u"1") + WideString(u"2")), u"12");
}

TEST(StringTEditing, InsertAtEveryPosition)
{
    struct Case {
        std::uint32_t index;
        KWRESULT result;
        std::u16string text;
    };
    // Index 3 equals the length and is still valid, acting as an append. Index 4 lies past the
    // end, so the call is refused and the text stays as it was.
    const Case cases[] = {
        {0, S_OK, u"XYabc"}, {1, S_OK, u"aXYbc"}, {3, S_OK, u"abcXY"}, {4, E_INVALIDARG, u"abc"},
    };
    for (const Case& c : cases) {
        WideString text(u"abc");
        EXPECT_EQ(text.Insert(c.index, WideString(u"XY")), c.result) << c.index;
        EXPECT_EQ(Text(text), c.text) << c.index;
    }
    WideString text(u"abc");
    // The last argument limits how much of the source is used: only 12 of 12345 is inserted.
    EXPECT_EQ(text.InsertText(1, u"12345", 2), S_OK);
    EXPECT_EQ(Text(text), u"a12bc");
    EXPECT_EQ(text.InsertText(9, u"1"), E_INVALIDARG);
}

TEST(StringTEditing, InsertIntoALockedStringGrowsItAndKeepsItLocked)
{
    WideString text(u"ad");
    text.Lock();
    // Insert enlarges a locked string and keeps the lock, so editing between Lock and Unlock is
    // allowed even when the text becomes longer.
    EXPECT_EQ(text.Insert(1, WideString(u"bc")), S_OK);
    EXPECT_TRUE(text.IsLocked());
    EXPECT_EQ(Text(text), u"abcd");
}

TEST(StringTEditing, ReplaceAnyOfReplacesEverySetCharacter)
{
    WideString path(u"a\\b/c\\d");
    path.ReplaceAnyOf(u"\\", u'/');
    EXPECT_EQ(Text(path), u"a/b/c/d");
    // A zero as the replacement would end the text at the first match, leaving only a. The call is
    // expected to change nothing instead.
    path.ReplaceAnyOf(u"/", u'\0');
    EXPECT_EQ(Text(path), u"a/b/c/d");
    // The first argument is a set of characters, not a sequence to search for, so each of the four
    // letters is replaced on its own.
    path.ReplaceAnyOf(u"abcd", u'x');
    EXPECT_EQ(Text(path), u"x/x/x/x");
}

TEST(StringTEditing, ClearOnPlainAndLockedStrings)
{
    WideString plain(u"abc");
    plain.Clear();
    EXPECT_TRUE(plain.UsesSameBuffer(WideString::GetEmpty()));
    WideString locked(u"abc");
    // Clearing a locked string only empties its text. It must not move to the shared empty buffer
    // as the plain string does, because the lock stays in force.
    locked.Lock();
    locked.Clear();
    EXPECT_TRUE(locked.IsLocked());
    EXPECT_TRUE(locked.IsEmpty());
}

TEST(StringTMid, StartsCountsAndNegativeStarts)
{
    struct Case {
        std::int32_t start;
        std::int32_t count;
        std::u16string text;
    };
    // A negative start counts back from the end, so -2 means index 4. The count runs from that
    // start even if it lies before the text: -8 with count 4 covers positions -2 to 1, of which
    // only ab exists, and -8 with count 2 covers nothing. A start at or past the end, or a
    // negative count, gives an empty string.
    const Case cases[] = {
        {0, 3, u"abc"}, {1, 2, u"bc"},  {2, 100, u"cdef"}, {6, 1, u""},    {9, 1, u""},   {0, 0, u""},
        {-2, 2, u"ef"}, {-2, 9, u"ef"}, {-6, 2, u"ab"},    {-8, 4, u"ab"}, {-8, 2, u""},  {-100, 100, u"abcdef"},
        {2, -1, u""},
    };
    const WideString text(u"abcdef");
    for (const Case& c : cases)
        EXPECT_EQ(Text(text.Mid(c.start, c.count)), c.text) << c.start << "," << c.count;
    EXPECT_EQ(Text(text.Mid(4)), u"ef");
    EXPECT_EQ(Text(text.Mid(-1)), u"f");
}

TEST(StringTMid, TheWholeTextSharesItsBufferUnlessLocked)
{
    const WideString text(u"abcdef");
    // Each of these ranges covers all six characters. The last one starts at position -94 and,
    // after 100 characters, ends exactly at 6, so no new buffer is needed.
    for (const WideString& whole : {text.Mid(0), text.Mid(-6, 6), text.Mid(-100, 100)}) {
        EXPECT_TRUE(whole.UsesSameBuffer(text));
        EXPECT_EQ(Text(whole), u"abcdef");
    }
    WideString locked(u"abc");
    char16_t* chars = locked.Lock();
    ASSERT_NE(chars, nullptr);
    // Taking the whole text would normally share the buffer, but a locked source forces a copy, or
    // the write below would reach it.
    const WideString copy = locked.Mid(0);
    EXPECT_FALSE(copy.UsesSameBuffer(locked));
    chars[0] = u'x';
    EXPECT_EQ(Text(copy), u"abc") << "a write through the lock stays in the locked string";
    locked.Unlock();
    EXPECT_EQ(Text(locked), u"xbc");
}

TEST(StringTFind, FirstOccurrenceOrMinusOne)
{
    const WideString text(u"abcabc");
    EXPECT_EQ(text.Find(WideString(u"ca")), 2);
    EXPECT_EQ(text.Find(WideString(u"abc")), 0);
    // The first two letters match at 0 and again at 3, but the third fails both times, so the
    // search must go on to the end before giving -1.
    EXPECT_EQ(text.Find(WideString(u"abd")), -1);
}

// The string itself is cut down to its first token and the remainder is returned. Leading
// delimiters are skipped and one delimiter after the token is consumed, so a,b,c leaves a and
// returns b,c. A text made only of delimiters leaves both parts empty.
TEST(StringTSplit, SplitFirstTakesTheFirstToken)
{
    struct Case {
        std::u16string text;
        std::u16string token;
        std::u16string rest;
    };
    const Case cases[] = {
        {u",a,b", u"a", u"b"}, {u"abc", u"abc", u""}, {u"a,b,c", u"a", u"b,c"},
        {u",,,", u"", u""},    {u"", u"", u""},       {u";;a;", u"a", u""},
    };
    for (const Case& c : cases) {
        WideString text(c.text.c_str());
        const WideString rest = text.SplitFirst(u",;");
        EXPECT_EQ(Text(text), c.token) << Text(WideString(c.text.c_str())).size();
        EXPECT_EQ(Text(rest), c.rest);
    }
}

TEST(StringTSplit, EveryDelimiterEndsOnePiece)
{
    struct Case {
        std::u16string text;
        TrailingEmpty trailing;
        std::vector<std::u16string> pieces;
    };
    // Unlike SplitFirst, empty pieces at the start and in the middle are kept, and the Drop or
    // Keep choice concerns only the piece after a final delimiter. A single comma therefore gives
    // one empty piece with Drop and two with Keep. An empty text still gives one piece, even with
    // Drop.
    const Case cases[] = {
        {u"a,b", TrailingEmpty::Drop, {u"a", u"b"}},
        {u"a,,b", TrailingEmpty::Drop, {u"a", u"", u"b"}},
        {u",a", TrailingEmpty::Drop, {u"", u"a"}},
        {u"a,", TrailingEmpty::Drop, {u"a"}},
        {u"a,", TrailingEmpty::Keep, {u"a", u""}},
        {u"", TrailingEmpty::Drop, {u""}},
        {u"abc", TrailingEmpty::Keep, {u"abc"}},
        {u",", TrailingEmpty::Drop, {u""}},
        {u",", TrailingEmpty::Keep, {u"", u""}},
        {u"a;b,c", TrailingEmpty::Drop, {u"a", u"b", u"c"}},
    };
    for (const Case& c : cases) {
        const WideString text(c.text.c_str());
        const StringArray pieces = text.Split(u",;", c.trailing);
        std::vector<std::u16string> actual;
        for (std::uint32_t i = 0; i < pieces.GetCount(); ++i)
            actual.push_back(Text(pieces.GetAt(i)));
        EXPECT_EQ(actual, c.pieces) << text.ToNarrow().GetView();
    }
}

TEST(StringTSplit, SplitIntoReplacesTheArrayAndReturnsTheCount)
{
    // The old element must be gone after the call; if the pieces were appended, the count would be
    // 3.
    StringArray array{WideString(u"old")};
    EXPECT_EQ(WideString(u"x y").SplitInto(array, u" "), 2);
    EXPECT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(Text(array.GetAt(0)), u"x");
}

TEST(StringTOrder, OrdinalOrderByUnsignedCodeUnits)
{
    struct Case {
        std::u16string left;
        std::u16string right;
        bool less;
    };
    // Capitals sort before small letters because B is 0x42 and a is 0x61, and a text sorts before
    // any longer text that begins with it.
    const Case cases[] = {
        {u"a", u"b", true},          {u"a", u"ab", true},         {u"ab", u"a", false},
        {u"B", u"a", true},          {u"a", u"a", false},         {u"z", u"\u00E9", true},
        {u"\uFFFF", u"\U0001F600", false}, // code unit order: 0xFFFF above the surrogate 0xD83D
        {u"", u"a", true},           {u"a", u"", false},
    };
    for (const Case& c : cases) {
        const WideString left(c.left.c_str());
        const WideString right(c.right.c_str());
        EXPECT_EQ(left < right, c.less) << left.ToNarrow().GetView() << " < " << right.ToNarrow().GetView();
        EXPECT_EQ(left.Compare(right) < 0, c.less);
    }
    // A text must not be less than itself, since sorted containers and std::sort rely on a strict
    // order.
    const WideString same(u"x");
    EXPECT_FALSE(same < same);
    EXPECT_EQ(same.Compare(same), 0);
    // Bytes compare as unsigned too. As a signed char, 0xC3 would be negative and would sort
    // before the letter a.
    EXPECT_LT(NarrowString("a").Compare(NarrowString("\xC3\xA9")), 0);
}

TEST(StringTOrder, CaseInsensitiveComparisonFoldsTheWholeBasicPlane)
{
    struct Case {
        std::u16string left;
        std::u16string right;
        int insensitive;
    };
    // The expected values are exactly -1, 0 or 1, so the result is checked as a normalized sign
    // and not as a difference of code units.
    const Case cases[] = {
        {u"Hello", u"hELLO", 0},
        {u"\u00C4\u00D6\u00DC", u"\u00E4\u00F6\u00FC", 0},       // Latin-1
        {u"\u0141\u00F3d\u017A", u"\u0142\u00D3D\u0179", 0},      // Latin Extended-A
        {u"\u041F\u0420\u0418\u0412\u0415\u0422", u"\u043F\u0440\u0438\u0432\u0435\u0442", 0}, // Cyrillic
        {u"\u0391\u0392\u0393", u"\u03B1\u03B2\u03B3", 0},        // Greek
        {u"\uFF21\uFF22", u"\uFF41\uFF42", 0},                    // fullwidth
        {u"\u0410", u"\u0431", -1},                               // A < b after folding
        {u"b", u"A", 1},
        {u"\u00DF", u"ss", 1},                                    // no full case folding
    };
    for (const Case& c : cases) {
        const WideString left(c.left.c_str());
        const WideString right(c.right.c_str());
        EXPECT_EQ(left.Compare(right, CaseSensitivity::Insensitive), c.insensitive) << left.ToNarrow().GetView();
        // Rows that are equal without case must differ with case, which shows that folding made
        // them equal and not identical input.
        if (c.insensitive == 0) {
            EXPECT_NE(left.Compare(right, CaseSensitivity::Sensitive), 0);
        }
    }
}

TEST(StringTCase, ToUpperAndToLowerMapEachUnit)
{
    // The mix includes a letter whose capital lies outside Latin-1 (U+00FF to U+0178), one without
    // a single-unit capital (U+00DF) and a surrogate pair. The last two must pass through
    // unchanged, because mapping works unit by unit and keeps the length.
    const WideString mixed(u"a\u00E9\u00FF\u0101\u03C3\u0436\uFF41\u00DF\U0001F600z");
    EXPECT_EQ(Text(mixed.ToUpper()), u"A\u00C9\u0178\u0100\u03A3\u0416\uFF21\u00DF\U0001F600Z");
    EXPECT_EQ(Text(mixed.ToUpper().ToLower()), u"a\u00E9\u00FF\u0101\u03C3\u0436\uFF41\u00DF\U0001F600z");
    EXPECT_EQ(Text(WideString(u"\u0130").ToLower()), u"i");
    // Narrow text is UTF-8: only ASCII letters change, multi-byte sequences stay intact.
    EXPECT_EQ(Bytes(NarrowString("-debug_console:\xC3\xA9").ToUpper()), "-DEBUG_CONSOLE:\xC3\xA9");
}

TEST(StringTEquality, EqualTextsSameBuffersAndNullTexts)
{
    const WideString text(u"abc");
    EXPECT_TRUE(text == WideString(u"abc"));
    EXPECT_FALSE(text == WideString(u"abd"));
    EXPECT_TRUE(text == u"abc");
    EXPECT_FALSE(text == u"ab");
    EXPECT_TRUE(WideString() == static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(WideString() == u"");
    // Equality goes by text and not only by buffer, as the string made from a zero character has a
    // buffer of its own.
    EXPECT_TRUE(WideString(u'\0') == WideString());
}

// The caller still holds the six-byte buffer, so cutting at the zero has to happen in a copy. The
// string gets 3 bytes, ab and its terminator, while the source keeps its size and the bytes after
// the zero.
TEST(StringTNarrow, BufferConstructorCutsAtTheFirstZeroWithoutChangingASharedBuffer)
{
    ConstRCPtr<LIBuffer> bytes = CreateRawBuffer(6, 0, ZeroFill::Yes);
    std::memcpy(const_cast<void*>(static_cast<const void*>(bytes->GetData())), "ab\0cde", 6);
    const NarrowString text(bytes);
    EXPECT_EQ(Bytes(text), "ab");
    EXPECT_EQ(text.GetBuffer()->GetSize(), 3u);
    EXPECT_EQ(bytes->GetSize(), 6u);
    EXPECT_EQ(std::memcmp(bytes->GetData(), "ab\0cde", 6), 0);
}

TEST(StringTNarrow, BufferConstructorSharesAnExactBufferAndTakesOverAnUnheldOne)
{
    // Three bytes take ab together with its terminator. The buffer already has the exact form a
    // string needs, so it is shared without a copy.
    ConstRCPtr<LIBuffer> exact = CreateRawBuffer(3, 0, ZeroFill::Yes);
    std::memcpy(const_cast<void*>(exact->GetData()), "ab", 3);
    const NarrowString shared(exact);
    EXPECT_EQ(shared.GetBuffer(), exact);

    ConstRCPtr<LIBuffer> unterminated = CreateRawBuffer(2, 0, ZeroFill::Yes);
    std::memcpy(const_cast<void*>(unterminated->GetData()), "xy", 2);
    // The address is noted before the move, because the pointer gives up its buffer there. It is
    // only compared, never read through.
    const LIBuffer* raw = unterminated.Get();
    // Moving hands over the sole reference, so the string may complete the unterminated text while
    // keeping the same buffer object.
    const NarrowString taken(std::move(unterminated));
    EXPECT_EQ(Bytes(taken), "xy");
    EXPECT_EQ(taken.GetBuffer().Get(), raw);
    EXPECT_TRUE(NarrowString(ConstRCPtr<LIBuffer>()).IsEmpty());
}

TEST(StringTNarrow, EncodeBytesAsHexAndBase64)
{
    // The length decides how many bytes are read, so the zero byte in third place is encoded as 00
    // and does not end the input. Each byte gives two capital digits, including a leading zero.
    const unsigned char hex[] = {0x0A, 0xFF, 0x00, 0x5C};
    EXPECT_EQ(Bytes(NarrowString::EncodeBytes(ByteEncoding::Hex, hex, 2)), "0AFF");
    EXPECT_EQ(Bytes(NarrowString::EncodeBytes(ByteEncoding::Hex, hex, 4)), "0AFF005C");
    // The inputs run through each remainder of a division by three: one byte left over is padded
    // with two equals signs, two bytes with one, and none needs no padding.
    const std::pair<const char*, const char*> base64[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [input, output] : base64)
        EXPECT_EQ(Bytes(NarrowString::EncodeBytes(ByteEncoding::Base64, input,
                                                  static_cast<std::uint32_t>(std::strlen(input)))),
                  output);
    // The sixteen bits split into 62, 63 and 60 once two zero bits are added, which are the
    // symbols +, / and 8. This covers the two symbols that are neither letters nor digits.
    const unsigned char high[] = {0xFB, 0xFF};
    EXPECT_EQ(Bytes(NarrowString::EncodeBytes(ByteEncoding::Base64, high, 2)), "+/8=");
    EXPECT_TRUE(NarrowString::EncodeBytes(static_cast<ByteEncoding>(2), hex, 2).IsEmpty());
}

TEST(StringTArray, FindBySharedBufferOrEqualText)
{
    const WideString shared(u"Beta");
    // Beta and beta differ only in case, so the order of the elements decides which one a search
    // without case finds: index 1 from the start, index 3 when it begins at 2.
    const StringArray array{WideString(u"alpha"), shared, WideString(), WideString(u"beta")};
    EXPECT_EQ(array.Find(shared), 1);
    EXPECT_EQ(array.Find(WideString(u"beta")), 3);
    EXPECT_EQ(array.Find(WideString(u"BETA"), CaseSensitivity::Insensitive), 1);
    EXPECT_EQ(array.Find(WideString(u"BETA"), CaseSensitivity::Insensitive, 2), 3);
    EXPECT_EQ(array.Find(WideString()), 2);
    // The start index equals the count, so nothing is searched, and alpha at index 0 is not found.
    EXPECT_EQ(array.Find(WideString(u"alpha"), CaseSensitivity::Sensitive, 4), -1);
    EXPECT_EQ(array.Find(WideString(u"gamma")), -1);
}

} // namespace
} // namespace KW
