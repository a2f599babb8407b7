/*
 * Runs Crt_sprintf, Crt_vsprintf, Crt_vsnprintf and Crt_printf on guest memory and compares the
 * text, EAX and nearby bytes with fixed expectations. Formatting cases mostly go through the
 * fixture's fmt, which places the format, fills the buffer, makes the call and reads the text
 * back. Strings passed as arguments must already be in guest memory, because the callee receives
 * only their 32-bit addresses. Cases with an embedded zero, an argument block or a possibly
 * missing terminator make the call themselves and look at the raw results.
 */
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_printf_test {

// The areas must not overlap: kText and kText2 are only 0x1000 apart, so a string at kText has
// room for 4095 characters and its terminator.
constexpr uint32_t kBuffer = 0x500000;
constexpr uint32_t kFormat = 0x540000;
constexpr uint32_t kText = 0x548000;
constexpr uint32_t kText2 = 0x549000;
constexpr uint32_t kArgs = 0x550000;

// Copies the bits unchanged, so the caller picks the sign, quiet bit and payload of a NaN; a cast
// would convert the integer's numeric value instead.
double from_bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

class CrtPrintfTest : public GuestTest {
 protected:
  // Crt_sprintf(kBuffer, format, args...) through the guest stack; checks that the caller pops,
  // that EAX is the length and that the terminator follows, and answers the text.
  template <class... A>
  std::string fmt(const char* format, A... args) {
    // Overwrites kFormat on each call, so no argument string may be kept there.
    guest_write_string(kFormat, format);
    // The fill is nonzero so that a terminator the call failed to write cannot be mistaken for one
    // already there.
    std::memset(guest_ptr(kBuffer), 0xAA, 4096);
    EXPECT_EQ(call_std(Crt_sprintf, kBuffer, kFormat, args...), 0) << format;
    std::string out = guest_string(kBuffer, 4096);
    // The text read back stops at the first zero byte, so a result containing a zero character
    // fails here and needs a direct call.
    EXPECT_EQ(c.g_eax, out.size()) << format;
    EXPECT_EQ(ld8(kBuffer + c.g_eax), 0) << format;
    return out;
  }
};

// The value is one raw guest stack word; signed inputs are cast, so -5 travels as 0xFFFFFFFB and
// the conversion decides how to read it.
struct IntCase {
  const char* format;
  uint32_t value;
  const char* expected;
};

TEST_F(CrtPrintfTest, Integers) {
  // 'h' keeps the low 16 bits: 0x18000 becomes 0x8000, or -32768, and 0x12345 becomes 0x2345, or
  // 9029. A precision turns off zero padding, so %08.3d gives five spaces and 005. With %#08x the
  // zeros go between the prefix and the digits, and the prefix counts toward the width.
  const IntCase cases[] = {
      {"%d", 0, "0"},
      {"%d", static_cast<uint32_t>(-5), "-5"},
      {"%d", 0x80000000u, "-2147483648"},
      {"%i", 42, "42"},
      {"%u", 0xFFFFFFFFu, "4294967295"},
      {"%x", 0xBEEF, "beef"},
      {"%X", 0xBEEF, "BEEF"},
      {"%#x", 255, "0xff"},
      {"%#X", 255, "0XFF"},
      {"%#x", 0, "0"},
      {"%5d", 42, "   42"},
      {"%-5d|", 42, "42   |"},
      {"%05d", static_cast<uint32_t>(-42), "-0042"},
      {"%+d", 5, "+5"},
      {"% d", 5, " 5"},
      {"%+ d", 5, "+5"},
      {"%+u", 5, "5"},
      {"%.3d", 7, "007"},
      {"%.3d", static_cast<uint32_t>(-7), "-007"},
      {"%.0d", 0, ""},
      {"%5.0d|", 0, "     |"},
      {"%08.3d", 5, "     005"},
      {"%-05d|", 5, "5    |"},
      {"%#08x", 255, "0x0000ff"},
      {"%hd", 0x18000, "-32768"},
      {"%hu", 0x12345, "9029"},
      {"%hx", 0xABCDEF, "cdef"},
      {"%ld", static_cast<uint32_t>(-1), "-1"},
      {"%lx", 0xFFFFFFFFu, "ffffffff"},
      {"%p", 0x12AB, "000012AB"},
      {"%10p", 0xDEADBEEF, "  DEADBEEF"},
  };
  for (const IntCase& k : cases) EXPECT_EQ(fmt(k.format, k.value), k.expected) << k.format;
}

TEST_F(CrtPrintfTest, StarTakesWidthAndPrecisionFromTheArguments) {
  EXPECT_EQ(fmt("%*d|", 5, 42), "   42|");
  // A negative width from the arguments means left alignment in its absolute value, here 5
  // columns.
  EXPECT_EQ(fmt("%*d|", -5, 42), "42   |");
  EXPECT_EQ(fmt("%.*d", 3, 7), "007");
  // A negative precision counts as none given, so 7 gets no leading zeros.
  EXPECT_EQ(fmt("%.*d", -1, 7), "7");
  guest_write_string(kText, "x");
  // The final %s finds its pointer only if both stars took one word each and the double took two.
  EXPECT_EQ(fmt("%*.*f|%s", 8, 2, 3.14159, kText), "    3.14|x");
}

TEST_F(CrtPrintfTest, StringsAndCharacters) {
  guest_write_string(kText, "abc");
  EXPECT_EQ(fmt("%s", kText), "abc");
  EXPECT_EQ(fmt("%5s", kText), "  abc");
  EXPECT_EQ(fmt("%-5s|", kText), "abc  |");
  EXPECT_EQ(fmt("%.2s", kText), "ab");
  EXPECT_EQ(fmt("%5.2s", kText), "   ab");
  EXPECT_EQ(fmt("%.0s|", kText), "|");
  // The zero flag pads strings too, not just numbers.
  EXPECT_EQ(fmt("%05s", kText), "00abc");
  EXPECT_EQ(fmt("%s", 0u), "(null)");
  // The precision also cuts the text that replaces a null pointer.
  EXPECT_EQ(fmt("%.3s", 0u), "(nu");
  EXPECT_EQ(fmt("%c", 'A'), "A");
  EXPECT_EQ(fmt("%3c", 'A'), "  A");
  EXPECT_EQ(fmt("%-3c|", 'A'), "A  |");
  // Only the low byte is printed: 0x141 leaves 0x41, 'A'.
  EXPECT_EQ(fmt("%c", 0x141), "A");
  // 'l' does not select wide characters here; the text is still read byte by byte.
  EXPECT_EQ(fmt("%ls", kText), "abc");
}

TEST_F(CrtPrintfTest, ACharacterZeroIsWrittenAndCounted) {
  guest_write_string(kFormat, "a%cb");
  EXPECT_EQ(call_std(Crt_sprintf, kBuffer, kFormat, 0u), 0);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(ld8(kBuffer + 0), 'a');
  EXPECT_EQ(ld8(kBuffer + 1), 0);
  EXPECT_EQ(ld8(kBuffer + 2), 'b');
  EXPECT_EQ(ld8(kBuffer + 3), 0);
}

TEST_F(CrtPrintfTest, PercentAndCharactersThatAreNoConversion) {
  EXPECT_EQ(fmt("100%%"), "100%");
  EXPECT_EQ(fmt("%5%|"), "%|");
  // An unknown conversion prints its own letter and takes no argument, so 7 is still there for %d.
  EXPECT_EQ(fmt("%y|%d", 7), "y|7");
  // %n takes its pointer and writes nothing through it.
  st32(kArgs, 0x5555);
  // Were the pointer not consumed, %d would print kArgs, 5570560, instead of 7.
  EXPECT_EQ(fmt("ab%n|%d", kArgs, 7), "ab|7");
  EXPECT_EQ(ld32(kArgs), 0x5555u);
  // A format that ends inside a conversion ends the text there.
  EXPECT_EQ(fmt("abc%"), "abc");
  EXPECT_EQ(fmt("abc%-5"), "abc");
  EXPECT_EQ(fmt(""), "");
}

struct FloatCase {
  const char* format;
  double value;
  const char* expected;
};

TEST_F(CrtPrintfTest, FixedNotation) {
  // A value that rounds to zero keeps its sign, as -0.04 shows, and a carry can add a digit, as
  // 9.999 becomes 10.00. Zero padding goes after the sign.
  const FloatCase cases[] = {
      {"%f", 1.5, "1.500000"},
      {"%f", 0.0, "0.000000"},
      {"%f", -0.0, "-0.000000"},
      {"%.2f", 3.14159, "3.14"},
      {"%.2f", 9.999, "10.00"},
      {"%.1f", -0.04, "-0.0"},
      {"%#.0f", 1.0, "1."},
      {"%.0f", 1.0, "1"},
      {"%8.3f", 3.14159, "   3.142"},
      {"%-8.3f|", 3.14159, "3.142   |"},
      {"%08.3f", -3.14159, "-003.142"},
      {"%+.1f", 2.0, "+2.0"},
      {"% .1f", 2.0, " 2.0"},
      {"%.3f", 1e-10, "0.000"},
      {"%.0f", 0.4, "0"},
      {"%.2f", 0.006, "0.01"},
      {"%f", 1e20, "100000000000000000000.000000"},
      {"%lf", 2.25, "2.250000"},
  };
  for (const FloatCase& k : cases) EXPECT_EQ(fmt(k.format, k.value), k.expected) << k.format;
}

// The digits come from the first 17 significant digits and round half up there, so exact halves
// round away from zero and long expansions end in zeros.
TEST_F(CrtPrintfTest, DigitsRoundHalfUpAndStopAfterSeventeen) {
  // 0.125 is exactly representable, so its half rounds up to 0.13. For 1e23 the 17 digits
  // 99999999999999992 are followed by six zeros up to the point.
  const FloatCase cases[] = {
      {"%.0f", 0.5, "1"},
      {"%.0f", 2.5, "3"},
      {"%.1f", 0.25, "0.3"},
      {"%.2f", 0.125, "0.13"},
      {"%.2f", -0.125, "-0.13"},
      {"%.1f", 0.15, "0.1"},  // 0.1499999999999999944...
      {"%.20f", 0.1, "0.10000000000000001000"},
      {"%f", 1e23, "99999999999999992000000.000000"},
      {"%.20e", 1.0 / 3.0, "3.33333333333333310000e-001"},
  };
  for (const FloatCase& k : cases) EXPECT_EQ(fmt(k.format, k.value), k.expected) << k.format;
}

TEST_F(CrtPrintfTest, ExponentNotationHasThreeExponentDigits) {
  // A rounding carry moves into the exponent: 9.96 to one decimal becomes 10.0 and is written
  // 1.0e+001.
  const FloatCase cases[] = {
      {"%e", 1500.0, "1.500000e+003"}, {"%.2e", 0.000123456, "1.23e-004"},
      {"%e", 0.0, "0.000000e+000"},    {"%e", -2.0, "-2.000000e+000"},
      {"%.0e", 5.0, "5e+000"},         {"%#.0e", 5.0, "5.e+000"},
      {"%e", 1e300, "1.000000e+300"},  {"%.1e", 9.96, "1.0e+001"},
      {"%e", 5e-324, "4.940656e-324"}, {"%12.2e|", 1500.0, "   1.50e+003|"},
  };
  for (const FloatCase& k : cases) EXPECT_EQ(fmt(k.format, k.value), k.expected) << k.format;
}

TEST_F(CrtPrintfTest, GeneralNotation) {
  // The exponent after rounding chooses the notation: fixed from -4 up to below the precision, 6
  // by default. 999999.5 rounds to 1000000, exponent 6, and so prints as 1e+006. A precision of 0
  // acts as 1.
  const FloatCase cases[] = {
      {"%g", 100000.0, "100000"},
      {"%g", 1000000.0, "1e+006"},
      {"%g", 0.0001, "0.0001"},
      {"%g", 0.00001, "1e-005"},
      {"%g", 1.5, "1.5"},
      {"%g", 0.0, "0"},
      {"%g", -2.0, "-2"},
      {"%.3g", 3.14159, "3.14"},
      {"%#g", 1.5, "1.50000"},
      {"%.0g", 2.5, "3"},
      {"%g", 123456789.0, "1.23457e+008"},
      {"%g", 999999.5, "1e+006"},
      {"%.2g", 0.000123, "0.00012"},
  };
  for (const FloatCase& k : cases) EXPECT_EQ(fmt(k.format, k.value), k.expected) << k.format;
}

TEST_F(CrtPrintfTest, InfinitiesAndNaNsPrintTheirMarkersAsDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double qnan = from_bits(0x7FF8000000000000ull);
  const double indefinite = from_bits(0xFFF8000000000000ull);
  const double snan = from_bits(0x7FF0000000000001ull);
  // The marker is rounded like digits, by character code. Infinity at two decimals keeps "#I", and
  // the next character 'N' is not below '5', so 'I' goes up to 'J'. At one decimal '#' itself goes
  // up to '$'. Longer precisions fill with zeros.
  const FloatCase cases[] = {
      {"%f", inf, "1.#INF00"},         {"%f", -inf, "-1.#INF00"},       {"%.2f", inf, "1.#J"},
      {"%e", inf, "1.#INF00e+000"},    {"%g", inf, "1.#INF"},           {"%f", qnan, "1.#QNAN0"},
      {"%.3f", qnan, "1.#QO"},         {"%f", indefinite, "-1.#IND00"}, {"%f", snan, "1.#SNAN0"},
      {"%10.1f|", inf, "       1.$|"},
  };
  for (const FloatCase& k : cases) EXPECT_EQ(fmt(k.format, k.value), k.expected) << k.format;
}

TEST_F(CrtPrintfTest, ArgumentsAreTakenInOrderWithTheirSizes) {
  guest_write_string(kText, "ab");
  guest_write_string(kText2, "cd");
  // The double takes two stack words and the others one; a wrong size would shift every later
  // argument.
  EXPECT_EQ(fmt("%s|%d|%f|%c|%s|%x", kText, -1, 0.5, 'z', kText2, 0xAB), "ab|-1|0.500000|z|cd|ab");
}

TEST_F(CrtPrintfTest, VsprintfReadsTheArgumentBlock) {
  guest_write_string(kFormat, "%d-%s-%.1f");
  guest_write_string(kText, "mid");
  put_words(kArgs, {12, kText});
  // The double follows the two words directly at offset 8; 2.75 is an exact half at one decimal
  // and rounds up to 2.8.
  stf64(kArgs + 8, 2.75);
  EXPECT_EQ(icall_std(guest_addr::Crt_vsprintf, kBuffer, kFormat, kArgs), 0);
  EXPECT_EQ(guest_string(kBuffer), "12-mid-2.8");
  EXPECT_EQ(c.g_eax, 10u);
}

TEST_F(CrtPrintfTest, WritesNothingBeyondTheTerminator) {
  std::memset(guest_ptr(kBuffer), 0xAA, 64);
  guest_write_string(kFormat, "%5s");
  guest_write_string(kText, "a");
  call_std(Crt_sprintf, kBuffer, kFormat, kText);
  EXPECT_EQ(guest_string(kBuffer), "    a");
  // Five characters fill offsets 0 to 4 and the terminator offset 5, so 6 is the first byte that
  // must keep the fill.
  EXPECT_EQ(ld8(kBuffer + 6), 0xAA);
}

// The bounded form writes at most count characters and answers -1 when the text is longer; the
// terminator comes only when there is room for it.
TEST_F(CrtPrintfTest, BoundedFormatStopsAtItsCount) {
  struct Case {
    uint32_t count;
    uint32_t eax;
    std::vector<int> bytes;  // the buffer after the call; 0xAA where nothing was written
  };
  // The text "abc-7" has five characters: a count of 5 holds it all but leaves no room for the
  // terminator, and still answers 5.
  const Case cases[] = {
      {16, 5, {'a', 'b', 'c', '-', '7', 0, 0xAA}},
      {5, 5, {'a', 'b', 'c', '-', '7', 0xAA}},
      {4, 0xFFFFFFFFu, {'a', 'b', 'c', '-', 0xAA}},
      {0, 0xFFFFFFFFu, {0xAA}},
  };
  guest_write_string(kFormat, "%s-%d");
  guest_write_string(kText, "abc");
  st32(kArgs, kText);
  st32(kArgs + 4, 7);
  for (const Case& k : cases) {
    // Refilled for each case, since bytes from a longer earlier result would look like writes past
    // the count.
    std::memset(guest_ptr(kBuffer), 0xAA, 64);
    EXPECT_EQ(call_std(Crt_vsnprintf, kBuffer, k.count, kFormat, kArgs), 0);
    EXPECT_EQ(c.g_eax, k.eax) << k.count;
    for (size_t i = 0; i < k.bytes.size(); ++i) {
      EXPECT_EQ(ld8(kBuffer + static_cast<uint32_t>(i)), k.bytes[i]) << k.count << " at " << i;
    }
  }
}

TEST_F(CrtPrintfTest, PrintCountsTheTextAndWritesNothing) {
  guest_write_string(kFormat, "%s=%04d\n");
  guest_write_string(kText, "level");
  // Snapshot of the lowest 64 KiB, where output sent through a null buffer pointer would land.
  std::vector<uint8_t> before(0x10000);
  std::memcpy(before.data(), guest_ptr(0), before.size());
  EXPECT_EQ(call_std(Crt_printf, kFormat, kText, 42u), 0) << "cdecl";
  EXPECT_EQ(c.g_eax, 11u) << "level=0042 and the newline";
  EXPECT_EQ(std::memcmp(before.data(), guest_ptr(0), before.size()), 0) << "nothing written at 0";
}

}  // namespace crt_printf_test
