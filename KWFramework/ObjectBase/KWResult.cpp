/*
 * Writes a result code as hexadecimal text, collecting the digits lowest first and appending them
 * in reverse.
 */
#include "KWFramework/ObjectBase/KWResult.h"

namespace KW {

std::string FormatResultCode(KWRESULT result)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Unsigned, so shifting a failure code brings in zeros and eight digits suffice.
    auto value = static_cast<std::uint32_t>(result);
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = kDigits[value & 0xFu];
        value >>= 4;
    } while (value != 0);

    std::string text = "KWRESULT = ";
    while (count > 0)
        text += reversed[--count];
    return text;
}

} // namespace KW
