#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Platform {

// SHA-256 (FIPS 180-4) and HMAC-SHA-256 (RFC 2104) over bytes, for names
// that stand for something that must not be shown itself, such as the
// machine's id. Pure functions; any thread.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    static Digest Hash(std::string_view bytes);
    static Digest Hmac(std::string_view key, std::string_view message);
};

} // namespace Platform
