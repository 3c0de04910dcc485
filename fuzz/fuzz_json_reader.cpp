// Application descriptions may come from skin folders: the reader must take
// any bytes, failing cleanly, without unbounded recursion or leaks.

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KW::RCPtr<KW::LApplicationDescriptor> descriptor;
    KW::ControlSkinMap controlSkins;
    KW::JsonLoadError error;
    const KW::KWRESULT result = KW::LoadApplicationJsonFromBytes(KW::WideString(u"::"), KW::WideString(u"fuzz.dsc"),
                                                                 data, size, descriptor, controlSkins, &error);
    if (KW::Failed(result) && error.message.empty())
        __builtin_trap(); // a failed load always says why
    return 0;
}
