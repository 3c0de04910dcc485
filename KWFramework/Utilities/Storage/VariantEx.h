#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/IStringable.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "KWFramework/Utilities/Storage/LIBuffer.h"
#include "KWFramework/Utilities/Storage/StringT.h"
#include "KWFramework/Utilities/Storage/Variant.h"

#include <cstdint>
#include <string>

namespace KW {

// A Variant whose blocks live in reference-counted buffers, with text
// forms, numbers read from text, and the serialized form that registry
// byte values carry (arrays of variants included).
//
// Serialized variant, all numbers little-endian: total length in bytes
// (these 12 header bytes included), numbering (0 the first numbering of
// type codes, 1 the current one), type code, then total length - 12 value
// bytes. An array's value is a concatenation of serialized variants.
class VariantEx : public Variant, public IStringable {
public:
    // Nested arrays deeper than this show as "array(N): ..." in the
    // display text, so that outside data cannot make it grow without bound.
    static constexpr std::int32_t kMaxDisplayDepth = 32;

    VariantEx() = default;
    explicit VariantEx(std::uint32_t value);
    VariantEx(const VariantEx& other);
    explicit VariantEx(const Variant& other);
    VariantEx& operator=(const VariantEx& other);
    VariantEx& operator=(const Variant& other);
    ~VariantEx() override;

    // Text is parsed, without regard to the locale: "True" in any case is
    // true; the integers read leading blanks, a sign and decimal digits (no
    // digits give 0, too large a value the nearest limit) and are cut to the
    // width; the unsigned 64-bit reading wraps a negative value as unsigned
    // arithmetic does; the floating-point readings take C-locale notation.
    bool AsBool() const override;
    std::int8_t AsInt8() const override;
    std::int16_t AsInt16() const override;
    std::int32_t AsInt32() const override;
    std::int64_t AsInt64() const override;
    std::uint8_t AsUInt8() const override;
    std::uint16_t AsUInt16() const override;
    std::uint32_t AsUInt32() const override;
    std::uint64_t AsUInt64() const override;
    float AsFloat() const override;
    double AsDouble() const override;

    // The text form of ToString (-1), except that arrays list their
    // elements, one a line, each indented by two more blanks per level:
    // "array(2):\n  [0] 1 (0x00000001)\n  [1] 2 (0x00000002)".
    virtual WideString ToDisplayString(std::int32_t indent) const;
    // "<empty>", "true"/"false", numbers in decimal and hexadecimal, the
    // text itself; the indent is used only by arrays.
    WideString ToString(std::int32_t indent) const;
    WideString ToString() const override { return ToString(-1); }

    // Copies the whole buffer, UTF-8 text with its terminating zero, as a
    // text variant whose length is the buffer's size. Returns the new type
    // (Empty when no copy could be made).
    VariantType SetTextFromBuffer(const ConstRCPtr<LIBuffer>& buffer);
    // Reads one serialized variant of size bytes at most. S_OK when the
    // variant now holds the serialized type; E_FAIL for a malformed value,
    // which leaves the variant unchanged, or, once the value has been
    // found well framed, empty (a serialized external block comes back as
    // a blob, also with E_FAIL).
    KWRESULT SetFromSerialized(const void* bytes, std::uint32_t size);

    // The elements of an array variant; 0 and nothing for other types. An
    // element that cannot be read is an empty variant.
    std::uint32_t GetArrayCount() const;
    Array<VariantEx> GetArrayElements() const;

    // The buffer that holds the block of a blob, text or array; null otherwise.
    const ConstRCPtr<LIBuffer>& GetBlob() const { return mBlob; }

protected:
    void* AllocateData(std::uint32_t bytes) override;
    // Releases the blob, whatever the address.
    void FreeData(void* block) override;

private:
    WideString GetText() const;
    void AppendDisplayText(std::u16string& out, std::int32_t indent, std::int32_t depth) const;

    ConstRCPtr<LIBuffer> mBlob;
};

} // namespace KW
