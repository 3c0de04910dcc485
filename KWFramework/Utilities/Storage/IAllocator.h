#pragma once

#include <cstddef>

namespace KW {

// Memory for the framework's buffers. Realloc to 0 bytes frees the block and
// returns null, as the C runtime's realloc does.
class IAllocator {
public:
    virtual void* Alloc(std::size_t size) = 0;
    virtual void* AllocZeroed(std::size_t count, std::size_t size) = 0;
    virtual void* Realloc(void* block, std::size_t size) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IAllocator() = default;
};

} // namespace KW
