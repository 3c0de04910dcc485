/*
 * Connects the storage calls of the control factory to the code that reads and writes the JSON
 * files, and keeps what the caller may ask for afterwards. SetLocation has to come first, since
 * the description is both loaded from and saved to the stored location. A load or save replaces
 * the outcome of the one before it, so a reason must be fetched before the next call of that kind.
 * Requests for single items go to the item file store, and an exception during a save ends here as
 * E_FAIL with a text.
 */
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"

#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/ControlBase/SkinStorage/StringTableHeader.h"

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"

namespace KW {

JsonSkinStorageBackend::~JsonSkinStorageBackend() = default;

void JsonSkinStorageBackend::SetLocation(const WideString& location)
{
    const std::u16string_view text = location.GetView();
    // Without a NUL, find gives npos and substr keeps the whole text; "skins", NUL, "old" is kept
    // as "skins".
    mLocation = WideString(text.substr(0, text.find(u'\0')));
    mItemFiles.SetLocation(mLocation);
}

KWRESULT JsonSkinStorageBackend::LoadApplicationDescriptor(RCPtr<LApplicationDescriptor>& descriptor,
                                                           const WideString& name)
{
    // Filled by the load and moved into the cache only once it has returned, so the old cache
    // stays whole while the load runs.
    ControlSkinMap controlSkins;
    JsonLoadError error;
    const KWRESULT result = LoadApplicationJson(mLocation, name, descriptor, controlSkins, &error);
    mControlSkinCache = std::move(controlSkins);
    // Why the load failed is the caller's to tell (GetLastLoadError), once:
    // the start-up's error, or the factory when other stores stand in.
    mLastLoadError = Failed(result) ? std::move(error) : JsonLoadError();
    return result;
}

KWRESULT JsonSkinStorageBackend::LoadLook(RCPtr<LLookDescriptorBase>& look, const WideString& name)
{
    // The result is S_OK even when there is no such item, so the caller has to test the pointer.
    // The other two item loaders work the same way.
    look = mItemFiles.LoadLook(name);
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::LoadNonClientList(RCPtr<LNonClientList>& list, const WideString& name)
{
    list = mItemFiles.LoadNonClientList(name);
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::LoadPart(RCPtr<LVisualPartDescriptor>& part, const WideString& name)
{
    part = mItemFiles.LoadPart(name);
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetLookNames(StringArray& names)
{
    SkinItemFileStore::GetLookNames(names);
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetNonClientListNames(StringArray& names)
{
    SkinItemFileStore::GetNonClientListNames(names);
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetPartNames(StringArray& names)
{
    SkinItemFileStore::GetPartNames(names);
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetImageNames(StringArray& names)
{
    SkinItemFileStore::GetImageNames(names);
    return S_OK;
}

KWRESULT JsonSkinStorageBackend::GetImageFilePath(WideString& path, const WideString& imageName)
{
    path = SkinItemFileStore::GetImageFilePath(imageName);
    // Unlike the item loaders, this reports a missing result as a failure: an empty path becomes
    // E_FAIL.
    return path.IsEmpty() ? E_FAIL : S_OK;
}

KWRESULT JsonSkinStorageBackend::SaveApplicationDescriptor(const RCPtr<LApplicationDescriptor>& descriptor,
                                                           const WideString& name)
{
    // Both are cleared before any check, so a refusal below is never shown with notes left from an
    // earlier save.
    mLastSaveRefusal.clear();
    mLastSaveKeptAside.clear();
    try {
        // Only a skin source folder is written: never the program's
        // resources, never a folder given while the root is empty.
        if (!SkinUtils::SkinFolderExists() || mLocation.IsEmpty() || mLocation.GetView().starts_with(u"::")) {
            mLastSaveRefusal = "No skin folder is set: only a program started on its skin sources can save them.";
            return E_FAIL;
        }
        // The description's files and the string-id header are replaced
        // together or not at all.
        std::vector<PendingJsonFile> files;
        BuildApplicationDescriptorFiles(descriptor, mLocation, name, 1, files);
        PendingJsonFile header;
        const bool headerChanged = MakeStringTableHeaderFile(descriptor, header);
        if (headerChanged)
            files.push_back(std::move(header));
        WritePendingJsonFiles(files, &mLastSaveKeptAside);
        // Reached only when the write did not throw, so a failed save is never noted as saved.
        NoteSkinFilesSaved(descriptor, mLocation, files);
        return headerChanged ? 0 : 1;
    } catch (const JsonSaveRefused& refused) {
        mLastSaveRefusal = refused.what();
        return E_FAIL;
    } catch (const JsonSaveFailed& failed) {
        // Stored as it stands, not through NoteSaveFailure: a failed write may have left files
        // changed, and that function adds that nothing was saved.
        mLastSaveRefusal = failed.what();
        return E_FAIL;
    } catch (const std::exception& error) {
        // A description the writer has no text for fails before any file
        // is written.
        NoteSaveFailure(error.what());
        return E_FAIL;
    } catch (...) {
        NoteSaveFailure(nullptr);
        return E_FAIL;
    }
}

void JsonSkinStorageBackend::NoteSaveFailure(const char* reason) noexcept
{
    // Out of memory, the save still fails, without a word rather than with
    // an exception.
    try {
        mLastSaveRefusal = reason != nullptr
                               ? std::string("The description could not be written out (") + reason + ")."
                               : std::string("The save stopped at an unknown error.");
        mLastSaveRefusal += " Nothing was saved: every file is as it was.";
    } catch (...) {
        // Clearing needs no memory, so noexcept holds, and no half-built message is left behind.
        mLastSaveRefusal.clear();
    }
}

} // namespace KW
