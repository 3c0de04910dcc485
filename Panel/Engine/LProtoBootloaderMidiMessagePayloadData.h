#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/Variant.h"
#include "Panel/Engine/BootloaderAnswerFields.h"

#include <cstdint>
#include <span>

namespace KW {

// One decoded bootloader answer: its code (0x81 to 0x84), its value and,
// for a region answer, the key. The value is an unsigned 8-bit Variant for
// the start answer (the device's region count) and an unsigned 32-bit one
// for the value, negative and region answers (for the region answer the
// region index).
//
// It is made on the MIDI pool's worker and handed to the update worker
// through the protocol object's answer gate; it is not changed once handed over.
class LProtoBootloaderMidiMessagePayloadData : public virtual LRefCountedObject {
public:
    // An answer with an empty value, which the decoder then sets.
    static RCPtr<LProtoBootloaderMidiMessagePayloadData> Create(std::uint32_t code, std::uint32_t key);

    // The record of decoded answer fields; null for the hello answer, which
    // carries nothing to store, and for a code that is not an answer.
    static ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> FromAnswer(const BootloaderAnswerFields& answer);

    // Decodes a captured bootloader answer. S_OK with the record; S_FALSE
    // without one for the hello answer; E_FAIL, without one, for anything
    // that is not a bootloader answer with a listed code.
    static KWRESULT Decode(std::span<const std::uint8_t> message,
                           ConstRCPtr<LProtoBootloaderMidiMessagePayloadData>& payload);

    std::uint32_t GetCode() const { return mCode; }
    const Variant& GetValue() const { return mValue; }
    Variant& GetValue() { return mValue; }
    // Only a region answer has a key.
    std::uint32_t GetKey() const { return mKey; }

    // Whether the value is an unsigned 32-bit Variant equal to expected, as
    // the answers to data packets and region checks are compared.
    bool HasUInt32Value(std::uint32_t expected) const;

    // "answer 0x81, value 4660 (0x00001234), key 0", for logs.
    StringT<char16_t, char> ToString() const override;

private:
    LProtoBootloaderMidiMessagePayloadData(std::uint32_t code, std::uint32_t key) : mCode(code), mKey(key) {}

    std::uint32_t mCode;
    Variant mValue;
    std::uint32_t mKey;
};

} // namespace KW
