#include "KWFramework/Application/StartupValues.h"

#include "KWFramework/Utilities/Storage/StringT.h"

#include <atomic>

namespace KW {

namespace {

std::atomic<std::uint32_t> gStartupLocale{0x0409};

} // namespace

std::uint32_t GetStartupLocale()
{
    return gStartupLocale.load();
}

void SetStartupLocale(std::uint32_t locale)
{
    gStartupLocale.store(locale);
}

const char16_t* GetWindowClassName()
{
    // The middle part is this literal text; it is not looked up anywhere.
    static const WideString name =
        WideString(u"Vantor") + WideString(u"_") + WideString(u"DEVICE_FAMILY_NAME_String") + WideString(u"_Tidewell");
    return name.GetText();
}

} // namespace KW
