#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/GlobalMemoryBlock.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KW {

// Skin bytes come from a file or from a resource embedded in the program. A
// path that begins with "::" names a resource: the rest of the path upper
// cased, with '.' and ' ' turned into '_' ("::My Image.png" is MY_IMAGE_PNG);
// any other path names a file.
//
// Reads are bounded: only regular files of at most kMaxFileOrResourceSize
// bytes are read, checked before anything is allocated. A folder, FIFO or
// device fails at once, and so does a file whose size changes while it is
// read. Every failure, an allocation too, is E_FAIL; the destination's
// contents are then unspecified.
inline constexpr std::size_t kMaxFileOrResourceSize = 16u * 1024u * 1024u;

// The resource of that name and type (both upper-cased by the framework's
// case mapping, never the locale's) in the program's table. The bytes live
// as long as the process. E_FAIL for a missing or empty resource.
KWRESULT LoadModuleResource(const WideString& name, const WideString& type, const std::uint8_t*& data,
                            std::uint32_t& size);

// The resource name of a "::" path; the empty text for any other path.
WideString GetResourceNameFromPath(const WideString& path);

// The whole file or resource into bytes. On failure, when why is given, it
// says why in a few words: "no such file", "not a regular file", "larger
// than 16 MiB", "permission denied", "changed while it was read", "no such
// resource", ...
KWRESULT LoadFileOrResource(const WideString& path, const WideString& type, std::vector<std::uint8_t>& bytes,
                            std::string* why = nullptr);

// The same into the block, which keeps its previous bytes when the failure
// comes before any allocation and is left empty after a failed read.
KWRESULT LoadBitmapFileOrResource(const WideString& path, const WideString& type, GlobalMemoryBlock& block);

// Test seam: called once a file's size has been taken and its buffer made,
// before the first byte is read, so that a test can change the file then.
// No program sets it; an empty function removes it.
void SetFileReadHookForTesting(std::function<void()> hook);

} // namespace KW
