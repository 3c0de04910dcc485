/*
 * Answers as a store with nothing in it: both loads and the image path lookup fail with E_FAIL,
 * while listing the image names succeeds with an empty array.
 */
#include "KWFramework/ControlBase/SkinStorage/XmlSkinStorageBackend.h"

#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"

namespace KW {

XmlSkinStorageBackend::~XmlSkinStorageBackend() = default;

KWRESULT XmlSkinStorageBackend::LoadStringStores(const WideString&, const WideString&, std::uint32_t)
{
    return E_FAIL;
}

KWRESULT XmlSkinStorageBackend::LoadResource(const WideString&)
{
    return E_FAIL;
}

KWRESULT XmlSkinStorageBackend::GetImageNames(StringArray& names)
{
    names.RemoveAll();
    return S_OK;
}

KWRESULT XmlSkinStorageBackend::GetImageFilePath(WideString& path, const WideString&)
{
    // Cleared before failing, so a reused string does not keep an earlier path.
    path.Clear();
    return E_FAIL;
}

} // namespace KW
