/*
 * Calls the stream, grid and array routines on raw guest memory and compares the exact bits,
 * cursor words and pool position they leave. A test either nests cursors through push_write,
 * push_read and pop, or plants a record with put_cursor and stores the top index itself; the
 * transfer routines then work on the record on top of the stack, whose mode decides the direction.
 * The number compared with call_this is four per stack argument, the bytes a thiscall callee pops,
 * while results come back in c.g_eax.
 */
#include <cstring>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_scene_setters.h"

namespace bit_stream_test {

// The test areas start at least 0x10000 bytes apart, so the 17,032 bytes of the stream object
// cannot run into a neighbour.
constexpr uint32_t kStream = 0x600000;           // a BitStream (17,032 bytes)
constexpr uint32_t kTopIndex = kStream + 0x4000 + 4;
constexpr uint32_t kAllocPos = kStream + 0x4000;
constexpr uint32_t kCursor0 = kStream + 0x4008;  // record 0
constexpr uint32_t kBuf = 0x500000;              // a byte area of the test
constexpr uint32_t kValue = 0x510000;
constexpr uint32_t kGrid = 0x520000;
constexpr uint32_t kArray = 0x530000;
constexpr uint32_t kEmpty = 0x7FFFFFFF;

// Bit p of a byte area, counted from its first byte's least significant bit.
bool bit_at(uint32_t base, uint32_t p) { return (ld8(base + p / 8) >> (p % 8)) & 1u; }

class BitStreamTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // With -1 on top the first push takes record 0; a zero here would mean that record 0 is
    // already in use.
    st32(kTopIndex, 0xFFFFFFFFu);  // as the game-progress constructor leaves it
  }
  // A cursor record at index i of the stack.
  uint32_t cursor(int i) { return kCursor0 + 20u * static_cast<uint32_t>(i); }
  // Plants a record without a push: no presence bit is consumed, so the first transfer lands
  // exactly at pos. The top index is left alone and the test has to store it as well.
  void put_cursor(int i, uint32_t pos, uint32_t mode) {
    put_words(cursor(i), {pos, pos, pos + 100, mode, 0});
  }
  void push_write(uint32_t start, uint32_t length) {
    EXPECT_EQ(call_this(BitStream_PushWrite, kStream, start, length), 8);
  }
  void push_read(uint32_t start, uint32_t length) {
    EXPECT_EQ(call_this(BitStream_PushRead, kStream, start, length), 8);
  }
  void pop() { EXPECT_EQ(call_this(BitStream_PopCursor, kStream), 0); }
  void serialize_bits(uint32_t mask, uint32_t value_addr) {
    EXPECT_EQ(call_this(BitStream_SerializeBits, kStream, mask, value_addr), 8);
  }
};

// --- bit copies --------------------------------------------------------------------------------

TEST_F(BitStreamTest, ReadBitsOverwritesTouchedDestinationBytesWhole) {
  // Six one bits go from stream bit 0 to destination bits 3 to 8, so they straddle two bytes: five
  // land in byte 0 and one in byte 1. The arguments are count, destination, source bit,
  // destination bit.
  put_words(kBuf, {0xFFFFFFFFu});
  put_words(kStream, {0x0000FFFFu});
  EXPECT_EQ(call_this(BitStream_ReadBits, kStream, 6u, kBuf, 0u, 3u), 16);
  EXPECT_EQ(ld8(kBuf), 0xF8u);      // bits 0 to 2 cleared below the destination start
  EXPECT_EQ(ld8(kBuf + 1), 0x01u);  // bits above the last copied one cleared
  EXPECT_EQ(ld8(kBuf + 2), 0xFFu);  // not touched
  // A count of 0 stores nothing.
  EXPECT_EQ(call_this(BitStream_ReadBits, kStream, 0u, kBuf + 2, 0u, 3u), 16);
  EXPECT_EQ(ld8(kBuf + 2), 0xFFu);
}

TEST_F(BitStreamTest, WriteBitsKeepsTheBitsAroundTheRange) {
  put_words(kStream, {0xFFFFFFFFu});
  put_words(kBuf, {0});
  // Here the third argument is the stream bit and the fourth the source bit. Zeros go to stream
  // bits 3 to 8, leaving 0x07 in byte 0 and 0xFE in byte 1.
  EXPECT_EQ(call_this(BitStream_WriteBits, kStream, 6u, kBuf, 3u, 0u), 16);
  EXPECT_EQ(ld8(kStream), 0x07u);
  EXPECT_EQ(ld8(kStream + 1), 0xFEu);
  EXPECT_EQ(ld8(kStream + 2), 0xFFu);
  EXPECT_EQ(call_this(BitStream_WriteBits, kStream, 0u, kBuf, 16u, 0u), 16);
  EXPECT_EQ(ld8(kStream + 2), 0xFFu);
}

// Against a bit-by-bit model over many offsets and lengths.
TEST_F(BitStreamTest, CopiesMatchABitByBitModel) {
  const uint8_t pattern[8] = {0xA5, 0x3C, 0x0F, 0xF1, 0x96, 0x6E, 0x01, 0x80};
  // The offsets and lengths mix aligned and unaligned starts, with runs inside one byte, of a
  // whole byte and across several. The furthest bit used is 10 + 33 - 1 = 42, so the eight-byte
  // areas and the 64-bit comparison hold each case.
  for (uint32_t src = 0; src < 12; src += 5) {
    for (uint32_t dst = 0; dst < 12; dst += 3) {
      for (uint32_t n : {1u, 7u, 8u, 9u, 17u, 33u}) {
        for (uint32_t i = 0; i < 8; ++i) st8(kBuf + i, pattern[i]);
        // 0x5A has both ones and zeros in it, so a stray set and a stray clear outside the range
        // both show.
        for (uint32_t i = 0; i < 8; ++i) st8(kStream + i, 0x5A);
        call_this(BitStream_WriteBits, kStream, n, kBuf, dst, src);
        for (uint32_t p = 0; p < 64; ++p) {
          bool inside = p >= dst && p < dst + n;
          bool want = inside ? bit_at(kBuf, src + p - dst) : ((0x5A >> (p % 8)) & 1u);
          ASSERT_EQ(bit_at(kStream, p), want) << "write " << src << " " << dst << " " << n << " " << p;
        }
        for (uint32_t i = 0; i < 8; ++i) st8(kValue + i, 0x5A);
        // The pattern bytes act as the stream here. That works because ReadBits takes its position
        // as an argument and needs no cursor.
        call_this(BitStream_ReadBits, kBuf, n, kValue, src, dst);
        // For dst 3 and n 7 the range is bits 3 to 9, so bytes 0 and 1 are touched: bits 0 to 2
        // and 10 to 15 must come out 0, while byte 2 keeps 0x5A.
        uint32_t first = dst / 8, last = (dst + n - 1) / 8;
        for (uint32_t p = 0; p < 64; ++p) {
          bool inside = p >= dst && p < dst + n;
          bool touched = p / 8 >= first && p / 8 <= last;
          bool want = inside ? bit_at(kBuf, src + p - dst)
                             : (touched ? false : ((0x5A >> (p % 8)) & 1u));
          ASSERT_EQ(bit_at(kValue, p), want) << "read " << src << " " << dst << " " << n << " " << p;
        }
      }
    }
  }
}

// --- masked transfers --------------------------------------------------------------------------

struct MaskCase {
  // The value must have no bits outside the mask, because the read test ORs it straight into the
  // expected result.
  uint32_t value, mask;
  std::vector<int> stream_bits;  // in stream order
};

TEST_F(BitStreamTest, MaskedWriteGoesFromTheHighestMaskedBitDown) {
  // Bits outside the mask take no room in the stream: 0xA under 0xE sends bits 3, 2 and 1 as 1, 0,
  // 1, and 0x80000001 under itself sends two adjacent bits although 30 positions lie between them.
  const MaskCase cases[] = {
      {0x1, 0x3, {0, 1}},
      {0x4, 0x6, {1, 0}},
      {0x80000001u, 0x80000001u, {1, 1}},
      {0xF0, 0xFF, {1, 1, 1, 1, 0, 0, 0, 0}},
      {0xA, 0xE, {1, 0, 1}},
  };
  for (const auto& k : cases) {
    guest_fill32(kStream, 0, 4);
    // Starting at bit 5 makes the eight-bit case cross from byte 0 into byte 1.
    put_cursor(0, 5, 2);
    st32(kTopIndex, 0);
    st32(kValue, k.value);
    serialize_bits(k.mask, kValue);
    for (size_t i = 0; i < k.stream_bits.size(); ++i) {
      EXPECT_EQ(bit_at(kStream, 5 + static_cast<uint32_t>(i)), k.stream_bits[i] != 0)
          << std::hex << k.value << " " << k.mask << " bit " << i;
    }
    EXPECT_EQ(ld32(cursor(0) + 4), 5u + k.stream_bits.size());
    EXPECT_EQ(ld32(kValue), k.value);  // the variable is only read
  }
}

TEST_F(BitStreamTest, MaskedReadRestoresOnlyTheMaskedBits) {
  const MaskCase cases[] = {
      {0x1, 0x3, {0, 1}},
      {0x4, 0x6, {1, 0}},
      {0xA, 0xE, {1, 0, 1}},
      {0x80000001u, 0x80000001u, {1, 1}},
  };
  for (const auto& k : cases) {
    guest_fill32(kStream, 0, 4);
    for (size_t i = 0; i < k.stream_bits.size(); ++i) {
      // The stream is laid out by hand rather than with a masked write, so an ordering error
      // shared by both directions cannot cancel itself out.
      if (k.stream_bits[i]) st8(kStream + (9 + i) / 8, ld8(kStream + (9 + i) / 8) | (1u << ((9 + i) % 8)));
    }
    put_cursor(0, 9, 1);
    st32(kTopIndex, 0);
    // The mixed start value shows whether unmasked bits survive. For mask 0x3 and value 0x1,
    // 0x5555AAAA becomes 0x5555AAA8 with the masked bits cleared, then 0x5555AAA9.
    st32(kValue, 0x5555AAAAu);
    serialize_bits(k.mask, kValue);
    EXPECT_EQ(ld32(kValue), (0x5555AAAAu & ~k.mask) | k.value) << std::hex << k.mask;
    EXPECT_EQ(ld32(cursor(0) + 4), 9u + k.stream_bits.size());
  }
}

TEST_F(BitStreamTest, MaskZeroAndMeasureModeMoveNothing) {
  put_words(kStream, {0x12345678u});
  // Write mode is used on purpose: a zero mask has to leave both position and stream alone even
  // when the cursor could store.
  put_cursor(0, 4, 2);
  st32(kTopIndex, 0);
  st32(kValue, 0xFFFFFFFFu);
  serialize_bits(0, kValue);
  EXPECT_EQ(ld32(cursor(0) + 4), 4u);
  EXPECT_EQ(ld32(kStream), 0x12345678u);
  // Measure: the position advances by the masked count, nothing is read or written.
  put_cursor(0, 4, 3);
  // 0xF0F0 has eight bits set, so the position goes from 4 to 12; the 32-bit transfer after it
  // takes it to 44.
  serialize_bits(0xF0F0u, kValue);
  EXPECT_EQ(ld32(cursor(0) + 4), 12u);
  EXPECT_EQ(call_this(BitStream_Serialize32, kStream, kValue), 4);
  EXPECT_EQ(ld32(cursor(0) + 4), 44u);
  EXPECT_EQ(ld32(kStream), 0x12345678u);
  EXPECT_EQ(ld32(kValue), 0xFFFFFFFFu);
}

// --- fixed-width transfers ---------------------------------------------------------------------

TEST_F(BitStreamTest, Serialize16StoresBytesInMemoryOrder) {
  // Bit 16 is the start of byte 2, so the value's two bytes land whole. The guest keeps 0x0102 as
  // 02 01, and that is the order found in the stream.
  put_cursor(0, 16, 2);
  st32(kTopIndex, 0);
  st16(kValue, 0x0102);
  EXPECT_EQ(call_this(BitStream_Serialize16, kStream, kValue), 4);
  EXPECT_EQ(ld8(kStream + 2), 0x02u);
  EXPECT_EQ(ld8(kStream + 3), 0x01u);
  EXPECT_EQ(ld32(cursor(0) + 4), 32u);
}

// Fixed-width values go least significant bit first, the masked ones the other way round.
TEST_F(BitStreamTest, FixedAndMaskedOrdersDiffer) {
  // Both transfers send the value 1 in eight bits. The fixed one puts its set bit first, at stream
  // bit 0; the masked one begins with bit 7, so the set bit comes last, at stream bit 15.
  put_cursor(0, 0, 2);
  st32(kTopIndex, 0);
  st8(kValue, 0x01);
  EXPECT_EQ(call_this(BitStream_Serialize8, kStream, kValue), 4);
  st32(kValue, 0x01);
  serialize_bits(0xFF, kValue);
  EXPECT_EQ(ld8(kStream), 0x01u);
  EXPECT_EQ(ld8(kStream + 1), 0x80u);
}

TEST_F(BitStreamTest, SerializersRoundTripAtAnOddPosition) {
  const uint32_t kBlock = 0x540000;
  put_words(kBlock, {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u});
  st8(kValue, 0xC3);
  st16(kValue + 2, 0xBEEF);
  st32(kValue + 4, 0xCAFEF00Du);
  st16(kValue + 8, 0x1234);
  st32(kValue + 12, 0x0000ABCDu);
  // One routine serves for saving and loading. The field order has to be the same both ways, since
  // the stream holds no tags or widths to find a field by.
  auto run = [&] {
    EXPECT_EQ(call_this(BitStream_Serialize8, kStream, kValue), 4);
    EXPECT_EQ(call_this(BitStream_Serialize16, kStream, kValue + 2), 4);
    EXPECT_EQ(call_this(BitStream_Serialize32, kStream, kValue + 4), 4);
    EXPECT_EQ(call_this(BitStream_Serialize128, kStream, kBlock), 4);
    // Bit 16 of this mask lies outside the halfword and must not take a stream bit, so the
    // transfer counts 8 bits, not 9. Of 0x1234 the bits under 0x0FF0 are 0x0230.
    EXPECT_EQ(call_this(BitStream_SerializeBits16, kStream, 0x10FF0u, kValue + 8), 8);
    serialize_bits(0xFF00u, kValue + 12);
  };
  // Bit 1003 is bit 3 of byte 125, and the presence bit moves the first field on to 1004, so no
  // field starts on a byte boundary.
  push_write(1003, 300);
  run();
  EXPECT_EQ(ld32(cursor(0) + 4), 1003u + 1 + 8 + 16 + 32 + 128 + 8 + 8);
  pop();
  // Clear the variables, read them back.
  put_words(kBlock, {0, 0, 0, 0});
  // Clearing the variables also decides the masked results: bits that did not travel read back as
  // 0, which is why 0xABCD returns as 0xAB00.
  put_words(kValue, {0, 0, 0, 0});
  // The read has to start at the same bit as the write, because PushRead fetches the presence bit
  // from there before the first field.
  push_read(1003, 300);
  EXPECT_EQ(ld32(cursor(0) + 16) & 1u, 1u);  // the presence bit
  run();
  EXPECT_EQ(ld8(kValue), 0xC3u);
  EXPECT_EQ(ld16(kValue + 2), 0xBEEFu);
  EXPECT_EQ(ld32(kValue + 4), 0xCAFEF00Du);
  EXPECT_EQ(ld32(kBlock), 0x11223344u);
  EXPECT_EQ(ld32(kBlock + 12), 0xDDEEFF00u);
  EXPECT_EQ(ld16(kValue + 8), 0x0230u);    // only the low 16 mask bits 0x0FF0 travel
  EXPECT_EQ(ld32(kValue + 12), 0x0000AB00u);
  pop();
}

// --- cursors -----------------------------------------------------------------------------------

TEST_F(BitStreamTest, PushWriteMarksThePresenceBit) {
  push_write(40, 10);
  EXPECT_EQ(lds32(kTopIndex), 0);
  EXPECT_EQ(ld32(cursor(0)), 40u);
  EXPECT_EQ(ld32(cursor(0) + 4), 41u);  // the first field starts after the presence bit
  // The length includes the presence bit: a range of 10 at bit 40 ends at 50 and leaves 9 bits for
  // fields.
  EXPECT_EQ(ld32(cursor(0) + 8), 50u);
  EXPECT_EQ(ld32(cursor(0) + 12), 2u);
  EXPECT_EQ(ld32(cursor(0) + 16), 1u);
  EXPECT_TRUE(bit_at(kStream, 40));
  EXPECT_EQ(ld8(kStream + 5), 0x01u);
}

TEST_F(BitStreamTest, PushReadTakesThePresenceBitIntoBitZero) {
  // Record 1 gets a marked presence word beforehand, and a top index of 0 makes the next push use
  // that record. This shows that PushRead changes bit 0 alone.
  st32(cursor(1) + 16, 0xFFFFFFF0u);
  st32(kTopIndex, 0);
  push_read(17, 5);  // bit 17 is 0
  EXPECT_EQ(lds32(kTopIndex), 1);
  EXPECT_EQ(ld32(cursor(1) + 12), 1u);
  EXPECT_EQ(ld32(cursor(1) + 4), 18u);
  EXPECT_EQ(ld32(cursor(1) + 16), 0xFFFFFFF0u);
  pop();
  // Bit 17 is bit 1 of byte 2. The pop before this kept the presence word, so the marked upper
  // bits are still there for the second push.
  st8(kStream + 2, 0x02);  // bit 17 set
  push_read(17, 5);
  EXPECT_EQ(ld32(cursor(1) + 16), 0xFFFFFFF1u);  // the other bits left as they were
}

TEST_F(BitStreamTest, PopEmptiesTheTopRecordAndNestedCursorsResume) {
  push_write(0, 20);
  st8(kValue, 0xAA);
  EXPECT_EQ(call_this(BitStream_Serialize8, kStream, kValue), 4);
  // The inner range is far from the outer one and goes into record 1, so record 0 keeps its
  // position of 9 until the pop.
  push_write(100, 20);
  EXPECT_EQ(lds32(kTopIndex), 1);
  pop();
  EXPECT_EQ(lds32(kTopIndex), 0);
  EXPECT_EQ(ld32(cursor(1)), kEmpty);
  EXPECT_EQ(ld32(cursor(1) + 4), kEmpty);
  EXPECT_EQ(ld32(cursor(1) + 8), kEmpty);
  EXPECT_EQ(ld32(cursor(1) + 12), 0u);
  EXPECT_EQ(ld32(cursor(1) + 16), 1u);  // the presence word stays
  // The outer cursor goes on where it was.
  EXPECT_EQ(call_this(BitStream_Serialize8, kStream, kValue), 4);
  EXPECT_EQ(ld32(cursor(0) + 4), 17u);
  // Presence bit 0, 0xAA at bits 1..8 and again at bits 9..16, least significant bit first.
  EXPECT_EQ(ld8(kStream), 0x55u);
  // 0xAA sets the second, fourth, sixth and eighth bit of each copy: stream bits 2, 4, 6, 8 and
  // then 10, 12, 14, 16. Byte 1 therefore holds bits 8, 10, 12 and 14, and bit 16 falls in byte 2.
  EXPECT_EQ(ld8(kStream + 1), 0x55u);
  EXPECT_EQ(ld8(kStream + 2), 0x01u);
  pop();
  EXPECT_EQ(lds32(kTopIndex), -1);
}

// A 33rd nested cursor would lie past the end of the stream object.
TEST_F(BitStreamTest, MoreThanThirtyTwoCursorsStop) {
  // One-bit ranges at even positions hold just their presence bit and do not overlap. Record 31
  // ends at 0x4008 + 32 x 20 = 17,032, the size of the object.
  for (uint32_t i = 0; i < 32; ++i) push_write(i * 2, 1);
  EXPECT_EQ(lds32(kTopIndex), 31);
  EXPECT_DEATH(call_this(BitStream_PushWrite, kStream, 100u, 1u), "BitStream");
}

TEST_F(BitStreamTest, BadCursorModeStops) {
  // Mode 0 is what a pop leaves in a record, so this stands for a transfer through a record that
  // is no longer active.
  put_cursor(0, 0, 0);
  st32(kTopIndex, 0);
  EXPECT_DEATH(call_this(BitStream_Serialize8, kStream, kValue), "BitStream_TransferFixed");
  EXPECT_DEATH(serialize_bits(1, kValue), "BitStream_TransferMasked");
}

// --- the pool ----------------------------------------------------------------------------------

TEST_F(BitStreamTest, AllocBitsHandsOutClearedRanges) {
  // The pool starts full of ones, so the zeros found afterwards must come from the allocation
  // itself.
  guest_fill32(kStream, 0xFFFFFFFFu, 8);
  EXPECT_EQ(call_this(BitStream_AllocBits, kStream, 70u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kAllocPos), 70u);
  EXPECT_EQ(ld32(kStream), 0u);
  EXPECT_EQ(ld32(kStream + 4), 0u);
  EXPECT_EQ(ld8(kStream + 8), 0xC0u);  // bits 64..69 cleared, 70 and 71 kept
  EXPECT_EQ(ld8(kStream + 9), 0xFFu);
  EXPECT_EQ(call_this(BitStream_AllocBits, kStream, 3u), 4);
  EXPECT_EQ(c.g_eax, 70u);
  // The second range covers bits 70 to 72: the last two bits of byte 8 and the first of byte 9.
  EXPECT_EQ(ld8(kStream + 8), 0x00u);
  EXPECT_EQ(ld8(kStream + 9), 0xFEu);
  EXPECT_EQ(ld32(kAllocPos), 73u);
}

TEST_F(BitStreamTest, AllocBitsUpToTheLastBitAndNoFurther) {
  st32(kAllocPos, 0x1FF00);
  EXPECT_EQ(call_this(BitStream_AllocBits, kStream, 0xFFu), 4);  // ends at 0x1FFFF
  EXPECT_EQ(c.g_eax, 0x1FF00u);
  // The first call moved the position, so it is put back. One bit more would make the range end at
  // 0x20000, the limit itself, which is refused.
  st32(kAllocPos, 0x1FF00);
  EXPECT_DEATH(call_this(BitStream_AllocBits, kStream, 0x100u), "BitStream_AllocBits");
}

TEST_F(BitStreamTest, ClearBitsOfZeroChangesNothing) {
  put_words(kStream, {0xFFFFFFFFu});
  EXPECT_EQ(call_this(BitStream_ClearBits, kStream, 3u, 0u), 8);
  EXPECT_EQ(ld32(kStream), 0xFFFFFFFFu);
  EXPECT_EQ(call_this(BitStream_ClearBits, kStream, 3u, 2u), 8);
  EXPECT_EQ(ld32(kStream), 0xFFFFFFE7u);
}

TEST_F(BitStreamTest, GridReservesRowsByColumnsAndAddressesBits) {
  // Starting at bit 10 gives the grid a base that is neither 0 nor byte-aligned, so a forgotten
  // base would show in the addresses below.
  st32(kAllocPos, 10);
  guest_fill32(kStream, 0xFFFFFFFFu, 8);
  st32(kGrid, 0xAAAAAAAAu);
  EXPECT_EQ(call_this(BitGrid_Allocate, kGrid, 3u, 5u, kStream), 12);
  EXPECT_EQ(c.g_eax, 10u);
  EXPECT_EQ(ld32(kAllocPos), 25u);
  EXPECT_EQ(ld32(kGrid), 0xAAAAAAAAu);  // the pool word is the owner's
  EXPECT_EQ(ld32(kGrid + 4), 10u);
  EXPECT_EQ(ld32(kGrid + 8), 5u);
  EXPECT_EQ(ld32(kGrid + 12), 3u);
  EXPECT_EQ(ld32(kStream), 0xFE0003FFu);  // bits 10..24 cleared
  EXPECT_EQ(ld8(kStream + 3), 0xFEu);

  // Allocate received the stream as an argument but did not keep it, so the owner has to fill in
  // this word before SetBit or GetBit can find the pool.
  st32(kGrid, kStream);
  EXPECT_EQ(call_this(BitGrid_SetBit, kGrid, 2u, 1u), 8);  // bit 10 + 2 x 5 + 1 = 21
  EXPECT_TRUE(bit_at(kStream, 21));
  EXPECT_EQ(ld32(kStream), 0xFE2003FFu);
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 5; ++col) {
      // A stale result register would read as all ones, so the comparison also proves that GetBit
      // sets the whole register to 0 or 1.
      c.g_eax = 0xFFFFFFFFu;
      EXPECT_EQ(call_this(BitGrid_GetBit, kGrid, row, col), 8);
      EXPECT_EQ(c.g_eax, (row == 2 && col == 1) ? 1u : 0u) << row << " " << col;
    }
  }
  // Not checked against the grid's size: row 3 is the pool's next bits.
  EXPECT_EQ(call_this(BitGrid_GetBit, kGrid, 3u, 0u), 8);
  // Row 3, column 0 is bit 10 + 3 x 5 = 25, just past the cleared range and still 1 from the fill.
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(BitStreamTest, GridPastThePoolLimitStops) {
  // A grid of 4 x 4 would end exactly at 0x20000, and a range has to end below that.
  st32(kAllocPos, 0x20000 - 16);  // 16 bits short of the limit
  EXPECT_DEATH(call_this(BitGrid_Allocate, kGrid, 4u, 4u, kStream), "BitGrid_Allocate");
}

// --- BitArray ----------------------------------------------------------------------------------

TEST_F(BitStreamTest, BitArrayFreesTheOldBlockAndAllocatesAZeroedOne) {
  constexpr uint32_t kOld = 0x550000, kNew = 0x560000;
  // Width 3, count 9, an old block and its size: the state of an array that was allocated before.
  put_words(kArray, {3, 9, kOld, 4});
  guest_fill32(kNew, 0xFFFFFFFFu, 4);
  auto& freed = fake(guest_addr::MemFree, "MemFree");
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kNew);
  EXPECT_EQ(call_this(BitArray_Allocate, kArray, 10u, 5u), 8);
  ASSERT_EQ(call_log(), (std::vector<std::string>{"MemFree", "MemAlloc"}));
  EXPECT_EQ(freed.call(0).args[0], kOld);
  EXPECT_EQ(alloc.call(0).args[0], 7u);  // (50 + 7) / 8
  EXPECT_EQ(alloc.call(0).args[1], 1u);
  EXPECT_EQ(alloc.call(0).ret, guest_addr::BitArray_Allocate + 2);
  EXPECT_EQ(ld32(kArray), 5u);
  EXPECT_EQ(ld32(kArray + 4), 10u);
  EXPECT_EQ(ld32(kArray + 8), kNew);
  EXPECT_EQ(ld32(kArray + 12), 7u);
  EXPECT_EQ(ld32(kNew), 0u);
  EXPECT_EQ(ld32(kNew + 4), 0xFF000000u);  // 7 bytes cleared, no more
}

TEST_F(BitStreamTest, BitArrayLeftEmptyWhenTheAllocationFails) {
  put_words(kArray, {3, 9, 0, 4});
  auto& freed = fake(guest_addr::MemFree, "MemFree");
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_this(BitArray_Allocate, kArray, 1u, 1u), 8);
  EXPECT_EQ(freed.count(), 0u);  // no old block
  // Width and count go to 0 along with the block, so a failed allocation does not leave the array
  // claiming entries without storage.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kArray + 4 * i), 0u) << i;
}

}  // namespace bit_stream_test
