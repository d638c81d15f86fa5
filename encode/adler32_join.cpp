#include "encode/adler32_join.h"

namespace {

// The prime that Adler-32 sums are taken modulo.
constexpr uint64_t ADLER_MODULUS = 65521;

}  // namespace

uint32_t JoinAdler32(uint32_t first, uint32_t second, uint64_t secondLength) {
    // Adler-32 keeps a = 1 + the sum of the bytes and b = the sum of a after every byte. After
    // A, the n bytes of B add their own sum to a, and to b their own b less n (B's a starts at 1)
    // plus n times A's a: a = aA + aB - 1, b = bA + bB + n * (aA - 1), modulo 65521.
    const uint64_t n = secondLength % ADLER_MODULUS;
    const uint64_t firstA = first & 0xFFFF;
    const uint64_t firstB = first >> 16;
    const uint64_t secondA = second & 0xFFFF;
    const uint64_t secondB = second >> 16;
    const uint64_t a = (firstA + secondA + ADLER_MODULUS - 1) % ADLER_MODULUS;
    const uint64_t b =
        (firstB + secondB + n * ((firstA + ADLER_MODULUS - 1) % ADLER_MODULUS)) % ADLER_MODULUS;
    return static_cast<uint32_t>((b << 16) | a);
}
