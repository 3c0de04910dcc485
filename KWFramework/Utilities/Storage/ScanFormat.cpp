/*
 * Forwards the variable arguments to vsscanf through a va_list and returns that function's field
 * count unchanged.
 */
#include "KWFramework/Utilities/Storage/ScanFormat.h"

#include <cstdarg>
#include <cstdio>

namespace KW {

int ScanFormat(const char* text, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = std::vsscanf(text, format, arguments);
    va_end(arguments);
    return result;
}

} // namespace KW
