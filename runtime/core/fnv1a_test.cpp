// The 32-bit FNV-1a hash against the published test vectors of its authors (offset basis
// 0x811C9DC5, prime 0x01000193), and bytes above 0x7F taken as unsigned.
#include "runtime/core/fnv1a.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Fnv1a32, PublishedTestVectors) {
  struct Case {
    std::string bytes;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0x811C9DC5u},       {"a", 0xE40C292Cu},     {"b", 0xE70C2DE5u},
      {"c", 0xE60C2C52u},      {"d", 0xE10C2473u},     {"e", 0xE00C22E0u},
      {"f", 0xE30C2799u},      {"fo", 0x6222E842u},    {"foo", 0xA9F37ED7u},
      {"foob", 0x3F5076EFu},   {"fooba", 0x39AAA18Au}, {"foobar", 0xBF9CF968u},
      {std::string(1, '\0'), 0x050C5D1Fu},             {std::string("a\0", 2), 0x2B24D044u},
      {"chongo was here!\n", 0xD49930D5u},
  };
  for (const Case& c : cases) EXPECT_EQ(fnv1a32(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes;
}

// A byte with its top bit set goes in as 0x80..0xFF, never sign-extended (worked out by hand from
// the two constants: (0x811C9DC5 ^ 0x80) x 0x01000193 mod 2^32).
TEST(Fnv1a32, HighBytesAreUnsigned) {
  const unsigned char high[] = {0x80};
  EXPECT_EQ(fnv1a32(high, 1), 0x850B939Fu);
  const unsigned char mixed[] = {0xFF, 0x00, 0x00, 0x01};
  EXPECT_EQ(fnv1a32(mixed, sizeof mixed), 0xC48FB86Du);
}

}  // namespace
