#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KW {

// The bytes of one image file or resource, owned by the holder and handed to
// the image decoder. Release empties it.
class GlobalMemoryBlock {
public:
    const std::uint8_t* GetData() const { return mBytes.data(); }
    std::size_t GetSize() const { return mBytes.size(); }
    bool IsEmpty() const { return mBytes.empty(); }
    const std::vector<std::uint8_t>& GetBytes() const { return mBytes; }

    // Takes the bytes, dropping the previous ones.
    void Assign(std::vector<std::uint8_t>&& bytes) { mBytes = std::move(bytes); }
    void Release() { std::vector<std::uint8_t>().swap(mBytes); }

private:
    std::vector<std::uint8_t> mBytes;
};

} // namespace KW
