/*
 * Extends Variant with blocks kept in a buffer object, text that converts by its content, readable
 * output and the reading of serialized values. mBlob owns the current block while the base class's
 * field holds its address, so both must change together, through AllocateData, FreeData or
 * SetTextFromBuffer. Text passes through GetText into the parsers of the unnamed namespace.
 * SetFromSerialized keeps an array as one undivided block; GetArrayElements and AppendDisplayText
 * step through it with WalkArray and call SetFromSerialized again for the elements.
 */
#include "KWFramework/Utilities/Storage/VariantEx.h"

#include "KWFramework/Utilities/Storage/LBufferT.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale.h>
#include <string_view>

namespace KW {

namespace {

// The kind of buffer that strings hold: blocks grow with 128 bytes of slack.
using VariantBuffer = LBufferT<1, 128>;

// A header is three little-endian 32-bit numbers: the total length with the header included, the
// numbering, and the type code.
constexpr std::uint32_t kHeaderLength = 12;
// The numbering decides what a code means: code 2 is Int32 in the first numbering and Int8 in the
// current one.
constexpr std::uint32_t kNumberingFirst = 0;
constexpr std::uint32_t kNumberingCurrent = 1;

// The first numbering of type codes, by old code.
constexpr VariantType kFirstNumbering[] = {
    VariantType::Empty,  VariantType::Bool,         VariantType::Int32,
    VariantType::Int64,  VariantType::Float,        VariantType::Double,
    VariantType::ExternalData, VariantType::ExternalModifiableData, VariantType::Blob,
    VariantType::Text,   VariantType::Array,
};

// Reading byte by byte works at any alignment, which array elements need because their lengths
// need not be multiples of 4. The casts come before the shifts so that a high top byte does not
// shift into a sign bit.
std::uint32_t ReadLittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A result of 0 marks the types without a fixed width.
std::uint32_t ValueWidth(VariantType type)
{
    switch (type) {
    case VariantType::Bool:
    case VariantType::Int8:
    case VariantType::UInt8:
        return 1;
    case VariantType::Int16:
    case VariantType::UInt16:
        return 2;
    case VariantType::Int32:
    case VariantType::UInt32:
    case VariantType::Float:
        return 4;
    case VariantType::Double:
    case VariantType::Int64:
    case VariantType::UInt64:
        return 8;
    default:
        return 0;
    }
}

// Visits the offset of each element of an array value. The walk counts an
// element while 4 bytes of its length lie inside the block (its value may
// run short); a length below a header's 12 bytes ends the value, so the
// walk always advances and never leaves the block.
template <class Visit>
void WalkArray(const unsigned char* block, std::uint32_t length, Visit visit)
{
    if (block == nullptr)
        return;
    // 64 bits keep the sum from wrapping when an element claims a length near 2^32; the walk then
    // simply ends.
    std::uint64_t offset = 0;
    // Elements of 16 and 13 bytes in a block of 29 are visited at offsets 0 and 16; offset 29 ends
    // the walk.
    while (offset + 4 < length) {
        const std::uint32_t elementLength = ReadLittleEndian32(block + offset);
        if (elementLength < kHeaderLength)
            return;
        visit(static_cast<std::uint32_t>(offset));
        offset += elementLength;
    }
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Leading blanks, an optional sign, decimal digits. Returns the magnitude
// (saturated at the largest 64-bit value) and whether it was negative.
std::uint64_t ReadDecimal(std::u16string_view text, bool& negative, bool& overflow)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    negative = false;
    overflow = false;
    // One sign at most is taken, so "--5" stops at the second sign and reads as 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - u'0');
        // Tests before multiplying, since the product itself could wrap. After 1844674407370955161
        // a digit 5 still fits and gives the largest value, while a 6 exceeds the quotient and
        // saturates.
        if (magnitude > (kMax - digit) / 10) {
            overflow = true;
            magnitude = kMax;
        } else if (!overflow) {
            magnitude = magnitude * 10 + digit;
        }
    }
    return magnitude;
}

// A signed decimal reading saturated at the given limits.
std::int64_t ParseSigned(std::u16string_view text, std::int64_t lowest, std::int64_t highest)
{
    bool negative = false;
    bool overflow = false;
    const std::uint64_t magnitude = ReadDecimal(text, negative, overflow);
    if (negative) {
        // The magnitude of the lowest value, computed unsigned because its negation does not fit
        // the signed type: 2^63 for 64 bits, 2^31 for 32.
        const std::uint64_t limit = std::uint64_t(0) - static_cast<std::uint64_t>(lowest);
        // Reaching the limit returns lowest directly, so the negation only sees magnitudes that
        // fit. The overflow flag is not needed, because a saturated magnitude exceeds either
        // limit.
        return magnitude >= limit ? lowest : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude >= static_cast<std::uint64_t>(highest) ? highest : static_cast<std::int64_t>(magnitude);
}

std::uint64_t ParseUnsigned(std::u16string_view text)
{
    bool negative = false;
    bool overflow = false;
    const std::uint64_t magnitude = ReadDecimal(text, negative, overflow);
    // Overflow wins over the sign, so a negative number that is too large also gives the maximum.
    // Otherwise a minus sign wraps: "-1" gives 18446744073709551615.
    if (overflow)
        return std::numeric_limits<std::uint64_t>::max();
    return negative ? std::uint64_t(0) - magnitude : magnitude;
}

double ParseReal(std::u16string_view text)
{
    // A number is written in ASCII: the text is cut at the first other character.
    std::string narrow;
    for (const char16_t c : text) {
        if (c == 0 || c >= 0x80)
            break;
        narrow.push_back(static_cast<char>(c));
    }
    // Created once, on first use, and kept for the life of the process. The "C" locale fixes the
    // decimal point as a period, whatever locale the process has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr))
        return 0;
    // Parsing stops at the first character that does not fit, so "1.5kg" gives 1.5, and text
    // without a number gives 0.
    return strtod_l(narrow.c_str(), nullptr, cLocale);
}

} // namespace

VariantEx::VariantEx(std::uint32_t value) : Variant(value) {}

// The base is built empty instead of from other: inside the base constructor the virtual
// AllocateData would still be the base's, and the block would not end up in mBlob.
VariantEx::VariantEx(const VariantEx& other) : Variant(), IStringable()
{
    *this = other;
}

VariantEx::VariantEx(const Variant& other)
{
    *this = other;
}

VariantEx& VariantEx::operator=(const VariantEx& other)
{
    Variant::operator=(other);
    return *this;
}

// The base assignment calls this class's AllocateData, so a block that a plain Variant allocated
// is copied into a buffer of this object.
VariantEx& VariantEx::operator=(const Variant& other)
{
    Variant::operator=(other);
    return *this;
}

VariantEx::~VariantEx()
{
    // Must happen here. The base destructor would otherwise apply delete[] to memory that belongs
    // to the buffer; after Release it finds the type Empty and frees nothing.
    Release();
}

// The exception becomes null because TakeBlock tests for null. Assigning mBlob replaces its former
// buffer, so one variant holds one block at a time.
void* VariantEx::AllocateData(std::uint32_t bytes)
{
    try {
        mBlob = VariantBuffer::Create(bytes, 0, ZeroFill::Yes);
    } catch (...) {
        mBlob = nullptr;
        return nullptr;
    }
    return mBlob->GetData();
}

// The address is not needed, as mBlob is what holds the memory. The base's field still shows the
// old address until Release clears it.
void VariantEx::FreeData(void* /*block*/)
{
    mBlob = nullptr;
}

WideString VariantEx::GetText() const
{
    const char* text = GetString();
    if (text == nullptr)
        return WideString();
    // The length may count a terminating zero or, after SetTextFromBuffer, bytes behind one, so
    // the text ends at the first zero within it.
    const std::size_t length = ::strnlen(text, GetLength());
    WideString wide;
    if (length != 0)
        ConvertUtf8ToWide(wide, text, static_cast<std::int32_t>(length));
    return wide;
}

bool VariantEx::AsBool() const
{
    if (GetType() != VariantType::Text)
        return Variant::AsBool();
    // Only the word itself counts, in any case: "TRUE" is true, while "1" and "yes" are false.
    return GetText().Compare(WideString(u"True"), CaseSensitivity::Insensitive) == 0;
}

std::int8_t VariantEx::AsInt8() const
{
    // Text is first saturated to 32 bits and then cut: "300" gives 44, and "3000000000" becomes
    // 2147483647 and gives -1.
    return GetType() == VariantType::Text ? static_cast<std::int8_t>(AsInt32()) : Variant::AsInt8();
}

std::int16_t VariantEx::AsInt16() const
{
    return GetType() == VariantType::Text ? static_cast<std::int16_t>(AsInt32()) : Variant::AsInt16();
}

std::int32_t VariantEx::AsInt32() const
{
    if (GetType() != VariantType::Text)
        return Variant::AsInt32();
    // The digits are read as 64 bits and then limited, so "3000000000" gives 2147483647 and
    // "-3000000000" gives -2147483648.
    return static_cast<std::int32_t>(ParseSigned(GetText().GetView(), std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

std::int64_t VariantEx::AsInt64() const
{
    if (GetType() != VariantType::Text)
        return Variant::AsInt64();
    return ParseSigned(GetText().GetView(), std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max());
}

std::uint8_t VariantEx::AsUInt8() const
{
    return static_cast<std::uint8_t>(AsInt8());
}

std::uint16_t VariantEx::AsUInt16() const
{
    return GetType() == VariantType::Text ? static_cast<std::uint16_t>(AsInt32()) : Variant::AsUInt16();
}

std::uint32_t VariantEx::AsUInt32() const
{
    // AsInt32 would stop at 2147483647; by way of 64 bits "4294967295" comes through whole. Larger
    // numbers keep their low 32 bits, so "4294967296" gives 0.
    return GetType() == VariantType::Text ? static_cast<std::uint32_t>(AsInt64()) : Variant::AsUInt32();
}

std::uint64_t VariantEx::AsUInt64() const
{
    return GetType() == VariantType::Text ? ParseUnsigned(GetText().GetView()) : Variant::AsUInt64();
}

float VariantEx::AsFloat() const
{
    return GetType() == VariantType::Text ? static_cast<float>(ParseReal(GetText().GetView())) : Variant::AsFloat();
}

double VariantEx::AsDouble() const
{
    return GetType() == VariantType::Text ? ParseReal(GetText().GetView()) : Variant::AsDouble();
}

WideString VariantEx::ToString(std::int32_t indent) const
{
    switch (GetType()) {
    case VariantType::Empty:
        return WideString(u"<empty>");
    case VariantType::Bool:
        return WideString(Variant::AsBool() ? u"true" : u"false");
    // The value is widened with its sign before formatting, so for -1 the hexadecimal field
    // receives 0xFFFFFFFF, not 0xFF.
    case VariantType::Int8: {
        const std::int32_t value = AsInt32();
        return WideString::Format(u"%d (0x%02X)", value, value);
    }
    case VariantType::UInt8: {
        const std::uint32_t value = AsUInt32();
        return WideString::Format(u"%u (0x%02X)", value, value);
    }
    case VariantType::Int16: {
        const std::int32_t value = AsInt32();
        return WideString::Format(u"%d (0x%04X)", value, value);
    }
    case VariantType::UInt16: {
        const std::uint32_t value = AsUInt32();
        return WideString::Format(u"%u (0x%04X)", value, value);
    }
    case VariantType::Int32: {
        const std::int32_t value = AsInt32();
        return WideString::Format(u"%d (0x%08X)", value, value);
    }
    case VariantType::UInt32: {
        const std::uint32_t value = AsUInt32();
        return WideString::Format(u"%u (0x%08X)", value, value);
    }
    case VariantType::Float:
        return WideString::Format(u"%f", static_cast<double>(AsFloat()));
    case VariantType::Double:
        return WideString::Format(u"%lf", AsDouble());
    case VariantType::Int64: {
        const std::int64_t value = AsInt64();
        return WideString::Format(u"%lld (0x%llX)", value, value);
    }
    case VariantType::UInt64:
        return WideString::Format(u"%llX", AsUInt64());
    // Shows the address of the block, not its content, so equal blobs print differently.
    case VariantType::ExternalData:
    case VariantType::ExternalModifiableData:
    case VariantType::Blob:
        return WideString::Format(u"%llX", static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(GetBlock())));
    case VariantType::Text:
        return GetText();
    case VariantType::Array:
        // Only arrays use the indent; a negative one counts as 0.
        return ToDisplayString(indent < 0 ? 0 : indent);
    }
    return WideString();
}

WideString VariantEx::ToDisplayString(std::int32_t indent) const
{
    std::u16string text;
    AppendDisplayText(text, indent, 0);
    return WideString(std::u16string_view(text));
}

// Arrays are handled by recursion here and other types by ToString, so ToString never starts a
// second array display. The whole tree is appended to one string.
void VariantEx::AppendDisplayText(std::u16string& out, std::int32_t indent, std::int32_t depth) const
{
    if (GetType() != VariantType::Array) {
        out += ToString(-1).GetView();
        return;
    }
    // Counting uses the same walk as the listing below, so the number announced matches the lines
    // that follow.
    const std::uint32_t count = GetArrayCount();
    if (count == 0) {
        out += u"<empty array>";
        return;
    }
    out += WideString::Format(u"array(%u):", count).GetView();
    // Limits the recursion, since the nesting comes from the data. A deeper array still shows its
    // count.
    if (depth >= kMaxDisplayDepth) {
        out += u" ...";
        return;
    }
    std::u16string prefix;
    for (std::int32_t i = 0; i < indent; ++i)
        prefix += u"  ";
    const auto* block = static_cast<const unsigned char*>(GetBlock());
    const std::uint32_t length = GetLength();
    std::uint32_t index = 0;
    WalkArray(block, length, [&](std::uint32_t offset) {
        // Each visit starts from an empty variant, so an element whose header is cut off is listed
        // as "<empty>" and the later indexes stay right.
        VariantEx element;
        if (offset + kHeaderLength <= length)
            element.SetFromSerialized(block + offset, length - offset);
        out += u"\n";
        out += prefix;
        out += u"  [";
        out += WideString(index++, -1).GetView();
        out += u"] ";
        element.AppendDisplayText(out, indent + 1, depth + 1);
    });
}

// Nothing is cached: each call walks the whole block, so a loop should keep the result.
std::uint32_t VariantEx::GetArrayCount() const
{
    if (GetType() != VariantType::Array)
        return 0;
    std::uint32_t count = 0;
    WalkArray(static_cast<const unsigned char*>(GetBlock()), GetLength(), [&](std::uint32_t) { ++count; });
    return count;
}

Array<VariantEx> VariantEx::GetArrayElements() const
{
    Array<VariantEx> elements;
    if (GetType() != VariantType::Array)
        return elements;
    const auto* block = static_cast<const unsigned char*>(GetBlock());
    const std::uint32_t length = GetLength();
    WalkArray(block, length, [&](std::uint32_t offset) {
        // An element with a cut-off header is added as an empty variant, which keeps positions in
        // step with GetArrayCount. Elements copy their bytes out of the block and do not depend on
        // this variant afterwards.
        VariantEx element;
        if (offset + kHeaderLength <= length)
            element.SetFromSerialized(block + offset, length - offset);
        elements.Add(element);
    });
    return elements;
}

VariantType VariantEx::SetTextFromBuffer(const ConstRCPtr<LIBuffer>& buffer)
{
    Release();
    // A size of 2^32 - 1 would wrap size + 1 to 0. As with a null buffer, the variant stays empty
    // and Empty is returned.
    if (!buffer || buffer->GetSize() == std::numeric_limits<std::uint32_t>::max())
        return GetType();
    const std::uint32_t size = buffer->GetSize();
    // One zero byte more than the buffer holds, so that the text ends
    // inside the block even when the buffer lacks its terminating zero.
    ConstRCPtr<LIBuffer> copy;
    try {
        copy = buffer->CreateRangeCopy(size + 1, 0);
    } catch (...) {
        return GetType();
    }
    // mBlob must hold the copy before its address is stored. The length stays that of the source
    // buffer and leaves out the added byte.
    mBlob = copy;
    SetBlockFields(VariantType::Text, mBlob->GetData(), size);
    return GetType();
}

KWRESULT VariantEx::SetFromSerialized(const void* data, std::uint32_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr || size < kHeaderLength)
        return E_FAIL;
    const std::uint32_t total = ReadLittleEndian32(bytes);
    const std::uint32_t numbering = ReadLittleEndian32(bytes + 4);
    const std::uint32_t code = ReadLittleEndian32(bytes + 8);
    // The input may be longer than the value, and the rest is ignored; callers walking an array
    // pass everything up to the end of the block. Up to the Clear below, a rejected input leaves
    // the present value untouched.
    if (size < total || total < kHeaderLength)
        return E_FAIL;

    VariantType type;
    if (numbering == kNumberingCurrent && code <= static_cast<std::uint32_t>(VariantType::Array))
        type = static_cast<VariantType>(code);
    else if (numbering == kNumberingFirst && code < std::size(kFirstNumbering))
        type = kFirstNumbering[code];
    else
        return E_FAIL;

    // A header alone is complete only for an empty variant or an empty array; even an empty text
    // needs at least one byte of value.
    if (total == kHeaderLength) {
        if (type == VariantType::Empty) {
            Clear();
            return S_OK;
        }
        if (type == VariantType::Array) {
            SetBlockless(VariantType::Array);
            return S_OK;
        }
        return E_FAIL;
    }
    if (type == VariantType::Empty)
        return E_FAIL;

    // The input must not lie in this variant's own block, which is released here. The array walks
    // keep to this by reading into a separate element.
    Clear();
    const unsigned char* value = bytes + kHeaderLength;
    const std::uint32_t valueLength = total - kHeaderLength;
    switch (type) {
    case VariantType::Text: {
        // Works with or without the terminating zero: "ab" with its zero and "ab" alone both give
        // count 2 and length 3. Bytes behind the first zero are dropped.
        const auto count = static_cast<std::uint32_t>(::strnlen(reinterpret_cast<const char*>(value), valueLength));
        TakeBlock(VariantType::Text, value, count, count + 1);
        break;
    }
    case VariantType::ExternalData:
    case VariantType::ExternalModifiableData:
    case VariantType::Blob:
        TakeBlock(VariantType::Blob, value, valueLength, valueLength);
        break;
    // The elements are not checked here; faults in them show only when the array is walked.
    case VariantType::Array:
        TakeBlock(VariantType::Array, value, valueLength, valueLength);
        break;
    default:
        // The width must match exactly, so an Int32 needs a total of 16. With any other total the
        // variant stays empty and the result is E_FAIL.
        if (valueLength == ValueWidth(type))
            SetValueBytes(type, value, valueLength);
        break;
    }
    return GetType() == type ? S_OK : E_FAIL;
}

} // namespace KW
