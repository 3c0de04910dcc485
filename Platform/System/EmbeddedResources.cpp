/*
 * Finds embedded files by a linear search of the build-time table, without copying entries.
 */
#include "Platform/System/EmbeddedResources.h"

namespace Platform {

std::span<const EmbeddedResource> EmbeddedResources::GetTable()
{
    // A null table gives an empty span, so Find's loop runs zero times.
    if (EmbeddedResourceTable::entries == nullptr)
        return {};
    return {EmbeddedResourceTable::entries, EmbeddedResourceTable::count};
}

const EmbeddedResource* EmbeddedResources::Find(std::string_view type, std::string_view name)
{
    for (const EmbeddedResource& resource : GetTable()) {
        if (type == resource.type && name == resource.name)
            return &resource;
    }
    return nullptr;
}

} // namespace Platform
