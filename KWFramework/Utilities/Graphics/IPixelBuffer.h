#pragma once

#include <cstdint>

namespace KW {

// A rectangle of pixels of type T. Addresses of pixels outside the
// rectangle's memory are null.
template <class T>
class IPixelBuffer {
public:
    virtual ~IPixelBuffer() = default;
    virtual std::int32_t GetWidth() const = 0;
    virtual std::int32_t GetHeight() const = 0;
    // Bytes from the start of one row to the start of the next.
    virtual std::int64_t GetStride() const = 0;
    virtual const T* GetConstPixelAddress(std::int32_t x, std::int32_t y) const = 0;
    virtual T* GetPixelAddress(std::int32_t x, std::int32_t y) = 0;
};

} // namespace KW
