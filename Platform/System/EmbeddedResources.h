#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace Platform {

// One file embedded in the program at build time: its type ("KWJSON",
// "GDIPLUS", ...), its name (the file name upper-cased, with '.' and ' '
// turned into '_') and its bytes, which live as long as the process.
struct EmbeddedResource {
    const char* type;
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

// The program's own table, generated for every program by
// kw_embed_resources (cmake/KW.cmake); empty when nothing is embedded.
namespace EmbeddedResourceTable {
extern const EmbeddedResource* const entries;
extern const std::size_t count;
} // namespace EmbeddedResourceTable

class EmbeddedResources {
public:
    static std::span<const EmbeddedResource> GetTable();

    // The resource with exactly this type and name, or null.
    static const EmbeddedResource* Find(std::string_view type, std::string_view name);
};

} // namespace Platform
