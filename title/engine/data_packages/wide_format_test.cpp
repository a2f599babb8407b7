/*
 * Checks the guest's wide-character formatter by running it on texts and argument lists placed in
 * guest memory. Most checks go through the fixture's format(), which stores the format text and
 * the argument words, calls the argument-list entry point, reads the result back and compares EAX
 * with its length. Expected texts are narrow literals widened for the comparison, or UTF-16
 * literals. The last two tests call the entry points directly, to see the unit after the output
 * and the sequence of writer calls.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"

namespace wide_format_test {

// The regions lie 0x10000 bytes apart, except kNullText, which is 0x1000 after kText. The
// 4096-byte fill of kBuffer therefore ends well before kFormat.
constexpr uint32_t kBuffer = 0x500000;
constexpr uint32_t kFormat = 0x510000;
constexpr uint32_t kText = 0x520000;      // L"abcdef"
constexpr uint32_t kNullText = 0x521000;  // the default text of a null string
constexpr uint32_t kArgs = 0x530000;      // an argument list
constexpr uint32_t kCounter = 0x540000;

// Writes size + 1 units, so a shorter text stored over a longer one still ends in the right place.
void put_wide(uint32_t at, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) st16(at + 2 * static_cast<uint32_t>(i), s[i]);
  st16(at + 2 * static_cast<uint32_t>(s.size()), 0);
}

// max bounds the scan when no terminator is found; the result then has max units.
std::u16string wide_at(uint32_t at, uint32_t max = 4096) {
  std::u16string out;
  for (uint32_t i = 0; i < max; ++i) {
    uint16_t u = ld16(at + 2 * i);
    if (u == 0) break;
    out.push_back(u);
  }
  return out;
}

// The cast to uint8_t prevents sign extension where char is signed: byte 0xE9 becomes 0x00E9, not
// 0xFFE9.
std::u16string widen(const char* s) {
  std::u16string out;
  for (; *s != 0; ++s) out.push_back(static_cast<uint8_t>(*s));
  return out;
}

// Low word first, the order in which the argument list holds a 64-bit value: 1.5 gives {0,
// 0x3FF80000}.
std::vector<uint32_t> double_words(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}

class WideFormatTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_wide(kText, u"abcdef");
    put_wide(kNullText, u"(null)");
    st32(guest_data::WideFormat_NullText, kNullText);
  }
  // Formats through the argument-list entry point; checks the terminator after the count.
  std::u16string format(const std::u16string& f, const std::vector<uint32_t>& args) {
    put_wide(kFormat, f);
    // Words from an earlier, longer list stay in place behind the new ones, so a row must supply
    // every word its format reads.
    for (size_t i = 0; i < args.size(); ++i) st32(kArgs + 4 * static_cast<uint32_t>(i), args[i]);
    // Over a zeroed buffer a missing terminator would go unnoticed; here wide_at would run on into
    // 0xEEEE units and the length would no longer match EAX.
    guest_fill(kBuffer, 0xEE, 4096);
    EXPECT_EQ(call_std(WideFormat_VSprintf, kBuffer, kFormat, kArgs), 0);
    std::u16string out = wide_at(kBuffer);
    EXPECT_EQ(c.g_eax, out.size());
    return out;
  }
};

struct Case {
  const char16_t* format;
  std::vector<uint32_t> args;
  const char* want;
};

TEST_F(WideFormatTest, Conversions) {
  // Arguments are raw 32-bit words, and an I64 conversion takes two, low word first: {0, 1} prints
  // 4294967296. A negative `*` width left-justifies, and a negative `*` precision counts as none,
  // so 0 still prints "0" where %.0d prints nothing.
  const Case cases[] = {
      {u"plain text", {}, "plain text"},
      {u"%d|%i|%u", {static_cast<uint32_t>(-42), 7, 0xFFFFFFFF}, "-42|7|4294967295"},
      {u"%5d|%-5d|%05d", {42, 42, static_cast<uint32_t>(-42)}, "   42|42   |-0042"},
      {u"%+d|% d|%+d", {5, 5, static_cast<uint32_t>(-5)}, "+5| 5|-5"},
      {u"%*d|", {static_cast<uint32_t>(-5), 42}, "42   |"},
      {u"%*d", {4, 7}, "   7"},
      {u"%.*d", {static_cast<uint32_t>(-1), 0}, "0"},
      {u"[%.0d]", {0}, "[]"},
      {u"%.3d|%08.3d", {7, 7}, "007|     007"},
      {u"%#X|%#x|%x|%X", {255, 0, 0xBEEF, 0xBEEF}, "0XFF|0|beef|BEEF"},
      {u"%#o|%#o|%o", {8, 0, 8}, "010|0|10"},
      {u"%p|%p", {0x1234, 0xDEADBEEF}, "00001234|DEADBEEF"},
      {u"%I64x", {0x89ABCDEF, 0x01234567}, "123456789abcdef"},
      {u"%I64d|%I64u", {0xFFFFFFFF, 0xFFFFFFFF, 0, 1}, "-1|4294967296"},
      {u"%Iq|%I6d", {}, "Iq|I6d"},
      {u"%hd|%hu|%hx", {0x12348000, 0xFFFFFFFF, 0x12345678}, "-32768|65535|5678"},
      {u"%ld|%lu", {static_cast<uint32_t>(-3), 3}, "-3|3"},
      {u"%c%c|%3c|%-3c|", {'A', 'z', 'q', 'r'}, "Az|  q|r  |"},
      {u"%s|%.3s|%-8s|%8.2s", {kText, kText, kText, kText}, "abcdef|abc|abcdef  |      ab"},
      {u"[%s]", {0}, "[(null)]"},
      {u"100%%|%q|50%", {}, "100%|q|50"},
      {u"%ws|%wc", {kText, 'Z'}, "abcdef|Z"},
      {u"[%wd]%d", {5}, "[]5"},  // no output and no argument taken
      {u"%td|%tx", {9, 255}, "9|ff"},
      {u"%ta", {1}, ""},
      {u"%-05d|%5*d|%.5.d", {42}, "42   |*d|.d"},  // a character out of place ends it
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(widen(k.want).size());
    std::u16string got = format(k.format, k.args);
    EXPECT_TRUE(got == widen(k.want)) << k.want;
  }
}

// The 77 after each double shows how far the list advanced. If %f took only four bytes, %d would
// print the high word of 1.5, 1073217536.
TEST_F(WideFormatTest, FloatingPointConversionsTakeEightBytes) {
  struct FloatCase {
    const char16_t* format;
    double value;
    const char* want;
  };
  const FloatCase cases[] = {
      {u"%f|%d", 1.5, "1.500000|77"},     {u"%.2e|%d", 12345.678, "1.23e+04|77"},
      {u"%E|%d", 0.5, "5.000000E-01|77"}, {u"%g|%d", 0.0001, "0.0001|77"},
      {u"%G|%d", 1e20, "1E+20|77"},       {u"%.0g|%d", 123.0, "1e+02|77"},
      {u"%8.3f|%d", -2.5, "  -2.500|77"}, {u"%08.2f|%d", -2.5, "-0002.50|77"},
      {u"%+.1f|%d", 2.0, "+2.0|77"},
  };
  for (const FloatCase& k : cases) {
    std::vector<uint32_t> args = double_words(k.value);
    args.push_back(77);
    std::u16string got = format(k.format, args);
    EXPECT_TRUE(got == widen(k.want)) << k.want;
  }
}

// "abc" makes the first count 3, and %5d adds five units for the second, 8. Presetting both words
// to all ones shows which bytes each store touches.
TEST_F(WideFormatTest, CountStoresTheCharactersWrittenSoFar) {
  st32(kCounter, 0xFFFFFFFF);
  st32(kCounter + 4, 0xFFFFFFFF);
  EXPECT_TRUE(format(u"abc%n%5d%hn", {kCounter, 1, kCounter + 4}) == u"abc    1");
  EXPECT_EQ(ld32(kCounter), 3u);
  EXPECT_EQ(ld32(kCounter + 4), 0xFFFF0008u);  // 16 bits only
  EXPECT_TRUE(format(u"x%ny", {0}) == u"xy");  // a null target is skipped
}

TEST_F(WideFormatTest, OutputWritesNoTerminatorAndSprintfTakesItsOwnArguments) {
  put_wide(kFormat, u"%s-%d");
  st32(kArgs, kText);
  st32(kArgs + 4, 12);
  guest_fill(kBuffer, 0xEE, 64);
  EXPECT_EQ(call_std(WideFormat_Output, kBuffer, kFormat, kArgs), 0);
  EXPECT_EQ(c.g_eax, 9u);
  EXPECT_EQ(ld16(kBuffer + 2 * 8), '2');
  EXPECT_EQ(ld16(kBuffer + 2 * 9), 0xEEEEu);

  put_wide(kFormat, u"<%s|%c|%I64d>");
  guest_fill(kBuffer, 0xEE, 64);
  // Here the arguments follow the format directly instead of through a list address; the last two
  // words form the 64-bit value -2.
  EXPECT_EQ(call_std(WideFormat_Sprintf, kBuffer, kFormat, kText, 'Q', 0xFFFFFFFE, 0xFFFFFFFF), 0);
  EXPECT_TRUE(wide_at(kBuffer) == u"<abcdef|Q|-2>");
  EXPECT_EQ(c.g_eax, 13u);
  EXPECT_EQ(ld16(kBuffer + 2 * 13), 0u);
}

TEST_F(WideFormatTest, CharactersAndPaddingGoThroughTheTextWriters) {
  // fn is 1 for Fill and 2 for Copy; what holds the unit to repeat for Fill and the source address
  // for Copy.
  struct Put {
    uint32_t fn, buffer, what, count, pos;
  };
  std::vector<Put> puts;
  fake(guest_addr::WideText_Fill, "Fill").does([&](GuestContext& g, const FakeCall& k) {
    puts.push_back({1, k.args[0], k.args[1] & 0xFFFF, k.args[2], k.args[3]});
    // Returns pos + count like the real writer. The expected positions chain through these
    // results: 0, 1, 4, 6, 8, and finally 9 in EAX.
    g.g_eax = k.args[3] + k.args[2];
  });
  fake(guest_addr::WideText_Copy, "Copy").does([&](GuestContext& g, const FakeCall& k) {
    puts.push_back({2, k.args[0], k.args[1], k.args[2], k.args[3]});
    g.g_eax = k.args[3] + k.args[2];
  });
  put_wide(kFormat, u"a%5.2s%-3x");
  st32(kArgs, kText);
  st32(kArgs + 4, 0xAB);
  EXPECT_EQ(call_std(WideFormat_Output, kBuffer, kFormat, kArgs), 0);
  EXPECT_EQ(c.g_eax, 9u);
  // Asserted, not just expected, because the lines below index puts[0] to puts[4].
  ASSERT_EQ(puts.size(), 5u);
  // 'a'; three spaces and two units of the argument itself; "ab" (from a copy) and one space.
  EXPECT_EQ(puts[0].fn, 1u);
  EXPECT_EQ(puts[0].what, static_cast<uint32_t>('a'));
  EXPECT_EQ(puts[0].count, 1u);
  EXPECT_EQ(puts[0].pos, 0u);
  EXPECT_EQ(puts[1].fn, 1u);
  EXPECT_EQ(puts[1].what, static_cast<uint32_t>(' '));
  EXPECT_EQ(puts[1].count, 3u);
  EXPECT_EQ(puts[1].pos, 1u);
  EXPECT_EQ(puts[2].fn, 2u);
  EXPECT_EQ(puts[2].what, kText);
  EXPECT_EQ(puts[2].count, 2u);
  EXPECT_EQ(puts[2].pos, 4u);
  // The source address of the hex digits is left unchecked; only their count and position are
  // fixed.
  EXPECT_EQ(puts[3].fn, 2u);
  EXPECT_EQ(puts[3].count, 2u);
  EXPECT_EQ(puts[3].pos, 6u);
  EXPECT_EQ(puts[4].fn, 1u);
  EXPECT_EQ(puts[4].count, 1u);
  EXPECT_EQ(puts[4].pos, 8u);
  for (const Put& p : puts) EXPECT_EQ(p.buffer, kBuffer);
}

}  // namespace wide_format_test
