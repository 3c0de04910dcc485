// XML skin documents may come from skin folders: the back end must take any
// bytes, as a string store or as a skins store (chosen by the first byte),
// failing cleanly, without unbounded recursion or leaks.

#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/SkinStorage/XMLSkinStorageBackend.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    KW::XmlSkinStorageBackend backend(KW::WideString(u"Fuzz"));
    if (data[0] % 2 == 0) {
        backend.ParseStringStore(data + 1, size - 1);
    } else {
        backend.ParseSkinsStore(data + 1, size - 1);
        if (KW::IsLookUnderConstruction())
            __builtin_trap(); // a load never leaves a look open
    }
    return 0;
}
