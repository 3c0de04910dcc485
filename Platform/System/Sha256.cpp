/*
 * Hashes a byte string held whole in memory: full 64-byte blocks go straight from the input
 * through Compress, which folds each into eight 32-bit state words, and the padded rest follows
 * from a local buffer. Hmac runs Hash twice, the second time over the first digest. Nothing is
 * kept between calls, since all working data is local.
 */
#include "Platform/System/Sha256.h"

#include <cstring>
#include <string>

namespace Platform {

namespace {

constexpr std::uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// bits must lie in 1 to 31, as a shift of a 32-bit value by 32 is undefined.
constexpr std::uint32_t Rotate(std::uint32_t value, int bits)
{
    return (value >> bits) | (value << (32 - bits));
}

void Compress(std::uint32_t state[8], const std::uint8_t block[64])
{
    std::uint32_t w[64];
    // Shifts make the words big-endian on any host: bytes 01 02 03 04 give 0x01020304. Each byte
    // is widened before its shift, so that none reaches the sign bit of an int.
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t(block[i * 4]) << 24) | (std::uint32_t(block[i * 4 + 1]) << 16) |
               (std::uint32_t(block[i * 4 + 2]) << 8) | std::uint32_t(block[i * 4 + 3]);
    // Each word needs earlier ones, so the order must stay ascending; the sums wrap modulo 2^32.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRounds[i] + w[i];
        const std::uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // From h down to a, so that each value is passed on before it is overwritten; t1 and t2
        // already hold what is needed of the old ones.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the old state, not replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace

Sha256::Digest Sha256::Hash(std::string_view bytes)
{
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 64; left -= 64, data += 64)
        Compress(state, data);
    // The last bytes, a one bit, zeros, and the length in bits (big-endian)
    // fill one block, or two when fewer than nine bytes remain after them.
    std::uint8_t tail[128] = {};
    std::memcpy(tail, data, left);
    tail[left] = 0x80;
    // With 55 bytes left, 55 + 9 = 64 fits one block; with 56 the length spills into a second.
    const std::size_t blocks = left + 9 <= 64 ? 1 : 2;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    // Written from the last byte backwards: a 3-byte message has 24 bits, so tail[63] is 24 and
    // the seven bytes before it are 0.
    for (int i = 0; i < 8; ++i)
        tail[blocks * 64 - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t i = 0; i < blocks; ++i)
        Compress(state, tail + i * 64);
    Digest digest {};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
    return digest;
}

Sha256::Digest Sha256::Hmac(std::string_view key, std::string_view message)
{
    std::string block(64, '\0');
    // A key of exactly 64 bytes is used as it is; a longer one becomes its 32-byte digest, and the
    // zeros already in block fill the rest.
    if (key.size() > 64) {
        const Digest hashed = Hash(key);
        std::memcpy(block.data(), hashed.data(), hashed.size());
    } else {
        std::memcpy(block.data(), key.data(), key.size());
    }
    std::string inner(block), outer(block);
    for (std::size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(inner[i] ^ 0x36);
        outer[i] = static_cast<char>(outer[i] ^ 0x5c);
    }
    const Digest innerDigest = Hash(inner.append(message));
    return Hash(outer.append(reinterpret_cast<const char*>(innerDigest.data()), innerDigest.size()));
}

} // namespace Platform
