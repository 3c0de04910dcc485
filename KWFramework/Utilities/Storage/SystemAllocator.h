#pragma once

#include "KWFramework/Utilities/Storage/IAllocator.h"

namespace KW {

// The C runtime heap, without headers, statistics or a lock of its own.
class SystemAllocator final : public IAllocator {
public:
    void* Alloc(std::size_t size) override;
    void* AllocZeroed(std::size_t count, std::size_t size) override;
    void* Realloc(void* block, std::size_t size) override;
    void Free(void* block) override;
};

// The one process-wide SystemAllocator, valid from static initialisation
// until the process ends.
IAllocator& GetSystemAllocator();

} // namespace KW
