#pragma once

#include "KWFramework/ObjectBase/KWResult.h"

#include <cstdint>

namespace KW {

enum class ZeroFill : bool { No, Yes };

// A block of bytes with a used size. Buffers have no locks; their owner
// provides whatever locking it needs.
class IBuffer {
public:
    virtual std::uint32_t GetSize() const = 0;

    // Sets the size without preserving the contents; returns the new size.
    virtual std::uint32_t Allocate(std::uint32_t size) = 0;

    // Sets the size, preserving the contents up to the smaller size; returns it.
    virtual std::uint32_t SetSize(std::uint32_t size) = 0;

    // Sets length bytes from offset to the low byte of value; a negative
    // length means up to the end. E_INVALIDARG for a range past the end.
    virtual KWRESULT Fill(int value, std::uint32_t offset, std::int32_t length) = 0;

    // Writes count 16-bit units from the byte offset (which need not be
    // even); a negative count means as many whole units as fit.
    virtual KWRESULT FillWide(std::uint16_t value, std::uint32_t offset, std::int32_t count) = 0;

    virtual std::uint32_t GetCapacity() const = 0;

    // The first byte, null when there is no block.
    virtual void* GetData() const = 0;

protected:
    ~IBuffer() = default;
};

} // namespace KW
