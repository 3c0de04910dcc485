#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/System/DebugLog.h"

namespace KW {

JsonSkinStorageBackend::~JsonSkinStorageBackend() = default;

void JsonSkinStorageBackend::SetLocation(const WideString& location)
{
    const std::u16string_view text = location.GetView();
    mLocation = WideString(text.substr(0, text.find(u'\0')));
}

KWRESULT JsonSkinStorageBackend::LoadApplicationDescriptor(RCPtr<LApplicationDescriptor>& descriptor,
                                                           const WideString& name)
{
    ControlSkinMap controlSkins;
    JsonLoadError error;
    const KWRESULT result = LoadApplicationJson(mLocation, name, descriptor, controlSkins, &error);
    mControlSkinCache = std::move(controlSkins);
    if (Failed(result)) {
        mLastLoadError = std::move(error);
        std::ostream& log = DebugLog::GetInstance().GetNarrowStream();
        log << "The application description could not be loaded: " << mLastLoadError.ToString() << std::endl;
    } else {
        mLastLoadError = JsonLoadError();
    }
    return result;
}

// Item files lie below the skin source root, which no program sets.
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
