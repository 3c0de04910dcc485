/*
 * Forwards each settings call to a proxy that does the work, passing arguments and result codes
 * through unchanged. The one piece of logic here is the choice of the settings file's path, which
 * is static and uses no proxy. A caller normally gets that path first, hands it to Open, and uses
 * the handle it receives in the later calls.
 */
#include "KWFramework/Utilities/Storage/LIniFileManager.h"

#include "KWFramework/Utilities/Storage/CIniFileManagerProxy.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Platform/System/Path.h"
#include "Platform/System/UserFolders.h"

namespace KW {

namespace {

std::string ToUtf8(const WideString& text)
{
    NarrowString narrow;
    ConvertWideToUtf8(narrow, text.GetText(), static_cast<std::int32_t>(text.GetLength()));
    // Copies the bytes out, because narrow and the view into it end with this function.
    return std::string(narrow.GetView());
}

} // namespace

// The proxy is made here and never replaced, so the forwarding methods use it without a null test.
LIniFileManager::LIniFileManager()
    : mProxy(std::make_unique<CIniFileManagerProxy>())
{
}

// Defined here because unique_ptr needs the complete proxy type to delete it, and the header only
// declares that class.
LIniFileManager::~LIniFileManager() = default;

WideString LIniFileManager::GetSettingsFilePath(Store store, const WideString& company, const WideString& product)
{
    const Platform::PrivatePath folder = Platform::UserFolders::AppConfigFolder(ToUtf8(company), ToUtf8(product));
    // The empty text is the only sign of refusal, as no result code goes with it; test for it
    // before opening.
    if (!folder.IsUsable())
        return WideString();
    const std::string path =
        Platform::Path::Join(folder.Path(), store == Store::Application ? "AppSettings.ini" : "UserSettings.ini");
    // The configuration folder is bytes, UTF-8 or not: carried whole, so
    // that Open finds this file and no other.
    return FileNameText::FromBytes(path);
}

std::int32_t LIniFileManager::Initialize(void* context)
{
    return mProxy->Initialize(context);
}

// Takes no mode, unlike Close, where the caller decides whether changes are kept.
std::int32_t LIniFileManager::CloseAll()
{
    return mProxy->CloseAll();
}

std::int32_t LIniFileManager::Open(const WideString& path, const WideString& sectionName, const WideString& applicationName,
                                   std::int32_t& handle)
{
    return mProxy->Open(path, sectionName, applicationName, handle);
}

std::int32_t LIniFileManager::Save(std::int32_t handle)
{
    return mProxy->Save(handle);
}

// A bool leaves no room for a result code, so a false does not tell a bad handle from a missing
// key.
bool LIniFileManager::HasKey(std::int32_t handle, const WideString& key)
{
    return mProxy->HasKey(handle, key);
}

std::int32_t LIniFileManager::Close(std::int32_t handle, CloseMode mode)
{
    return mProxy->Close(handle, mode);
}

std::int32_t LIniFileManager::GetInt(std::int32_t handle, const WideString& key, std::int32_t defaultValue,
                                     std::int32_t& value)
{
    return mProxy->GetInt(handle, key, defaultValue, value);
}

std::int32_t LIniFileManager::SetInt(std::int32_t handle, const WideString& key, std::int32_t value)
{
    return mProxy->SetInt(handle, key, value);
}

std::int32_t LIniFileManager::GetString(std::int32_t handle, const WideString& key, const WideString& defaultText,
                                        WideString& text)
{
    return mProxy->GetString(handle, key, defaultText, text);
}

std::int32_t LIniFileManager::SetString(std::int32_t handle, const WideString& key, const WideString& text)
{
    return mProxy->SetString(handle, key, text);
}

std::int32_t LIniFileManager::GetEntryCount(std::int32_t handle, const WideString& key, std::int32_t& count)
{
    return mProxy->GetEntryCount(handle, key, count);
}

std::int32_t LIniFileManager::GetEntryName(std::int32_t handle, const WideString& key, std::int32_t index,
                                           WideString& name)
{
    return mProxy->GetEntryName(handle, key, index, name);
}

std::int32_t LIniFileManager::GetArrayCount(std::int32_t handle, const WideString& key, std::int32_t& count)
{
    return mProxy->GetArrayCount(handle, key, count);
}

std::int32_t LIniFileManager::SetArrayCount(std::int32_t handle, const WideString& key, std::int32_t count)
{
    return mProxy->SetArrayCount(handle, key, count);
}

// The index goes on unchecked, here and in the other indexed calls; the range test and its kFailed
// are the proxy's part.
std::int32_t LIniFileManager::GetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                             WideString& text)
{
    return mProxy->GetArrayString(handle, key, index, text);
}

std::int32_t LIniFileManager::SetArrayString(std::int32_t handle, const WideString& key, std::int32_t index,
                                             const WideString& text)
{
    return mProxy->SetArrayString(handle, key, index, text);
}

std::int32_t LIniFileManager::RemoveArrayItem(std::int32_t handle, const WideString& key, std::int32_t index)
{
    return mProxy->RemoveArrayItem(handle, key, index);
}

} // namespace KW
