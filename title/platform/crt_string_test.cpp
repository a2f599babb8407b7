/*
 * Drives the guest memmove, strncpy and _stricmp with small tables of cases. The tests refill the
 * guest areas before a call, then check the answer in EAX and that the routine popped no
 * arguments, as cdecl asks. The two copying routines also have their destination read back past
 * the bytes they may write.
 */
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_string_test {

constexpr uint32_t kArea = 0x500000;
constexpr uint32_t kOther = 0x510000;

class CrtStringTest : public GuestTest {
 protected:
  // Adds no terminator: a caller that needs one puts it in the string.
  void put_bytes(uint32_t at, const std::string& s) {
    guest_write_bytes(at, s.data(), static_cast<uint32_t>(s.size()));
  }
  // Reads a fixed count, so bytes behind a 0 are compared too.
  std::string bytes(uint32_t at, uint32_t n) {
    std::string s(n, '\0');
    guest_read_bytes(at, s.data(), n);
    return s;
  }
};

struct MoveCase {
  uint32_t dst_offset;
  uint32_t src_offset;
  uint32_t n;
  const char* expected;  // the first 10 bytes of the area afterwards
};

TEST_F(CrtStringTest, MemmoveCopiesOverlappingRangesBothWays) {
  // In the first case a plain ascending byte copy would reread its own output and give
  // "ababababij"; in the second a descending one would give "ghghghghij".
  const MoveCase cases[] = {
      {2, 0, 6, "ababcdefij"},                            // destination above the source
      {0, 2, 6, "cdefghghij"},                            // destination below the source
      {0, 0, 10, "abcdefghij"}, {3, 1, 0, "abcdefghij"},  // nothing to copy
      {9, 0, 1, "abcdefghia"},
  };
  for (const MoveCase& k : cases) {
    put_bytes(kArea, "abcdefghij");
    EXPECT_EQ(call_std(Crt_memmove, kArea + k.dst_offset, kArea + k.src_offset, k.n), 0);
    EXPECT_EQ(c.g_eax, kArea + k.dst_offset);
    EXPECT_EQ(bytes(kArea, 10), k.expected) << k.dst_offset << " " << k.src_offset;
  }
}

TEST_F(CrtStringTest, MemmoveBetweenSeparateRanges) {
  put_bytes(kOther, "0123456789");
  put_bytes(kArea, "..........");
  // Entered through its guest address, unlike the direct calls above.
  EXPECT_EQ(icall_std(guest_addr::Crt_memmove, kArea + 1, kOther + 3, 4u), 0);
  EXPECT_EQ(c.g_eax, kArea + 1);
  EXPECT_EQ(bytes(kArea, 10), ".3456.....");
}

struct StrncpyCase {
  const char* source;
  uint32_t count;
  // A std::string with an explicit length, because a C string would end at the first expected 0.
  std::string expected;  // the first 8 bytes of the destination afterwards
};

TEST_F(CrtStringTest, StrncpyCopiesAndFillsTheCount) {
  const StrncpyCase cases[] = {
      {"abc", 6, std::string("abc\0\0\0##", 8)},  // the rest of the count is filled with 0
      {"abcdef", 3, "abc#####"},                  // no terminator when the count is reached
      {"abc", 3, "abc#####"},
      {"abc", 0, "########"},
      {"", 2, std::string("\0\0######", 8)},
  };
  for (const StrncpyCase& k : cases) {
    // The # filler shows which bytes were written, the 0 fill included.
    put_bytes(kArea, "########");
    guest_write_string(kOther, k.source);
    EXPECT_EQ(call_std(Crt_strncpy, kArea, kOther, k.count), 0);
    EXPECT_EQ(c.g_eax, kArea);
    EXPECT_EQ(bytes(kArea, 8), k.expected) << k.source << " " << k.count;
  }
}

TEST_F(CrtStringTest, StricmpFoldsAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // "[" and "_" lie between Z and a, so they sort below a letter only when folding goes to lower
  // case. 0xC0 and 0xE0 differ by 32 like a letter pair, yet must stay different.
  const Case cases[] = {
      {"Camera", "cAMERA", 0}, {"abc", "abd", -1}, {"abd", "ABC", 1},
      {"ab", "abc", -1},       {"abc", "ab", 1},   {"", "", 0},
      {"[", "a", -1},          {"_", "A", -1},     {"\xC0", "\xE0", -1},
  };
  for (const Case& k : cases) {
    put_bytes(kArea, std::string(k.a) + '\0');
    put_bytes(kOther, std::string(k.b) + '\0');
    EXPECT_EQ(call_std(Crt_stricmp, kArea, kOther), 0);  // cdecl: the caller pops
    int32_t r = static_cast<int32_t>(c.g_eax);
    // Only the sign counts: "ab" against "abc" answers 0 - 99 = -99.
    EXPECT_EQ((r > 0) - (r < 0), k.sign) << k.a << " " << k.b;
  }
}

}  // namespace crt_string_test
