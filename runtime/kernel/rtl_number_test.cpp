// Tests of the memory-block, number, calendar-time and status bridges, and of the table of the
// runtime-library bridges.
#include <set>
#include <string>

#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/rtl_string.h"
#include "runtime/kernel/rtl_test_fixture.h"

namespace {

using NumberBridgeTest = RtlTest;

// ---- text to integer ----------------------------------------------------------------------------

TEST_F(NumberBridgeTest, CharToInteger) {
  // Negative text comes back as its two's complement: "-0x1A" is 26 negated, so 0xFFFFFFE6. Base 0
  // lets the prefix choose, so "010" is octal 8 while "0x10" under an explicit 16 stops at the 'x'
  // and gives 0. Parsing ends quietly at the first character that is no digit, and text without
  // digits is a successful 0. Only a value beyond 32 bits is an error.
  struct Case {
    std::string text;
    uint32_t base;
    uint32_t status, value;
  } cases[] = {
      {"  -0x1A", 0, STATUS_SUCCESS, 0xFFFFFFE6},
      {"010", 0, STATUS_SUCCESS, 8},
      {"0", 0, STATUS_SUCCESS, 0},
      {"0X7f", 0, STATUS_SUCCESS, 0x7F},
      {"4294967295", 10, STATUS_SUCCESS, 0xFFFFFFFF},
      {"4294967296", 10, STATUS_INTEGER_OVERFLOW, 0xFFFFFFFF},
      {"12z", 10, STATUS_SUCCESS, 12},
      {"\t\v\f\r\n +42", 0, STATUS_SUCCESS, 42},
      {"1011", 2, STATUS_SUCCESS, 11},
      {"129", 8, STATUS_SUCCESS, 10},  // 9 is no octal digit
      {"ff", 16, STATUS_SUCCESS, 255},
      {"0x10", 16, STATUS_SUCCESS, 0},  // an explicit base takes no prefix
      {"", 10, STATUS_SUCCESS, 0},
      {"-", 0, STATUS_SUCCESS, 0},
      {"--5", 10, STATUS_SUCCESS, 0},
      {"-2147483648", 10, STATUS_SUCCESS, 0x80000000},
  };
  for (const Case& k : cases) {
    guest_write_string(kBuf, k.text);
    // The filler matters most for the rows that expect 0: without it, a bridge that stored nothing
    // could pass on an old value.
    st32(kOut, 0x99999999);
    EXPECT_EQ(call(bridge_RtlCharToInteger, {kBuf, k.base, kOut}), k.status) << k.text;
    // The value is checked for the overflow row too: the bridge reports the error and still stores
    // 0xFFFFFFFF.
    EXPECT_EQ(ld32(kOut), k.value) << k.text;
  }
}

TEST_F(NumberBridgeTest, CharToIntegerArguments) {
  guest_write_string(kBuf, "5");
  // Unlike an overflow, a refused base must leave the output untouched. 1 and 17 are the nearest
  // values outside the usable bases, and 0xFFFFFFFF catches a range check done on a signed number.
  for (uint32_t base : {1u, 17u, 0xFFFFFFFFu}) {
    st32(kOut, 0x99999999);
    EXPECT_EQ(call(bridge_RtlCharToInteger, {kBuf, base, kOut}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ld32(kOut), 0x99999999u);
  }
  EXPECT_EQ(call(bridge_RtlCharToInteger, {kBuf, 10, 0}), STATUS_INVALID_PARAMETER);
  // A null text counts as an empty one, whereas a null output is an error. kOut still holds the
  // filler from the loop, so the 0 read next was really written.
  EXPECT_EQ(call(bridge_RtlCharToInteger, {0, 10, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0u);
}

TEST_F(NumberBridgeTest, UnicodeStringToInteger) {
  // The rules match those for byte strings except for white space: here "\v12" and "\f12" stop at
  // the first unit and give 0, while the byte version skips both characters.
  struct Case {
    std::u16string text;
    uint32_t base;
    uint32_t status, value;
  } cases[] = {
      {u" \t\n\r-0x1a", 0, STATUS_SUCCESS, 0xFFFFFFE6},
      {u"\v12", 0, STATUS_SUCCESS, 0},  // a vertical tab is not skipped
      {u"\f12", 0, STATUS_SUCCESS, 0},
      {u"017", 0, STATUS_SUCCESS, 15},
      {u"0x", 0, STATUS_SUCCESS, 0},  // hexadecimal without digits
      {u"99999999999", 10, STATUS_INTEGER_OVERFLOW, 0xFFFFFFFF},
      {u"+7f", 16, STATUS_SUCCESS, 0x7F},
      {u"\uFF11", 10, STATUS_SUCCESS, 0},  // only ASCII digits
      {u"", 0, STATUS_SUCCESS, 0},
  };
  for (const Case& k : cases) {
    // The string is counted: the units after it (digits here) are not read.
    put_units(kBuf, k.text + u"999");
    // The length is in bytes, two for each unit. The maximum is 0, so the bridge has to go by the
    // length alone. Reading on into the "999" would turn "+7f" into 0x7F999 and the empty string
    // into 999; "017" would not show it, because 9 is no octal digit.
    put_record(kRec, static_cast<uint16_t>(2 * k.text.size()), 0, kBuf);
    st32(kOut, 0x99999999);
    EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {kRec, k.base, kOut}), k.status);
    EXPECT_EQ(ld32(kOut), k.value) << k.text.size();
  }
  // "0x" with both units present, then the string's end.
  put_units(kBuf, u"0x1F");
  put_record(kRec, 8, 8, kBuf);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {kRec, 0, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0x1Fu);
  // The buffer still holds "0x1F", but two bytes cover one unit, so the prefix must not be
  // recognised by looking at the 'x' behind it. kOut holds 0x1F from the call before, which makes
  // the 0 a real result.
  put_record(kRec, 2, 2, kBuf);  // only the "0"
  EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {kRec, 0, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0u);

  EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {kRec, 17, kOut}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {kRec, 1, kOut}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {kRec, 10, 0}), STATUS_INVALID_PARAMETER);
  st32(kOut, 0x99999999);
  // A record with a null buffer reads as an empty string even though its length says 8 bytes; a
  // null record, below, does the same. Both succeed and store 0.
  put_record(kRec, 8, 8, 0);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {kRec, 10, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0u);
  st32(kOut, 0x99999999);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToInteger, {0, 10, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0u);
}

// ---- integer to text ----------------------------------------------------------------------------

TEST_F(NumberBridgeTest, IntegerToChar) {
  // The text is padded with leading zeros to fill the length exactly: 255 in base 16 gives "00FF"
  // for 4 and "FF" for 2. Digits that do not fit are an error, never cut off. Base 0 is refused
  // here, although the parsing bridges accept it.
  struct Case {
    uint32_t value, base, length;
    uint32_t status;
    std::string text;  // the bytes written
  } cases[] = {
      {255, 16, 4, STATUS_SUCCESS, "00FF"},
      {255, 16, 2, STATUS_SUCCESS, "FF"},
      {255, 16, 1, STATUS_BUFFER_TOO_SMALL, ""},
      {0, 10, 1, STATUS_SUCCESS, "0"},
      {0, 10, 0, STATUS_BUFFER_TOO_SMALL, ""},
      {0xFFFFFFFF, 10, 10, STATUS_SUCCESS, "4294967295"},  // unsigned
      {0xFFFFFFFF, 2, 32, STATUS_SUCCESS, std::string(32, '1')},
      {5, 2, 6, STATUS_SUCCESS, "000101"},
      {64, 8, 3, STATUS_SUCCESS, "100"},
      {5, 1, 8, STATUS_INVALID_PARAMETER, ""},
      {5, 17, 8, STATUS_INVALID_PARAMETER, ""},
      {5, 0, 8, STATUS_INVALID_PARAMETER, ""},
  };
  for (const Case& k : cases) {
    // The longest text has 32 characters, so 40 marker bytes leave room for the check of the byte
    // behind it.
    std::memset(guest_ptr(kBuf), '#', 40);
    EXPECT_EQ(call(bridge_RtlIntegerToChar, {k.value, k.base, k.length, kBuf}), k.status)
        << k.value << " base " << k.base;
    // The '#' behind the text proves that no terminator is written. In the failing rows the text
    // is empty, so the same check shows that the first byte of the buffer was left alone.
    EXPECT_EQ(bytes_at(kBuf, static_cast<uint32_t>(k.text.size()) + 1), k.text + "#")
        << k.value << " base " << k.base;
  }
  EXPECT_EQ(call(bridge_RtlIntegerToChar, {5, 10, 4, 0}), STATUS_INVALID_PARAMETER);
}

TEST_F(NumberBridgeTest, IntegerToUnicodeString) {
  // The maximum is in bytes: "1234" needs 8, so 8 succeeds without a terminator and 7 fails. Only
  // base 10 treats the value as signed: -5 is "-5" there but "FFFFFFFB" in base 16. Nothing is
  // padded here.
  struct Case {
    uint32_t value, base;
    uint16_t maximum;
    uint32_t status;
    std::u16string text;
    bool terminated;
  } cases[] = {
      {static_cast<uint32_t>(-5), 10, 16, STATUS_SUCCESS, u"-5", true},
      {static_cast<uint32_t>(-5), 16, 32, STATUS_SUCCESS, u"FFFFFFFB", true},
      {0x80000000, 10, 32, STATUS_SUCCESS, u"-2147483648", true},
      {1234, 10, 8, STATUS_SUCCESS, u"1234", false},  // no room for the terminator
      {1234, 10, 7, STATUS_BUFFER_TOO_SMALL, u"", false},
      {0, 2, 4, STATUS_SUCCESS, u"0", true},
      {0, 10, 4, STATUS_SUCCESS, u"0", true},  // zero takes no sign
      {10, 8, 4, STATUS_SUCCESS, u"12", false},
      {10, 0, 16, STATUS_INVALID_PARAMETER, u"", false},
      {10, 17, 16, STATUS_INVALID_PARAMETER, u"", false},
  };
  for (const Case& k : cases) {
    std::memset(guest_ptr(kBuf), 0xEE, 80);
    // 0x4444 is a length that no row produces, so the check below can tell a length that was set
    // from one that was left alone.
    put_record(kRec, 0x4444, k.maximum, kBuf);
    EXPECT_EQ(call(bridge_RtlIntegerToUnicodeString, {k.value, k.base, kRec}), k.status)
        << k.value;
    uint32_t n = static_cast<uint32_t>(k.text.size());
    EXPECT_EQ(rec_length(kRec), k.status == STATUS_SUCCESS ? 2 * n : 0x4444u) << k.value;
    EXPECT_EQ(units_at(kBuf, n), k.text);
    // One check covers three outcomes: a terminator of 0 where it fits, an untouched 0xEEEE where
    // the text fills the maximum, and, with n at 0 in the failing rows, an untouched first unit.
    EXPECT_EQ(ld16(kBuf + 2 * n), k.terminated ? 0 : 0xEEEE) << k.value;
  }
  put_record(kRec, 0, 16, 0);
  EXPECT_EQ(call(bridge_RtlIntegerToUnicodeString, {1, 10, kRec}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_RtlIntegerToUnicodeString, {1, 10, 0}), STATUS_INVALID_PARAMETER);
}

// ---- memory blocks ------------------------------------------------------------------------------

TEST_F(NumberBridgeTest, CompareMemory) {
  put_bytes(kBuf, "abcdefgh");
  put_bytes(kBuf2, "abcdXfgh");
  // The result is the number of equal bytes before the first difference, here 4 because the 'X'
  // stands at offset 4. Equal blocks give the full length, and a null address on either side gives
  // 0.
  struct Case {
    uint32_t a, b, length, result;
  } cases[] = {{kBuf, kBuf2, 8, 4}, {kBuf, kBuf2, 3, 3}, {kBuf, kBuf, 8, 8},
               {kBuf, kBuf2, 0, 0}, {0, kBuf2, 8, 0},    {kBuf, 0, 8, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call(bridge_RtlCompareMemory, {k.a, k.b, k.length}), k.result) << k.length;
  }
}

TEST_F(NumberBridgeTest, CompareMemoryUlong) {
  put_words(kBuf, {7, 7, 7, 8});
  // The result is in bytes but grows by whole words: a length of 15 covers three words and gives
  // 12, 11 covers two and gives 8, and 3 covers none.
  struct Case {
    uint32_t address, length, pattern, result;
  } cases[] = {{kBuf, 16, 7, 12}, {kBuf, 12, 7, 12}, {kBuf, 15, 7, 12}, {kBuf, 11, 7, 8},
               {kBuf, 16, 8, 0},  {kBuf, 3, 9, 0},   {0, 16, 7, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call(bridge_RtlCompareMemoryUlong, {k.address, k.length, k.pattern}), k.result)
        << k.length << " " << k.pattern;
  }
}

TEST_F(NumberBridgeTest, FillMoveZero) {
  std::memset(guest_ptr(kBuf), '#', 32);
  // Only the low byte of the fill value counts: 0x1234561 ends in 0x61, which is 'a'. The '#' on
  // each side shows that exactly four bytes were written.
  EXPECT_EQ(call(bridge_RtlFillMemory, {kBuf + 1, 4, 0x1234561}), 0u);
  EXPECT_EQ(bytes_at(kBuf, 6), "#aaaa#");
  EXPECT_EQ(call(bridge_RtlFillMemory, {0, 4, 'z'}), 0u);
  EXPECT_EQ(call(bridge_RtlFillMemory, {kBuf, 0, 'z'}), 0u);
  EXPECT_EQ(ld8(kBuf), '#');

  // The length is rounded down to whole words, so 11 bytes become 8 and the ninth stays '#'. The
  // pattern is stored low byte first, which makes 0x44434241 read "ABCD".
  EXPECT_EQ(call(bridge_RtlFillMemoryUlong, {kBuf + 8, 11, 0x44434241}), 0u);
  EXPECT_EQ(bytes_at(kBuf + 8, 9), "ABCDABCD#");
  EXPECT_EQ(call(bridge_RtlFillMemoryUlong, {0, 8, 1}), 0u);

  put_bytes(kBuf2, "0123456789");
  // The target starts inside the source, so a plain copy from low to high addresses would read
  // bytes it had already overwritten and give "0101010189".
  EXPECT_EQ(call(bridge_RtlMoveMemory, {kBuf2 + 2, kBuf2, 6}), 0u);  // overlapping
  EXPECT_EQ(bytes_at(kBuf2, 10), "0101234589");
  EXPECT_EQ(call(bridge_RtlMoveMemory, {kBuf2, kBuf2 + 2, 0}), 0u);
  EXPECT_EQ(call(bridge_RtlMoveMemory, {0, kBuf2, 4}), 0u);
  EXPECT_EQ(call(bridge_RtlMoveMemory, {kBuf2, 0, 4}), 0u);
  EXPECT_EQ(bytes_at(kBuf2, 10), "0101234589");

  EXPECT_EQ(call(bridge_RtlZeroMemory, {kBuf2 + 1, 3}), 0u);
  // The explicit size keeps the embedded zero bytes in the string. The literal is split because
  // "\02" would be read as a single octal escape.
  EXPECT_EQ(bytes_at(kBuf2, 5), std::string("0\0\0\0" "2", 5));
  EXPECT_EQ(call(bridge_RtlZeroMemory, {0, 3}), 0u);
}

// A block that runs past the end of the 4 GB guest space is refused whole: neither the guest's
// top nor the host memory beyond the space changes.
TEST_F(NumberBridgeTest, MemoryBlocksRunningPastTheGuestSpaceAreRefused) {
  // The object has to outlive the loop, as each row relies on the end of the guest space being set
  // up for touched().
  KernelTestSpaceEnd end;
  // In each row the start plus the length goes past 2^32; the fill, for example, has 16 bytes
  // before the end and 16 beyond it. In the third row the target lies 16 bytes above the source,
  // so a copy working from the top down would begin almost 4 GB past the end.
  struct Case {
    const char* what;
    KernelBridge bridge;
    uint32_t a0, a1, a2;
  } cases[] = {
      {"move into the end", bridge_RtlMoveMemory, 0xFFFFF000, 0xFFFFE000, 0x2000},
      {"move from the end", bridge_RtlMoveMemory, 0xFFFFE000, 0xFFFFF000, 0x2000},
      {"overlapping move up, length near 2^32", bridge_RtlMoveMemory, 0xFFFF0010, 0xFFFF0000,
       0xFFFFFFF0},
      {"fill", bridge_RtlFillMemory, 0xFFFFFFF0, 0x20, 'x'},
      {"zero", bridge_RtlZeroMemory, 0xFFFFFFF0, 0x20, 0},
  };
  for (const Case& k : cases) {
    // The zeroing bridge takes only an address and a length, so the row's third value is not
    // passed.
    if (k.bridge == bridge_RtlZeroMemory) {
      EXPECT_EQ(call(k.bridge, {k.a0, k.a1}), 0u) << k.what;
    } else {
      EXPECT_EQ(call(k.bridge, {k.a0, k.a1, k.a2}), 0u) << k.what;
    }
    // The bridges return 0 when they do the work as well, so this check is the one that shows the
    // refusal.
    EXPECT_EQ(KernelTestSpaceEnd::touched(), 0u) << k.what;
  }
}

// A compared range that runs past the end wraps to guest address 0, as on the guest.
TEST_F(NumberBridgeTest, CompareMemoryWrapsAtTheEndOfTheGuestSpace) {
  KernelTestSpaceEnd end;
  // The range at 0xFFFFFFF0 consists of 16 marker bytes up to the end and then 16 bytes from
  // address 0. kBuf is given the same contents, so all 32 bytes match; a comparison that stopped
  // at the end would return 16. Both argument orders are tried, since either side may wrap.
  std::memset(guest_ptr(kBuf), KernelTestSpaceEnd::kMarker, 16);
  std::memset(guest_ptr(kBuf + 16), 0, 16);
  std::memset(guest_ptr(0), 0, 16);
  EXPECT_EQ(call(bridge_RtlCompareMemory, {0xFFFFFFF0, kBuf, 32}), 32u);
  EXPECT_EQ(call(bridge_RtlCompareMemory, {kBuf, 0xFFFFFFF0, 32}), 32u);
}

TEST_F(NumberBridgeTest, CaptureContextZeroesExactlyTheRecord) {
  std::memset(guest_ptr(kBuf), 0xAB, 800);
  EXPECT_EQ(call(bridge_RtlCaptureContext, {kBuf + 4}), 0u);
  EXPECT_EQ(ld8(kBuf + 3), 0xAB);
  // The record is 716 bytes long, and the bytes just before and after it must keep 0xAB. ASSERT
  // stops at the first wrong byte instead of reporting hundreds.
  for (uint32_t i = 0; i < 716; ++i) ASSERT_EQ(ld8(kBuf + 4 + i), 0) << i;
  EXPECT_EQ(ld8(kBuf + 4 + 716), 0xAB);
  EXPECT_EQ(call(bridge_RtlCaptureContext, {0}), 0u);
}

TEST_F(NumberBridgeTest, StubsAnswerZero) {
  // Values other than zero make it visible that the bridge clears both outputs, which it must also
  // survive being given as null.
  put_words(kOut, {5, 6});
  EXPECT_EQ(call(bridge_RtlGetCallersAddress, {kOut, kOut + 4}), 0u);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(ld32(kOut + 4), 0u);
  EXPECT_EQ(call(bridge_RtlGetCallersAddress, {0, 0}), 0u);
  EXPECT_EQ(call(bridge_RtlCaptureStackBackTrace, {1, 2, kOut, kOut, 5}), 0u);
  EXPECT_EQ(call(bridge_RtlWalkFrameChain, {kOut, 4, 0}), 0u);
  EXPECT_EQ(call(bridge_RtlMapGenericMask, {kOut, kOut}), 0u);
}

// ---- 64-bit arithmetic, byte order ----------------------------------------------------------------

TEST_F(NumberBridgeTest, ExtendedIntegerMultiply) {
  // The multiplier is signed and the multiplicand is 64 bits wide. The last row is the one that
  // proves the sign: in the first, -1 and 0xFFFFFFFF give the same low 64 bits, because the
  // difference is a multiple of 2^64.
  struct Case {
    uint64_t multiplicand;
    uint32_t multiplier;
    uint64_t product;
  } cases[] = {
      {0x100000000ull, 0xFFFFFFFF, 0xFFFFFFFF00000000ull},
      {6, 7, 42},
      {static_cast<uint64_t>(-3), 5, static_cast<uint64_t>(-15)},
      {0x8000000000000000ull, 2, 0},  // truncated to 64 bits
      {0x123456789ull, 0x80000000, 0x123456789ull * static_cast<uint64_t>(-0x80000000ll)},
  };
  for (const Case& k : cases) {
    // A 64-bit argument takes two slots, low word first, and the product comes back with its low
    // half in eax and its high half in edx. Both registers are therefore read from the context.
    call(bridge_RtlExtendedIntegerMultiply, {static_cast<uint32_t>(k.multiplicand),
                                             static_cast<uint32_t>(k.multiplicand >> 32),
                                             k.multiplier});
    EXPECT_EQ(c.g_eax, static_cast<uint32_t>(k.product));
    EXPECT_EQ(c.g_edx, static_cast<uint32_t>(k.product >> 32));
  }
}

TEST_F(NumberBridgeTest, ExtendedDivide) {
  struct Case {
    uint64_t dividend;
    uint32_t divisor;
    uint64_t quotient;
    uint32_t remainder;
  } cases[] = {
      {10, 3, 3, 1},
      {10, 0, 0, 0},
      {0xFFFFFFFFFFFFFFFFull, 0x10, 0x0FFFFFFFFFFFFFFFull, 15},  // unsigned
      {0x500000001ull, 0xFFFFFFFF, 5, 6},
  };
  // Both bridges take the same arguments and must agree on every row. A divisor of 0 gives
  // quotient 0 and remainder 0 instead of a fault. In the last row 5 * 0xFFFFFFFF is 0x4FFFFFFFB,
  // which leaves 6.
  for (KernelBridge bridge : {bridge_RtlExtendedLargeIntegerDivide, bridge_RtlExtendedMagicDivide}) {
    for (const Case& k : cases) {
      st32(kOut, 0x99999999);
      call(bridge, {static_cast<uint32_t>(k.dividend), static_cast<uint32_t>(k.dividend >> 32),
                    k.divisor, kOut});
      EXPECT_EQ(c.g_eax, static_cast<uint32_t>(k.quotient)) << k.dividend;
      EXPECT_EQ(c.g_edx, static_cast<uint32_t>(k.quotient >> 32)) << k.dividend;
      EXPECT_EQ(ld32(kOut), k.remainder) << k.dividend;
    }
    call(bridge, {10, 0, 3, 0});  // no remainder address
    EXPECT_EQ(c.g_eax, 3u);
  }
}

TEST_F(NumberBridgeTest, ByteSwaps) {
  EXPECT_EQ(call(bridge_RtlUlongByteSwap, {0x12345678}), 0x78563412u);
  // The upper half of the argument is ignored and does not reach the result: only 0x1234 is
  // swapped.
  EXPECT_EQ(call(bridge_RtlUshortByteSwap, {0xABCD1234}), 0x3412u);
}

// ---- status codes --------------------------------------------------------------------------------

TEST_F(NumberBridgeTest, NtStatusToDosError) {
  // The last three rows share the answer 317. One of them is 0x00000001, so a status without the
  // error bits is not automatically translated to 0.
  struct Case {
    uint32_t status, error;
  } cases[] = {{0x00000000, 0},   {0x00000104, 0},   {0x00000102, 1460}, {0x00000103, 997},
               {0x80000005, 234}, {0x80000006, 18},  {0xC0000008, 6},    {0xC000000D, 87},
               {0xC0000011, 38},  {0xC0000017, 8},   {0xC0000018, 487},  {0xC0000022, 5},
               {0xC0000023, 122}, {0xC0000034, 2},   {0xC0000035, 183},  {0xC000003A, 3},
               {0xC00000BB, 50},  {0xC0000001, 317}, {0x00000001, 317},  {0xFFFFFFFF, 317}};
  for (const Case& k : cases) {
    EXPECT_EQ(call(bridge_RtlNtStatusToDosError, {k.status}), k.error) << std::hex << k.status;
  }
}

// ---- calendar time -------------------------------------------------------------------------------

struct TimeCase {
  uint16_t fields[8];  // year, month, day, hour, minute, second, milliseconds, weekday
  // Counted in units of 100 ns from the start of 1601, so a day is 864000000000 and a millisecond
  // 10000.
  uint64_t time;
};

// Weekdays count from Sunday as 0. February 29, 2000 is 31 + 28 = 59 days after January 1. Other
// tests pick rows 1 and 5 by index, so new rows belong at the end.
constexpr TimeCase kTimes[] = {
    {{1601, 1, 1, 0, 0, 0, 0, 1}, 0},
    {{2000, 1, 1, 0, 0, 0, 0, 6}, 125911584000000000ull},
    {{2000, 2, 29, 12, 34, 56, 789, 2}, 125911584000000000ull + 59ull * 864000000000ull +
                                            ((12ull * 60 + 34) * 60 + 56) * 10000000ull +
                                            789ull * 10000},
    {{1970, 1, 1, 0, 0, 0, 0, 4}, 116444736000000000ull},
    {{2001, 9, 9, 1, 46, 40, 0, 0}, 116444736000000000ull + 1000000000ull * 10000000ull},
    {{2100, 12, 31, 23, 59, 59, 999, 5}, 0},  // time filled in by the round trip below
};

TEST_F(NumberBridgeTest, TimeFieldsToTime) {
  for (const TimeCase& k : kTimes) {
    // A time of 0 is genuine only for 1601; the 2100 row has no expected time to compare with.
    if (k.time == 0 && k.fields[0] != 1601) continue;
    for (int i = 0; i < 8; ++i) st16(kBuf + 2 * i, k.fields[i]);
    put_words(kOut, {0x99999999, 0x99999999});
    EXPECT_EQ(call(bridge_RtlTimeFieldsToTime, {kBuf, kOut}), 1u) << k.fields[0];
    EXPECT_EQ(ld32(kOut) | uint64_t{ld32(kOut + 4)} << 32, k.time) << k.fields[0];
  }
}

TEST_F(NumberBridgeTest, TimeFieldsToTimeIgnoresTheWeekday) {
  for (int i = 0; i < 8; ++i) st16(kBuf + 2 * i, kTimes[1].fields[i]);
  // Byte 14 is the eighth field, the weekday. The row says 6, so 3 contradicts the date, yet the
  // time must come out the same.
  st16(kBuf + 14, 3);
  EXPECT_EQ(call(bridge_RtlTimeFieldsToTime, {kBuf, kOut}), 1u);
  EXPECT_EQ(ld32(kOut) | uint64_t{ld32(kOut + 4)} << 32, kTimes[1].time);
}

TEST_F(NumberBridgeTest, TimeFieldsToTimeRefusesInvalidDates) {
  // Each row breaks one limit. 1900 is divisible by 100 but not by 400 and so has no February 29,
  // while 2000 has one and is accepted in kTimes. The last row is the day before the earliest time
  // that can be expressed.
  const uint16_t bad[][7] = {
      {2001, 2, 29, 0, 0, 0, 0},  {1900, 2, 29, 0, 0, 0, 0}, {2000, 13, 1, 0, 0, 0, 0},
      {2000, 0, 1, 0, 0, 0, 0},   {2000, 4, 31, 0, 0, 0, 0}, {2000, 1, 0, 0, 0, 0, 0},
      {2000, 1, 1, 24, 0, 0, 0},  {2000, 1, 1, 0, 60, 0, 0}, {2000, 1, 1, 0, 0, 60, 0},
      {2000, 1, 1, 0, 0, 0, 1000}, {1600, 12, 31, 0, 0, 0, 0},
  };
  for (const auto& f : bad) {
    for (int i = 0; i < 7; ++i) st16(kBuf + 2 * i, f[i]);
    st16(kBuf + 14, 0);
    put_words(kOut, {0x99999999, 0x99999999});
    EXPECT_EQ(call(bridge_RtlTimeFieldsToTime, {kBuf, kOut}), 0u)
        << f[0] << "-" << f[1] << "-" << f[2] << " " << f[3] << ":" << f[4] << ":" << f[5];
    // A refused date must leave both halves of the output as they were.
    EXPECT_EQ(ld32(kOut), 0x99999999u);
    EXPECT_EQ(ld32(kOut + 4), 0x99999999u);
  }
  EXPECT_EQ(call(bridge_RtlTimeFieldsToTime, {0, kOut}), 0u);
  EXPECT_EQ(call(bridge_RtlTimeFieldsToTime, {kBuf, 0}), 0u);
}

TEST_F(NumberBridgeTest, TimeToTimeFields) {
  for (const TimeCase& k : kTimes) {
    if (k.time == 0 && k.fields[0] != 1601) continue;
    put_words(kOut, {static_cast<uint32_t>(k.time), static_cast<uint32_t>(k.time >> 32)});
    // The fields take 16 bytes; the two extra bytes reveal a write past the record.
    std::memset(guest_ptr(kBuf), 0xEE, 18);
    EXPECT_EQ(call(bridge_RtlTimeToTimeFields, {kOut, kBuf}), 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ld16(kBuf + 2 * i), k.fields[i]) << k.time << " " << i;
    EXPECT_EQ(ld16(kBuf + 16), 0xEEEE);
  }
}

TEST_F(NumberBridgeTest, TimeRoundTrip) {
  const TimeCase& k = kTimes[5];
  for (int i = 0; i < 8; ++i) st16(kBuf + 2 * i, k.fields[i]);
  // ASSERT, because without a stored time the conversion back would only compare leftovers. The
  // weekday is ignored on the way in, so the one compared below has been computed from the date.
  ASSERT_EQ(call(bridge_RtlTimeFieldsToTime, {kBuf, kOut}), 1u);
  std::memset(guest_ptr(kBuf2), 0, 16);
  EXPECT_EQ(call(bridge_RtlTimeToTimeFields, {kOut, kBuf2}), 0u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ld16(kBuf2 + 2 * i), k.fields[i]) << i;
}

TEST_F(NumberBridgeTest, TimeToTimeFieldsZeroesOnFailure) {
  // The top bit makes this a negative time when read as signed 64 bits. The bridge has no failure
  // status to return, so all eight fields being 0 is the only sign of it.
  put_words(kOut, {0, 0x80000000});
  std::memset(guest_ptr(kBuf), 0xEE, 18);
  EXPECT_EQ(call(bridge_RtlTimeToTimeFields, {kOut, kBuf}), 0u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ld16(kBuf + 2 * i), 0) << i;
  EXPECT_EQ(ld16(kBuf + 16), 0xEEEE);
  // The record is filled again so that the null time address has to clear it by itself.
  std::memset(guest_ptr(kBuf), 0xEE, 18);
  EXPECT_EQ(call(bridge_RtlTimeToTimeFields, {0, kBuf}), 0u);
  EXPECT_EQ(ld16(kBuf), 0);
  EXPECT_EQ(call(bridge_RtlTimeToTimeFields, {kOut, 0}), 0u);
}

// ---- the table -------------------------------------------------------------------------------------

TEST(RtlStringTable, HoldsEachOrdinalOnceInOrder) {
  // The ordinals have gaps, such as 264 and 277. Adding or removing a bridge means changing this
  // set and both counts of 51 below.
  const std::set<uint32_t> expected = {
      260, 261, 262, 263, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 279,
      280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 292, 293, 296, 297, 298, 299,
      300, 301, 304, 305, 307, 308, 309, 310, 311, 313, 314, 315, 316, 317, 318, 319, 320};
  auto table = kernel_bridges_rtl_string();
  ASSERT_EQ(table.size(), 51u);
  std::set<uint32_t> seen;
  uint32_t previous = 0;
  for (const KernelBridgeEntry& e : table) {
    // Strictly rising ordinals rule out duplicates as well as disorder, which the set alone would
    // hide.
    EXPECT_GT(e.ordinal, previous);
    EXPECT_NE(e.bridge, nullptr) << e.ordinal;
    previous = e.ordinal;
    seen.insert(e.ordinal);
  }
  EXPECT_EQ(seen, expected);
  // A set of the function addresses shrinks if two ordinals were given the same bridge by mistake.
  std::set<KernelBridge> bridges;
  for (const KernelBridgeEntry& e : table) bridges.insert(e.bridge);
  EXPECT_EQ(bridges.size(), 51u);  // every ordinal has its own bridge
}

}  // namespace
