/*
 * Expands printf-style formats into a caller's fixed buffer, in either text width. Both public
 * overloads share one template: a loop copies literal characters, lets FormatSpec parse what
 * follows a percent sign, takes arguments strictly in order and hands each value to a routine for
 * its kind. These routines build the text and meet in Emit, which pads it into a bounded writer.
 * The writer remembers when something did not fit; that flag ends the loop early and makes the
 * final step trim a half-written character before the terminating zero.
 */
#include "KWFramework/Utilities/Storage/TextFormatter.h"

#include "KWFramework/Utilities/Storage/FormatSpec.h"
#include "KWFramework/Utilities/Storage/UnicodeConverter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace KW {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Appends to a fixed buffer and drops what does not fit. One element is held back for the
// terminating zero, so capacity must be at least 1: with 0 the limit would wrap to the largest
// unsigned value.
template <class C>
class Writer {
public:
    Writer(C* buffer, std::uint32_t capacity) : mBuffer(buffer), mLimit(capacity - 1) {}

    bool IsTruncated() const { return mTruncated; }

    // Text that exactly fills the limit does not count as truncated; the flag is set only when a
    // further character is refused.
    void Put(C c)
    {
        if (mLength < mLimit)
            mBuffer[mLength++] = c;
        else
            mTruncated = true;
    }

    // Stops at the first refused character, so a huge width costs no more than filling the buffer.
    // A negative count writes nothing, which Emit relies on.
    void PutRepeated(C c, std::int64_t count)
    {
        for (; count > 0 && !mTruncated; --count)
            Put(c);
    }

    template <class T>
    void PutText(std::basic_string_view<T> text)
    {
        for (T c : text) {
            if (mTruncated)
                return;
            Put(static_cast<C>(c));
        }
    }

    // Ends the text with a zero. Text that was cut loses an unfinished UTF-8
    // sequence or high surrogate at its end.
    std::uint32_t Finish()
    {
        if (mTruncated)
            DropUnfinishedSequence();
        mBuffer[mLength] = C(0);
        return mLength;
    }

private:
    void DropUnfinishedSequence()
    {
        if constexpr (sizeof(C) == 2) {
            if (mLength > 0 && mBuffer[mLength - 1] >= 0xD800 && mBuffer[mLength - 1] <= 0xDBFF)
                --mLength;
        } else {
            // Steps back over at most three trailing bytes to the lead and compares how many it
            // announces with how many are there. With E2 82 left of E2 82 AC, continuation is 1
            // but the lead wants 2, so both bytes go; a complete sequence stays.
            std::uint32_t start = mLength;
            int continuation = 0;
            while (start > 0 && continuation < 3 && (static_cast<unsigned char>(mBuffer[start - 1]) & 0xC0) == 0x80) {
                --start;
                ++continuation;
            }
            if (start == 0)
                return;
            const auto lead = static_cast<unsigned char>(mBuffer[start - 1]);
            if (lead < 0xC0)
                return;
            if (UnicodeConverter::GetTrailingByteCount(lead) > continuation)
                mLength = start - 1;
        }
    }

    C* mBuffer;
    std::uint32_t mLimit;
    std::uint32_t mLength = 0;
    bool mTruncated = false;
};

// Values above U+10FFFF become the replacement character. U+20AC takes the three-byte branch and
// gives E2 82 AC. Surrogate values are encoded like any others, which ToUtf8 needs for an unpaired
// one.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF)
        cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp > 0x10FFFF)
        cp = kReplacement;
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 leaves 0xF600 here; its upper bits 0x3D and lower ten bits 0x200 give the pair
        // D83D DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Malformed UTF-8 becomes U+FFFD, one per bad byte.
std::u16string ToUtf16(std::string_view text)
{
    // One unit per input byte is enough: up to three bytes give one unit, four bytes give two, and
    // a bad byte gives one.
    std::u16string out(text.size(), u'\0');
    const char* source = text.data();
    const char* sourceEnd = source + text.size();
    char16_t* target = out.data();
    const char16_t* targetEnd = target + out.size();
    while (source < sourceEnd) {
        // The converter advances source and target and stops at the start of a bad sequence. One
        // replacement is written, one byte skipped and conversion resumed, so 41 FF 42 gives A,
        // U+FFFD, B.
        const auto result = UnicodeConverter::ConvertUTF8toUTF16(source, sourceEnd, target, targetEnd,
                                                                 UnicodeConverter::Mode::Lenient);
        if (result == UnicodeConverter::Result::Ok)
            break;
        *target++ = static_cast<char16_t>(kReplacement);
        ++source;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

// Unpaired surrogates are encoded as their own values, as the lenient
// conversion does.
std::string ToUtf8(std::u16string_view text)
{
    // Three bytes per unit cover the worst case, as a surrogate pair needs only four for its two
    // units.
    std::string out(text.size() * 3, '\0');
    const char16_t* source = text.data();
    const char16_t* sourceEnd = source + text.size();
    char* target = out.data();
    const auto result = UnicodeConverter::ConvertUTF16toUTF8(source, sourceEnd, target, target + out.size(),
                                                             UnicodeConverter::Mode::Lenient);
    out.resize(static_cast<std::size_t>(target - out.data()));
    // The converter stopped on a high surrogate in the last position and left source pointing at
    // it, so this is the one unit still to add.
    if (result == UnicodeConverter::Result::SourceExhausted)
        AppendUtf8(out, *source);
    return out;
}

template <class C>
class Formatter {
public:
    Formatter(C* buffer, std::uint32_t capacity, std::span<const FormatArg> args)
        : mWriter(buffer, capacity), mArgs(args)
    {
    }

    std::uint32_t Run(std::basic_string_view<C> format)
    {
        const C* p = format.data();
        const C* end = p + format.size();
        while (p < end && !mWriter.IsTruncated()) {
            const C c = *p++;
            if (c != C('%')) {
                mWriter.Put(c);
                continue;
            }
            FormatSpec spec;
            // If no conversion can be parsed, the percent sign is written as a literal and the
            // loop goes on from p as ordinary text.
            if (!FormatSpec::Parse(p, end, spec)) {
                mWriter.Put(c);
                continue;
            }
            if (spec.conversion == '%') {
                mWriter.Put(C('%'));
                continue;
            }
            Convert(spec);
        }
        return mWriter.Finish();
    }

private:
    const FormatArg* Next() { return mNext < mArgs.size() ? &mArgs[mNext++] : nullptr; }

    // Bounds a width or precision argument before it is narrowed to 32 bits. Unsigned values are
    // limited as unsigned, so a very large one becomes kLimit and not a negative count.
    static std::int64_t CountOf(const FormatArg& arg)
    {
        const std::int64_t limit = FormatSpec::kLimit;
        if (arg.GetKind() == FormatArg::Kind::Unsigned)
            return static_cast<std::int64_t>(std::min<std::uint64_t>(arg.GetUnsigned(), limit));
        return std::clamp<std::int64_t>(arg.GetSigned(), -limit, limit);
    }

    // Consumes arguments in the order width, precision, value. A width or precision argument of an
    // unfitting kind has no effect but is still used up, so the later ones keep their positions.
    void Convert(FormatSpec spec)
    {
        if (spec.widthFromArgument) {
            const FormatArg* arg = Next();
            if (arg != nullptr && FormatSpec::AcceptsCount(arg->GetKind())) {
                const std::int64_t width = CountOf(*arg);
                // As in C, a negative width means left alignment: -5 pads to 5 with blanks behind
                // the text.
                if (width < 0)
                    spec.leftAlign = true;
                spec.width = static_cast<std::int32_t>(width < 0 ? -width : width);
            }
        }
        if (spec.precisionFromArgument) {
            const FormatArg* arg = Next();
            if (arg != nullptr && FormatSpec::AcceptsCount(arg->GetKind())) {
                const std::int64_t precision = CountOf(*arg);
                spec.precision = precision < 0 ? FormatSpec::kNone : static_cast<std::int32_t>(precision);
            }
        }
        const FormatArg* arg = Next();
        // Nothing is written in this case, not even the padding.
        if (arg == nullptr || !spec.Accepts(arg->GetKind()))
            return;
        switch (spec.conversion) {
        case 's':
            FormatText(spec, *arg);
            break;
        case 'c':
            FormatCharacter(spec, *arg);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            FormatFloating(spec, arg->GetFloating());
            break;
        default:
            FormatInteger(spec, *arg);
            break;
        }
    }

    // Writes prefix and body padded to the width: zeros go between them,
    // blanks before them or, left-aligned, behind.
    template <class T>
    void Emit(const FormatSpec& spec, std::string_view prefix, std::basic_string_view<T> body, bool zeroFill)
    {
        // Signed arithmetic lets the padding turn negative, instead of wrapping, when the text is
        // wider than the field. For width 6, prefix "-" and body "42" it is 3, giving "-00042"
        // with zero filling.
        const std::int64_t padding = static_cast<std::int64_t>(spec.width) -
                                     static_cast<std::int64_t>(prefix.size() + body.size());
        if (spec.leftAlign) {
            mWriter.PutText(prefix);
            mWriter.PutText(body);
            mWriter.PutRepeated(C(' '), padding);
        } else if (zeroFill) {
            mWriter.PutText(prefix);
            mWriter.PutRepeated(C('0'), padding);
            mWriter.PutText(body);
        } else {
            mWriter.PutRepeated(C(' '), padding);
            mWriter.PutText(prefix);
            mWriter.PutText(body);
        }
    }

    void FormatText(const FormatSpec& spec, const FormatArg& arg)
    {
        // Owns the converted text. The view may point into it, so it must live until Emit returns;
        // text already of the output width is used without a copy.
        std::basic_string<C> converted;
        std::basic_string_view<C> text;
        if constexpr (sizeof(C) == 1) {
            if (arg.GetKind() == FormatArg::Kind::NarrowText)
                text = arg.GetNarrow();
            else
                text = converted = ToUtf8(arg.GetWide());
        } else {
            if (arg.GetKind() == FormatArg::Kind::WideText)
                text = arg.GetWide();
            else
                text = converted = ToUtf16(arg.GetNarrow());
        }
        // Applied after conversion, so precision counts units of the output width.
        if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < text.size())
            text = text.substr(0, static_cast<std::size_t>(spec.precision));
        Emit(spec, {}, text, false);
    }

    void FormatCharacter(const FormatSpec& spec, const FormatArg& arg)
    {
        std::basic_string<C> text;
        if (arg.IsNegative() || arg.GetUnsigned() == 0)
            return;
        const std::uint64_t value = arg.GetUnsigned();
        // Compared in 64 bits before narrowing, otherwise 0x100000041 would come out as the letter
        // A.
        const char32_t cp = value > 0x10FFFF ? kReplacement : static_cast<char32_t>(value);
        if constexpr (sizeof(C) == 1) {
            // A Character argument below 0x100 is passed on as one raw byte, while other values
            // are encoded as code points: 0xE9 gives the byte E9 as a Character, but C3 A9 as an
            // integer.
            if (arg.GetKind() == FormatArg::Kind::Character && value < 0x100)
                text += static_cast<char>(value);
            else
                AppendUtf8(text, cp);
        } else {
            AppendUtf16(text, cp);
        }
        Emit(spec, {}, std::basic_string_view<C>(text), false);
    }

    void FormatInteger(const FormatSpec& spec, const FormatArg& arg)
    {
        const char conversion = spec.conversion;
        const bool isSigned = conversion == 'd' || conversion == 'i';
        bool negative = false;
        std::uint64_t magnitude = 0;
        if (isSigned && arg.GetKind() == FormatArg::Kind::Signed) {
            negative = arg.IsNegative();
            // Negating in unsigned arithmetic also covers the smallest 64-bit value, whose
            // magnitude does not fit a signed 64-bit integer.
            magnitude = negative ? 0 - static_cast<std::uint64_t>(arg.GetSigned())
                                 : static_cast<std::uint64_t>(arg.GetSigned());
        } else {
            magnitude = arg.GetBits();
        }
        int base = 10;
        if (conversion == 'o')
            base = 8;
        else if (conversion == 'x' || conversion == 'X')
            base = 16;

        // Octal is the longest form, with 22 digits for 64 bits, so to_chars cannot run out of
        // room.
        char digits[32];
        std::size_t count = 0;
        if (!(spec.precision == 0 && magnitude == 0)) {
            count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), magnitude, base).ptr -
                                             digits);
            if (conversion == 'X')
                std::transform(digits, digits + count, digits, [](char c) { return c >= 'a' ? c - 32 : c; });
        }
        std::string body;
        if (spec.precision > 0 && static_cast<std::size_t>(spec.precision) > count)
            body.assign(static_cast<std::size_t>(spec.precision) - count, '0');
        // The alternate octal form needs a leading zero, added only if precision or the digits did
        // not supply one: 8 gives "010", with precision 4 it is "0010" already, and zero stays
        // "0".
        if (base == 8 && spec.alternate && (body.empty() && (count == 0 || digits[0] != '0')))
            body += '0';
        body.append(digits, count);

        std::string prefix;
        if (negative)
            prefix = "-";
        else if (isSigned && spec.plusSign)
            prefix = "+";
        else if (isSigned && spec.blankSign)
            prefix = " ";
        if (base == 16 && spec.alternate && magnitude != 0)
            prefix += conversion == 'X' ? "0X" : "0x";
        // As in C, an explicit precision turns zero padding off. 255 with %#08x has prefix "0x"
        // and body "ff", so four zeros go between them: 0x0000ff.
        Emit(spec, prefix, std::string_view(body), spec.zeroPad && spec.precision < 0);
    }

    void FormatFloating(const FormatSpec& spec, double value)
    {
        const char conversion = spec.conversion;
        int precision = spec.precision < 0 ? 6 : std::min(spec.precision, FormatSpec::kLimit);
        std::chars_format format = std::chars_format::fixed;
        if (conversion == 'e' || conversion == 'E') {
            format = std::chars_format::scientific;
        } else if (conversion == 'g' || conversion == 'G') {
            format = std::chars_format::general;
            if (precision == 0)
                precision = 1;
        }
        // Room for the longest fixed form: the largest double has 309 digits before the point,
        // besides the sign, the point and the decimals.
        std::string text(static_cast<std::size_t>(precision) + 400, '\0');
        const auto result = std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
        text.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text.data()) : 0);
        if (conversion == 'F' || conversion == 'E' || conversion == 'G')
            std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });

        std::string_view body(text);
        std::string_view prefix;
        // The sign is split off so that zero padding goes behind it: -3.14159 with %08.2f gives
        // prefix "-", body "3.14" and the result -0003.14.
        if (!body.empty() && body.front() == '-') {
            prefix = "-";
            body.remove_prefix(1);
        } else if (spec.plusSign) {
            prefix = "+";
        } else if (spec.blankSign) {
            prefix = " ";
        }
        // Infinity and NaN are padded with blanks, since zeros before them would make no number.
        Emit(spec, prefix, body, spec.zeroPad && std::isfinite(value));
    }

    Writer<C> mWriter;
    std::span<const FormatArg> mArgs;
    std::size_t mNext = 0;
};

template <class C>
std::uint32_t FormatImpl(C* buffer, std::uint32_t capacity, std::basic_string_view<C> format,
                         std::span<const FormatArg> args)
{
    // Upholds the writer's need for a capacity of at least 1; with no room for the terminating
    // zero, the buffer is not touched.
    if (buffer == nullptr || capacity == 0)
        return 0;
    return Formatter<C>(buffer, capacity, args).Run(format);
}

} // namespace

std::uint32_t TextFormatter::Format(char* buffer, std::uint32_t capacity, std::string_view format,
                                    std::span<const FormatArg> args)
{
    return FormatImpl(buffer, capacity, format, args);
}

std::uint32_t TextFormatter::Format(char16_t* buffer, std::uint32_t capacity, std::u16string_view format,
                                    std::span<const FormatArg> args)
{
    return FormatImpl(buffer, capacity, format, args);
}

} // namespace KW
