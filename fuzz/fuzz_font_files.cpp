// Scans arbitrary bytes as a font file (a face or a collection): the scan
// must add nothing or well-formed records without crashing, leaking,
// allocating from untrusted counts or reading outside the bytes.
#include "KWFramework/Renderer/FontRenderer/LFontFileInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KW::LFontFileInfo::Clear();
    KW::LFontFileInfo::ScanFile(u"fuzz.ttc", size, [data, size](std::uint64_t offset, void* buffer, std::size_t count) {
        if (offset > size || count > size - offset)
            std::abort(); // the scan checks every range against the size first
        std::copy_n(data + offset, count, static_cast<std::uint8_t*>(buffer));
        return true;
    });
    for (int i = 0; i < KW::LFontFileInfo::GetRecordCount(); ++i)
        if (KW::LFontFileInfo::GetRecord(i)->GetFamily().IsEmpty())
            std::abort();
    KW::LFontFileInfo::Clear();
    return 0;
}
