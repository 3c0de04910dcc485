#pragma once

#include <cstddef>

namespace Platform {

// Backs the whole pages of [data, data + size) with memory now, in one
// request, instead of one fault at a time as each is first written: a new
// window-sized image is written whole straight away. Only a hint: the
// contents never change, and nothing happens where the system cannot.
void PrefaultForWriting(void* data, std::size_t size);

} // namespace Platform
