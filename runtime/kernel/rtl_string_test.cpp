// Tests of the counted-string, character-case and character-set bridges.
#include "runtime/kernel/rtl_string.h"

#include <string>

#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/rtl_test_fixture.h"

namespace {

using StringBridgeTest = RtlTest;

// ---- initialising records -----------------------------------------------------------------------

TEST_F(StringBridgeTest, InitAnsiStringCountsUpToTheCap) {
  // Each row pairs a text length with the expected record. The maximum is one more than the
  // length, and 70000 characters give the same record as 0xFFFE because the scan stops at the cap.
  struct Case {
    uint32_t text_length;  // 0xFFFFFFFF: a null text
    uint16_t length, maximum;
  } cases[] = {{0xFFFFFFFF, 0, 0}, {0, 0, 1}, {3, 3, 4}, {0xFFFE, 0xFFFE, 0xFFFF},
               {70000, 0xFFFE, 0xFFFF}};
  for (const Case& k : cases) {
    uint32_t text = k.text_length == 0xFFFFFFFF ? 0 : kBuf;
    if (text != 0) {
      std::memset(guest_ptr(kBuf), 'x', k.text_length);
      st8(kBuf + k.text_length, 0);
    }
    // The record starts with nonzero values in all its fields, so the null-text row proves that
    // they are cleared and not just left at zero.
    put_record(kRec, 0x1111, 0x2222, 0x33333333);
    EXPECT_EQ(call(bridge_RtlInitAnsiString, {kRec, text}), 0u);
    EXPECT_EQ(rec_length(kRec), k.length) << k.text_length;
    EXPECT_EQ(rec_maximum(kRec), k.maximum) << k.text_length;
    // The buffer has to be the text address itself, which shows that initialising makes no copy.
    EXPECT_EQ(rec_buffer(kRec), text) << k.text_length;
  }
  EXPECT_EQ(call(bridge_RtlInitAnsiString, {0, kBuf}), 0u);  // a null record is left alone
}

TEST_F(StringBridgeTest, InitUnicodeStringNeverWrapsTheMaximum) {
  // 0x7FFE units is the last length whose maximum is exact: 0xFFFC + 2 = 0xFFFE. One unit more
  // reaches the clamp, and 40000 units run into the scan limit as well.
  struct Case {
    uint32_t units;  // 0xFFFFFFFF: a null text
    uint16_t length, maximum;
  } cases[] = {
      {0xFFFFFFFF, 0, 0}, {0, 0, 2}, {2, 4, 6}, {0x7FFE, 0xFFFC, 0xFFFE},
      // Length + 2 would be 0x10000: the maximum is held at 0xFFFF rather than wrapping to 0.
      {0x7FFF, 0xFFFE, 0xFFFF}, {40000, 0xFFFE, 0xFFFF}};
  for (const Case& k : cases) {
    uint32_t text = k.units == 0xFFFFFFFF ? 0 : kBuf;
    if (text != 0) {
      for (uint32_t i = 0; i < k.units; ++i) st16(kBuf + 2 * i, 'w');
      st16(kBuf + 2 * k.units, 0);
    }
    EXPECT_EQ(call(bridge_RtlInitUnicodeString, {kRec, text}), 0u);
    EXPECT_EQ(rec_length(kRec), k.length) << k.units;
    EXPECT_EQ(rec_maximum(kRec), k.maximum) << k.units;
    // Whatever the row expects, a maximum below the length would be the sign of a wrapped sum.
    EXPECT_GE(rec_maximum(kRec), rec_length(kRec)) << k.units;
    EXPECT_EQ(rec_buffer(kRec), text) << k.units;
  }
}

TEST_F(StringBridgeTest, CreateUnicodeStringCopiesIntoTheHeap) {
  put_wide(kBuf, u"Hi!");
  // 1 is this bridge's success value, and the later checks read the record it fills, so a failure
  // stops the test here.
  ASSERT_EQ(call(bridge_RtlCreateUnicodeString, {kRec, kBuf}), 1u);
  uint32_t b = rec_buffer(kRec);
  ASSERT_NE(b, 0u);
  EXPECT_NE(b, kBuf);
  EXPECT_EQ(rec_length(kRec), 6);
  EXPECT_EQ(rec_maximum(kRec), 8);
  // Four units are read for a three-character text to include the terminator; the maximum of 8
  // counts it and the length of 6 does not.
  EXPECT_EQ(units_at(b, 4), std::u16string(u"Hi!\0", 4));
  EXPECT_GE(guest_heap_block_size(b), 8u);

  EXPECT_EQ(call(bridge_RtlCreateUnicodeString, {0, kBuf}), 0u);
  EXPECT_EQ(call(bridge_RtlCreateUnicodeString, {kRec2, 0}), 0u);
  // Nothing in this test writes kRec2, so the value must be what it held beforehand: a null text
  // fails without touching the record.
  EXPECT_EQ(ld32(kRec2), 0xCCCCCCCCu);
}

TEST_F(StringBridgeTest, CreateUnicodeStringOfTheLongestTextKeepsAValidMaximum) {
  // 0x9000 units is longer than the 0x7FFF that the scan accepts, so this text is cut as well as
  // clamped.
  for (uint32_t i = 0; i < 0x9000; ++i) st16(kBuf + 2 * i, 'L');
  st16(kBuf + 2 * 0x9000, 0);
  ASSERT_EQ(call(bridge_RtlCreateUnicodeString, {kRec, kBuf}), 1u);
  EXPECT_EQ(rec_length(kRec), 0xFFFE);
  EXPECT_EQ(rec_maximum(kRec), 0xFFFF);  // not 0x10000 wrapped to 0
  uint32_t b = rec_buffer(kRec);
  // The last of the 0x7FFF copied units sits at 2 * 0x7FFE = 0xFFFC. The terminator follows at
  // 0xFFFE, which makes the block 0x10000 bytes, one more than the maximum can state.
  EXPECT_EQ(ld16(b + 0xFFFC), 'L');
  EXPECT_EQ(ld16(b + 0xFFFE), 0);  // the copy is terminated inside its block
  EXPECT_GE(guest_heap_block_size(b), 0x10000u);
}

TEST_F(StringBridgeTest, FreeStringReturnsTheBufferAndClearsTheRecord) {
  put_wide(kBuf, u"abc");
  ASSERT_EQ(call(bridge_RtlCreateUnicodeString, {kRec, kBuf}), 1u);
  uint32_t b = rec_buffer(kRec);
  ASSERT_NE(guest_heap_block_size(b), 0u);
  // The record is filled only once, so the first bridge releases the block and the second runs on
  // a record that is already cleared. That covers both the heap path and the zero-buffer path.
  for (KernelBridge free_bridge : {bridge_RtlFreeUnicodeString, bridge_RtlFreeAnsiString}) {
    EXPECT_EQ(call(free_bridge, {kRec}), 0u);
    EXPECT_EQ(guest_heap_block_size(b), 0u);
    // One 32-bit load checks the length and the maximum together, as they are the two 16-bit
    // halves of the record's first word.
    EXPECT_EQ(ld32(kRec), 0u);
    EXPECT_EQ(rec_buffer(kRec), 0u);
    EXPECT_EQ(call(free_bridge, {0}), 0u);
  }
}

// ---- ANSI <-> Unicode strings -------------------------------------------------------------------

TEST_F(StringBridgeTest, AnsiToUnicodeIntoTheCallersBuffer) {
  put_ansi_string(kRec2, kBuf, "Ab\xE9", 3);
  // A maximum of 8 is exactly what three ANSI bytes need, 3 * 2 + 2, so this is the smallest
  // buffer that the call accepts.
  put_record(kRec, 0x1234, 8, kBuf2);
  EXPECT_EQ(call(bridge_RtlAnsiStringToUnicodeString, {kRec, kRec2, 0}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 6);
  EXPECT_EQ(rec_maximum(kRec), 8);
  EXPECT_EQ(rec_buffer(kRec), kBuf2);
  EXPECT_EQ(units_at(kBuf2, 4), std::u16string(u"Ab\u00E9\0", 4));
}

TEST_F(StringBridgeTest, AnsiToUnicodeAllocates) {
  put_ansi_string(kRec2, kBuf, "Hello", 5);
  put_record(kRec, 0, 0, 0);
  // The flag has its upper bits set and a nonzero low byte, and must still select allocation. The
  // old length of the record is irrelevant here, as its fields are replaced.
  EXPECT_EQ(call(bridge_RtlAnsiStringToUnicodeString, {kRec, kRec2, 0xFFFFFF01}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 10);
  EXPECT_EQ(rec_maximum(kRec), 12);
  uint32_t b = rec_buffer(kRec);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(units_at(b, 6), std::u16string(u"Hello\0", 6));
}

TEST_F(StringBridgeTest, AnsiToUnicodeFailures) {
  // Each row sets up both records and the call's arguments, and changes one thing from a call that
  // would work. In the "too small" row the maximum is 7 where 8 bytes are needed.
  struct Case {
    const char* name;
    uint32_t dest, source;
    uint16_t source_length;
    uint32_t source_buffer;
    uint16_t dest_maximum;
    uint32_t dest_buffer;
    uint32_t allocate;
    uint32_t status;
  } cases[] = {
      {"null dest", 0, kRec2, 3, kBuf, 8, kBuf2, 0, STATUS_INVALID_PARAMETER},
      {"null source", kRec, 0, 3, kBuf, 8, kBuf2, 0, STATUS_INVALID_PARAMETER},
      {"null source buffer", kRec, kRec2, 3, 0, 8, kBuf2, 0, STATUS_INVALID_PARAMETER},
      {"too small", kRec, kRec2, 3, kBuf, 7, kBuf2, 0, STATUS_INSUFF_SERVER_RESOURCES},
      {"null dest buffer", kRec, kRec2, 3, kBuf, 8, 0, 0, STATUS_INVALID_PARAMETER},
      {"empty", kRec, kRec2, 0, kBuf, 8, kBuf2, 0, STATUS_UNSUCCESSFUL},
      {"empty, allocating", kRec, kRec2, 0, kBuf, 8, kBuf2, 1, STATUS_UNSUCCESSFUL},
      // 0x8000 bytes need 0x10002: more than a Unicode string can describe.
      {"too long to allocate", kRec, kRec2, 0x8000, kBuf, 8, kBuf2, 1, STATUS_INVALID_PARAMETER},
      {"too long for the buffer", kRec, kRec2, 0x8000, kBuf, 0xFFFF, kBuf2, 0,
       STATUS_INSUFF_SERVER_RESOURCES},
  };
  std::memset(guest_ptr(kBuf), 'a', 0x8000);
  // The number of heap blocks is taken before the loop and compared after it, which matters for
  // the allocating rows.
  uint32_t blocks = heap_records();
  for (const Case& k : cases) {
    put_record(kRec2, k.source_length, k.source_length, k.source_buffer);
    // 0x4444 is a marker length. Together with the marker word in kBuf2 it shows that a refused
    // call changes neither the record nor the output buffer.
    put_record(kRec, 0x4444, k.dest_maximum, k.dest_buffer);
    st32(kBuf2, 0x55555555);
    EXPECT_EQ(call(bridge_RtlAnsiStringToUnicodeString, {k.dest, k.source, k.allocate}), k.status)
        << k.name;
    EXPECT_EQ(rec_length(kRec), 0x4444) << k.name;
    EXPECT_EQ(rec_maximum(kRec), k.dest_maximum) << k.name;
    EXPECT_EQ(rec_buffer(kRec), k.dest_buffer) << k.name;
    EXPECT_EQ(ld32(kBuf2), 0x55555555u) << k.name;
  }
  EXPECT_EQ(heap_records(), blocks);  // no failed call keeps a heap block
}

TEST_F(StringBridgeTest, AnsiToUnicodeOfTheLongestAllocatableSource) {
  // 0x7FFE bytes need 2 * 0x7FFE + 2 = 0xFFFE, the largest need that stays within 0xFFFF; one byte
  // more would need 0x10000 and be refused.
  std::memset(guest_ptr(kBuf), 'q', 0x7FFE);
  put_record(kRec2, 0x7FFE, 0x7FFE, kBuf);
  ASSERT_EQ(call(bridge_RtlAnsiStringToUnicodeString, {kRec, kRec2, 1}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 0xFFFC);
  EXPECT_EQ(rec_maximum(kRec), 0xFFFE);
  uint32_t b = rec_buffer(kRec);
  // The last character is unit 0x7FFD at offset 0xFFFA, with the terminator right behind it at
  // 0xFFFC.
  EXPECT_EQ(ld16(b + 0xFFFA), 'q');
  EXPECT_EQ(ld16(b + 0xFFFC), 0);
}

TEST_F(StringBridgeTest, UnicodeToAnsi) {
  put_unicode_string(kRec2, kBuf, u"Hello", 10);
  // Allocating: maximum = 5 / ... = length/2 + 1, with a terminator.
  EXPECT_EQ(call(bridge_RtlUnicodeStringToAnsiString, {kRec, kRec2, 1}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 5);
  EXPECT_EQ(rec_maximum(kRec), 6);
  EXPECT_EQ(bytes_at(rec_buffer(kRec), 6), std::string("Hello\0", 6));

  // Into the caller's buffer of exactly the needed size.
  put_record(kRec, 0, 6, kBuf2);
  // The marker covers bytes 4 to 7 of the output. The call may overwrite bytes 4 and 5, while byte
  // 6 lies past the 6-byte maximum and must still be 0xAA.
  st32(kBuf2 + 4, 0xAAAAAAAA);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToAnsiString, {kRec, kRec2, 0}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 5);
  EXPECT_EQ(bytes_at(kBuf2, 7), std::string("Hello\0\xAA", 7));

  put_unicode_string(kRec2, kBuf, u"caf\u00E9", 8);
  // Four units need 4 + 1 = 5 bytes, so the accented character has to convert to a single byte for
  // the text and its terminator to fit.
  put_record(kRec, 0, 5, kBuf2);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToAnsiString, {kRec, kRec2, 0}), STATUS_SUCCESS);
  EXPECT_EQ(bytes_at(kBuf2, 5), std::string("caf\xE9\0", 5));
}

TEST_F(StringBridgeTest, UnicodeToAnsiFailures) {
  // In the "too small" row 8 bytes are 4 units and need 5 bytes, one more than the maximum. The
  // "one byte" row holds no whole unit, so it passes the size checks and fails on the empty
  // conversion.
  struct Case {
    const char* name;
    uint16_t source_length;
    uint32_t source_buffer;
    uint16_t dest_maximum;
    uint32_t dest_buffer;
    uint32_t status;
  } cases[] = {
      {"null source buffer", 4, 0, 8, kBuf2, STATUS_INVALID_PARAMETER},
      {"too small", 8, kBuf, 4, kBuf2, STATUS_INSUFF_SERVER_RESOURCES},
      {"null dest buffer", 4, kBuf, 8, 0, STATUS_INVALID_PARAMETER},
      {"empty", 0, kBuf, 8, kBuf2, STATUS_UNSUCCESSFUL},
      {"one byte", 1, kBuf, 8, kBuf2, STATUS_UNSUCCESSFUL},
  };
  put_units(kBuf, u"abcd");
  for (const Case& k : cases) {
    put_record(kRec2, k.source_length, 8, k.source_buffer);
    put_record(kRec, 0x4444, k.dest_maximum, k.dest_buffer);
    st32(kBuf2, 0x55555555);
    EXPECT_EQ(call(bridge_RtlUnicodeStringToAnsiString, {kRec, kRec2, 0}), k.status) << k.name;
    EXPECT_EQ(rec_length(kRec), 0x4444) << k.name;
    EXPECT_EQ(ld32(kBuf2), 0x55555555u) << k.name;
  }
  // The null records are tried with allocation requested, so these failures cannot come from the
  // checks on the caller's buffer.
  EXPECT_EQ(call(bridge_RtlUnicodeStringToAnsiString, {0, kRec2, 1}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_RtlUnicodeStringToAnsiString, {kRec, 0, 1}), STATUS_INVALID_PARAMETER);
}

// ---- appending, copying ------------------------------------------------------------------------

TEST_F(StringBridgeTest, AppendStringToString) {
  // The rows sit around the capacity limit: 2 + 3 bytes fit a maximum of 5 but not 4. The long row
  // adds up to 0x10000, which would look like 0 if the sum were kept in 16 bits.
  struct Case {
    const char* name;
    std::string dest;
    uint16_t maximum;
    std::string source;
    uint32_t status;
    std::string result;  // the destination's counted text afterwards
  } cases[] = {
      {"fits", "ab", 8, "cde", STATUS_SUCCESS, "abcde"},
      {"exactly full", "ab", 5, "cde", STATUS_SUCCESS, "abcde"},
      {"one short", "ab", 4, "cde", STATUS_BUFFER_TOO_SMALL, "ab"},
      {"empty source", "ab", 2, "", STATUS_SUCCESS, "ab"},
      {"long lengths", std::string(0xFF00, 'x'), 0xFFFF, std::string(0x100, 'y'),
       STATUS_BUFFER_TOO_SMALL, std::string(0xFF00, 'x')},
  };
  for (const Case& k : cases) {
    put_ansi_string(kRec, kBuf, k.dest, k.maximum);
    put_ansi_string(kRec2, kBuf2, k.source, static_cast<uint16_t>(k.source.size()));
    // The marker is placed just past the end of the joined text, where a terminator would go if
    // the append wrote one.
    st8(kBuf + k.dest.size() + k.source.size(), 0x77);
    EXPECT_EQ(call(bridge_RtlAppendStringToString, {kRec, kRec2}), k.status) << k.name;
    EXPECT_EQ(bytes_at(kBuf, rec_length(kRec)), k.result) << k.name;
    EXPECT_EQ(ld8(kBuf + k.dest.size() + k.source.size()), 0x77) << k.name;  // no terminator
  }
}

TEST_F(StringBridgeTest, AppendNeedsBothRecordsAndBuffers) {
  put_ansi_string(kRec, kBuf, "ab", 8);
  put_ansi_string(kRec2, kBuf2, "c", 1);
  EXPECT_EQ(call(bridge_RtlAppendStringToString, {0, kRec2}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_RtlAppendStringToString, {kRec, 0}), STATUS_INVALID_PARAMETER);
  // A source without a buffer is refused even though its length is 0, unlike the case-mapping
  // bridges, which accept an empty source with no buffer.
  put_record(kRec2, 0, 0, 0);
  EXPECT_EQ(call(bridge_RtlAppendUnicodeStringToString, {kRec, kRec2}), STATUS_INVALID_PARAMETER);
  // The maximum of 8 leaves plenty of room, so the refusals that follow come from the missing
  // destination buffer and not from the capacity check.
  put_record(kRec, 0, 8, 0);
  put_ansi_string(kRec2, kBuf2, "c", 1);
  EXPECT_EQ(call(bridge_RtlAppendStringToString, {kRec, kRec2}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_RtlAppendUnicodeToString, {kRec, kBuf2}), STATUS_INVALID_PARAMETER);
  put_ansi_string(kRec, kBuf, "ab", 8);
  EXPECT_EQ(call(bridge_RtlAppendUnicodeToString, {kRec, 0}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(rec_length(kRec), 2);
}

TEST_F(StringBridgeTest, AppendUnicode) {
  // The 10-byte maximum is used up in steps: 4 bytes at the start, 8 after the first append and
  // exactly 10 after the second. The third append then has to fail and keep the length at 10.
  put_unicode_string(kRec, kBuf, u"ab", 10);
  put_unicode_string(kRec2, kBuf2, u"cd", 4);
  EXPECT_EQ(call(bridge_RtlAppendUnicodeStringToString, {kRec, kRec2}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 8);
  EXPECT_EQ(units_at(kBuf, 4), u"abcd");

  put_wide(kBuf3, u"e");
  EXPECT_EQ(call(bridge_RtlAppendUnicodeToString, {kRec, kBuf3}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 10);
  EXPECT_EQ(units_at(kBuf, 5), u"abcde");
  EXPECT_EQ(call(bridge_RtlAppendUnicodeToString, {kRec, kBuf3}), STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(rec_length(kRec), 10);
}

TEST_F(StringBridgeTest, CopyAndUpperString) {
  // The length expected is the smaller of the source length and the destination maximum. The '{'
  // in the upper-casing row is the character right after 'z', so it checks the upper end of the
  // letter range.
  struct Case {
    KernelBridge bridge;
    std::string source;
    uint16_t dest_maximum;
    uint32_t dest_buffer;
    uint16_t length;
    std::string copied;
  } cases[] = {
      {bridge_RtlCopyString, "Hello", 16, kBuf2, 5, "Hello"},
      {bridge_RtlCopyString, "Hello", 3, kBuf2, 3, "Hel"},
      {bridge_RtlCopyUnicodeString, "Hello", 4, kBuf2, 4, "Hell"},
      {bridge_RtlUpperString, "Hello, z{", 16, kBuf2, 9, "HELLO, Z{"},
      {bridge_RtlUpperString, "abc", 2, kBuf2, 2, "AB"},
      {bridge_RtlCopyString, "Hello", 16, 0, 0, ""},  // no buffer: nothing copied, length 0
      {bridge_RtlUpperString, "Hello", 16, 0, 0, ""},
  };
  for (const Case& k : cases) {
    // The '#' filling shows where copying stopped: one byte more than the expected text is read
    // back, and it has to be '#', so neither a terminator nor extra text was written.
    std::memset(guest_ptr(kBuf2), '#', 32);
    put_ansi_string(kRec2, kBuf, k.source, static_cast<uint16_t>(k.source.size()));
    put_record(kRec, 0x4444, k.dest_maximum, k.dest_buffer);
    EXPECT_EQ(call(k.bridge, {kRec, kRec2}), 0u) << k.source;
    EXPECT_EQ(rec_length(kRec), k.length) << k.source;
    EXPECT_EQ(bytes_at(kBuf2, static_cast<uint32_t>(k.copied.size()) + 1), k.copied + "#")
        << k.source;
  }
  EXPECT_EQ(call(bridge_RtlCopyString, {0, kRec2}), 0u);
  put_record(kRec, 0x4444, 8, kBuf2);
  EXPECT_EQ(call(bridge_RtlCopyString, {kRec, 0}), 0u);
  // With a null source the bridge returns before it stores a length, so the marker survives; a
  // destination without a buffer, by contrast, has its length set to 0.
  EXPECT_EQ(rec_length(kRec), 0x4444);
}

// ---- comparison ----------------------------------------------------------------------------------

TEST_F(StringBridgeTest, CompareString) {
  // Results are exact differences and not just signs, so 'A' - 'a' is -32. The '[' and '{' row
  // also differs by 32 but must stay unequal under folding, because neither is a letter.
  struct Case {
    std::string a, b;
    uint32_t fold;
    int32_t result;
  } cases[] = {
      {"abc", "abd", 0, -1},     {"ab", "abc", 0, -1},         {"abc", "ab", 0, 1},
      {"ABC", "abc", 1, 0},      {"ABC", "abc", 0, 'A' - 'a'}, {"abc", "abc", 0, 0},
      {"\xFF", "a", 0, 0xFF - 'a'}, {"[", "{", 1, '[' - '{'},  {"", "", 0, 0},
      {"ABC", "abc", 0x100, 'A' - 'a'},  // only the flag's low byte counts
  };
  for (const Case& k : cases) {
    // Both records get a maximum of 0 and the results still hold, as the comparison uses only
    // lengths and buffers.
    put_ansi_string(kRec, kBuf, k.a, 0);
    put_ansi_string(kRec2, kBuf2, k.b, 0);
    EXPECT_EQ(static_cast<int32_t>(call(bridge_RtlCompareString, {kRec, kRec2, k.fold})), k.result)
        << k.a << " vs " << k.b;
  }
  // A null buffer gives 0, the same value as equality, even though the record claims 3 bytes.
  put_record(kRec2, 3, 3, 0);
  EXPECT_EQ(call(bridge_RtlCompareString, {kRec, kRec2, 0}), 0u);
  EXPECT_EQ(call(bridge_RtlCompareString, {0, kRec2, 0}), 0u);
}

TEST_F(StringBridgeTest, CompareUnicodeString) {
  struct Case {
    std::u16string a, b;
    uint32_t fold;
    int32_t result;
  } cases[] = {
      {u"abc", u"abd", 0, -1},
      {u"ab", u"abc", 0, -2},  // the difference of the byte lengths
      {u"ABC", u"abc", 1, 0},
      {u"\u8000", u"a", 0, 0x8000 - 'a'},  // units are unsigned
      {u"\u00C0", u"\u00E0", 1, 0xC0 - 0xE0},  // only ASCII letters fold
  };
  // The strings are given as units while the records count bytes, which is why the prefix row
  // expects -2 for a single missing character.
  for (const Case& k : cases) {
    put_unicode_string(kRec, kBuf, k.a, 0);
    put_unicode_string(kRec2, kBuf2, k.b, 0);
    EXPECT_EQ(static_cast<int32_t>(call(bridge_RtlCompareUnicodeString, {kRec, kRec2, k.fold})),
              k.result);
  }
}

TEST_F(StringBridgeTest, EqualString) {
  // In the last row the first string has a zero where the second has 'b', so the bytes differ
  // before a shared zero is met and the result is 0.
  struct Case {
    std::string a, b;
    uint32_t fold;
    uint32_t result;
  } cases[] = {
      {"abc", "abc", 0, 1}, {"abc", "abd", 0, 0},  {"abc", "ab", 0, 0},
      {"ABC", "abc", 1, 1}, {"ABC", "abc", 0, 0},
      {std::string("a\0x", 3), std::string("a\0y", 3), 0, 1},  // a shared zero ends the compare
      {std::string("a\0x", 3), std::string("ab\0", 3), 0, 0},
  };
  for (const Case& k : cases) {
    put_ansi_string(kRec, kBuf, k.a, 0);
    put_ansi_string(kRec2, kBuf2, k.b, 0);
    EXPECT_EQ(call(bridge_RtlEqualString, {kRec, kRec2, k.fold}), k.result) << k.a << "/" << k.b;
  }
  put_record(kRec, 0, 0, 0);
  put_record(kRec2, 0, 0, 0);
  EXPECT_EQ(call(bridge_RtlEqualString, {kRec, kRec2, 0}), 0u);  // null buffers
  EXPECT_EQ(call(bridge_RtlEqualString, {kRec, 0, 0}), 0u);
}

TEST_F(StringBridgeTest, EqualUnicodeString) {
  struct Case {
    std::u16string a, b;
    uint32_t fold;
    uint32_t result;
  } cases[] = {
      {u"abc", u"abc", 0, 1}, {u"abc", u"abd", 0, 0}, {u"ABC", u"abc", 1, 1},
      {u"ABC", u"abc", 0, 0}, {u"ab", u"abc", 1, 0},
  };
  for (const Case& k : cases) {
    put_unicode_string(kRec, kBuf, k.a, 0);
    put_unicode_string(kRec2, kBuf2, k.b, 0);
    EXPECT_EQ(call(bridge_RtlEqualUnicodeString, {kRec, kRec2, k.fold}), k.result);
  }
  // Both strings are empty and only one has a buffer. The length alone settles it as equal,
  // whereas the ANSI bridge above reports 0 for null buffers.
  put_record(kRec, 0, 0, 0);
  put_record(kRec2, 0, 0, kBuf2);
  EXPECT_EQ(call(bridge_RtlEqualUnicodeString, {kRec, kRec2, 0}), 1u);  // empty, a null buffer
  // With a length of 2 there is text to compare but no buffer to read it from, so the answer
  // changes to unequal.
  put_record(kRec, 2, 2, 0);
  put_record(kRec2, 2, 2, kBuf2);
  EXPECT_EQ(call(bridge_RtlEqualUnicodeString, {kRec, kRec2, 0}), 0u);
  EXPECT_EQ(call(bridge_RtlEqualUnicodeString, {0, kRec2, 0}), 0u);
}

// ---- case ------------------------------------------------------------------------------------------

TEST_F(StringBridgeTest, CharacterCase) {
  // Several inputs carry bits above the character. 0x141 is cut to 0x41 by the byte variant and
  // becomes 'a', while 0x0161 keeps its high byte in the Unicode variant and so is not mistaken
  // for 'a'.
  struct Case {
    KernelBridge bridge;
    uint32_t in, out;
  } cases[] = {
      {bridge_RtlDowncaseUnicodeChar, 'A', 'a'},      {bridge_RtlDowncaseUnicodeChar, 'z', 'z'},
      {bridge_RtlDowncaseUnicodeChar, 0xC0, 0xC0},    {bridge_RtlDowncaseUnicodeChar, 0x12340041, 'a'},
      {bridge_RtlUpcaseUnicodeChar, 'a', 'A'},        {bridge_RtlUpcaseUnicodeChar, 0xE0, 0xE0},
      {bridge_RtlUpcaseUnicodeChar, 0xFFFF007A, 'Z'}, {bridge_RtlUpcaseUnicodeChar, 0x0161, 0x0161},
      {bridge_RtlLowerChar, 'Q', 'q'},                {bridge_RtlLowerChar, 0x141, 'a'},
      {bridge_RtlLowerChar, '@', '@'},                {bridge_RtlUpperChar, 'q', 'Q'},
      {bridge_RtlUpperChar, 0xFF7B, '{'},             {bridge_RtlUpperChar, 0xE9, 0xE9},
  };
  for (const Case& k : cases) EXPECT_EQ(call(k.bridge, {k.in}), k.out) << std::hex << k.in;
}

TEST_F(StringBridgeTest, CaseMapIntoTheCallersBuffer) {
  put_unicode_string(kRec2, kBuf, u"MiXeD 9\u00C9", 16);
  // 18 bytes hold the 8 units and a terminator. The accented capital comes back unchanged, since
  // only ASCII letters are mapped.
  put_record(kRec, 0, 18, kBuf2);
  EXPECT_EQ(call(bridge_RtlDowncaseUnicodeString, {kRec, kRec2, 0}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 16);
  EXPECT_EQ(units_at(kBuf2, 9), std::u16string(u"mixed 9\u00C9\0", 9));

  // No room for the terminator: none is written.
  put_record(kRec, 0, 16, kBuf2);
  // The marker unit sits directly behind the 16-byte maximum and has to survive the call.
  st16(kBuf2 + 16, 0x7777);
  EXPECT_EQ(call(bridge_RtlUpcaseUnicodeString, {kRec, kRec2, 0}), STATUS_SUCCESS);
  EXPECT_EQ(units_at(kBuf2, 9), std::u16string(u"MIXED 9\u00C9\u7777", 9));

  // In place.
  EXPECT_EQ(call(bridge_RtlDowncaseUnicodeString, {kRec2, kRec2, 0}), STATUS_SUCCESS);
  EXPECT_EQ(units_at(kBuf, 8), u"mixed 9\u00C9");
}

TEST_F(StringBridgeTest, CaseMapAllocates) {
  put_unicode_string(kRec2, kBuf, u"abc", 6);
  // The destination starts with neither room nor buffer, so success depends on the bridge filling
  // in both: 6 bytes of text give a maximum of 8.
  put_record(kRec, 0, 0, 0);
  EXPECT_EQ(call(bridge_RtlUpcaseUnicodeString, {kRec, kRec2, 1}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 6);
  EXPECT_EQ(rec_maximum(kRec), 8);
  EXPECT_EQ(units_at(rec_buffer(kRec), 4), std::u16string(u"ABC\0", 4));

  put_record(kRec2, 0, 0, 0);  // an empty source may have no buffer
  EXPECT_EQ(call(bridge_RtlUpcaseUnicodeString, {kRec, kRec2, 1}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 0);
  // For an empty source the new buffer holds just the 2-byte terminator, so the maximum is 2 while
  // the length is 0.
  EXPECT_EQ(rec_maximum(kRec), 2);
}

TEST_F(StringBridgeTest, CaseMapOfTheLongestSourceKeepsAValidMaximum) {
  // 0x7FFF units fill 0xFFFE bytes, the longest even length a record can hold. Adding a terminator
  // makes the size 0x10000, which is where the maximum is clamped.
  for (uint32_t i = 0; i < 0x7FFF; ++i) st16(kBuf + 2 * i, 'k');
  put_record(kRec2, 0xFFFE, 0xFFFE, kBuf);
  ASSERT_EQ(call(bridge_RtlUpcaseUnicodeString, {kRec, kRec2, 1}), STATUS_SUCCESS);
  EXPECT_EQ(rec_length(kRec), 0xFFFE);
  EXPECT_EQ(rec_maximum(kRec), 0xFFFF);  // not 0x10000 wrapped to 0
  uint32_t b = rec_buffer(kRec);
  EXPECT_EQ(ld16(b), 'K');
  // Offset 0xFFFC is the last unit of the source, so the mapping loop is shown to have run to the
  // end.
  EXPECT_EQ(ld16(b + 0xFFFC), 'K');
}

TEST_F(StringBridgeTest, CaseMapFailures) {
  // The "too small" row offers 3 bytes for 4 bytes of text. Case mapping reports that as
  // STATUS_BUFFER_TOO_SMALL, where the ANSI and Unicode conversions return
  // STATUS_INSUFF_SERVER_RESOURCES.
  struct Case {
    const char* name;
    uint32_t dest, source;
    uint16_t source_length;
    uint32_t source_buffer;
    uint16_t dest_maximum;
    uint32_t dest_buffer;
    uint32_t status;
  } cases[] = {
      {"null dest", 0, kRec2, 4, kBuf, 8, kBuf2, STATUS_INVALID_PARAMETER},
      {"null source", kRec, 0, 4, kBuf, 8, kBuf2, STATUS_INVALID_PARAMETER},
      {"null source buffer", kRec, kRec2, 4, 0, 8, kBuf2, STATUS_INVALID_PARAMETER},
      {"too small", kRec, kRec2, 4, kBuf, 3, kBuf2, STATUS_BUFFER_TOO_SMALL},
      {"null dest buffer", kRec, kRec2, 4, kBuf, 8, 0, STATUS_INVALID_PARAMETER},
  };
  put_units(kBuf, u"AB");
  for (const Case& k : cases) {
    put_record(kRec2, k.source_length, k.source_length, k.source_buffer);
    put_record(kRec, 0x4444, k.dest_maximum, k.dest_buffer);
    st32(kBuf2, 0x55555555);
    EXPECT_EQ(call(bridge_RtlDowncaseUnicodeString, {k.dest, k.source, 0}), k.status) << k.name;
    EXPECT_EQ(rec_length(kRec), 0x4444) << k.name;
    EXPECT_EQ(ld32(kBuf2), 0x55555555u) << k.name;
  }
}

// ---- counted conversions ----------------------------------------------------------------------------

// The conversions take 32-bit lengths: an output or input that runs past the end of the guest
// space is refused, and nothing beyond it is read or written.
TEST_F(StringBridgeTest, ConversionsRunningPastTheGuestSpaceAreRefused) {
  KernelTestSpaceEnd end;
  put_bytes(kBuf, "abcdefgh");
  put_units(kBuf2, u"abcdefgh");
  // A range of 0x40 bytes from this address ends at 0x100000030, beyond 32 bits. A check done with
  // a wrapped sum would see 0x30 and let it pass.
  const uint32_t top = 0xFFFFFFF0;
  struct Case {
    KernelBridge bridge;
    std::vector<uint32_t> args;
  } cases[] = {
      {bridge_RtlMultiByteToUnicodeN, {top, 0x40, kOut, kBuf, 8}},
      {bridge_RtlMultiByteToUnicodeN, {kBuf3, 0x40, kOut, top, 0x40}},
      {bridge_RtlUnicodeToMultiByteN, {top, 0x40, kOut, kBuf2, 16}},
      {bridge_RtlUpcaseUnicodeToMultiByteN, {kBuf3, 0x40, kOut, top, 0x40}},
      {bridge_RtlMultiByteToUnicodeSize, {kOut, top, 0x40}},
      {bridge_RtlUnicodeToMultiByteSize, {kOut, top, 0x40}},
  };
  for (const Case& k : cases) {
    uint32_t eax;
    // The bridges take either three or five arguments, and call needs them written out as a braced
    // list, so the number in the row selects the form.
    if (k.args.size() == 5) {
      eax = call(k.bridge, {k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]});
    } else {
      eax = call(k.bridge, {k.args[0], k.args[1], k.args[2]});
    }
    EXPECT_EQ(eax, STATUS_ACCESS_VIOLATION);
    // The status alone would not show whether memory was used before the refusal, so the touch
    // count is checked after each call as well.
    EXPECT_EQ(KernelTestSpaceEnd::touched(), 0u);
  }
}

TEST_F(StringBridgeTest, MultiByteToUnicodeN) {
  put_bytes(kBuf, "abc\xE9");
  // The written value is in bytes, two per unit. A maximum of 5 holds 5 / 2 = 2 whole units and
  // reports 4, and a maximum of 1 holds none and fails with 0.
  struct Case {
    uint32_t out, maximum, text, bytes;
    uint32_t status, written;
    std::u16string units;  // what lands in the output
  } cases[] = {
      {kBuf2, 16, kBuf, 4, STATUS_SUCCESS, 8, u"abc\u00E9"},
      {kBuf2, 4, kBuf, 4, STATUS_SUCCESS, 4, u"ab"},  // truncated to maximum / 2 units
      {kBuf2, 5, kBuf, 4, STATUS_SUCCESS, 4, u"ab"},
      {kBuf2, 0, kBuf, 4, STATUS_SUCCESS, 8, u""},  // only counts
      {0, 0, kBuf, 3, STATUS_SUCCESS, 6, u""},
      {kBuf2, 16, kBuf, 0, STATUS_UNSUCCESSFUL, 0, u""},
      {kBuf2, 1, kBuf, 4, STATUS_UNSUCCESSFUL, 0, u""},
      {kBuf2, 16, 0, 4, STATUS_UNSUCCESSFUL, 0, u""},  // a null text converts to nothing
      {0, 16, kBuf, 4, STATUS_INVALID_PARAMETER, 0x99999999, u""},
  };
  for (const Case& k : cases) {
    std::memset(guest_ptr(kBuf2), 0xEE, 16);
    // The marker separates two kinds of failure: a conversion that yields nothing stores 0,
    // whereas a null output with a nonzero maximum is refused before the count is written.
    st32(kOut, 0x99999999);
    EXPECT_EQ(call(bridge_RtlMultiByteToUnicodeN, {k.out, k.maximum, kOut, k.text, k.bytes}),
              k.status)
        << k.maximum << " " << k.bytes;
    EXPECT_EQ(ld32(kOut), k.written) << k.maximum << " " << k.bytes;
    uint32_t n = static_cast<uint32_t>(k.units.size());
    EXPECT_EQ(units_at(kBuf2, n), k.units);
    // The unit after the expected text must still hold the filling, which catches both an overrun
    // and an unwanted terminator.
    EXPECT_EQ(ld16(kBuf2 + 2 * n), 0xEEEE);
  }
  // The address for the written count may be null, and the conversion still succeeds.
  EXPECT_EQ(call(bridge_RtlMultiByteToUnicodeN, {kBuf2, 16, 0, kBuf, 2}), STATUS_SUCCESS);
}

TEST_F(StringBridgeTest, MultiByteToUnicodeSize) {
  put_bytes(kBuf, "hello");
  st32(kOut, 0x99999999);
  EXPECT_EQ(call(bridge_RtlMultiByteToUnicodeSize, {kOut, kBuf, 5}), STATUS_SUCCESS);
  // Five bytes become five units, or 10 bytes; the reported size has no room for a terminator in
  // it.
  EXPECT_EQ(ld32(kOut), 10u);
  EXPECT_EQ(call(bridge_RtlMultiByteToUnicodeSize, {kOut, kBuf, 0}), STATUS_UNSUCCESSFUL);
  // A failed size query overwrites the old answer with 0, so the 10 from the call before must be
  // gone.
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(call(bridge_RtlMultiByteToUnicodeSize, {0, kBuf, 5}), STATUS_SUCCESS);
}

TEST_F(StringBridgeTest, UnicodeToMultiByteN) {
  put_units(kBuf, u"aBc\u00E9");
  // Here the maximum and the written count are bytes of ANSI text, while the input size is bytes
  // of UTF-16. An input of 7 bytes is therefore 3 whole units, and an input of 1 byte is none.
  struct Case {
    KernelBridge bridge;
    uint32_t out, maximum, text, bytes;
    uint32_t status, written;
    std::string converted;
  } cases[] = {
      {bridge_RtlUnicodeToMultiByteN, kBuf2, 16, kBuf, 8, STATUS_SUCCESS, 4, "aBc\xE9"},
      {bridge_RtlUnicodeToMultiByteN, kBuf2, 2, kBuf, 8, STATUS_SUCCESS, 2, "aB"},
      {bridge_RtlUnicodeToMultiByteN, kBuf2, 16, kBuf, 7, STATUS_SUCCESS, 3, "aBc"},
      {bridge_RtlUnicodeToMultiByteN, kBuf2, 0, kBuf, 8, STATUS_SUCCESS, 4, ""},
      {bridge_RtlUnicodeToMultiByteN, kBuf2, 16, kBuf, 1, STATUS_UNSUCCESSFUL, 0, ""},
      {bridge_RtlUnicodeToMultiByteN, 0, 16, kBuf, 8, STATUS_INVALID_PARAMETER, 0x99999999, ""},
      {bridge_RtlUpcaseUnicodeToMultiByteN, kBuf2, 16, kBuf, 8, STATUS_SUCCESS, 4, "ABC\xE9"},
      {bridge_RtlUpcaseUnicodeToMultiByteN, kBuf2, 1, kBuf, 8, STATUS_SUCCESS, 1, "A"},
      {bridge_RtlUpcaseUnicodeToMultiByteN, kBuf2, 16, 0, 8, STATUS_UNSUCCESSFUL, 0, ""},
      {bridge_RtlUpcaseUnicodeToMultiByteN, 0, 4, kBuf, 8, STATUS_INVALID_PARAMETER, 0x99999999,
       ""},
  };
  for (const Case& k : cases) {
    std::memset(guest_ptr(kBuf2), '#', 16);
    st32(kOut, 0x99999999);
    EXPECT_EQ(call(k.bridge, {k.out, k.maximum, kOut, k.text, k.bytes}), k.status) << k.converted;
    EXPECT_EQ(ld32(kOut), k.written) << k.converted;
    // One byte past the expected text is compared with the filling, so truncated rows such as "aB"
    // prove that the output stops at the maximum. The count-only row proves that nothing is
    // written at all.
    EXPECT_EQ(bytes_at(kBuf2, static_cast<uint32_t>(k.converted.size()) + 1), k.converted + "#");
  }
  EXPECT_EQ(units_at(kBuf, 4), u"aBc\u00E9");  // the source is not upper-cased in place
}

TEST_F(StringBridgeTest, UnicodeToMultiByteSize) {
  put_units(kBuf, u"hello");
  st32(kOut, 0x99999999);
  // Ten bytes are five units and give five ANSI bytes. The one-byte query below has no whole unit,
  // so it fails and stores 0 over that result.
  EXPECT_EQ(call(bridge_RtlUnicodeToMultiByteSize, {kOut, kBuf, 10}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 5u);
  EXPECT_EQ(call(bridge_RtlUnicodeToMultiByteSize, {kOut, kBuf, 1}), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ld32(kOut), 0u);
}

}  // namespace
