#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "encode/adler32_join.h"

namespace {

uint32_t Adler(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return static_cast<uint32_t>(adler32_z(adler32(0, nullptr, 0), bytes.data() + from, to - from));
}

}  // namespace

TEST(Adler32Join, JoinsAsOneSumOverBothParts) {
    std::mt19937 random(5);
    std::vector<uint8_t> bytes(200000);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    // Splits at the ends, around the modulus and far past it, and high bytes all the way, where
    // the sums wrap most.
    const std::vector<uint8_t> high(150000, 0xFF);
    const std::vector<uint8_t>* const parts[] = {&bytes, &high};
    for (const std::vector<uint8_t>* data : parts) {
        for (const size_t split : {size_t{0}, size_t{1}, size_t{5552}, size_t{65520}, size_t{65521},
                                   size_t{65522}, size_t{131042}, data->size()}) {
            EXPECT_EQ(JoinAdler32(Adler(*data, 0, split), Adler(*data, split, data->size()),
                                  data->size() - split),
                      Adler(*data, 0, data->size()))
                << "split at " << split;
        }
    }
}

TEST(Adler32Join, IsRightForBandsOfAnyLength) {
    // zlib's join, whose z_off_t length has 64 bits on Linux; on Windows it has 32.
    static_assert(sizeof(z_off_t) == 8);
    const uint32_t first = Adler(std::vector<uint8_t>{1, 2, 3, 200}, 0, 4);
    const uint32_t seconds[] = {1, 0x00010001, 0xFFF0FFF0, 0x12345678};
    const uint64_t lengths[] = {
        0,          1,         65521, (1ULL << 31) - 1, 1ULL << 31, 1ULL << 32, (1ULL << 32) + 7,
        1ULL << 40, ~0ULL >> 1};
    for (const uint32_t second : seconds) {
        for (const uint64_t length : lengths) {
            EXPECT_EQ(JoinAdler32(first, second, length),
                      adler32_combine(first, second, static_cast<z_off_t>(length)))
                << std::hex << second << std::dec << ", " << length << " bytes";
        }
    }
    // n zero bytes sum to a = 1, b = n: joined after A they add n times A's a less one to b.
    const uint64_t n = (1ULL << 32) + 12345;
    const uint32_t zeros = static_cast<uint32_t>((n % 65521) << 16 | 1);
    const uint32_t a = first & 0xFFFF;
    const uint32_t b = first >> 16;
    const uint64_t expectedB = (b + n % 65521 + (n % 65521) * (a - 1)) % 65521;
    EXPECT_EQ(JoinAdler32(first, zeros, n), static_cast<uint32_t>(expectedB << 16 | a));
}
