/*
 * Turns a captured bootloader message into a reference-counted record. Decode lets
 * DecodeBootloaderAnswer unpack and check the message, then FromAnswer picks the value's Variant
 * type by answer code. HasUInt32Value depends on that type, so the two must change together.
 */
#include "Panel/Engine/LProtoBootloaderMidiMessagePayloadData.h"

#include "KWFramework/Utilities/Storage/StringT.h"
#include "KWFramework/Utilities/Storage/VariantEx.h"
#include "Panel/Engine/BootloaderMessages.h"

namespace KW {

RCPtr<LProtoBootloaderMidiMessagePayloadData> LProtoBootloaderMidiMessagePayloadData::Create(std::uint32_t code,
                                                                                           std::uint32_t key)
{
    return RCPtr<LProtoBootloaderMidiMessagePayloadData>(new LProtoBootloaderMidiMessagePayloadData(code, key));
}

ConstRCPtr<LProtoBootloaderMidiMessagePayloadData> LProtoBootloaderMidiMessagePayloadData::FromAnswer(
    const BootloaderAnswerFields& answer)
{
    switch (answer.code) {
    case static_cast<std::uint32_t>(BootloaderAnswerCode::Start): {
        RCPtr<LProtoBootloaderMidiMessagePayloadData> payload = Create(answer.code, 0);
        // Keeps only the low 8 bits, so a value of 0x102 is stored as 2; the answer's key is
        // dropped for 0.
        payload->GetValue().SetUInt8(static_cast<std::uint8_t>(answer.value));
        return payload;
    }
    case static_cast<std::uint32_t>(BootloaderAnswerCode::Value):
    case static_cast<std::uint32_t>(BootloaderAnswerCode::Negative):
    case static_cast<std::uint32_t>(BootloaderAnswerCode::Region): {
        RCPtr<LProtoBootloaderMidiMessagePayloadData> payload = Create(answer.code, answer.key);
        payload->GetValue().SetUInt32(answer.value);
        return payload;
    }
    default:
        return nullptr;
    }
}

KWRESULT LProtoBootloaderMidiMessagePayloadData::Decode(std::span<const std::uint8_t> message,
                                                        ConstRCPtr<LProtoBootloaderMidiMessagePayloadData>& payload)
{
    // Cleared first, so a failed decode never leaves the caller an earlier record.
    payload = nullptr;
    BootloaderAnswerFields answer;
    if (Failed(DecodeBootloaderAnswer(message, answer)))
        return E_FAIL;
    payload = FromAnswer(answer);
    // S_FALSE also counts as success, so callers must test the record before using it.
    return payload ? S_OK : S_FALSE;
}

bool LProtoBootloaderMidiMessagePayloadData::HasUInt32Value(std::uint32_t expected) const
{
    // The type is tested first: a start answer holding 8-bit 5 doesn't match an expected 5.
    return mValue.GetType() == VariantType::UInt32 && mValue.AsUInt32() == expected;
}

WideString LProtoBootloaderMidiMessagePayloadData::ToString() const
{
    const WideString value = VariantEx(mValue).ToString();
    return WideString::Format(u"answer 0x%02X, value %s, key %u", mCode, value, mKey);
}

} // namespace KW
