#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"

namespace KW {

KWRESULT JsonSkinStorageBackend::LoadApplicationDescriptor(RCPtr<LApplicationDescriptor>&, const WideString&)
{
    return E_FAIL;
}

KWRESULT JsonSkinStorageBackend::LoadLook(RCPtr<LLookDescriptorBase>& look, const WideString&)
{
    look = nullptr;
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::LoadNonClientList(RCPtr<LNonClientList>& list, const WideString&)
{
    list = nullptr;
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::LoadPart(RCPtr<LVisualPartDescriptor>& part, const WideString&)
{
    part = nullptr;
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetLookNames(StringArray& names)
{
    names.RemoveAll();
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetNonClientListNames(StringArray& names)
{
    names.RemoveAll();
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetPartNames(StringArray& names)
{
    names.RemoveAll();
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetImageNames(StringArray& names)
{
    names.RemoveAll();
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetImageFilePath(WideString& path, const WideString&)
{
    path.Clear();
    return E_FAIL;
}

KWRESULT JsonSkinStorageBackend::SaveApplicationDescriptor(const RCPtr<LApplicationDescriptor>&, const WideString&)
{
    return E_FAIL;
}

} // namespace KW
