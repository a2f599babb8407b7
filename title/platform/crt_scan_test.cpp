/*
 * Feeds guest texts and formats to Crt_sscanf and checks EAX and the words stored through the
 * result pointers; a last test covers Crt_strupr. Result memory is filled with 0xEE bytes before
 * each test, so a field that was not stored can be told from a stored zero.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_scan_test {

constexpr uint32_t kText = 0x500000;
constexpr uint32_t kFormat = 0x500400;
constexpr uint32_t kOut = 0x510000;  // four result words, then a string buffer
constexpr uint32_t kChars = 0x510100;

class CrtScanTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 8; ++i) st32(kOut + 4 * i, 0xEEEEEEEE);
    for (uint32_t i = 0; i < 16; i += 4) st32(kChars + i, 0xEEEEEEEE);
  }
  // Passes four word pointers whatever the format needs; a format storing more than four fields
  // would take its pointers from beyond them.
  uint32_t scan(const std::string& text, const std::string& format) {
    guest_write_string(kText, text);
    guest_write_string(kFormat, format);
    EXPECT_EQ(call_std(Crt_sscanf, kText, kFormat, kOut, kOut + 4, kOut + 8, kOut + 12), 0);
    return c.g_eax;
  }
};

struct ScanCase {
  const char* text;
  const char* format;
  uint32_t result;
  std::vector<uint32_t> words;  // the result words expected afterwards
};

TEST_F(CrtScanTest, IntegerConversions) {
  constexpr uint32_t E = 0xEEEEEEEE;
  // A suppressed field uses no pointer, so in "%*d %d" the 2 lands in the first word. 4294967297
  // is 2^32 + 1 and leaves 1.
  const ScanCase cases[] = {
      {"TRACK12.WMA", "TRACK%d", 1, {12, E}},
      {"  -45 +7", "%d%d", 2, {0xFFFFFFD3u, 7}},
      {"0x1F 017 9", "%i %i %i", 3, {31, 15, 9}},
      {"ff 0X10", "%x %X", 2, {255, 16}},
      {"777", "%o", 1, {511, E}},
      {"4294967297", "%u", 1, {1, E}},  // wraps past 32 bits
      {"12345", "%2d%3d", 2, {12, 345}},
      {"1 2", "%*d %d", 1, {2, E}},
      {"MUSIC.WMA", "TRACK%d", 0, {E, E}},     // a literal that does not match
      {"TRACKX", "TRACK%d", 0, {E, E}},        // no digit
      {"", "%d", 0xFFFFFFFFu, {E, E}},         // input ended before the first conversion
      {"   ", "%d", 0xFFFFFFFFu, {E, E}},
      {"5", "%d %d", 1, {5, E}},               // the second field finds the end: one stored
      {"7%", "%d%%", 1, {7, E}},
  };
  for (const ScanCase& k : cases) {
    // Restores the fill so that words stored by the previous case cannot satisfy this one.
    SetUp();
    EXPECT_EQ(scan(k.text, k.format), k.result) << k.text << " / " << k.format;
    for (uint32_t i = 0; i < k.words.size(); ++i)
      EXPECT_EQ(ld32(kOut + 4 * i), k.words[i]) << k.text << " / " << k.format << " word " << i;
  }
}

TEST_F(CrtScanTest, HalfWidthStoresTwoBytes) {
  EXPECT_EQ(scan("70000", "%hd"), 1u);
  // 70000 is 0x11170; the low half 0x1170 is stored and the upper two bytes keep the fill.
  EXPECT_EQ(ld32(kOut), 0xEEEE0000u + (70000u & 0xFFFF));
}

TEST_F(CrtScanTest, StringsCharactersAndCount) {
  guest_write_string(kText, "ab cdef g");
  // %3c does not skip white space itself, so the space in the format must consume the blank. The
  // count is then 2 + 1 + 3 = 6.
  guest_write_string(kFormat, "%s %3c%n");
  EXPECT_EQ(call_std(Crt_sscanf, kText, kFormat, kChars, kOut, kOut + 4), 0);
  EXPECT_EQ(c.g_eax, 2u) << "%n is not counted";
  EXPECT_EQ(guest_string(kChars), "ab");
  EXPECT_EQ(ld32(kOut), 0xEE656463u) << "three characters, no terminator";
  EXPECT_EQ(ld32(kOut + 4), 6u);

  guest_write_string(kText, "abcdef");
  guest_write_string(kFormat, "%3s");
  call_std(Crt_sscanf, kText, kFormat, kChars);
  EXPECT_EQ(guest_string(kChars), "abc");
}

TEST_F(CrtScanTest, UpperCasingInPlace) {
  // '{' and '}' come just after 'z' in ASCII, so a letter range that is too wide would change
  // them.
  guest_write_string(kText, "track07_a{z}.wma");
  st8(kText + 17, 'q');  // past the terminator: untouched
  EXPECT_EQ(call_std(Crt_strupr, kText), 0);
  EXPECT_EQ(c.g_eax, kText);
  EXPECT_EQ(guest_string(kText), "TRACK07_A{Z}.WMA");
  EXPECT_EQ(ld8(kText + 17), 'q');
}

}  // namespace crt_scan_test
