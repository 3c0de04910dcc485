/*
 * Passes allocation requests straight to the C runtime heap, fixing only what a resize to zero
 * does, and hands out one constant-initialised allocator object, which is therefore usable even
 * from constructors of other static objects.
 */
#include "KWFramework/Utilities/Storage/SystemAllocator.h"

#include <cstdlib>

namespace KW {

void* SystemAllocator::Alloc(std::size_t size) { return std::malloc(size); }

void* SystemAllocator::AllocZeroed(std::size_t count, std::size_t size) { return std::calloc(count, size); }

void* SystemAllocator::Realloc(void* block, std::size_t size)
{
    // realloc(block, 0) is implementation-defined; the buffers rely on it
    // freeing the block.
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

void SystemAllocator::Free(void* block) { std::free(block); }

IAllocator& GetSystemAllocator()
{
    static constinit SystemAllocator allocator;
    return allocator;
}

} // namespace KW
