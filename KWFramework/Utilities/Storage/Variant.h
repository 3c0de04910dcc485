#pragma once

#include <cstdint>
#include <string_view>

namespace KW {

// The type codes of a variant. The numbers are part of the serialized form.
enum class VariantType : std::int32_t {
    Empty = 0,
    Bool = 1,
    Int8 = 2,
    UInt8 = 3,
    Int16 = 4,
    UInt16 = 5,
    Int32 = 6,
    UInt32 = 7,
    Float = 8,
    Double = 9,
    Int64 = 10,
    UInt64 = 11,
    // Memory that someone else owns; the variant only refers to it.
    ExternalData = 12,
    // As ExternalData, but not given out by GetDataConst.
    ExternalModifiableData = 13,
    // The variant owns the blocks of the following types.
    Blob = 14,
    // Zero-terminated UTF-8; the length counts the terminating zero.
    Text = 15,
    // A concatenation of serialized variants.
    Array = 16,
};

// One value of a small set of types: a boolean, 8- to 64-bit integers,
// floats, doubles, byte blocks, UTF-8 text and arrays of serialized
// variants. Every value reads back as any of the number types by fixed
// rules; conversions never fail.
//
// Numbers are kept little-endian in an 8-byte value field whose unused
// bytes are zero. Blocks of the owned types come from AllocateData and go
// back through FreeData; a copy always gets a block of its own. A variant
// belongs to one thread at a time.
class Variant {
public:
    Variant() = default;
    explicit Variant(std::uint32_t value);
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    virtual ~Variant();

    // Floating-point values are rounded half away from zero; a value out of
    // the target's range gives the processor's indefinite integer (the
    // lowest value of a signed 32- or 64-bit integer), cut to the width.
    virtual bool AsBool() const;
    virtual std::int8_t AsInt8() const;
    virtual std::int16_t AsInt16() const;
    virtual std::int32_t AsInt32() const;
    virtual std::int64_t AsInt64() const;
    virtual std::uint8_t AsUInt8() const;
    virtual std::uint16_t AsUInt16() const;
    virtual std::uint32_t AsUInt32() const;
    virtual std::uint64_t AsUInt64() const;
    virtual float AsFloat() const;
    virtual double AsDouble() const;

    // The value field for numbers (size 1, 2, 4 or 8), the block and its
    // length for the block types; null and size 0 otherwise.
    virtual void* GetData(std::uint32_t& size);
    // As GetData, without the modifiable-only external block and arrays.
    virtual const void* GetDataConst(std::uint32_t& size) const;
    // The zero-terminated UTF-8 text of a text variant; null otherwise.
    virtual const char* GetString() const;

    VariantType GetType() const { return mType; }
    // The byte count of the block of the block types; 0 otherwise.
    std::uint32_t GetLength() const { return mLength; }
    bool IsEmpty() const { return mType == VariantType::Empty; }

    // Each setter first frees an owned block.
    void Clear();
    void SetBool(bool value);
    void SetInt8(std::int8_t value);
    void SetUInt8(std::uint8_t value);
    void SetInt16(std::int16_t value);
    void SetUInt16(std::uint16_t value);
    void SetInt32(std::int32_t value);
    void SetUInt32(std::uint32_t value);
    void SetInt64(std::int64_t value);
    void SetUInt64(std::uint64_t value);
    void SetFloat(float value);
    void SetDouble(double value);
    // Copy the bytes (the text up to its first zero) into a block of the
    // variant's own. False, leaving the variant empty, when no block can be had.
    bool SetBlob(const void* bytes, std::uint32_t size);
    bool SetText(std::string_view utf8);
    // Refer to memory that the caller owns and keeps alive while the
    // variant, and any copy of it, refers to it.
    void SetExternalData(const void* data, std::uint32_t size);
    void SetExternalModifiableData(void* data, std::uint32_t size);

protected:
    // A zero-filled block of the given size, or null when none can be had.
    virtual void* AllocateData(std::uint32_t bytes);
    virtual void FreeData(void* block);

    static bool OwnsBlock(VariantType type) { return static_cast<std::int32_t>(type) > 13; }

    // Frees an owned block and makes the variant empty, through FreeData.
    void Release();
    // Empties the variant, then takes a new block of length bytes (a text
    // block gets one zero byte more, so that its text always ends inside
    // the block), copies count bytes into it and sets the type. False,
    // leaving the variant empty, when no block can be had.
    bool TakeBlock(VariantType type, const void* bytes, std::uint32_t count, std::uint32_t length);
    // An owned type without a block (an empty array).
    void SetBlockless(VariantType type);
    // A number type from its little-endian bytes; the rest of the value
    // field is zero.
    void SetValueBytes(VariantType type, const void* bytes, std::uint32_t width);
    // The type alone, for a block that the caller has already set up.
    void SetBlockFields(VariantType type, void* block, std::uint32_t length);

    void* GetBlock() const;

private:
    enum class Kind { None, Bool, Integer, Real, External, Blob, Text, Array };

    Kind GetKind() const;
    template <class T>
    void SetNumber(VariantType type, T value);
    void SetBlock(void* block);
    // The stored integer, sign-extended for the signed types.
    std::int64_t IntegerValue() const;
    std::uint64_t ValueBits(std::uint32_t width) const;
    double RealValue() const;
    // The first width bytes of the block, little-endian; missing bytes are 0.
    std::uint64_t BlockBits(std::uint32_t width) const;
    std::int32_t RealToInt32() const;
    std::int64_t RealToInt64() const;
    std::uint64_t RealToUInt64() const;
    std::int64_t TextLengthValue() const { return static_cast<std::int64_t>(mLength) - 1; }

    alignas(8) unsigned char mValue[8] = {};
    std::uint32_t mLength = 0;
    VariantType mType = VariantType::Empty;
};

} // namespace KW
