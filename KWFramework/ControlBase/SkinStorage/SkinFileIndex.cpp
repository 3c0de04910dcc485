/*
 * Finds the skin file that best matches a skin name and a list of suffixes, working from folder
 * listings held in memory. FindSkinFile turns a class name into two candidate folders and hands
 * them to FindBestSkinFile, which asks Listing for each folder and scores the files filed under
 * the case-folded skin name. Listing fills mFolders on the first request for a folder and answers
 * from it afterwards. The order of the folders decides only between files of equal score.
 */
#include "KWFramework/ControlBase/SkinStorage/SkinFileIndex.h"

#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionWriter.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/Utilities/Storage/CaseMapping.h"
#include "KWFramework/Utilities/Storage/File.h"

#include <algorithm>
#include <string_view>

namespace KW {
namespace {

// Requested suffixes beyond this many are ignored: the score is 32-bit.
constexpr std::uint32_t kMaxScoredSuffixes = 31;

} // namespace

const SkinFileIndex::Folder& SkinFileIndex::Listing(const WideString& folderPath)
{
    const auto found = mFolders.find(folderPath);
    if (found != mFolders.end())
        return found->second;
    // The entry is created before the disk is read, so a folder that yields nothing is remembered
    // as empty and not listed again. References into a std::map survive later insertions, which
    // keeps the returned one valid.
    Folder& folder = mFolders[folderPath];
    StringArray paths;
    if (File::ListDirectory(folderPath, WideString(u"*.skn"), paths) <= 0)
        return folder;
    const std::u16string_view ending = SkinPathNames::kSkinDotExtension;
    const std::u16string_view separator = SkinPathNames::kSuffixSeparator;
    for (std::uint32_t i = 0; i < paths.GetCount(); ++i) {
        const WideString fileName = File::ExtractFileName(paths.GetAt(i));
        const std::u16string_view name = fileName.GetView();
        // A skin name holds no "--", so it can only end where the first
        // "--" begins, or one unit later when a third "-" follows; or
        // before the extension when the name has no suffixes.
        std::size_t ends[3];
        std::size_t endCount = 0;
        const std::size_t first = name.find(separator);
        // In "a---b.skn" the separator is found at 1 and again at 2, so the file is filed under
        // both "a" and "a-".
        if (first != std::u16string_view::npos) {
            ends[endCount++] = first;
            if (name.substr(first + 1).starts_with(separator))
                ends[endCount++] = first + 1;
        }
        if (name.ends_with(ending) && (first == std::u16string_view::npos || name.size() - ending.size() < first))
            ends[endCount++] = name.size() - ending.size();
        if (endCount == 0)
            continue;
        const std::uint32_t index = folder.paths.GetCount();
        // Both arrays must grow together: one index in filesBySkin serves for the path and for the
        // file name.
        folder.paths.Add(paths.GetAt(i));
        folder.fileNames.Add(fileName);
        for (std::size_t e = 0; e < endCount; ++e) {
            // A name that starts with the separator or the extension leaves no skin name to file
            // it under.
            if (ends[e] > 0)
                folder.filesBySkin[CaseMapping::ToLower(name.substr(0, ends[e]))].push_back(index);
        }
    }
    return folder;
}

WideString SkinFileIndex::FindSkinFile(const WideString& className, const WideString& skinName, StringArray& suffixes)
{
    // The files carry the names as a save writes them.
    const WideString folderName = MakeSafeFileName(className);
    StringArray folders;
    // With no skin folder, or a class name that is not a single path level, the list stays empty
    // and the search returns an empty string.
    if (SkinUtils::SkinFolderExists() && SkinUtils::IsSinglePathLevel(folderName)) {
        const WideString separator(SkinPathNames::kPathSeparator);
        // The application folder goes first, so it wins over the shared one when scores are equal.
        folders.Add(SkinUtils::GetAppSkinsFolder() + separator + folderName);
        folders.Add(SkinUtils::GetSharedSkinsFolder() + separator + folderName);
    }
    return FindBestSkinFile(MakeSafeFileName(skinName), suffixes, folders);
}

WideString SkinFileIndex::FindBestSkinFile(const WideString& skinName, StringArray& suffixes,
                                           const StringArray& folders)
{
    if (skinName.IsEmpty() || skinName.Find(WideString(SkinPathNames::kSuffixSeparator)) >= 0)
        return WideString();
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (std::uint32_t i = suffixes.GetCount(); i > 0; --i) {
        if (suffixes.GetAt(i - 1).IsEmpty())
            suffixes.RemoveRange(i - 1, 1);
    }
    const std::uint32_t requested = std::min(suffixes.GetCount(), kMaxScoredSuffixes);
    // The score of a file that carries every requested suffix: 7 for three suffixes, 0 for none.
    const std::int64_t full = (std::int64_t{1} << requested) - 1;
    const std::u16string key = CaseMapping::ToLower(skinName.GetView());

    // Files rank by score, then folder order, then whether the skin name
    // stands in the file name in its own case, then listing order: of
    // Case.skn and case.skn in one folder, the skin "case" is read from
    // case.skn, whichever is listed first.
    WideString best;
    std::int64_t bestScore = -1;
    std::uint32_t bestFolder = 0;
    bool bestExact = false;
    for (std::uint32_t f = 0; f < folders.GetCount(); ++f) {
        const Folder& folder = Listing(folders.GetAt(f));
        const auto candidates = folder.filesBySkin.find(key);
        if (candidates == folder.filesBySkin.end())
            continue;
        for (const std::uint32_t i : candidates->second) {
            const WideString& fileName = folder.fileNames.GetAt(i);
            WideString base;
            StringArray fileSuffixes;
            if (!SkinUtils::SplitSkinFileName(fileName, base, fileSuffixes) || fileSuffixes.GetCount() > requested)
                continue;
            std::int64_t score = 0;
            for (std::uint32_t s = 0; s < fileSuffixes.GetCount() && score >= 0; ++s) {
                std::int64_t bit = -1;
                // The first requested suffix gets the highest bit, so it outweighs all later ones
                // together. With A, B and C requested, a file with A alone scores 4 and one with B
                // and C scores 3. A file suffix that was not requested rules the file out.
                for (std::uint32_t r = 0; r < requested; ++r) {
                    if (fileSuffixes.GetAt(s).Compare(suffixes.GetAt(r), CaseSensitivity::Insensitive) == 0) {
                        bit = requested - 1 - r;
                        break;
                    }
                }
                score = bit < 0 ? -1 : (score | (std::int64_t{1} << bit));
            }
            if (score < 0)
                continue;
            // The key already matched without regard to case, so this prefix test tells only
            // whether the case matches too.
            const bool exact = fileName.GetView().starts_with(skinName.GetView());
            if (score > bestScore || (score == bestScore && f == bestFolder && exact && !bestExact)) {
                best = folder.paths.GetAt(i);
                bestScore = score;
                bestFolder = f;
                bestExact = exact;
                // No later file can score higher, and an equal one would not replace an exact
                // match.
                if (score == full && exact)
                    return best;
            }
        }
    }
    return best;
}

} // namespace KW
