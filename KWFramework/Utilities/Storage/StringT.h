#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/FormatArg.h"
#include "KWFramework/Utilities/Storage/FormatString.h"
#include "KWFramework/Utilities/Storage/LIBuffer.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace KW {

template <class C, class O>
class StringT;
template <class C, class O>
class StringArrayT;

using WideString = StringT<char16_t, char>;
using NarrowString = StringT<char, char16_t>;

enum class CaseSensitivity : bool { Insensitive, Sensitive };
enum class TrailingEmpty : bool { Drop, Keep };
enum class ByteEncoding : int { Hex = 0, Base64 = 1 };

// UTF-16 text to a narrow string as UTF-8, and back, by the lenient
// reference conversion. A negative length converts up to and including the
// terminating zero. E_FAIL for malformed input (a high surrogate that ends
// the given units; an illegal or cut-off UTF-8 sequence); the target then
// holds the text converted before the failing unit.
KWRESULT ConvertWideToUtf8(NarrowString& target, const char16_t* text, std::int32_t length);
KWRESULT ConvertUtf8ToWide(WideString& target, const char* text, std::int32_t length);

// The framework's text: UTF-16 in WideString, UTF-8 in NarrowString. A
// string is a value whose copies share one reference-counted character
// buffer, which holds the characters and a terminating zero.
//
// A plain string's buffer may be shared and is never written. Lock makes the
// buffer the string's own (copying it when shared) and returns it for
// writing in place until Unlock; a locked string is copied, never shared.
//
// A string object belongs to one thread at a time; buffers may be shared
// between threads freely.
template <class C, class O>
class StringT {
    static constexpr bool kWide = sizeof(C) == 2;

public:
    using Char = C;
    using OtherString = StringT<O, C>;
    using TextView = std::basic_string_view<C>;

    // Operations that take the whole of a zero-terminated text read at most
    // this many characters.
    static constexpr std::uint32_t kMaxTextLength = 0x7FFFFFFE;
    // Formatted text is cut to one character less.
    static constexpr std::uint32_t kFormatBufferSize = 16384;

    StringT();
    explicit StringT(C c);
    StringT(const C* text);
    StringT(TextView text);

    // Takes the bytes up to the buffer's first zero: shares the buffer when
    // that is possible without changing it, else copies them.
    explicit StringT(ConstRCPtr<LIBuffer> buffer)
        requires(sizeof(C) != 2);

    // Decimal text of a number: zero-padded to width characters when width
    // is 0 or more; with precision decimals (6 when negative).
    StringT(std::int32_t value, std::int32_t width)
        requires(sizeof(C) == 2);
    StringT(std::uint32_t value, std::int32_t width)
        requires(sizeof(C) == 2);
    StringT(double value, std::int32_t precision)
        requires(sizeof(C) == 2);

    StringT(const StringT& other);
    // Moving a plain string leaves the source empty; a locked source is
    // copied.
    StringT(StringT&& other);
    StringT& operator=(const StringT& other);
    StringT& operator=(StringT&& other);
    StringT& operator=(const C* text) { return Assign(text); }
    virtual ~StringT();

    static const StringT& GetEmpty();
    static const StringT& Empty() { return GetEmpty(); }

    // At most maxLength characters up to the first zero. A locked string
    // keeps its buffer and takes as much as fits before its terminator.
    StringT& Assign(const C* text, std::uint32_t maxLength = kMaxTextLength);

    // size counts the characters wanted including the terminating zero; 0
    // means the length + 1. Null when the string is already locked. The
    // caller writes at most size - 1 characters.
    C* Lock(std::uint32_t size = 0);
    // S_FALSE for a plain string; S_OK otherwise.
    KWRESULT Unlock();
    bool IsLocked() const { return !mBuffer->IsShareable(); }

    std::uint32_t GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    const C* GetText() const { return static_cast<const C*>(mBuffer->GetData()); }
    TextView GetView() const { return TextView(GetText(), GetLength()); }
    bool UsesSameBuffer(const StringT& other) const { return mBuffer == other.mBuffer; }
    const ConstRCPtr<LIBuffer>& GetBuffer() const { return mBuffer; }

    StringT& Append(const StringT& other);
    StringT& operator+=(const StringT& other) { return Append(other); }
    StringT operator+(const StringT& other) const;

    // E_INVALIDARG (nothing changes) when index is past the end.
    KWRESULT Insert(std::uint32_t index, const StringT& other);
    KWRESULT InsertText(std::uint32_t index, const C* text, std::uint32_t maxLength = kMaxTextLength);

    // Every character found in the zero-terminated set becomes replacement;
    // a zero replacement changes nothing.
    void ReplaceAnyOf(const C* set, C replacement);

    // The string becomes its first token (leading delimiters skipped); the
    // result is the text behind the delimiter that ended it.
    StringT SplitFirst(const C* delimiters);
    // Every delimiter ends one piece; a delimiter at the very end gives an
    // empty last piece only with TrailingEmpty::Keep. A string without
    // delimiters (the empty one too) gives one element, the whole string.
    StringArrayT<C, O> Split(const C* delimiters, TrailingEmpty trailing = TrailingEmpty::Drop) const;
    std::int32_t SplitInto(StringArrayT<C, O>& array, const C* delimiters,
                           TrailingEmpty trailing = TrailingEmpty::Drop) const;

    // A negative start counts from the end.
    StringT Mid(std::int32_t start, std::int32_t count) const;
    StringT Mid(std::int32_t start) const;
    // -1 when absent.
    std::int32_t Find(const StringT& other) const;

    // -1, 0 or 1. Sensitive: ordinal by unsigned code units. Insensitive:
    // both sides lower-cased (the whole Basic Multilingual Plane for wide
    // text, ASCII for narrow text) before that.
    int Compare(const StringT& other, CaseSensitivity sensitivity = CaseSensitivity::Sensitive) const;
    bool operator==(const StringT& other) const;
    // A null text equals the empty string.
    bool operator==(const C* text) const;
    // Ordinal order of unsigned code units, without case folding or locale.
    bool operator<(const StringT& other) const;

    StringT ToUpper() const;
    StringT ToLower() const;
    void Clear();

    OtherString ToNarrow() const
        requires(sizeof(C) == 2);
    OtherString ToWide() const
        requires(sizeof(C) != 2);
    KWRESULT AssignNarrow(const char* text, std::uint32_t maxLength = kMaxTextLength)
        requires(sizeof(C) == 2);

    // Formats into one buffer per string width, shared by the process under
    // a lock. Pass outside text as an argument, never as the format.
    template <class... Args>
    static StringT Format(BasicFormatString<C, std::type_identity_t<Args>...> format, const Args&... args)
    {
        const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
        return FormatShared(format.Get(), std::span<const FormatArg>(list, sizeof...(Args)));
    }

    // Formats on the caller's stack, without a lock.
    template <class... Args>
    StringT& AssignFormat(BasicFormatString<C, std::type_identity_t<Args>...> format, const Args&... args)
    {
        const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
        return AssignFormatted(format.Get(), std::span<const FormatArg>(list, sizeof...(Args)));
    }

    // Upper-case hexadecimal, two digits a byte, or RFC 4648 Base64 with
    // padding; another mode gives the empty string.
    static StringT EncodeBytes(ByteEncoding mode, const void* data, std::uint32_t count)
        requires(sizeof(C) != 2);

private:
    friend KWRESULT ConvertWideToUtf8(NarrowString& target, const char16_t* text, std::int32_t length);
    friend KWRESULT ConvertUtf8ToWide(WideString& target, const char* text, std::int32_t length);

    static const ConstRCPtr<LIBuffer>& GetEmptyBuffer();
    static ConstRCPtr<LIBuffer> CreateBuffer(std::uint32_t characters);
    // A plain buffer holding the text; the shared empty one for no text.
    static ConstRCPtr<LIBuffer> CreatePlainBuffer(const C* text, std::uint32_t length);
    static StringT FormatShared(TextView format, std::span<const FormatArg> args);
    StringT& AssignFormatted(TextView format, std::span<const FormatArg> args);

    LIBuffer& MutableBuffer() const { return const_cast<LIBuffer&>(*mBuffer); }
    C* MutableText() const { return static_cast<C*>(mBuffer->GetData()); }
    std::uint32_t GetCapacityInCharacters() const { return mBuffer->GetSize() / sizeof(C); }
    void SetPlainText(const C* text, std::uint32_t length);
    // Replaces the text of an edited string: a locked one grows in place
    // when needed and stays locked.
    void SetText(TextView text);
    void AdoptBuffer(ConstRCPtr<LIBuffer> buffer);

    ConstRCPtr<LIBuffer> mBuffer;
};

extern template class StringT<char16_t, char>;
extern template class StringT<char, char16_t>;

} // namespace KW
