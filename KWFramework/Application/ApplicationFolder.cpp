#include "KWFramework/Application/ApplicationFolder.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "Platform/System/Process.h"

namespace KW {

WideString GetApplicationFolder(std::int32_t folderId)
{
    if (folderId != 0)
        ThrowOutOfRange("Out of Range : Unknown Path ID. : " KW_WHERE("KW::GetApplicationFolder"));
    WideString folder;
    folder.AssignNarrow(Platform::Process::ExecutableFolder().c_str());
    return folder;
}

} // namespace KW
