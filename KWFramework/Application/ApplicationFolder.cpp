/*
 * Maps a folder number to a path in one switch, taking byte paths from the platform layer and
 * widening them on the way out. Numbers 2 and 3 differ only in their base folder.
 */
#include "KWFramework/Application/ApplicationFolder.h"

#include "KWFramework/Application/Version.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Platform/System/Process.h"
#include "Platform/System/UserFolders.h"

#include <string>

namespace KW {

namespace {

// Folders are bytes, and a folder whose name is not UTF-8 stays whole.
WideString Wide(const std::string& text)
{
    return FileNameText::FromBytes(text);
}

std::string Narrow(const WideString& text)
{
    // Copies the bytes while the temporary from ToNarrow still exists; a bare pointer into it
    // could not be returned.
    return std::string(text.ToNarrow().GetText());
}

} // namespace

WideString GetApplicationFolder(std::int32_t folderId)
{
    const Version version;
    switch (folderId) {
    case 0:
        return Wide(Platform::Process::ExecutableFolder());
    case 1:
        return WideString(u"::");
    case 2:
    case 3:
        return Wide(Platform::UserFolders::AppFolder(
            folderId == 2 ? Platform::UserFolders::Base::Config : Platform::UserFolders::Base::Data,
            Narrow(version.GetCompanyName()), Narrow(version.GetProductName())));
    case 4:
        return Wide(Platform::UserFolders::Documents());
    default:
        // This call has to throw, as no return statement follows it.
        ThrowOutOfRange("Out of Range : Unknown Path ID. : " KW_WHERE("KW::GetApplicationFolder"));
    }
}

} // namespace KW
