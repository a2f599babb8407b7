// Tests of the sprintf family: the formatter against a table of formats (64-bit arguments read
// where the guest pushed them), truncation, the argument positions of the four exports, and the
// domain's bridge table.
#include "runtime/kernel/rtl_format.h"

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_test_util.h"

namespace {

// Drives the sprintf exports as guest code would and checks what lands in guest memory. A test
// writes its format and text at these fixed guest addresses, then the fixture pushes the argument
// words and runs the bridge on the guest context. The results are the string at kBuffer and the
// character count in g_eax. One test calls the formatter directly with a host buffer, and the last
// one compares the domain's bridge table with the expected ordinals.
constexpr uint32_t kFormat = 0x100000;
constexpr uint32_t kText = 0x101000;
constexpr uint32_t kText2 = 0x101100;
constexpr uint32_t kCountOut = 0x102000;
constexpr uint32_t kList = 0x103000;
constexpr uint32_t kBuffer = 0x110000;

// lo and hi split a 64-bit value into the two words the formatter joins again in next64, so case
// tables list lo before hi.
uint32_t lo(uint64_t v) { return static_cast<uint32_t>(v); }
uint32_t hi(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

class RtlFormatTest : public GuestTest {
 protected:
  // Pushes the words (first word at the lowest address), runs the bridge, checks that it left
  // ESP alone and pops them again.
  void call_bridge(KernelBridge bridge, const std::vector<uint32_t>& words) {
    // Pushing moves ESP down, so going from the last word to the first leaves ESP at words[0],
    // which the bridge reads as argument 0. The test k-- > 0 also ends at once for an empty list.
    for (size_t k = words.size(); k-- > 0;) c.push(words[k]);
    uint32_t esp = c.g_esp;
    bridge();
    EXPECT_EQ(c.g_esp, esp);
    // The bridge does not pop its arguments; without this the stack would sink a little further
    // with each call a test makes in a loop.
    c.g_esp += 4 * static_cast<uint32_t>(words.size());
  }
  std::string buffer() { return guest_string(kBuffer); }
};

// One call: args are raw stack words, so a 64-bit integer or a double takes two entries and a
// string its guest address.
struct FormatCase {
  const char* format;
  std::vector<uint32_t> args;
  const char* expected;
};

TEST_F(RtlFormatTest, SprintfFormatsTheTable) {
  guest_write_string(kText, "abc");
  guest_write_string(kText2, "abcdef");
  const int64_t big_negative = -1234567890123;
  const uint64_t two_40 = uint64_t{1} << 40;
  // Some results follow from the parser. "%5.2s" first cuts "abc" to "ab", then pads to 5. "%#p"
  // counts the "0x" within its 8 columns. "%hhd" keeps the low byte of 0x1FF, 0xFF, hence -1. A
  // negative "*" width becomes the '-' flag, a negative "*" precision becomes 0. Only "I64" is
  // known after 'I', so "%I32d" comes out as "%I" and then the literal "32d". A format ending
  // inside a conversion, as in "ab%5", shows nothing for it.
  const FormatCase cases[] = {
      {"%5.2s|", {kText}, "   ab|"},
      {"%I64x", {0x89ABCDEF, 0x01234567}, "123456789abcdef"},
      {"%lx %x", {0x10, 0x20}, "10 20"},
      {"%p", {0x1234}, "00001234"},
      {"%#p", {0x1234}, "0x001234"},
      {"%s", {0}, "(null)"},
      {"%k", {}, "%k"},
      // 64-bit values right after a 32-bit one: read at the next word, not at an 8-byte boundary.
      {"%d|%I64d|%d",
       {5, lo(static_cast<uint64_t>(-2)), hi(static_cast<uint64_t>(-2)), 7},
       "5|-2|7"},
      {"%d %f", {3, lo(bits(1.5)), hi(bits(1.5))}, "3 1.500000"},
      {"%x %.2f %x", {0xA, lo(bits(-0.25)), hi(bits(-0.25)), 0xB}, "a -0.25 b"},
      {"%lld %qu",
       {lo(static_cast<uint64_t>(big_negative)), hi(static_cast<uint64_t>(big_negative)),
        lo(two_40), hi(two_40)},
       "-1234567890123 1099511627776"},
      {"%I64u|%u", {0xFFFFFFFF, 0xFFFFFFFF, 9}, "18446744073709551615|9"},
      {"%*d|", {static_cast<uint32_t>(-5), 42}, "42   |"},
      {"%*d|", {5, 42}, "   42|"},
      {"%.*d", {static_cast<uint32_t>(-3), 7}, "7"},
      {"%.*d", {3, 7}, "007"},
      {"%.d|%.0d", {0, 0}, "|"},
      {"%c%c", {'h', 'i'}, "hi"},
      {"100%%", {}, "100%"},
      {"%hhd %hd %hu", {0x1FF, 0x18000, 0x1FFFF}, "-1 -32768 65535"},
      {"%o %X %#x %i", {8, 255, 255, static_cast<uint32_t>(-9)}, "10 FF 0xff -9"},
      {"%-4d|%+d|%05d|% d", {1, 2, 3, 4}, "1   |+2|00003| 4"},
      {"%.3s", {kText2}, "abc"},
      {"%ls|%lc", {kText, 'z'}, "abc|z"},
      {"%g %G", {lo(bits(0.1)), hi(bits(0.1)), lo(bits(2.5)), hi(bits(2.5))}, "0.1 2.5"},
      {"%.2e", {lo(bits(12345.0)), hi(bits(12345.0))}, "1.23e+04"},
      {"%I32d", {}, "%I32d"},
      {"ab%5", {1}, "ab"},
      {"ab%-", {}, "ab"},
  };
  for (const FormatCase& fc : cases) {
    guest_write_string(kFormat, fc.format);
    // The variadic words follow buffer and format directly, at the stack offset 8 from which
    // RtlSprintf reads them.
    std::vector<uint32_t> words = {kBuffer, kFormat};
    words.insert(words.end(), fc.args.begin(), fc.args.end());
    call_bridge(&bridge_RtlSprintf, words);
    EXPECT_EQ(buffer(), fc.expected) << fc.format;
    // The count leaves out the terminator, so it equals strlen of the expected text.
    EXPECT_EQ(c.g_eax, std::strlen(fc.expected)) << fc.format;
  }
}

// The second %n gets address 0: its argument is consumed, but nothing is stored. The first stores
// 2, the characters written before it.
TEST_F(RtlFormatTest, PercentNStoresTheCountSoFar) {
  guest_write_string(kFormat, "ab%ncd%n");
  st32(kCountOut, 0xDEADBEEF);
  call_bridge(&bridge_RtlSprintf, {kBuffer, kFormat, kCountOut, 0});
  EXPECT_EQ(buffer(), "abcd");
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld32(kCountOut), 2u);
}

// %hn and %hhn store the count in 16 and 8 bits, leaving the bytes after the target alone.
TEST_F(RtlFormatTest, ShortCountStoresKeepToTheirWidth) {
  // Guest memory is little-endian, so a count of 3 replaces the low bytes of 0xDEADBEEF: one byte
  // gives 0xDEADBE03, two give 0xDEAD0003. %ln stores a full word like %n.
  const struct {
    const char* format;
    uint32_t expected;
  } cases[] = {
      {"abc%hhn", 0xDEADBE03},
      {"abc%hn", 0xDEAD0003},
      {"abc%n", 0x00000003},
      {"abc%ln", 0x00000003},
  };
  for (const auto& k : cases) {
    guest_write_string(kFormat, k.format);
    st32(kCountOut, 0xDEADBEEF);
    call_bridge(&bridge_RtlSprintf, {kBuffer, kFormat, kCountOut});
    EXPECT_EQ(ld32(kCountOut), k.expected) << k.format;
  }
}

// The host would produce 599 spaces and a '1'. Only the first 511 characters are kept, so the
// digit is lost, and the literal '|' makes 512.
TEST_F(RtlFormatTest, OneConversionYieldsAtMost511Characters) {
  guest_write_string(kFormat, "%600d|");
  call_bridge(&bridge_RtlSprintf, {kBuffer, kFormat, 1});
  EXPECT_EQ(c.g_eax, 512u);
  std::string out = buffer();
  ASSERT_EQ(out.size(), 512u);
  EXPECT_EQ(out, std::string(511, ' ') + "|");
}

// Widths and precisions from the guest near the limits of their type: the host's work is bounded
// and the conversion still shows what fits (a width near 2^31 used to make the host's conversion
// fail, showing nothing).
TEST_F(RtlFormatTest, HugeWidthsAndPrecisionsShowWhatFits) {
  // "1." and 509 zeros fill the 511 characters one conversion can show.
  const std::string zeros(509, '0');
  // Fields are capped at 4096, still far above 511, so padding or zeros fill the whole conversion.
  // The width 0x80000000 is INT32_MIN, which has no positive int counterpart; it is taken as
  // INT_MAX with the '-' flag, so the 5 comes first and 510 spaces follow. For a string the
  // precision is only an upper limit, so "abc" stays whole.
  const struct {
    const char* format;
    std::vector<uint32_t> args;
    std::string expected;
  } cases[] = {
      {"%2147483647d|", {5}, std::string(511, ' ') + "|"},
      {"%*d|", {0x7FFFFFFF, 5}, std::string(511, ' ') + "|"},
      {"%-*d|", {0x80000000, 5}, "5" + std::string(510, ' ') + "|"},
      {"%.*f|", {50000000, lo(bits(1.0)), hi(bits(1.0))}, "1." + zeros + "|"},
      {"%.2147483647d|", {7}, std::string(511, '0') + "|"},
      {"%.*s|", {0x7FFFFFFF, kText}, "abc|"},
  };
  guest_write_string(kText, "abc");
  for (const auto& k : cases) {
    guest_write_string(kFormat, k.format);
    std::vector<uint32_t> words = {kBuffer, kFormat};
    words.insert(words.end(), k.args.begin(), k.args.end());
    call_bridge(&bridge_RtlSprintf, words);
    EXPECT_EQ(buffer(), k.expected) << k.format;
  }
}

// A buffer whose size runs past the end of the guest space is written only up to that end.
TEST_F(RtlFormatTest, OutputStopsAtTheEndOfTheGuestSpace) {
  KernelTestSpaceEnd end;
  guest_write_string(kFormat, "%600d");
  // From 0xFFFFFFF0 to the end of the space there are 16 bytes: 15 characters and the terminator,
  // which falls on 0xFFFFFFFF.
  call_bridge(&bridge_RtlSnprintf, {0xFFFFFFF0, 0x1000, kFormat, 1});
  EXPECT_EQ(c.g_eax, 15u);
  EXPECT_EQ(ld8(0xFFFFFFFF), 0);
  EXPECT_EQ(KernelTestSpaceEnd::touched_beyond(), 0u);
  // RtlSprintf assumes 65536 bytes, but only 256 remain from 0xFFFFFF00, so 255 characters are
  // stored.
  call_bridge(&bridge_RtlSprintf, {0xFFFFFF00, kFormat, 1});
  EXPECT_EQ(c.g_eax, 255u);
  EXPECT_EQ(KernelTestSpaceEnd::touched_beyond(), 0u);
}

TEST_F(RtlFormatTest, SnprintfCutsAtSizeMinusOne) {
  guest_write_string(kText, "0123456789");
  guest_write_string(kFormat, "%s");
  struct {
    uint32_t size;
    const char* expected;
  } cases[] = {{4, "012"}, {1, ""}, {10, "012345678"}, {11, "0123456789"}, {100, "0123456789"}};
  for (const auto& sc : cases) {
    // The fill makes a stray write visible. It covers 32 bytes, which is why the check beyond the
    // size is limited to sizes up to 11.
    std::memset(guest_base + kBuffer, 'x', 32);
    call_bridge(&bridge_RtlSnprintf, {kBuffer, sc.size, kFormat, kText});
    EXPECT_EQ(buffer(), sc.expected) << sc.size;
    EXPECT_EQ(c.g_eax, std::strlen(sc.expected)) << sc.size;
    if (sc.size <= 11) {
      EXPECT_EQ(ld8(kBuffer + sc.size), 'x') << "nothing beyond the size";
    }
  }
  // Literal text is cut the same way.
  guest_write_string(kFormat, "abcdefgh");
  call_bridge(&bridge_RtlSnprintf, {kBuffer, 4, kFormat});
  EXPECT_EQ(buffer(), "abc");
  EXPECT_EQ(c.g_eax, 3u);
}

TEST_F(RtlFormatTest, NothingIsWrittenWithoutBufferSizeOrFormat) {
  guest_write_string(kFormat, "abc");
  st8(kBuffer, 'x');
  // A nonzero value beforehand shows that the 0 comes from the bridge and not from an earlier
  // call.
  c.g_eax = 0x55;
  call_bridge(&bridge_RtlSnprintf, {kBuffer, 0, kFormat});
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kBuffer), 'x');
  c.g_eax = 0x55;
  call_bridge(&bridge_RtlSnprintf, {0, 16, kFormat});
  EXPECT_EQ(c.g_eax, 0u);
  c.g_eax = 0x55;
  call_bridge(&bridge_RtlSprintf, {kBuffer, 0});
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kBuffer), 'x');
  c.g_eax = 0x55;
  call_bridge(&bridge_RtlVsnprintf, {kBuffer, 16, kFormat, 0});
  EXPECT_EQ(c.g_eax, 0u);
  c.g_eax = 0x55;
  call_bridge(&bridge_RtlVsprintf, {kBuffer, kFormat, 0});
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kBuffer), 'x');
}

TEST_F(RtlFormatTest, VariantsReadTheArgumentListAddress) {
  guest_write_string(kText, "end");
  guest_write_string(kFormat, "%d-%I64x-%s");
  // The list holds 7, then the low and high words of 0x100000002, then the string's address.
  put_words(kList, {7, 0x00000002, 0x00000001, kText});
  call_bridge(&bridge_RtlVsprintf, {kBuffer, kFormat, kList});
  EXPECT_EQ(buffer(), "7-100000002-end");
  EXPECT_EQ(c.g_eax, 15u);
  // The size 6 leaves room for 5 characters, so the cut falls inside the second conversion.
  call_bridge(&bridge_RtlVsnprintf, {kBuffer, 6, kFormat, kList});
  EXPECT_EQ(buffer(), "7-100");
  EXPECT_EQ(c.g_eax, 5u);
}

TEST_F(RtlFormatTest, FormatterWritesIntoAHostBuffer) {
  // The two words form 0x7FFFFFFFFFFFFFFF, 19 digits; with the brackets, the comma and the 3 that
  // makes 23 characters.
  put_words(kList, {0xFFFFFFFF, 0x7FFFFFFF, 3});
  char out[32];
  EXPECT_EQ(guest_printf_format(out, sizeof out, "[%I64d,%u]", kList), 23u);
  EXPECT_STREQ(out, "[9223372036854775807,3]");
  out[0] = 'q';
  EXPECT_EQ(guest_printf_format(out, 0, "abc", kList), 0u);
  EXPECT_EQ(out[0], 'q');
  EXPECT_EQ(guest_printf_format(nullptr, 8, "abc", kList), 0u);
}

TEST(RtlBridgeTable, CoversTheDomainsOrdinalsOnce) {
  const std::set<uint32_t> expected = {12, 13, 18, 19, 20, 21, 26,  27,  28,  32,  33,  34,  51, 52,
                                       53, 54, 55, 56, 57, 58, 302, 303, 312, 361, 362, 363, 364};
  std::set<uint32_t> seen;
  for (const KernelBridgeEntry& e : kernel_bridges_rtl_format()) {
    // insert reports false for an ordinal seen before, so a duplicate fails here; the set
    // comparison after the loop catches missing and extra ones.
    EXPECT_TRUE(seen.insert(e.ordinal).second) << e.ordinal;
    EXPECT_NE(e.bridge, nullptr) << e.ordinal;
    EXPECT_EQ(kernel_ordinal_bridge(e.ordinal), e.bridge) << e.ordinal;
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
