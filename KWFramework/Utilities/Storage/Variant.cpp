/*
 * Keeps one typed value in a fixed field and converts it on request. Setters run Release first,
 * then write a number's bytes or a block's address into mValue; mType and mLength tell how to read
 * them back. The conversions reduce the type to a Kind, read through IntegerValue, RealValue or
 * BlockBits, and narrow the result. mType alone decides whether the field is freed as a pointer,
 * so it must always match the stored bytes. Block memory goes through the virtual AllocateData and
 * FreeData, which lets a derived class supply its own storage.
 */
#include "KWFramework/Utilities/Storage/Variant.h"

#include <cstring>
#include <limits>
#include <new>

namespace KW {

namespace {

// Powers of two are exact as doubles, so the range checks compare against the true limits; 2^63 -
// 1 would round up to 2^63.
constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

double RoundHalfAway(double value)
{
    return value < 0 ? value - 0.5 : value + 0.5;
}

// Truncation toward zero; out of range (NaN included) gives the lowest
// value, as the processor's conversion does.
std::int32_t TruncateToInt32(double value)
{
    // Casting an out-of-range double is undefined in C++, so the range is tested first. The
    // excluded lower bound lies one below the lowest value because -2147483648.9 still truncates
    // to -2147483648.
    if (value > -kTwoTo31 - 1.0 && value < kTwoTo31)
        return static_cast<std::int32_t>(value);
    return std::numeric_limits<std::int32_t>::min();
}

std::int64_t TruncateToInt64(double value)
{
    // The next double below -2^63 is 2048 lower, so there is no fraction to allow for as in the
    // 32-bit case and the bound is the limit itself.
    if (value >= -kTwoTo63 && value < kTwoTo63)
        return static_cast<std::int64_t>(value);
    return std::numeric_limits<std::int64_t>::min();
}

std::uint64_t TruncateToUInt64(double value)
{
    // A signed conversion cannot hold this half of the range, so the value is converted relative
    // to 2^63 and the top bit is added back.
    if (value >= kTwoTo63 && value < kTwoTo64)
        return static_cast<std::uint64_t>(value - kTwoTo63) + (std::uint64_t{1} << 63);
    // Negative values wrap here: -3.0 gives 2^64 - 3. NaN and values from 2^64 up give 2^63, the
    // bits of the lowest signed value.
    return static_cast<std::uint64_t>(TruncateToInt64(value));
}

} // namespace

Variant::Variant(std::uint32_t value)
{
    SetUInt32(value);
}

// The member initializers make the variant empty first, so the assignment has no block to free.
// During this constructor AllocateData resolves to this class's version even inside a derived
// object, so a derived class with its own storage must assign in its own constructor.
Variant::Variant(const Variant& other)
{
    *this = other;
}

// A failed allocation is not reported: the variant is then empty, which a caller can tell only by
// comparing the types.
Variant& Variant::operator=(const Variant& other)
{
    // Without this test Release would free the very block that is about to be copied.
    if (this == &other)
        return *this;
    Release();
    if (OwnsBlock(other.mType)) {
        // An owned type without a block (an empty array or text) stays
        // without one: the source's address must never be shared.
        if (other.mLength == 0 || other.GetBlock() == nullptr)
            SetBlockless(other.mType);
        else
            TakeBlock(other.mType, other.GetBlock(), other.mLength, other.mLength);
        return *this;
    }
    // For an external block this copies the address, so both variants then refer to the same
    // memory.
    std::memcpy(mValue, other.mValue, sizeof(mValue));
    mLength = other.mLength;
    mType = other.mType;
    return *this;
}

// A virtual call would no longer reach a derived class here. One with its own storage must call
// Release in its own destructor, which sets the type to Empty so that nothing is freed a second
// time.
Variant::~Variant()
{
    if (OwnsBlock(mType))
        Variant::FreeData(GetBlock());
}

void* Variant::AllocateData(std::uint32_t bytes)
{
    // The trailing parentheses zero-fill the block, which gives a text its terminating zero in
    // TakeBlock. The nothrow form makes a failure come back as null.
    return new (std::nothrow) unsigned char[bytes]();
}

void Variant::FreeData(void* block)
{
    delete[] static_cast<unsigned char*>(block);
}

void Variant::Release()
{
    // The block goes first, because its address is read from the field that the next step clears.
    if (OwnsBlock(mType))
        FreeData(GetBlock());
    // Clearing all 8 bytes lets the setters write just their own width.
    std::memset(mValue, 0, sizeof(mValue));
    mLength = 0;
    mType = VariantType::Empty;
}

void Variant::Clear()
{
    Release();
}

// The source bytes must not lie in this variant's own block, which is released before the copy.
bool Variant::TakeBlock(VariantType type, const void* bytes, std::uint32_t count, std::uint32_t length)
{
    Release();
    const std::uint32_t extra = type == VariantType::Text ? 1 : 0;
    // The first test keeps length + extra from wrapping to 0. A null source is accepted only when
    // there is nothing to copy, as for an empty text.
    if (length > std::numeric_limits<std::uint32_t>::max() - extra || count > length ||
        (bytes == nullptr && count != 0))
        return false;
    void* block = AllocateData(length + extra);
    if (block == nullptr)
        return false;
    if (count != 0)
        std::memcpy(block, bytes, count);
    SetBlockFields(type, block, length);
    return true;
}

void Variant::SetBlockless(VariantType type)
{
    Release();
    mType = type;
}

void Variant::SetValueBytes(VariantType type, const void* bytes, std::uint32_t width)
{
    Release();
    // A width above 8 is cut to the size of the field.
    std::memcpy(mValue, bytes, width < sizeof(mValue) ? width : sizeof(mValue));
    mType = type;
}

// Frees nothing, so the previous block must already be released. With an owned type the variant
// takes the block over and later passes it to FreeData.
void Variant::SetBlockFields(VariantType type, void* block, std::uint32_t length)
{
    SetBlock(block);
    mLength = length;
    mType = type;
}

void Variant::SetBlock(void* block)
{
    std::memset(mValue, 0, sizeof(mValue));
    std::memcpy(mValue, &block, sizeof(block));
}

void* Variant::GetBlock() const
{
    // The address is copied bytewise because the field is a byte array. It has a meaning only for
    // the block types; callers check the type or kind first.
    void* block = nullptr;
    std::memcpy(&block, mValue, sizeof(block));
    return block;
}

// T may be at most 8 bytes wide. The bytes are stored in host order while ValueBits takes the
// first as the lowest, so the two agree on a little-endian host.
template <class T>
void Variant::SetNumber(VariantType type, T value)
{
    Release();
    std::memcpy(mValue, &value, sizeof(value));
    mType = type;
}

void Variant::SetBool(bool value)
{
    SetNumber<std::uint8_t>(VariantType::Bool, value ? 1 : 0);
}

void Variant::SetInt8(std::int8_t value)
{
    SetNumber(VariantType::Int8, value);
}

void Variant::SetUInt8(std::uint8_t value)
{
    SetNumber(VariantType::UInt8, value);
}

void Variant::SetInt16(std::int16_t value)
{
    SetNumber(VariantType::Int16, value);
}

void Variant::SetUInt16(std::uint16_t value)
{
    SetNumber(VariantType::UInt16, value);
}

void Variant::SetInt32(std::int32_t value)
{
    SetNumber(VariantType::Int32, value);
}

void Variant::SetUInt32(std::uint32_t value)
{
    SetNumber(VariantType::UInt32, value);
}

void Variant::SetInt64(std::int64_t value)
{
    SetNumber(VariantType::Int64, value);
}

void Variant::SetUInt64(std::uint64_t value)
{
    SetNumber(VariantType::UInt64, value);
}

void Variant::SetFloat(float value)
{
    SetNumber(VariantType::Float, value);
}

void Variant::SetDouble(double value)
{
    SetNumber(VariantType::Double, value);
}

bool Variant::SetBlob(const void* bytes, std::uint32_t size)
{
    // An empty blob needs no memory, so this case cannot fail and bytes may be null.
    if (size == 0) {
        SetBlockless(VariantType::Blob);
        return true;
    }
    return TakeBlock(VariantType::Blob, bytes, size, size);
}

bool Variant::SetText(std::string_view utf8)
{
    const std::size_t end = utf8.find('\0');
    const std::size_t count = end == std::string_view::npos ? utf8.size() : end;
    // The stored length counts the terminating zero, so a count of 2^32 - 1 would wrap it to 0.
    if (count >= std::numeric_limits<std::uint32_t>::max()) {
        Release();
        return false;
    }
    const auto length = static_cast<std::uint32_t>(count);
    // For "abc" count is 3, the length is 4 and the block has 5 bytes. An empty text still gets a
    // block, with length 1.
    return TakeBlock(VariantType::Text, utf8.data(), length, length + 1);
}

void Variant::SetExternalData(const void* data, std::uint32_t size)
{
    Release();
    // The type is not an owned one, so a later Release drops the address without freeing the
    // memory.
    SetBlockFields(VariantType::ExternalData, const_cast<void*>(data), size);
}

void Variant::SetExternalModifiableData(void* data, std::uint32_t size)
{
    Release();
    SetBlockFields(VariantType::ExternalModifiableData, data, size);
}

Variant::Kind Variant::GetKind() const
{
    switch (mType) {
    case VariantType::Bool:
        return Kind::Bool;
    case VariantType::Int8:
    case VariantType::UInt8:
    case VariantType::Int16:
    case VariantType::UInt16:
    case VariantType::Int32:
    case VariantType::UInt32:
    case VariantType::Int64:
    case VariantType::UInt64:
        return Kind::Integer;
    case VariantType::Float:
    case VariantType::Double:
        return Kind::Real;
    case VariantType::ExternalData:
    case VariantType::ExternalModifiableData:
        return Kind::External;
    case VariantType::Blob:
        return Kind::Blob;
    case VariantType::Text:
        return Kind::Text;
    case VariantType::Array:
        return Kind::Array;
    // Empty and codes outside the enumeration land here and convert to 0 or false.
    default:
        return Kind::None;
    }
}

std::uint64_t Variant::ValueBits(std::uint32_t width) const
{
    std::uint64_t bits = 0;
    // Builds the number from the lowest byte up: 0x2C, 0x01 gives 0x2C + 0x100 = 300.
    for (std::uint32_t i = 0; i < width && i < sizeof(mValue); ++i)
        bits |= static_cast<std::uint64_t>(mValue[i]) << (8 * i);
    return bits;
}

std::int64_t Variant::IntegerValue() const
{
    switch (mType) {
    // The cast to the type's own width restores the sign: an Int8 holding 0xFF gives -1, not 255.
    case VariantType::Int8:
        return static_cast<std::int8_t>(ValueBits(1));
    case VariantType::Int16:
        return static_cast<std::int16_t>(ValueBits(2));
    case VariantType::Int32:
        return static_cast<std::int32_t>(ValueBits(4));
    // The unused bytes are zero, so reading all 8 leaves the smaller types unchanged. A UInt64
    // from 2^63 up turns negative here, which matters when the result is converted to floating
    // point.
    case VariantType::UInt8:
    case VariantType::UInt16:
    case VariantType::UInt32:
    case VariantType::Int64:
    case VariantType::UInt64:
        return static_cast<std::int64_t>(ValueBits(8));
    default:
        return 0;
    }
}

double Variant::RealValue() const
{
    if (mType == VariantType::Float) {
        float value;
        std::memcpy(&value, mValue, sizeof(value));
        return value;
    }
    // Every type but Float is read as a double, so callers make sure of Kind::Real first.
    double value;
    std::memcpy(&value, mValue, sizeof(value));
    return value;
}

std::uint64_t Variant::BlockBits(std::uint32_t width) const
{
    const auto* block = static_cast<const unsigned char*>(GetBlock());
    if (block == nullptr)
        return 0;
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; i < width && i < mLength; ++i)
        bits |= static_cast<std::uint64_t>(block[i]) << (8 * i);
    return bits;
}

std::int32_t Variant::RealToInt32() const
{
    return TruncateToInt32(RoundHalfAway(RealValue()));
}

// The 64-bit conversions of a float add the half in single precision.
std::int64_t Variant::RealToInt64() const
{
    // At 8388609.0f the sum 8388609.5 does not fit single precision and rounds to 8388610, which
    // becomes the result; RealToInt32 adds the half as a double and gives 8388609.
    if (mType == VariantType::Float) {
        const auto value = static_cast<float>(RealValue());
        return TruncateToInt64(value < 0 ? value - 0.5f : value + 0.5f);
    }
    return TruncateToInt64(RoundHalfAway(RealValue()));
}

std::uint64_t Variant::RealToUInt64() const
{
    if (mType == VariantType::Float) {
        const auto value = static_cast<float>(RealValue());
        return TruncateToUInt64(value < 0 ? value - 0.5f : value + 0.5f);
    }
    return TruncateToUInt64(RoundHalfAway(RealValue()));
}

bool Variant::AsBool() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0;
    case Kind::Integer:
        return ValueBits(8) != 0;
    case Kind::Real:
        // Nothing is rounded: 0.3 is true although AsInt32 gives 0 for it, and NaN is true as
        // well.
        return RealValue() != 0;
    case Kind::External:
        return GetBlock() != nullptr;
    case Kind::Blob:
    case Kind::Array:
        return mLength != 0;
    case Kind::Text:
        // An empty text has length 1 because of its zero, and is false.
        return mLength > 1;
    case Kind::None:
        break;
    }
    return false;
}

std::int8_t Variant::AsInt8() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1 : 0;
    case Kind::Integer:
        return static_cast<std::int8_t>(IntegerValue());
    case Kind::Real:
        // Narrowing keeps the low 8 bits: 300.0 becomes 300, which is 0x12C, and gives 44.
        return static_cast<std::int8_t>(RealToInt32());
    case Kind::External:
    case Kind::Blob:
        return static_cast<std::int8_t>(BlockBits(1));
    case Kind::Text:
        // A text counts as its length without the zero, so "abc" gives 3 whatever it says.
        return static_cast<std::int8_t>(TextLengthValue());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

std::int16_t Variant::AsInt16() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1 : 0;
    case Kind::Integer:
        return static_cast<std::int16_t>(IntegerValue());
    case Kind::Real:
        return static_cast<std::int16_t>(RealToInt32());
    case Kind::External:
    case Kind::Blob:
        return static_cast<std::int16_t>(BlockBits(2));
    case Kind::Text:
        return static_cast<std::int16_t>(TextLengthValue());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

std::int32_t Variant::AsInt32() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1 : 0;
    case Kind::Integer:
        return static_cast<std::int32_t>(IntegerValue());
    case Kind::Real:
        return RealToInt32();
    case Kind::External:
    case Kind::Blob:
        return static_cast<std::int32_t>(BlockBits(4));
    case Kind::Text:
        return static_cast<std::int32_t>(TextLengthValue());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

std::int64_t Variant::AsInt64() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1 : 0;
    case Kind::Integer:
        return IntegerValue();
    case Kind::Real:
        return RealToInt64();
    case Kind::External:
    case Kind::Blob:
        return static_cast<std::int64_t>(BlockBits(8));
    case Kind::Text:
        return TextLengthValue();
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

std::uint8_t Variant::AsUInt8() const
{
    // The detour loses nothing: 200 becomes -56 in AsInt8 and 200 again here. The call is virtual,
    // so an override of AsInt8 takes effect.
    return static_cast<std::uint8_t>(AsInt8());
}

// Unlike the other conversions, a signed 8-bit value is not sign-extended:
// the low 16 bits of the value field are taken as they are.
std::uint16_t Variant::AsUInt16() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1 : 0;
    case Kind::Integer:
        // An Int8 holding -1 gives 255 here, while AsUInt32 gives 4294967295.
        return static_cast<std::uint16_t>(ValueBits(2));
    case Kind::Real:
        return static_cast<std::uint16_t>(RealToInt32());
    case Kind::External:
    case Kind::Blob:
        return static_cast<std::uint16_t>(BlockBits(2));
    case Kind::Text:
        return static_cast<std::uint16_t>(TextLengthValue());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

std::uint32_t Variant::AsUInt32() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1 : 0;
    case Kind::Integer:
        return static_cast<std::uint32_t>(IntegerValue());
    case Kind::Real:
        // The 64-bit step lets 3000000000.0 come through, where RealToInt32 would give its lowest
        // value.
        return static_cast<std::uint32_t>(TruncateToInt64(RoundHalfAway(RealValue())));
    case Kind::External:
    case Kind::Blob:
        return static_cast<std::uint32_t>(BlockBits(4));
    case Kind::Text:
        return static_cast<std::uint32_t>(TextLengthValue());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

std::uint64_t Variant::AsUInt64() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1 : 0;
    case Kind::Integer:
        return static_cast<std::uint64_t>(IntegerValue());
    case Kind::Real:
        return RealToUInt64();
    case Kind::External:
    case Kind::Blob:
        return BlockBits(8);
    case Kind::Text:
        return static_cast<std::uint64_t>(TextLengthValue());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

float Variant::AsFloat() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1.0f : 0.0f;
    case Kind::Integer:
        // IntegerValue would turn 2^64 - 1 into -1, so this type is converted from its unsigned
        // bits.
        if (mType == VariantType::UInt64)
            return static_cast<float>(ValueBits(8));
        return static_cast<float>(IntegerValue());
    case Kind::Real:
        return static_cast<float>(RealValue());
    case Kind::External:
    case Kind::Blob:
    case Kind::Text:
        return static_cast<float>(AsInt32());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

double Variant::AsDouble() const
{
    switch (GetKind()) {
    case Kind::Bool:
        return mValue[0] != 0 ? 1.0 : 0.0;
    case Kind::Integer:
        if (mType == VariantType::UInt64)
            return static_cast<double>(ValueBits(8));
        return static_cast<double>(IntegerValue());
    case Kind::Real:
        return RealValue();
    case Kind::External:
    case Kind::Blob:
    case Kind::Text:
        // Takes up to 8 bytes of a block as an integer where AsFloat takes 4, so the two can
        // differ for the same blob.
        return static_cast<double>(AsInt64());
    case Kind::Array:
    case Kind::None:
        break;
    }
    return 0;
}

void* Variant::GetData(std::uint32_t& size)
{
    // For numbers the pointer leads into the variant itself, so it is valid only as long as the
    // variant, and the next setter changes what it shows.
    switch (mType) {
    case VariantType::Bool:
    case VariantType::Int8:
    case VariantType::UInt8:
        size = 1;
        return mValue;
    case VariantType::Int16:
    case VariantType::UInt16:
        size = 2;
        return mValue;
    case VariantType::Int32:
    case VariantType::UInt32:
    case VariantType::Float:
        size = 4;
        return mValue;
    case VariantType::Double:
    case VariantType::Int64:
    case VariantType::UInt64:
        size = 8;
        return mValue;
    case VariantType::ExternalData:
    case VariantType::ExternalModifiableData:
    case VariantType::Blob:
    case VariantType::Text:
    case VariantType::Array:
        size = GetBlock() != nullptr ? mLength : 0;
        return GetBlock();
    default:
        size = 0;
        return nullptr;
    }
}

const void* Variant::GetDataConst(std::uint32_t& size) const
{
    if (mType == VariantType::ExternalModifiableData || mType == VariantType::Array) {
        size = 0;
        return nullptr;
    }
    // The qualified call stays with this class's GetData even when a derived class overrides it.
    // The cast only lets a const variant reach it; the result is const again.
    return const_cast<Variant*>(this)->Variant::GetData(size);
}

const char* Variant::GetString() const
{
    // A text without a block gives null too.
    return mType == VariantType::Text ? static_cast<const char*>(GetBlock()) : nullptr;
}

} // namespace KW
