/*
 * Compares text boxes and turns them into bytes and text. Equality, ordering and GetBytes each go
 * through the same ten values, and ToString encodes what GetBytes delivers. A change to the fields
 * or their order therefore has to be made in every one of these places.
 */
#include "KWFramework/ControlBase/LookTextBox.h"

#include <cstring>

namespace KW {

namespace {

// -1, 0 or 1 over the ten values in storage order.
int CompareBoxes(const LookTextBox& a, const LookTextBox& b)
{
    const float floatsA[] = {a.xNearRelative, a.xFarRelative, a.xAlignment, a.yNearRelative, a.yFarRelative,
                             a.yAlignment};
    const float floatsB[] = {b.xNearRelative, b.xFarRelative, b.xAlignment, b.yNearRelative, b.yFarRelative,
                             b.yAlignment};
    const std::int32_t intsA[] = {a.xNearAbsolute, a.xFarAbsolute, a.yNearAbsolute, a.yFarAbsolute};
    const std::int32_t intsB[] = {b.xNearAbsolute, b.xFarAbsolute, b.yNearAbsolute, b.yFarAbsolute};
    // Storage order: float, int, float, int, float per axis.
    static constexpr struct {
        bool isFloat;
        int index;
    } kOrder[] = {{true, 0}, {false, 0}, {true, 1}, {false, 1}, {true, 2},
                  {true, 3}, {false, 2}, {true, 4}, {false, 3}, {true, 5}};
    for (const auto& field : kOrder) {
        if (field.isFloat) {
            // Two less-than tests leave 0.0 and -0.0 tied, as operator== does, although GetBytes
            // writes different bits for them.
            if (floatsA[field.index] < floatsB[field.index])
                return -1;
            if (floatsB[field.index] < floatsA[field.index])
                return 1;
        } else {
            // Compared rather than subtracted, since the difference of two extreme values could
            // overflow.
            if (intsA[field.index] != intsB[field.index])
                return intsA[field.index] < intsB[field.index] ? -1 : 1;
        }
    }
    return 0;
}

void PutLittleEndian(std::uint8_t* target, std::uint32_t value)
{
    // Shifting gives the same bytes on any host: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        target[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    // Copying the bytes reads the float's bits without breaking the aliasing rules; 1.0f gives
    // 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

bool LookTextBox::operator==(const LookTextBox& other) const
{
    return xNearRelative == other.xNearRelative && xNearAbsolute == other.xNearAbsolute &&
           xFarRelative == other.xFarRelative && xFarAbsolute == other.xFarAbsolute &&
           xAlignment == other.xAlignment && yNearRelative == other.yNearRelative &&
           yNearAbsolute == other.yNearAbsolute && yFarRelative == other.yFarRelative &&
           yFarAbsolute == other.yFarAbsolute && yAlignment == other.yAlignment;
}

bool LookTextBox::IsBefore(const LookTextBox& a, const LookTextBox& b)
{
    return CompareBoxes(a, b) < 0;
}

void LookTextBox::GetBytes(std::uint8_t (&bytes)[kByteCount]) const
{
    // Ten values of four bytes fill kByteCount exactly. Negative pixels keep their two's
    // complement form, so -1 becomes four FF bytes.
    const std::uint32_t values[] = {
        FloatBits(xNearRelative), static_cast<std::uint32_t>(xNearAbsolute), FloatBits(xFarRelative),
        static_cast<std::uint32_t>(xFarAbsolute), FloatBits(xAlignment), FloatBits(yNearRelative),
        static_cast<std::uint32_t>(yNearAbsolute), FloatBits(yFarRelative), static_cast<std::uint32_t>(yFarAbsolute),
        FloatBits(yAlignment)};
    for (int i = 0; i < 10; ++i)
        PutLittleEndian(bytes + 4 * i, values[i]);
}

WideString LookTextBox::ToString() const
{
    std::uint8_t bytes[kByteCount];
    GetBytes(bytes);
    // 40 bytes are 13 groups of three and one byte over, so the text has 56 characters and ends in
    // "==".
    return NarrowString::EncodeBytes(ByteEncoding::Base64, bytes, kByteCount).ToWide();
}

} // namespace KW
