/*
 * Implements a string whose text lives in a reference-counted buffer that copies share until one
 * of them has to write. An unlocked string's buffer ends exactly at its terminating zero, so its
 * length follows from the buffer size without a scan. Lock makes the buffer private and
 * unshareable for direct writing, and Unlock measures the text and trims the buffer back to that
 * exact form. Methods that change the text test for a lock first, because a locked string must
 * keep its own buffer. Formatting and UTF-8/UTF-16 conversion build their result apart and then
 * assign it.
 */
#include "KWFramework/Utilities/Storage/StringT.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/LightweightLock.h"
#include "KWFramework/Utilities/Storage/CaseMapping.h"
#include "KWFramework/Utilities/Storage/LBufferT.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/TextFormatter.h"
#include "KWFramework/Utilities/Storage/UnicodeConverter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace KW {
namespace {

// String buffers: byte granularity, 128 bytes of slack, so that Unlock keeps
// the block when the text shrinks by little.
using StringBuffer = LBufferT<1, 128>;

template <class C>
const char* GetClassName()
{
    return sizeof(C) == 2 ? "KW::StringT<char16_t,char>" : "KW::StringT<char,char16_t>";
}

// Characters before the first zero, at most limit.
template <class C>
std::uint32_t MeasureText(const C* text, std::uint32_t limit)
{
    if (text == nullptr)
        return 0;
    std::uint32_t length = 0;
    // The limit is tested before the character is read, so a text without a zero is never read
    // past limit.
    while (length < limit && text[length] != C(0))
        ++length;
    return length;
}

// Where char is signed, UTF-8 bytes from 0x80 up would be negative and sort before ASCII;
// comparing them as unsigned puts them after it.
template <class C>
using Unsigned = std::make_unsigned_t<C>;

// Orders by code unit, not by locale: the first differing pair decides, and if one text begins the
// other, the shorter comes first, so "ab" is below "abc". A null fold compares the units as they
// are.
template <class C>
int CompareUnits(std::basic_string_view<C> left, std::basic_string_view<C> right, C (*fold)(C))
{
    const std::size_t count = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto a = static_cast<Unsigned<C>>(fold != nullptr ? fold(left[i]) : left[i]);
        const auto b = static_cast<Unsigned<C>>(fold != nullptr ? fold(right[i]) : right[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

template <class C>
C FoldCase(C unit)
{
    return CaseMapping::ToLower(unit);
}

// One below INT32_MAX, so a length plus its terminating zero still fits a signed 32-bit count.
constexpr std::uint32_t kMaxTextLength = 0x7FFFFFFE;
constexpr std::uint32_t kFormatBufferSize = 16384;

// A zero-terminated text as a view; null is the empty text.
template <class C>
std::basic_string_view<C> SetView(const C* set)
{
    return set != nullptr ? std::basic_string_view<C>(set, MeasureText(set, kMaxTextLength))
                          : std::basic_string_view<C>();
}

// The line is passed in by the caller, because __LINE__ used here would name this helper and not
// the operation that failed.
[[noreturn]] void ThrowTooLong(const char* className, const char* operation, int line)
{
    const std::string message =
        "Bad Alloc : " + FormatWhere(std::string(className) + "::" + operation, __FILE__, line);
    ThrowBadAlloc(message.c_str());
}

// The buffer used by FormatShared and the lock that guards it. One instance exists per character
// type, so wide and narrow formatting do not wait for each other.
template <class C>
struct FormatState {
    LightweightLock lock;
    C buffer[kFormatBufferSize];
};

} // namespace

// The shared buffer holds a single character, its zero, so GetLength yields 1 - 1 = 0 for it.
// Empty strings point here instead of holding null, which lets the other methods use mBuffer
// without a test.
template <class C, class O>
const ConstRCPtr<LIBuffer>& StringT<C, O>::GetEmptyBuffer()
{
    // Never destroyed: strings in other static objects may outlive it.
    static const auto* const empty = new ConstRCPtr<LIBuffer>(CreateBuffer(1));
    return *empty;
}

template <class C, class O>
const StringT<C, O>& StringT<C, O>::GetEmpty()
{
    static const auto* const empty = new StringT();
    return *empty;
}

// The count includes the terminating zero. The zero fill supplies that zero, so callers copy in
// the text alone.
template <class C, class O>
ConstRCPtr<LIBuffer> StringT<C, O>::CreateBuffer(std::uint32_t characters)
{
    return StringBuffer::Create(characters * static_cast<std::uint32_t>(sizeof(C)), 0, ZeroFill::Yes);
}

template <class C, class O>
StringT<C, O>::StringT() : mBuffer(GetEmptyBuffer())
{
}

// The buffer gets two characters for c and its zero, or just one when c is itself zero, so that
// the size-based length comes out as 1 or 0.
template <class C, class O>
StringT<C, O>::StringT(C c) : mBuffer(CreateBuffer(c != C(0) ? 2 : 1))
{
    MutableText()[0] = c;
}

template <class C, class O>
StringT<C, O>::StringT(const C* text) : mBuffer(CreatePlainBuffer(text, MeasureText(text, kMaxTextLength)))
{
}

// The size is checked before it is narrowed to 32 bits. The comma expression throws first; its
// second operand only gives both branches the same type.
template <class C, class O>
StringT<C, O>::StringT(TextView text)
    : mBuffer(text.size() <= kMaxTextLength
                  ? CreatePlainBuffer(text.data(), static_cast<std::uint32_t>(text.size()))
                  : (ThrowTooLong(GetClassName<C>(), "StringT", __LINE__), ConstRCPtr<LIBuffer>()))
{
}

// Starts from the empty buffer because AdoptBuffer leaves the string as it is when given null.
template <class C, class O>
StringT<C, O>::StringT(ConstRCPtr<LIBuffer> buffer)
    requires(sizeof(C) != 2)
    : mBuffer(GetEmptyBuffer())
{
    AdoptBuffer(std::move(buffer));
}

template <class C, class O>
StringT<C, O>::StringT(std::int32_t value, std::int32_t width)
    requires(sizeof(C) == 2)
    : mBuffer(GetEmptyBuffer())
{
    // Explicit instantiation of the narrow string must not need these bodies.
    if constexpr (sizeof(C) == 2) {
        // A width pads with zeros, so 7 with width 3 becomes "007"; a negative width means no
        // padding. The value is widened to match the 64-bit conversion.
        if (width >= 0)
            AssignFormat(u"%0*lld", width, std::int64_t{value});
        else
            AssignFormat(u"%lld", std::int64_t{value});
    }
}

template <class C, class O>
StringT<C, O>::StringT(std::uint32_t value, std::int32_t width)
    requires(sizeof(C) == 2)
    : mBuffer(GetEmptyBuffer())
{
    if constexpr (sizeof(C) == 2) {
        if (width >= 0)
            AssignFormat(u"%0*llu", width, std::uint64_t{value});
        else
            AssignFormat(u"%llu", std::uint64_t{value});
    }
}

template <class C, class O>
StringT<C, O>::StringT(double value, std::int32_t precision)
    requires(sizeof(C) == 2)
    : mBuffer(GetEmptyBuffer())
{
    if constexpr (sizeof(C) == 2) {
        if (precision >= 0)
            AssignFormat(u"%.*Lf", precision, value);
        else
            AssignFormat(u"%Lf", value);
    }
}

// A locked buffer can still be written through the pointer that Lock returned, so it is never
// shared: the copy takes its own text, up to the first zero.
template <class C, class O>
StringT<C, O>::StringT(const StringT& other)
    : mBuffer(other.IsLocked() ? CreatePlainBuffer(other.GetText(), other.GetLength()) : other.mBuffer)
{
}

template <class C, class O>
StringT<C, O>::StringT(StringT&& other)
    : mBuffer(other.IsLocked() ? CreatePlainBuffer(other.GetText(), other.GetLength()) : std::move(other.mBuffer))
{
    // If the buffer was moved out, the source becomes an ordinary empty string again. A locked
    // source was copied instead and keeps its text and its lock.
    if (!other.mBuffer)
        other.mBuffer = GetEmptyBuffer();
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(const StringT& other)
{
    if (this == &other)
        return *this;
    // Buffers are shared only when neither side is locked. Otherwise the characters are copied,
    // and a locked destination cuts them to the size it has.
    if (!IsLocked() && !other.IsLocked())
        mBuffer = other.mBuffer;
    else
        Assign(other.GetText(), other.GetLength());
    return *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(StringT&& other)
{
    if (this == &other)
        return *this;
    // The swap gives this string's former buffer to other, which therefore ends up with the old
    // text, not empty.
    if (!IsLocked() && !other.IsLocked())
        std::swap(mBuffer, other.mBuffer);
    else
        Assign(other.GetText(), other.GetLength());
    return *this;
}

template <class C, class O>
StringT<C, O>::~StringT() = default;

template <class C, class O>
ConstRCPtr<LIBuffer> StringT<C, O>::CreatePlainBuffer(const C* text, std::uint32_t length)
{
    // Returning here before text is touched makes null with length 0 valid.
    if (length == 0)
        return GetEmptyBuffer();
    ConstRCPtr<LIBuffer> buffer = CreateBuffer(length + 1);
    std::memcpy(buffer->GetData(), text, std::size_t{length} * sizeof(C));
    return buffer;
}

// The new buffer is filled before the old one is released, so text may point into this string's
// own characters.
template <class C, class O>
void StringT<C, O>::SetPlainText(const C* text, std::uint32_t length)
{
    mBuffer = CreatePlainBuffer(text, length);
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::Assign(const C* text, std::uint32_t maxLength)
{
    const std::uint32_t length = MeasureText(text, std::min(maxLength, kMaxTextLength));
    if (!IsLocked()) {
        SetPlainText(text, length);
        return *this;
    }
    // A locked buffer keeps its size: the text is cut to what fits.
    const std::uint32_t capacity = GetCapacityInCharacters();
    // One place is kept for the zero: with a capacity of 8, a text of 10 characters is cut to 7
    // and the zero goes to index 7.
    const std::uint32_t count = capacity == 0 ? 0 : std::min(length, capacity - 1);
    // memmove is needed because text may lie inside this same locked buffer.
    if (count != 0)
        std::memmove(MutableText(), text, std::size_t{count} * sizeof(C));
    if (capacity != 0)
        MutableText()[count] = C(0);
    return *this;
}

// The size counts characters including the terminating zero, and 0 asks for room for the present
// text. Locks do not nest: a second call before Unlock returns null and changes nothing.
template <class C, class O>
C* StringT<C, O>::Lock(std::uint32_t size)
{
    if (IsLocked())
        return nullptr;
    if (size == 0)
        size = GetLength() + 1;
    if (size > kMaxTextLength + 1)
        ThrowTooLong(GetClassName<C>(), "Lock", __LINE__);
    const std::uint32_t bytes = size * static_cast<std::uint32_t>(sizeof(C));
    // Other strings hold this buffer too, so writing needs a copy of its own, made at the
    // requested size.
    if (mBuffer->GetRefCount() > 1) {
        ConstRCPtr<LIBuffer> copy;
        try {
            copy = mBuffer->CreateRangeCopy(bytes, 0);
        } catch (const std::bad_alloc&) {
            // A failed allocation joins the path of a null copy, and both end in the runtime error
            // below. mBuffer has not been replaced yet, so the string keeps its text.
            copy = nullptr;
        }
        if (!copy) {
            const std::string message =
                "Runtime Error : " + FormatWhere(std::string(GetClassName<C>()) + "::Lock", __FILE__, __LINE__);
            ThrowRuntimeErrorString(message);
        }
        mBuffer = std::move(copy);
    }
    // From here on copies of this string take their own text. The size is set before MutableText
    // is called, so the returned pointer belongs to the resized buffer.
    MutableBuffer().SetUnshareable(true);
    MutableBuffer().SetSize(bytes);
    // This zero bounds the scan in GetLength; a caller that locked 10 characters may fill the
    // first 9.
    MutableText()[size - 1] = C(0);
    return MutableText();
}

template <class C, class O>
KWRESULT StringT<C, O>::Unlock()
{
    if (!IsLocked())
        return S_FALSE;
    // Must be measured while the string is still locked, as GetLength scans for the zero only
    // then. After Lock(100) and writing "abc" it gives 3, and the buffer shrinks to 4 characters;
    // once unlocked it would give 99.
    const std::uint32_t length = GetLength();
    if (length == 0) {
        // Dropping the locked buffer also drops its unshareable mark, so no further reset is
        // needed.
        mBuffer = GetEmptyBuffer();
        return S_OK;
    }
    MutableBuffer().SetUnshareable(false);
    MutableBuffer().SetSize((length + 1) * static_cast<std::uint32_t>(sizeof(C)));
    return S_OK;
}

template <class C, class O>
std::uint32_t StringT<C, O>::GetLength() const
{
    const std::uint32_t capacity = GetCapacityInCharacters();
    // An unlocked buffer of 4 characters means length 3. A locked one may have its zero anywhere,
    // so it is scanned.
    if (!IsLocked())
        return capacity == 0 ? 0 : capacity - 1;
    return MeasureText(GetText(), capacity);
}

// Takes over a buffer filled elsewhere and restores the rule that it ends right after the first
// zero. Null leaves the string unchanged.
template <class C, class O>
void StringT<C, O>::AdoptBuffer(ConstRCPtr<LIBuffer> buffer)
{
    if (!buffer)
        return;
    const std::uint32_t capacity = buffer->GetSize() / static_cast<std::uint32_t>(sizeof(C));
    const std::uint32_t length = MeasureText(static_cast<const C*>(buffer->GetData()), capacity);
    if (length == 0) {
        mBuffer = GetEmptyBuffer();
    } else if (length + 1 == capacity && buffer->GetSize() == capacity * sizeof(C) && buffer->IsShareable()) {
        // The buffer is already exact: whole characters, one zero at the very end and free to
        // share, so it is taken even if others hold it.
        mBuffer = std::move(buffer);
    } else if (buffer->GetRefCount() == 1) {
        // Nobody else sees this buffer: it is cut in place.
        auto& owned = const_cast<LIBuffer&>(*buffer);
        owned.SetUnshareable(false);
        // With "abc" in 10 characters this cuts to 4. If no zero was found, length equals capacity
        // and this grows the buffer by one, which is why the zero is written afterwards.
        owned.SetSize((length + 1) * static_cast<std::uint32_t>(sizeof(C)));
        static_cast<C*>(owned.GetData())[length] = C(0);
        mBuffer = std::move(buffer);
    } else {
        // A buffer that others hold is never changed under them.
        mBuffer = buffer->CreateRangeCopy((length + 1) * static_cast<std::uint32_t>(sizeof(C)), 0);
        // Written explicitly because the source may have had no zero within its size.
        MutableText()[length] = C(0);
    }
}

// Takes the view's length as given and does not stop at a zero. A locked buffer grows here when
// the text needs it, where Assign would cut the text.
template <class C, class O>
void StringT<C, O>::SetText(TextView text)
{
    if (!IsLocked()) {
        SetPlainText(text.data(), static_cast<std::uint32_t>(text.size()));
        return;
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    if (length + 1 > GetCapacityInCharacters())
        MutableBuffer().SetSize((length + 1) * static_cast<std::uint32_t>(sizeof(C)));
    if (length != 0)
        std::memmove(MutableText(), text.data(), std::size_t{length} * sizeof(C));
    MutableText()[length] = C(0);
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::Append(const StringT& other)
{
    // The temporary keeps the original characters readable while this string's buffer is resized
    // or replaced.
    if (&other == this) {
        const StringT copy(other);
        return Append(copy);
    }
    const std::uint32_t added = other.GetLength();
    if (added == 0)
        return *this;
    const std::uint32_t length = GetLength();
    // The sum is formed in 64 bits, so it cannot wrap before it is compared.
    if (std::uint64_t{length} + added > kMaxTextLength)
        ThrowTooLong(GetClassName<C>(), "Append", __LINE__);
    const std::uint32_t total = length + added;
    // A string that is already locked grows and stays locked; calling Lock on it would only return
    // null.
    if (IsLocked()) {
        MutableBuffer().SetSize((total + 1) * static_cast<std::uint32_t>(sizeof(C)));
        std::memcpy(MutableText() + length, other.GetText(), std::size_t{added} * sizeof(C));
        MutableText()[total] = C(0);
        return *this;
    }
    // For "ab" plus "cde" the total is 5: six characters are locked, three are copied to index 2
    // and the zero goes to index 5. If other shares this buffer, Lock detaches it first, so other
    // keeps its text.
    C* text = Lock(total + 1);
    std::memcpy(text + length, other.GetText(), std::size_t{added} * sizeof(C));
    text[total] = C(0);
    Unlock();
    return *this;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::operator+(const StringT& other) const
{
    StringT result(*this);
    result.Append(other);
    return result;
}

template <class C, class O>
KWRESULT StringT<C, O>::Insert(std::uint32_t index, const StringT& other)
{
    const std::uint32_t length = GetLength();
    if (index > length)
        return E_INVALIDARG;
    if (index == length) {
        Append(other);
        return S_OK;
    }
    // Inserting "XY" at 1 in "abc" builds "a", then "aXY", then "aXYbc". The string itself changes
    // only at the end, so other may be this same string.
    StringT result = index == 0 ? StringT(other) : Mid(0, static_cast<std::int32_t>(index));
    if (index != 0)
        result.Append(other);
    result.Append(Mid(static_cast<std::int32_t>(index)));
    SetText(result.GetView());
    return S_OK;
}

template <class C, class O>
KWRESULT StringT<C, O>::InsertText(std::uint32_t index, const C* text, std::uint32_t maxLength)
{
    if (index > GetLength())
        return E_INVALIDARG;
    // Assign stops at the first zero or at maxLength, so text needs no terminator within that
    // range. Insert then works with a counted string.
    StringT other;
    other.Assign(text, maxLength);
    return Insert(index, other);
}

template <class C, class O>
void StringT<C, O>::ReplaceAnyOf(const C* set, C replacement)
{
    // A zero would end the text in the middle, so such a request is ignored.
    if (replacement == C(0))
        return;
    const TextView characters = SetView(set);
    // Works on a copy, since the string's own buffer may be shared with others.
    std::basic_string<C> text(GetView());
    for (C& c : text) {
        if (characters.find(c) != TextView::npos)
            c = replacement;
    }
    SetText(text);
}

template <class C, class O>
std::uint32_t StringT<C, O>::ReplaceAll(const StringT& find, const StringT& replacement)
    requires(sizeof(C) != 2)
{
    const TextView pattern = find.GetView();
    // An empty pattern would match without moving forward, and the loop below would never end.
    if (pattern.empty())
        return 0;
    const TextView source = GetView();
    std::basic_string<C> text;
    std::uint32_t count = 0;
    std::size_t from = 0;
    for (std::size_t at = source.find(pattern); at != TextView::npos; at = source.find(pattern, from)) {
        text.append(source.substr(from, at - from));
        text.append(replacement.GetView());
        // The search resumes behind the match, so matches do not overlap and inserted text is not
        // searched again: replacing "aa" in "aaa" counts one and keeps the last "a".
        from = at + pattern.size();
        ++count;
    }
    // Without a match the string keeps its buffer, shared or not.
    if (count == 0)
        return 0;
    text.append(source.substr(from));
    SetText(text);
    return count;
}

// Leaves the first token in this string and returns the remainder. With "," the text ",a,b,c"
// becomes "a" and "b,c" is returned. Only one delimiter after the token is dropped; further ones
// are skipped by the next call.
template <class C, class O>
StringT<C, O> StringT<C, O>::SplitFirst(const C* delimiters)
{
    const TextView text = GetView();
    const TextView set = SetView(delimiters);
    const std::size_t start = text.find_first_not_of(set);
    // An empty text or one made only of delimiters has no token, so this string is emptied too,
    // which can end a caller's loop.
    if (start == TextView::npos) {
        Clear();
        return StringT();
    }
    const std::size_t end = text.find_first_of(set, start);
    // The remainder and the token are both copied before SetText, because the view refers to the
    // buffer that SetText changes.
    StringT rest = end == TextView::npos ? StringT() : StringT(text.substr(end + 1));
    const StringT token(text.substr(start, end == TextView::npos ? TextView::npos : end - start));
    SetText(token.GetView());
    return rest;
}

template <class C, class O>
StringArrayT<C, O> StringT<C, O>::Split(const C* delimiters, TrailingEmpty trailing) const
{
    StringArrayT<C, O> array;
    SplitInto(array, delimiters, trailing);
    return array;
}

template <class C, class O>
std::int32_t StringT<C, O>::SplitInto(StringArrayT<C, O>& array, const C* delimiters, TrailingEmpty trailing) const
{
    const TextView set = SetView(delimiters);
    array.RemoveAll();
    // Without a delimiter the string itself becomes the only element, so even an empty text gives
    // one element.
    if (GetView().find_first_of(set) == TextView::npos) {
        array.Add(*this);
        return 1;
    }
    const StringT whole(*this);
    TextView rest = whole.GetView();
    while (!rest.empty()) {
        // When no delimiter is left, npos is clipped to the remaining size and the rest becomes
        // the last piece. Neighbouring delimiters give n = 0 and thus an empty element: "a,,b"
        // yields "a", "" and "b".
        const std::size_t n = std::min(rest.find_first_of(set), rest.size());
        array.Add(n > 0 ? StringT(rest.substr(0, n)) : StringT());
        if (n < rest.size()) {
            rest = rest.substr(n + 1);
            // The loop ends on an empty rest, so the element after a final delimiter has to be
            // added here: "a," gives "a" and, with Keep, "".
            if (rest.empty() && trailing == TrailingEmpty::Keep)
                array.Add(StringT());
        } else {
            rest = TextView();
        }
    }
    return static_cast<std::int32_t>(array.GetCount());
}

template <class C, class O>
StringT<C, O> StringT<C, O>::Mid(std::int32_t start, std::int32_t count) const
{
    const auto length = static_cast<std::int64_t>(GetLength());
    // 64-bit values keep the sums below from overflowing at the int32 limits.
    std::int64_t first = start;
    std::int64_t wanted = count;
    // A negative start counts from the end: in "hello", -2 becomes 3. A start before the text uses
    // up part of the count: -7 with count 4 becomes start 0 with count 2, giving "he".
    if (first < 0) {
        first += length;
        if (first < 0) {
            wanted += first;
            first = 0;
        }
    }
    if (first >= length || wanted <= 0)
        return StringT();
    wanted = std::min(wanted, length - first);
    // The whole text shares the buffer (a locked one is copied).
    if (first == 0 && wanted == length)
        return *this;
    return StringT(GetView().substr(static_cast<std::size_t>(first), static_cast<std::size_t>(wanted)));
}

template <class C, class O>
StringT<C, O> StringT<C, O>::Mid(std::int32_t start) const
{
    return Mid(start, INT32_MAX);
}

template <class C, class O>
std::int32_t StringT<C, O>::Find(const StringT& other) const
{
    // An empty search text is found at position 0.
    const std::size_t position = GetView().find(other.GetView());
    return position == TextView::npos ? -1 : static_cast<std::int32_t>(position);
}

template <class C, class O>
int StringT<C, O>::Compare(const StringT& other, CaseSensitivity sensitivity) const
{
    if (UsesSameBuffer(other))
        return 0;
    return CompareUnits<C>(GetView(), other.GetView(),
                           sensitivity == CaseSensitivity::Insensitive ? &FoldCase<C> : nullptr);
}

template <class C, class O>
bool StringT<C, O>::operator==(const StringT& other) const
{
    return UsesSameBuffer(other) || GetView() == other.GetView();
}

template <class C, class O>
bool StringT<C, O>::operator==(const C* text) const
{
    // Null counts as the empty text, so an empty string equals it.
    return GetView() == SetView(text);
}

template <class C, class O>
bool StringT<C, O>::operator<(const StringT& other) const
{
    if (UsesSameBuffer(other))
        return false;
    return CompareUnits<C>(GetView(), other.GetView(), nullptr) < 0;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToUpper() const
{
    // Letters are mapped one unit at a time, so the length never changes.
    std::basic_string<C> text(GetView());
    for (C& c : text)
        c = CaseMapping::ToUpper(c);
    return StringT(TextView(text));
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToLower() const
{
    std::basic_string<C> text(GetView());
    for (C& c : text)
        c = CaseMapping::ToLower(c);
    return StringT(TextView(text));
}

template <class C, class O>
void StringT<C, O>::Clear()
{
    // A locked string must keep its buffer and its lock, so only the first character is zeroed.
    if (IsLocked())
        MutableText()[0] = C(0);
    else
        mBuffer = GetEmptyBuffer();
}

template <class C, class O>
typename StringT<C, O>::OtherString StringT<C, O>::ToNarrow() const
    requires(sizeof(C) == 2)
{
    OtherString result;
    // The count includes the terminating zero, which is converted along with the text.
    if constexpr (sizeof(C) == 2)
        ConvertWideToUtf8(result, GetText(), static_cast<std::int32_t>(GetLength() + 1));
    return result;
}

template <class C, class O>
typename StringT<C, O>::OtherString StringT<C, O>::ToWide() const
    requires(sizeof(C) != 2)
{
    OtherString result;
    if constexpr (sizeof(C) != 2)
        ConvertUtf8ToWide(result, GetText(), static_cast<std::int32_t>(GetLength() + 1));
    return result;
}

template <class C, class O>
KWRESULT StringT<C, O>::AssignNarrow(const char* text, std::uint32_t maxLength)
    requires(sizeof(C) == 2)
{
    if constexpr (sizeof(C) == 2) {
        const std::uint32_t length = MeasureText(text, std::min(maxLength, kMaxTextLength));
        // Converting into a temporary lets a locked string take the text through Assign. It is
        // assigned even on failure, so the old text is gone whatever the result says.
        StringT converted;
        const KWRESULT result =
            length == 0 ? S_OK : ConvertUtf8ToWide(converted, text, static_cast<std::int32_t>(length));
        *this = converted;
        return result;
    } else {
        return E_NOTIMPL;
    }
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FormatShared(TextView format, std::span<const FormatArg> args)
{
    // Never destroyed, so that formatting stays possible while other static
    // objects are destroyed.
    static auto* const state = new FormatState<C>();
    // The guard is held until the returned string has copied its characters out of the shared
    // buffer.
    LightweightLock::Guard guard(state->lock);
    const std::uint32_t length = TextFormatter::Format(state->buffer, kFormatBufferSize, format, args);
    return StringT(TextView(state->buffer, length));
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::AssignFormatted(TextView format, std::span<const FormatArg> args)
{
    // A buffer on the stack needs no lock. The string is assigned only after formatting, so
    // arguments may refer to its present text. The wide version takes 32 KB of stack.
    C buffer[kFormatBufferSize];
    const std::uint32_t length = TextFormatter::Format(buffer, kFormatBufferSize, format, args);
    // Relies on Format returning less than kFormatBufferSize.
    buffer[length] = C(0);
    return Assign(buffer, length);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::EncodeBytes(ByteEncoding mode, const void* data, std::uint32_t count)
    requires(sizeof(C) != 2)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr)
        count = 0;
    std::string text;
    if (mode == ByteEncoding::Hex) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        text.reserve(std::size_t{count} * 2);
        for (std::uint32_t i = 0; i < count; ++i) {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 15];
        }
    } else if (mode == ByteEncoding::Base64) {
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // Rounds up to whole groups of three bytes, each giving four characters: 4 bytes need (4 +
        // 2) / 3 * 4 = 8.
        text.reserve((std::size_t{count} + 2) / 3 * 4);
        for (std::uint32_t i = 0; i < count; i += 3) {
            const std::uint32_t left = count - i;
            const unsigned b0 = bytes[i];
            const unsigned b1 = left > 1 ? bytes[i + 1] : 0;
            const unsigned b2 = left > 2 ? bytes[i + 2] : 0;
            // Three bytes are cut into four 6-bit indexes, and absent bytes become '='. The single
            // byte 0x4D gives indexes 19 and 16, hence "TQ==".
            text += kAlphabet[b0 >> 2];
            text += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
            text += left > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
            text += left > 2 ? kAlphabet[b2 & 63] : '=';
        }
    }
    if (text.size() > kMaxTextLength)
        ThrowTooLong(GetClassName<C>(), "EncodeBytes", __LINE__);
    if constexpr (sizeof(C) != 2)
        return StringT(TextView(text));
    else
        return StringT();
}

KWRESULT ConvertWideToUtf8(NarrowString& target, const char16_t* text, std::int32_t length)
{
    if (text == nullptr || text[0] == u'\0') {
        target = NarrowString::GetEmpty();
        return S_OK;
    }
    // A negative length means the text is zero-terminated; the count then includes that zero.
    if (length < 0)
        length = static_cast<std::int32_t>(MeasureText(text, WideString::kMaxTextLength) + 1);
    // Four bytes per unit is always enough: a single unit needs at most three, and a surrogate
    // pair needs four for its two units. The extra byte is for the final zero.
    const std::uint64_t bytes = std::uint64_t(length) * 4 + 1;
    if (bytes > NarrowString::kMaxTextLength)
        return E_FAIL;
    ConstRCPtr<LIBuffer> buffer = StringBuffer::Create(static_cast<std::uint32_t>(bytes), 0, ZeroFill::Yes);
    const char16_t* source = text;
    char* start = static_cast<char*>(buffer->GetData());
    char* cursor = start;
    // The output limit stops one byte short, keeping the last byte for the zero.
    const auto result = UnicodeConverter::ConvertUTF16toUTF8(source, text + length, cursor, start + bytes - 1,
                                                             UnicodeConverter::Mode::Lenient);
    start[bytes - 1] = '\0';
    NarrowString converted;
    // AdoptBuffer trims the generous allocation to the text: "ab" with its zero allocates 13 bytes
    // and keeps 3.
    converted.AdoptBuffer(std::move(buffer));
    // Copy assignment respects a locked target, and target is set even when the conversion reports
    // failure.
    target = converted;
    return result == UnicodeConverter::Result::Ok ? S_OK : E_FAIL;
}

KWRESULT ConvertUtf8ToWide(WideString& target, const char* text, std::int32_t length)
{
    if (text == nullptr || text[0] == '\0') {
        target = WideString::GetEmpty();
        return S_OK;
    }
    if (length < 0)
        length = static_cast<std::int32_t>(MeasureText(text, NarrowString::kMaxTextLength) + 1);
    // UTF-8 never decodes to more UTF-16 units than it has bytes, as a four-byte sequence gives
    // two units. One more is added for the final zero.
    const std::uint64_t units = std::uint64_t(length) + 1;
    // Halved because each unit takes two bytes in the allocation below.
    if (units > WideString::kMaxTextLength / 2)
        return E_FAIL;
    ConstRCPtr<LIBuffer> buffer =
        StringBuffer::Create(static_cast<std::uint32_t>(units * sizeof(char16_t)), 0, ZeroFill::Yes);
    const char* source = text;
    char16_t* start = static_cast<char16_t*>(buffer->GetData());
    char16_t* cursor = start;
    const auto result = UnicodeConverter::ConvertUTF8toUTF16(source, text + length, cursor, start + units - 1,
                                                             UnicodeConverter::Mode::Lenient);
    start[units - 1] = u'\0';
    WideString converted;
    converted.AdoptBuffer(std::move(buffer));
    target = converted;
    return result == UnicodeConverter::Result::Ok ? S_OK : E_FAIL;
}

// The member bodies are defined in this source file, so both string types must be instantiated
// here for other sources to link against them.
template class StringT<char16_t, char>;
template class StringT<char, char16_t>;

} // namespace KW
