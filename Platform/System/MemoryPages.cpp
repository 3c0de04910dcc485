/*
 * Rounds a buffer inward to whole pages and asks the kernel to fault them in for writing, ignoring
 * a refusal.
 */
#include "Platform/System/MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

void PrefaultForWriting(void* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (data == nullptr || pageSize <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (size > UINTPTR_MAX - begin)
        return;
    // The start rounds up and the end down: with 4096-byte pages, 10000 bytes at 5000 give 8192 to
    // 12288.
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + size) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace Platform
