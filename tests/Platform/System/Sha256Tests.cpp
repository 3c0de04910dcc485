/*
 * Checks Sha256::Hash and Sha256::Hmac against known digests, compared as lower-case hex text so
 * that a failure prints readably.
 */
#include "Platform/System/Sha256.h"

#include <gtest/gtest.h>

#include <string>

using Platform::Sha256;

namespace {

// Writes two digits for each byte, the high half first: 0x5b gives 5 from the shift and b from the
// mask. Small bytes keep their leading zero, so the length is always twice that of the digest.
std::string Hex(const Sha256::Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// The published vectors (FIPS 180-4 examples, RFC 4231), with messages that
// end one byte either side of where the padding takes a second block.
TEST(Sha256, GivesThePublishedDigests)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    // Padding needs at least 9 bytes: one marker byte and an 8-byte length. 55 bytes plus 9 just
    // fill one 64-byte block, the 56-byte message no longer fits and takes a second, and 64 bytes
    // leave a second block that is all padding. The million letters run through many blocks.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(Hex(Sha256::Hash(c.message)), c.digest);
    }
}

TEST(Sha256, HmacGivesThePublishedCodes)
{
    struct Case {
        const char* name;
        std::string key;
        std::string message;
        const char* code;
    };
    // HMAC fills a short key up to the 64-byte block with zeros, but hashes a longer one first.
    // The key of 131 bytes takes that second path.
    const Case cases[] = {
        {"short key", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"20-byte key", std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"key longer than a block", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(Sha256::Hmac(c.key, c.message)), c.code);
    }
}

} // namespace
