#pragma once

#include "KWFramework/Utilities/Storage/ReuseAllocator.h"

#include <cstddef>
#include <new>

namespace KW {

// The memory of one input record class, recycled through one process-wide
// pool: records of that class allocate no block once enough exist. The pool
// is never destroyed, since records may still be released while the process
// ends. Any thread.
template <class T, uint32_t N>
struct PooledRecord {
    static ReuseAllocator<T, N>& GetAllocator()
    {
        static auto* const allocator = new ReuseAllocator<T, N>(ReuseAllocator<T, N>::Locking::Locked);
        return *allocator;
    }

    static void* Allocate(std::size_t size)
    {
        void* record = size == sizeof(T) ? GetAllocator().Allocate() : nullptr;
        if (record == nullptr)
            throw std::bad_alloc();
        return record;
    }

    static void Free(void* record) noexcept { GetAllocator().Free(record); }
};

// Gives a record class its pool; used inside the class body.
#define KW_POOLED_RECORD(T, N)                                                        \
public:                                                                               \
    using Pool = PooledRecord<T, N>;                                                  \
    static void* operator new(std::size_t size) { return Pool::Allocate(size); }      \
    static void operator delete(void* record) noexcept { Pool::Free(record); }        \
                                                                                      \
private:

} // namespace KW
