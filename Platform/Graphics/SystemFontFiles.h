#pragma once

#include <string>
#include <vector>

namespace Platform {

// Every font file the font system knows, as full paths: first the TrueType
// and OpenType files (".ttf", ".otf"), then the collections (".ttc"), the
// endings matched ignoring case, each group sorted by path and without
// duplicates. Empty when the font system cannot be read. Any thread; the
// list is read afresh on every call.
std::vector<std::string> SystemFontFiles();

} // namespace Platform
