/*
 * Runs the wide-string routines and the array of such strings on a fake guest heap and checks the
 * results in raw guest memory. A string is a 4-byte handle to its text, and the 16 bytes before
 * the text hold the reference count, the stored length and the capacity. The fixture's helpers
 * therefore read at negative offsets from the handle's value. The array tests extend the same
 * fixture, because array elements are handles that add to the same reference counts. Several tests
 * end by releasing everything and expecting no live heap block.
 */
#include <string>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/wide_string.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace wide_string_test {

constexpr uint32_t kBuf = 0x3200000;
constexpr uint32_t kText = 0x3210000;
constexpr uint32_t kText2 = 0x3211000;
constexpr uint32_t kS = 0x3220000;  // string handles, 4 bytes apart
constexpr uint32_t kT = 0x3220004;
constexpr uint32_t kU = 0x3220008;

class WideStringTest : public FakeTitleHeapTest {
 protected:
  void put_wide(uint32_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) st16(at + 2 * static_cast<uint32_t>(i), s[i]);
    st16(at + 2 * static_cast<uint32_t>(s.size()), 0);
  }
  // The string built so far doubles as the read index, so the loop ends only at a zero unit; the
  // text must be terminated.
  std::u16string wide_at(uint32_t at) const {
    std::u16string s;
    for (uint16_t u; (u = ld16(at + 2 * static_cast<uint32_t>(s.size()))) != 0;) s.push_back(u);
    return s;
  }
  uint32_t data(uint32_t handle) const { return ld32(handle); }
  std::u16string text(uint32_t handle) const { return wide_at(data(handle)); }
  // These three readers need a non-null handle: they subtract from the text address without a
  // check.
  int32_t refs(uint32_t handle) const { return lds32(data(handle) - 16); }
  uint16_t stored(uint32_t handle) const { return ld16(data(handle) - 12); }
  uint16_t capacity(uint32_t handle) const { return ld16(data(handle) - 10); }
  // Passes four arguments in every case, zero for those not given; the routine reads just the ones
  // it takes.
  uint32_t call_plain(GuestFn fn, uint32_t a, uint32_t b = 0, uint32_t cc = 0, uint32_t d = 0) {
    c.call_cdecl(kTestReturn, fn, a, b, cc, d);
    return c.g_eax;
  }
  // Overwrites kText, so a text a test placed there earlier is gone after this call.
  void init(uint32_t handle, const std::u16string& s) {
    put_wide(kText, s);
    call_this(WideString_InitFromWide, handle, kText);
  }
  // The live check skips null handles and buffers already freed. Handles that share a buffer each
  // drop their own reference, and the last one frees it.
  void release_all() {
    for (uint32_t h : {kS, kT, kU}) {
      if (heap_.live(data(h) - 16)) call_this(WideString_Release, h);
    }
  }
};

// --- texts ------------------------------------------------------------------------------------

TEST_F(WideStringTest, LengthCopyAndWiden) {
  put_wide(kText, u"");
  EXPECT_EQ(call_plain(WideStrLen, kText), 0u);
  put_wide(kText, u"hello");
  EXPECT_EQ(call_plain(WideStrLen, kText), 5u);
  guest_fill(kBuf, 0xEE, 32);
  EXPECT_EQ(call_plain(WideStrCopy, kBuf, kText), kBuf);
  EXPECT_EQ(wide_at(kBuf), u"hello");
  // Five units and the terminator take bytes 0 to 11, so byte 12 must still hold the fill pattern.
  EXPECT_EQ(ld16(kBuf + 12), 0xEEEEu);

  guest_fill(kBuf, 0xEE, 32);
  guest_write_string(kText2, "");
  EXPECT_EQ(call_plain(WidenString, kBuf, kText2), kBuf);
  EXPECT_EQ(ld16(kBuf), 0u);
  EXPECT_EQ(ld16(kBuf + 2), 0xEEEEu);
  guest_write_string(kText2, "a\xE9z");
  call_plain(WidenString, kBuf, kText2);
  EXPECT_EQ(ld16(kBuf), u'a');
  // The byte 0xE9 is zero-extended; a sign-extending copy would give 0xFFE9.
  EXPECT_EQ(ld16(kBuf + 2), 0x00E9u);
  EXPECT_EQ(ld16(kBuf + 6), 0u);
  EXPECT_EQ(ld16(kBuf + 8), 0xEEEEu);
}

TEST_F(WideStringTest, FillAndCopyAtAPosition) {
  guest_fill(kBuf, 0xEE, 32);
  // The arguments are buffer, unit, count and position. Just the low 16 bits of 0x12330 are
  // stored, and the result is the position after the last unit, 2 + 3 = 5.
  EXPECT_EQ(call_plain(WideText_Fill, kBuf, 0x12330u, 3, 2), 5u);
  EXPECT_EQ(ld16(kBuf + 2), 0xEEEEu);
  for (uint32_t i = 2; i < 5; ++i) EXPECT_EQ(ld16(kBuf + 2 * i), 0x2330u);
  EXPECT_EQ(ld16(kBuf + 10), 0xEEEEu);
  // A count of 0 writes nothing and answers the position unchanged.
  EXPECT_EQ(call_plain(WideText_Fill, kBuf, 48, 0, 7), 7u);
  EXPECT_EQ(ld16(kBuf + 14), 0xEEEEu);

  put_wide(kText, u"xyz");
  EXPECT_EQ(call_plain(WideText_Copy, kBuf, kText, 2, 1), 3u);
  EXPECT_EQ(ld16(kBuf + 2), u'x');
  EXPECT_EQ(ld16(kBuf + 4), u'y');
  // Unit 3 still holds the value of the fill above, which shows that the copy stopped after two
  // units.
  EXPECT_EQ(ld16(kBuf + 6), 0x2330u);  // no terminator
  EXPECT_EQ(call_plain(WideText_Copy, kBuf, 0u, 0, 9), 9u);  // reads nothing
}

// --- the string -------------------------------------------------------------------------------

TEST_F(WideStringTest, ReserveChoosesTheCapacityClass) {
  struct Case {
    uint32_t length;
    uint16_t capacity;
  };
  // The capacity must hold the length and a terminator: length 22 needs 23 units and gets 24,
  // while 23 needs 24 and still fits. Above 504 units there are no classes, so length 504 gets
  // exactly 505.
  const Case cases[] = {{0, 24}, {22, 24}, {23, 56}, {54, 56}, {55, 120}, {118, 120}, {119, 248},
                        {246, 248}, {247, 504}, {502, 504}, {503, 504}, {504, 505}, {600, 601}};
  for (const Case& k : cases) {
    st32(kS, 0);
    // The 4 is the stack bytes the routine pops for its one argument; a routine with two arguments
    // gives 8.
    EXPECT_EQ(call_this(WideString_Reserve, kS, k.length), 4);
    ASSERT_NE(data(kS), 0u);
    EXPECT_EQ(capacity(kS), k.capacity) << k.length;
    EXPECT_EQ(heap_.size(data(kS) - 16), 16u + 2 * k.capacity);
    EXPECT_EQ(refs(kS), 1);
    EXPECT_EQ(stored(kS), k.length);
    call_this(WideString_Release, kS);
    EXPECT_EQ(data(kS), 0u);
  }
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(WideStringTest, ReserveKeepsAnUnsharedBufferAndLeavesASharedOne) {
  init(kS, u"abc");
  uint32_t first = data(kS);
  call_this(WideString_Reserve, kS, 23u);  // 24 units needed: they fit
  EXPECT_EQ(data(kS), first);
  EXPECT_EQ(stored(kS), 23u);
  // 25 units are needed now, one more than the capacity, and the old block is freed because this
  // handle was its sole holder.
  call_this(WideString_Reserve, kS, 24u);
  EXPECT_NE(data(kS), first);
  EXPECT_FALSE(heap_.live(first - 16));
  // Shared: the receiver gets a fresh buffer, the other holder keeps its text.
  init(kT, u"keep");
  // Copying the handle's value does not count as a reference, so the AddRef has to follow before
  // either handle is released.
  st32(kU, data(kT));
  call_this(WideString_AddRef, kU);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_ecx, 2u);
  call_this(WideString_Reserve, kU, 2u);
  EXPECT_NE(data(kU), data(kT));
  EXPECT_EQ(text(kT), u"keep");
  EXPECT_EQ(refs(kT), 1);
  release_all();
}

TEST_F(WideStringTest, LengthIsScannedNotStored) {
  st32(kS, 0);
  // The preset value makes sure that AX is really written for a null handle and not left as it
  // was.
  c.g_eax = 0xABCD1234;
  call_this(WideString_Length, kS);
  EXPECT_EQ(c.ax(), 0u);
  init(kS, u"xyz");
  // A false stored length of 40 must not show in the answer, which comes from scanning to the
  // terminator.
  st16(data(kS) - 12, 40);
  call_this(WideString_Length, kS);
  EXPECT_EQ(c.ax(), 3u);
  st32(kT, 0);
  call_this(WideString_AddRef, kT);
  EXPECT_EQ(c.g_eax, 0u);
  release_all();
}

TEST_F(WideStringTest, GrowKeepsTheText) {
  init(kS, u"abc");
  uint32_t first = data(kS);
  call_this(WideString_Grow, kS, 23u);  // below capacity 24: kept
  EXPECT_EQ(data(kS), first);
  EXPECT_EQ(stored(kS), 23u);
  // The grow above stored 23 although the text has 3 units; the true length is put back before the
  // next grow has to move the text.
  st16(first - 12, 3);
  // Grow compares the length itself with the capacity, so 24 in a 24-unit buffer already moves to
  // the next class.
  call_this(WideString_Grow, kS, 24u);  // not below: a 56-unit buffer with the text
  EXPECT_NE(data(kS), first);
  EXPECT_EQ(capacity(kS), 56u);
  EXPECT_EQ(stored(kS), 24u);
  EXPECT_EQ(text(kS), u"abc");
  EXPECT_FALSE(heap_.live(first - 16));
  st32(kT, 0);
  call_this(WideString_Grow, kT, 5u);  // no buffer: a reserve
  EXPECT_EQ(capacity(kT), 24u);
  release_all();
}

// A shared string whose stored length is its capacity: the copy stays inside the new buffer.
TEST_F(WideStringTest, GrowCopyStaysInsideTheNewBuffer) {
  init(kS, u"abc");
  // The new buffer for length 3 has 24 units. Copying 24 stored units and a terminator would need
  // 25, one past its end.
  st16(data(kS) - 12, 24);  // stored length beyond what the new class holds
  st32(kT, data(kS));
  call_this(WideString_AddRef, kT);
  call_this(WideString_Grow, kT, 3u);
  EXPECT_NE(data(kT), data(kS));
  EXPECT_EQ(capacity(kT), 24u);
  EXPECT_EQ(text(kT), u"abc");
  release_all();  // the guard check of the fixture finds no overrun
}

TEST_F(WideStringTest, ConstructionAndAssignment) {
  guest_write_string(kText2, "abc");
  call_this(WideString_InitFromCStr, kS, kText2);
  EXPECT_EQ(c.g_eax, kS);
  // Text from a byte string is stored with its terminator counted, 3 + 1 = 4, whereas the wide
  // routines below store 4 for the four units of "wide".
  EXPECT_EQ(stored(kS), 4u);
  EXPECT_EQ(text(kS), u"abc");
  EXPECT_EQ(ld16(data(kS) + 8), 0u);  // the second terminator
  guest_write_string(kText2, "");
  call_this(WideString_InitFromCStr, kT, kText2);
  EXPECT_EQ(data(kT), 0u);
  call_this(WideString_InitFromCStr, kT, 0u);
  EXPECT_EQ(data(kT), 0u);
  call_this(WideString_InitFromWide, kT, 0u);
  EXPECT_EQ(data(kT), 0u);
  put_wide(kText, u"");
  // An empty wide text still gets a buffer of the smallest class, unlike an empty byte string,
  // which leaves the handle null.
  call_this(WideString_InitFromWide, kT, kText);
  EXPECT_EQ(capacity(kT), 24u);
  EXPECT_EQ(stored(kT), 0u);
  EXPECT_EQ(text(kT), u"");

  put_wide(kText, u"wide");
  EXPECT_EQ(call_this(WideString_AssignWide, kT, kText), 4);
  EXPECT_EQ(text(kT), u"wide");
  EXPECT_EQ(stored(kT), 4u);
  guest_write_string(kText2, "narrow");
  EXPECT_EQ(call_this(WideString_AssignCStr, kT, kText2), 4);
  EXPECT_EQ(c.g_eax, kT);
  EXPECT_EQ(text(kT), u"narrow");
  EXPECT_EQ(stored(kT), 7u);
  release_all();
}

TEST_F(WideStringTest, AppendToASharedCopyLeavesTheOriginal) {
  init(kS, u"base");
  st32(kT, data(kS));
  call_this(WideString_AddRef, kT);
  put_wide(kText2, u"xy");
  EXPECT_EQ(call_this(WideString_AppendWide, kT, kText2), 4);
  EXPECT_EQ(text(kT), u"basexy");
  EXPECT_EQ(text(kS), u"base");
  // The append moved kT to a buffer of its own and gave up its reference to the shared one, so
  // both counts are 1.
  EXPECT_EQ(refs(kS), 1);
  EXPECT_EQ(refs(kT), 1);
  uint32_t before = data(kT);
  // A null text appends nothing, but the routine still answers the receiver.
  call_this(WideString_AppendWide, kT, 0u);
  EXPECT_EQ(c.g_eax, kT);
  EXPECT_EQ(data(kT), before);
  // Append a string: grows in place while below capacity.
  EXPECT_EQ(call_this(WideString_Append, kT, kS), 4);
  EXPECT_EQ(text(kT), u"basexybase");
  EXPECT_EQ(data(kT), before);
  release_all();
}

TEST_F(WideStringTest, AppendingEmptyStrings) {
  put_wide(guest_data::TextEmpty, u"");
  st32(kS, 0);
  st32(kT, 0);
  call_this(WideString_Append, kS, kT);
  // Even when both sides are null, the receiver ends up with a real buffer.
  ASSERT_NE(data(kS), 0u);
  EXPECT_EQ(text(kS), u"");
  EXPECT_EQ(capacity(kS), 24u);
  release_all();
}

TEST_F(WideStringTest, ConcatMakesANewStringAndKeepsLeft) {
  init(kS, u"left");
  put_wide(kText2, u"+right");
  EXPECT_EQ(call_plain(WideString_Concat, kU, kS, kText2), kU);
  EXPECT_EQ(text(kU), u"left+right");
  EXPECT_EQ(refs(kU), 1);
  EXPECT_EQ(text(kS), u"left");
  EXPECT_EQ(refs(kS), 1);
  // A null text: result shares left's buffer.
  uint32_t old = data(kU);
  // The release clears the handle, which is why the old address was saved first for the live
  // check.
  call_this(WideString_Release, kU);
  EXPECT_FALSE(heap_.live(old - 16));
  call_plain(WideString_Concat, kU, kS, 0u);
  EXPECT_EQ(data(kU), data(kS));
  EXPECT_EQ(refs(kS), 2);
  call_this(WideString_Release, kU);
  release_all();
  EXPECT_EQ(heap_.live_count(), 0);
}

// Without memory a reserve leaves no buffer and a grow keeps the string; nothing is written through
// a null pointer or past the old buffer.
TEST_F(WideStringTest, NoMemoryLeavesTheStringAsItWas) {
  init(kS, u"abc");
  uint32_t first = data(kS);
  // Allocation fails from here on; the string above had to be made before that.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  put_wide(kText2, u"a long text that does not fit in twenty-four units");
  call_this(WideString_AppendWide, kS, kText2);
  EXPECT_EQ(data(kS), first);
  EXPECT_EQ(text(kS), u"abc");
  st32(kT, 0);
  call_this(WideString_AssignWide, kT, kText2);
  EXPECT_EQ(data(kT), 0u);
  heap_.free(first - 16);
}

// --- the array --------------------------------------------------------------------------------

constexpr uint32_t kArray = 0x3230000;

// Adds readers for the array header at kArray, whose data field points to a block of 4-byte string
// handles.
class WideStringArrayTest : public WideStringTest {
 protected:
  int32_t field(uint32_t off) const { return lds32(kArray + off); }
  uint32_t element(uint32_t i) const { return ld32(ld32(kArray + WideStringArray::kData) + 4 * i); }
};

TEST_F(WideStringArrayTest, AddGrowsByTheStep) {
  EXPECT_EQ(call_this(WideStringArray_Init, kArray, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, kArray);
  // A step of 0 passed to Init is replaced by 8.
  EXPECT_EQ(field(WideStringArray::kGrowBy), 8);
  EXPECT_EQ(field(WideStringArray::kData), 0);
  init(kS, u"one");
  EXPECT_EQ(call_this(WideStringArray_Add, kArray, kS), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // The first block is sized to the exact count of 1; the step applies to the second add, giving 1
  // + 8 = 9.
  EXPECT_EQ(field(WideStringArray::kCapacity), 1);
  EXPECT_EQ(element(0), data(kS));
  EXPECT_EQ(refs(kS), 2);
  call_this(WideStringArray_Add, kArray, kS);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(field(WideStringArray::kCapacity), 9);
  EXPECT_EQ(field(WideStringArray::kCount), 2);
  EXPECT_EQ(refs(kS), 3);
  EXPECT_EQ(call_this(WideStringArray_Clear, kArray), 0);
  EXPECT_EQ(refs(kS), 1);
  EXPECT_EQ(field(WideStringArray::kCount), 0);
  EXPECT_EQ(field(WideStringArray::kCapacity), 0);
  EXPECT_EQ(field(WideStringArray::kData), 0);
  EXPECT_EQ(field(WideStringArray::kGrowBy), 8);
  call_this(WideStringArray_Clear, kArray);  // without a block
  release_all();
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(WideStringArrayTest, AutomaticStepIsAnEighthOfTheCount) {
  struct Case {
    int32_t count, want_step;
  };
  // With a stored step of 0 the step is count / 8, kept between 4 and 1024: 100 gives 12, 10000
  // gives 1250 and is cut to 1024, 3 gives 0 and is raised to 4.
  for (const Case& k : {Case{100, 12}, Case{10000, 1024}, Case{3, 4}}) {
    uint32_t block = heap_.alloc(4 * static_cast<uint32_t>(k.count));
    guest_fill32(block, 0, static_cast<uint32_t>(k.count));
    // Count equals capacity, so adding one element forces a new block.
    put_words(kArray, {static_cast<uint32_t>(k.count), 0, static_cast<uint32_t>(k.count), block});
    EXPECT_EQ(call_this(WideStringArray_SetSize, kArray, static_cast<uint32_t>(k.count + 1),
                        static_cast<uint32_t>(-1)), 8);
    EXPECT_EQ(field(WideStringArray::kCapacity), k.count + k.want_step) << k.count;
    EXPECT_EQ(element(static_cast<uint32_t>(k.count)), 0u);
    EXPECT_EQ(field(WideStringArray::kCount), k.count + 1);
    call_this(WideStringArray_Clear, kArray);
  }
  // Growing far past one step takes the count itself.
  put_words(kArray, {0, 8, 0, 0});
  call_this(WideStringArray_SetSize, kArray, 2u, static_cast<uint32_t>(-1));
  // One step would reach 2 + 5 = 7, short of 30, so the capacity becomes 30. A step other than -1
  // also replaces the stored one.
  call_this(WideStringArray_SetSize, kArray, 30u, 5u);
  EXPECT_EQ(field(WideStringArray::kCapacity), 30);
  EXPECT_EQ(field(WideStringArray::kGrowBy), 5);
  call_this(WideStringArray_Clear, kArray);
}

TEST_F(WideStringArrayTest, ShrinkingReleasesAndKeepsTheBlock) {
  call_this(WideStringArray_Init, kArray, 0u, 0u);
  init(kS, u"s");
  for (uint32_t i = 0; i < 8; ++i) call_this(WideStringArray_SetAtGrow, kArray, i, kS);
  // Eight elements and kS itself hold the buffer.
  EXPECT_EQ(refs(kS), 9);
  uint32_t block = ld32(kArray + WideStringArray::kData);
  // Three elements go, 9 - 3 = 6 references stay, and the freed slots are zeroed, so that growing
  // again within the block finds null handles.
  call_this(WideStringArray_SetSize, kArray, 5u, static_cast<uint32_t>(-1));
  EXPECT_EQ(refs(kS), 6);
  EXPECT_EQ(ld32(kArray + WideStringArray::kData), block);
  EXPECT_EQ(ld32(block + 4 * 5), 0u);
  call_this(WideStringArray_SetSize, kArray, 8u, static_cast<uint32_t>(-1));
  EXPECT_EQ(element(7), 0u);
  EXPECT_EQ(field(WideStringArray::kCount), 8);
  // Storing the slot into itself changes nothing.
  call_this(WideStringArray_SetAtGrow, kArray, 2u, block + 8);
  EXPECT_EQ(element(2), data(kS));
  EXPECT_EQ(refs(kS), 6);
  // Replacing an element releases the old buffer.
  init(kT, u"t");
  call_this(WideStringArray_SetAtGrow, kArray, 2u, kT);
  EXPECT_EQ(refs(kS), 5);
  EXPECT_EQ(refs(kT), 2);
  // Size 0 frees the block, unlike the shrink to 5 above.
  call_this(WideStringArray_SetSize, kArray, 0u, static_cast<uint32_t>(-1));
  EXPECT_EQ(field(WideStringArray::kData), 0);
  EXPECT_EQ(refs(kS), 1);
  release_all();
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(WideStringArrayTest, InitSizesAndRegisterHelpers) {
  call_this(WideStringArray_Init, kArray, 3u, 20u);
  EXPECT_EQ(field(WideStringArray::kGrowBy), 20);
  EXPECT_EQ(field(WideStringArray::kCount), 3);
  EXPECT_EQ(field(WideStringArray::kCapacity), 3);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(element(i), 0u);
  call_this(WideStringArray_Clear, kArray);

  guest_fill(kBuf, 0xEE, 16);
  // This helper takes the count in ECX and the first slot in EAX; three slots end at byte 12,
  // which must stay untouched.
  c.g_ecx = 3;
  c.g_eax = kBuf;
  call_std(StringHandles_InitEmpty);
  EXPECT_EQ(ld32(kBuf + 8), 0u);
  EXPECT_EQ(ld32(kBuf + 12), 0xEEEEEEEEu);

  init(kS, u"r");
  put_words(kBuf, {data(kS), 0, data(kS)});
  // The count is set by hand to match kS and the two filled slots.
  st32(data(kS) - 16, 3);
  // Here the registers are the other way round: address in ECX, count in EAX. The null slot in the
  // middle is passed over.
  c.g_ecx = kBuf;
  c.g_eax = 3;
  call_std(WideStringArray_ReleaseRange);
  EXPECT_EQ(refs(kS), 1);
  EXPECT_EQ(ld32(kBuf), 0u);
  EXPECT_EQ(ld32(kBuf + 8), 0u);
  release_all();
}

}  // namespace wide_string_test
