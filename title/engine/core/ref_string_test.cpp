/*
 * Runs the RefString routines on string objects laid out in guest memory and checks the result
 * register, the object's pointer, the header in front of its characters and the heap traffic. An
 * object is one 32-bit pointer to the characters; count, length and capacity sit in the 8 bytes
 * before them, and a null pointer is an empty string. Tests build objects with make, share or
 * put_rep, call a routine through call_this or call_std, then read back through the small
 * accessors. The format tests add a second fixture that places lookup tables first, then check the
 * length estimate with a fake vsprintf and the finished text with the real one.
 */
#include "title/engine/core/ref_string.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/ref_string_testing.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/platform.h"

namespace ref_string_test {

using ::testing::ElementsAre;

constexpr uint32_t kStrings = 0x500000;  // RefString objects, 16 bytes apart
// Each text() call takes the next free address from here upwards. The objects have the 0x10000
// bytes below, room for 4096 of them at 16 bytes each.
constexpr uint32_t kTexts = 0x510000;    // zero-terminated source texts

// The accessors take the address of an object, not of its characters. count, length and capacity
// read the header in front of the characters, so their answers mean something when chars is not 0.
class RefStringTest : public RefStringFixture {
 protected:
  RefStringTest() : RefStringFixture(kStrings, kTexts) {}
  // Object i made a copy of object j (shared representation).
  uint32_t share(int i, uint32_t from) {
    // Assign drops whatever the target held before, so a leftover value in the slot would be
    // treated as a string to release. Zero makes it an empty string first.
    st32(obj(i), 0);
    call_this(RefString_Assign, obj(i), from);
    return obj(i);
  }
  static uint32_t chars(uint32_t o) { return ld32(o); }
  // A null pointer and a zero-length representation both read as "" here. A test that must tell
  // them apart checks chars as well.
  static std::string str(uint32_t o) { return chars(o) == 0 ? "" : guest_string(chars(o)); }
  // Read as signed, because the release tests use counts of 0 and below.
  static int32_t count(uint32_t o) { return lds32(ref_rep_count(chars(o))); }
  static uint16_t length(uint32_t o) { return ld16(ref_rep_length(chars(o))); }
  static uint16_t capacity(uint32_t o) { return ld16(ref_rep_capacity(chars(o))); }
  // A representation built by hand: count, length, capacity and text.
  uint32_t put_rep(int i, int32_t n, const std::string& s, uint16_t cap) {
    // Allocates on the fake heap directly, so the MemAlloc recorder does not see it. The capacity
    // counts the terminator but not the 8 header bytes: a capacity of 24 is a block of 32 bytes,
    // and s may have at most 23 characters.
    uint32_t block = heap_.alloc(cap + 8u);
    st32(block, static_cast<uint32_t>(n));
    st16(block + 4, static_cast<uint16_t>(s.size()));
    st16(block + 6, cap);
    guest_write_string(block + 8, s);
    // The object points behind the header, at the characters. An earlier pointer in the slot is
    // overwritten without a release, so its block stays allocated.
    st32(obj(i), block + 8);
    return obj(i);
  }
};

// --- release, add-ref, length ----------------------------------------------------------------

TEST_F(RefStringTest, ReleaseOfTheLastHolderFreesTheBlock) {
  uint32_t s = make(0, "abc");
  // Taken before the call, since the release clears the object's pointer and the block could no
  // longer be found from it.
  uint32_t block = chars(s) - 8;
  // The value call_this returns is the number of argument bytes the callee popped: 0 here, 4 for
  // one stack argument, 16 for the four of GetToken. The routine's own result is in the guest
  // registers.
  EXPECT_EQ(call_this(RefString_Release, s), 0);
  EXPECT_EQ(chars(s), 0u);
  ASSERT_EQ(free_->count(), 1u);
  EXPECT_EQ(free_->call(0).args[0], block);
  EXPECT_FALSE(heap_.live(block));
}

TEST_F(RefStringTest, ReleaseOfASharedStringLeavesTheOtherHolder) {
  uint32_t a = make(0, "abc");
  uint32_t b = share(1, a);
  call_this(RefString_Release, b);
  EXPECT_EQ(chars(b), 0u);
  EXPECT_EQ(free_->count(), 0u);
  EXPECT_EQ(count(a), 1);
  EXPECT_EQ(str(a), "abc");
}

TEST_F(RefStringTest, ReleaseOfAnEmptyStringOnlyClearsIt) {
  st32(obj(0), 0);
  call_this(RefString_Release, obj(0));
  EXPECT_EQ(chars(obj(0)), 0u);
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(RefStringTest, ReleaseNeverFreesARepresentationWhoseCountIsNotOne) {
  // The block is freed when the count was exactly 1 before the release. 0 becomes -1, -1 becomes
  // -2 and 2 becomes 1, and none of these steps frees, so a count that has already run down cannot
  // cause a second free.
  for (int32_t n : {0, -1, 2}) {
    uint32_t s = put_rep(0, n, "x", 24);
    // Kept because the object no longer leads to the representation after the release, while its
    // count is still to be read.
    uint32_t p = chars(s);
    call_this(RefString_Release, s);
    EXPECT_EQ(lds32(ref_rep_count(p)), n - 1);
  }
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(RefStringTest, AddRefAnswersTheNewCount) {
  uint32_t s = make(0, "abc");
  EXPECT_EQ(call_this(RefString_AddRef, s), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(count(s), 2);
  // A null string has no count to raise, and the answer is 0.
  st32(obj(1), 0);
  call_this(RefString_AddRef, obj(1));
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(RefStringTest, LengthAndIsEmpty) {
  struct Case {
    uint32_t s;
    uint16_t length;
    uint8_t empty;
  };
  // An empty string has two forms, a null pointer and a representation of length 0, and both
  // routines must treat them alike.
  st32(obj(0), 0);
  const Case cases[] = {
      {obj(0), 0, 1},
      {put_rep(1, 1, "", 24), 0, 1},
      {make(2, "abc"), 3, 0},
  };
  for (const Case& k : cases) {
    // Length answers in AX and IsEmpty in AL. Setting all bits first means a length of 0 passes
    // when the routine really wrote it; the upper half of the register is not checked.
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(RefString_Length, k.s), 0);
    EXPECT_EQ(c.ax(), k.length);
    EXPECT_EQ(call_this(RefString_IsEmpty, k.s), 0);
    EXPECT_EQ(c.al(), k.empty);
  }
}

// --- assignment and comparison ----------------------------------------------------------------

TEST_F(RefStringTest, AssignSharesTheRepresentationAndDropsTheOldOne) {
  uint32_t a = make(0, "new");
  uint32_t b = make(1, "old");
  // Must be read before the assignment, which points b at the representation of a and frees this
  // block, as b was its last holder.
  uint32_t old_block = chars(b) - 8;
  EXPECT_EQ(call_this(RefString_Assign, b, a), 4);
  EXPECT_EQ(c.g_eax, b);
  EXPECT_EQ(chars(b), chars(a));
  EXPECT_EQ(count(a), 2);
  EXPECT_FALSE(heap_.live(old_block));
}

TEST_F(RefStringTest, AssignToItselfChangesNothing) {
  uint32_t a = make(0, "abc");
  // With a count of 1, releasing the old representation before taking a reference to the new one
  // would free the text that is being assigned.
  call_this(RefString_Assign, a, a);
  EXPECT_EQ(c.g_eax, a);
  EXPECT_EQ(count(a), 1);
  EXPECT_EQ(str(a), "abc");
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(RefStringTest, AssignOfAnEmptyStringEmptiesThis) {
  uint32_t a = make(0, "abc");
  st32(obj(1), 0);
  call_this(RefString_Assign, a, obj(1));
  EXPECT_EQ(chars(a), 0u);
  // The old block is gone and the null source brought no new one, so the heap is empty.
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(RefStringTest, EqualsComparesTextsCaseSensitively) {
  st32(obj(0), 0);
  // Set against the null string in object 0: the two forms of empty must compare equal.
  uint32_t zero_length = put_rep(1, 1, "", 24);
  uint32_t abc = make(2, "abc");
  uint32_t abc2 = make(3, "abc");
  uint32_t abd = make(4, "abd");
  uint32_t ab = make(5, "ab");
  uint32_t upper = make(6, "ABC");
  struct Case {
    uint32_t a, b;
    uint8_t equal;
  };
  const Case cases[] = {
      {obj(0), obj(0), 1},   {obj(0), zero_length, 1},
      {abc, abc, 1},         {abc, abc2, 1},
      {abc, abd, 0},         {abc, ab, 0},
      {ab, abc, 0},          {abc, upper, 0},
      {zero_length, abc, 0},
  };
  for (const Case& k : cases) {
    // The answer is in AL alone. The upper bits start as ones and the low byte as 0, so an equal
    // pair passes when the routine has set AL to 1.
    c.g_eax = 0xFFFFFF00;
    EXPECT_EQ(call_std(RefString_Equals, k.a, k.b), 0);  // the caller pops
    EXPECT_EQ(c.al(), k.equal) << str(k.a) << " " << str(k.b);
  }
}

TEST_F(RefStringTest, CompareNoCaseFoldsToLowerCaseAndComparesSignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    uint8_t result;
  };
  // The result byte is 0xFF for less, 0 for equal and 1 for greater. "[" (0x5B) and "_" (0x5F) lie
  // between the upper and lower case letters, so they sort before "A" and "a" (0x61 after folding)
  // and would sort after them if the fold went to upper case. Bytes from 0x80 are negative: 0x80
  // is -128 and 0xFF is -1, both below "a".
  const Case cases[] = {
      {"abc", "ABD", 0xFF}, {"ab", "abc", 0xFF}, {"ABC", "abc", 0}, {"abd", "ABC", 1},
      {"abc", "ab", 1},     {"\x80", "a", 0xFF}, {"a", "\xFF", 1},  {"[", "A", 0xFF},
      {"_", "a", 0xFF},     {"", "", 0},         {"abc", "", 1},
  };
  for (const Case& k : cases) {
    uint32_t a = make(0, k.a);
    uint32_t b = make(1, k.b);
    EXPECT_EQ(call_this(RefString_CompareNoCase, a, b), 4);
    EXPECT_EQ(c.al(), k.result) << k.a << " vs " << k.b;
    call_this(RefString_Release, a);
    call_this(RefString_Release, b);
  }
  uint32_t a = make(0, "same");
  call_this(RefString_CompareNoCase, a, a);
  EXPECT_EQ(c.al(), 0);
  // make turns "" into a null string, so the zero-length form has to be built by hand to be
  // compared with null.
  uint32_t zero_length = put_rep(1, 1, "", 24);
  st32(obj(2), 0);
  call_this(RefString_CompareNoCase, zero_length, obj(2));
  EXPECT_EQ(c.al(), 0);
}

// --- capacity ---------------------------------------------------------------------------------

TEST_F(RefStringTest, ReserveAllocatesByItsCapacityClasses) {
  struct Case {
    uint32_t n;
    uint16_t capacity;
  };
  // Capacities are bytes with the terminator, and with the 8-byte header they give blocks of 32,
  // 64, 128, 256 and 512. A class is taken up to two less than its size: 22 gets 24, but 23 goes
  // to 56 although 24 bytes would hold it. Above 502 the capacity is the length plus 1, so 503
  // gives 504 and 600 gives 601.
  const Case cases[] = {{0, 24},    {22, 24},   {23, 56},   {54, 56},   {55, 120},  {118, 120},
                        {119, 248}, {246, 248}, {247, 504}, {502, 504}, {503, 504}, {600, 601}};
  for (const Case& k : cases) {
    // A null object forces a new allocation for each row; otherwise a block from the row before
    // might be large enough and be kept.
    st32(obj(0), 0);
    size_t calls = alloc_->count();
    EXPECT_EQ(call_this(RefString_Reserve, obj(0), k.n), 4);
    ASSERT_EQ(alloc_->count(), calls + 1);
    EXPECT_EQ(alloc_->call(calls).args[0], k.capacity + 8u) << k.n;
    EXPECT_TRUE(heap_.live(chars(obj(0)) - 8));
    EXPECT_EQ(capacity(obj(0)), k.capacity) << k.n;
    // Reserve stores the requested length at once, before there are any characters, so the caller
    // has to write the text and terminator to match it.
    EXPECT_EQ(length(obj(0)), k.n);
    EXPECT_EQ(count(obj(0)), 1);
  }
}

TEST_F(RefStringTest, ReserveKeepsAnUnsharedRepresentationThatIsLargeEnough) {
  uint32_t s = make(0, "hello world");
  uint32_t p = chars(s);
  // The check on an existing block is exact, unlike the class choice for a new one, where 23
  // characters would get 56 bytes.
  call_this(RefString_Reserve, s, 23u);  // 24 bytes hold 23 characters
  EXPECT_EQ(chars(s), p);
  EXPECT_EQ(length(s), 23);
  EXPECT_EQ(str(s), "hello world");  // the characters stay, no terminator is written
  EXPECT_EQ(alloc_->count(), 1u);
}

TEST_F(RefStringTest, ReserveReplacesASmallOrSharedRepresentation) {
  uint32_t s = make(0, "abc");
  uint32_t block = chars(s) - 8;
  // 24 characters need 25 bytes, one more than the block has. The old block is freed before the
  // new one is allocated, so Reserve cannot carry the text over; Grow is the routine that keeps
  // it.
  call_this(RefString_Reserve, s, 24u);
  EXPECT_THAT(call_log(), ElementsAre("MemAlloc", "MemFree", "MemAlloc"));  // freed first
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(capacity(s), 56);

  uint32_t a = make(1, "shared");
  uint32_t b = share(2, a);
  // Two characters would fit the 24 bytes, but the block is shared, and writing into it would
  // change a. So b gets a block of its own and the count of a drops from 2 to 1.
  call_this(RefString_Reserve, b, 2u);
  EXPECT_NE(chars(b), chars(a));
  EXPECT_EQ(count(a), 1);
  EXPECT_EQ(str(a), "shared");
  EXPECT_EQ(length(b), 2);
}

TEST_F(RefStringTest, GrowOfANullStringGoesThroughTheReserveClasses) {
  st32(obj(0), 0);
  // With no old text to keep, the smallest class is 24, not the 56 that Grow uses when it
  // reallocates an existing string.
  EXPECT_EQ(call_this(RefString_Grow, obj(0), 3u), 4);
  EXPECT_EQ(capacity(obj(0)), 24);
  EXPECT_EQ(length(obj(0)), 3);
}

TEST_F(RefStringTest, GrowKeepsTheTextAndReallocatesToAtLeast56) {
  struct Case {
    uint32_t n;
    uint16_t capacity;
  };
  // Each length is beyond the 24 bytes the string starts with. From 56 up the steps are those of
  // Reserve: 54 is the last length for 56, 55 moves to 120, and 503 and 504 get the length plus 1.
  const Case cases[] = {{24, 56}, {54, 56}, {55, 120}, {503, 504}, {504, 505}};
  for (const Case& k : cases) {
    uint32_t s = make(0, "abc");  // capacity 24
    uint32_t old_block = chars(s) - 8;
    EXPECT_EQ(call_this(RefString_Grow, s, k.n), 4);
    EXPECT_EQ(capacity(s), k.capacity) << k.n;
    EXPECT_EQ(length(s), k.n);
    EXPECT_EQ(count(s), 1);
    EXPECT_EQ(str(s), "abc");
    EXPECT_FALSE(heap_.live(old_block));
    call_this(RefString_Release, s);
  }
  // Each round released its string and each growth freed the block it replaced, so anything left
  // here is a leak in Grow.
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(RefStringTest, GrowWithinTheCapacityOnlySetsTheLength) {
  uint32_t s = make(0, "abc");
  uint32_t p = chars(s);
  call_this(RefString_Grow, s, 23u);
  EXPECT_EQ(chars(s), p);
  EXPECT_EQ(length(s), 23);
  EXPECT_EQ(alloc_->count(), 1u);
}

TEST_F(RefStringTest, GrowOfASharedStringCopiesItAndLeavesTheOtherHolder) {
  uint32_t a = make(0, "abc");
  uint32_t b = share(1, a);
  // Four characters fit the shared 24 bytes, so it is the sharing that forces the copy. The new
  // block has 56 bytes because a reallocating Grow starts at that class.
  call_this(RefString_Grow, b, 4u);
  EXPECT_NE(chars(b), chars(a));
  EXPECT_EQ(capacity(b), 56);
  EXPECT_EQ(str(b), "abc");
  EXPECT_EQ(count(a), 1);
  EXPECT_EQ(count(b), 1);
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(RefStringTest, MakeUniqueCopiesASharedRepresentationWhole) {
  uint32_t a = put_rep(0, 1, "abc", 24);
  st8(chars(a) + 10, 'Z');  // a byte behind the terminator travels too
  uint32_t b = share(1, a);
  EXPECT_EQ(call_this(RefString_MakeUnique, b), 0);
  EXPECT_NE(chars(b), chars(a));
  // The copy takes over the capacity of the source, 24 + 8 bytes, not one derived from its length.
  // It is recorded call 0 because put_rep does not go through MemAlloc.
  EXPECT_EQ(alloc_->call(0).args[0], 32u);
  EXPECT_EQ(count(a), 1);
  EXPECT_EQ(count(b), 1);
  EXPECT_EQ(length(b), 3);
  EXPECT_EQ(capacity(b), 24);
  EXPECT_EQ(str(b), "abc");
  EXPECT_EQ(ld8(chars(b) + 10), 'Z');

  uint32_t p = chars(b);
  call_this(RefString_MakeUnique, b);  // unshared now: nothing
  EXPECT_EQ(chars(b), p);
  EXPECT_EQ(alloc_->count(), 1u);
}

// --- construction -----------------------------------------------------------------------------

TEST_F(RefStringTest, InitFromCStr) {
  // Marks uninitialized memory. An Init routine constructs the object, so it must overwrite this
  // value without treating it as a string to release.
  st32(obj(0), 0xDEAD);
  EXPECT_EQ(call_this(RefString_InitFromCStr, obj(0), text("hello")), 4);
  EXPECT_EQ(c.g_eax, obj(0));
  EXPECT_EQ(str(obj(0)), "hello");
  EXPECT_EQ(length(obj(0)), 5);
  EXPECT_EQ(capacity(obj(0)), 24);
  EXPECT_EQ(count(obj(0)), 1);

  // A null text and an empty text both give a null string without an allocation, which the count
  // after the loop confirms: its one call belongs to "hello".
  for (uint32_t t : {0u, text("")}) {
    st32(obj(1), 0xDEAD);
    call_this(RefString_InitFromCStr, obj(1), t);
    EXPECT_EQ(chars(obj(1)), 0u);
    EXPECT_EQ(c.g_eax, obj(1));
  }
  EXPECT_EQ(alloc_->count(), 1u);
}

TEST_F(RefStringTest, InitFromCStrNTakesAtMostMaxLengthCharacters) {
  struct Case {
    const char* text;
    uint32_t max_length;
    const char* expected;
    uint16_t length;
  };
  // The length is the smaller of the text's own and the limit. A limit of 0 on a text that is not
  // empty still allocates a zero-length representation, unlike an empty text, which leaves the
  // object null.
  const Case cases[] = {
      {"hello", 3, "hel", 3}, {"hi", 5, "hi", 2},          {"hello", 5, "hello", 5},
      {"hello", 0, "", 0},    {"hello", 0x10002, "he", 2},  // only the low 16 bits count
  };
  for (const Case& k : cases) {
    st32(obj(0), 0xDEAD);
    EXPECT_EQ(call_this(RefString_InitFromCStrN, obj(0), text(k.text), k.max_length), 8);
    EXPECT_EQ(c.g_eax, obj(0));
    ASSERT_NE(chars(obj(0)), 0u) << k.text;
    EXPECT_EQ(str(obj(0)), k.expected);
    EXPECT_EQ(length(obj(0)), k.length);
  }
  for (uint32_t t : {0u, text("")}) {
    st32(obj(1), 0xDEAD);
    call_this(RefString_InitFromCStrN, obj(1), t, 4u);
    EXPECT_EQ(chars(obj(1)), 0u);
  }
}

TEST_F(RefStringTest, InitFromCStrNCopiesWithTheRuntimeStrncpy) {
  // The fake stands in for the copy and records its arguments: destination, source and the limited
  // length.
  auto& strncpy = fake(guest_addr::Crt_strncpy, "strncpy");
  uint32_t t = text("abcdef");
  call_this(RefString_InitFromCStrN, obj(0), t, 4u);
  ASSERT_EQ(strncpy.count(), 1u);
  EXPECT_EQ(strncpy.call(0).args[0], chars(obj(0)));
  EXPECT_EQ(strncpy.call(0).args[1], t);
  EXPECT_EQ(strncpy.call(0).args[2], 4u);
  // strncpy adds no terminator when the source is at least as long as the limit, as with "abcdef"
  // and 4, so the byte behind the copied characters has to be stored separately.
  EXPECT_EQ(ld8(chars(obj(0)) + 4), 0);  // the terminator is stored by the caller
}

// --- changing the text ------------------------------------------------------------------------

TEST_F(RefStringTest, AssignCStrLeavesTheOtherHolders) {
  uint32_t a = make(0, "first");
  uint32_t b = share(1, a);
  EXPECT_EQ(call_this(RefString_AssignCStr, b, text("second")), 4);
  EXPECT_EQ(c.g_eax, b);
  EXPECT_EQ(str(b), "second");
  EXPECT_EQ(str(a), "first");
  EXPECT_EQ(count(a), 1);

  uint32_t p = chars(b);
  call_this(RefString_AssignCStr, b, text("x"));  // unshared with room: in place
  EXPECT_EQ(chars(b), p);
  EXPECT_EQ(str(b), "x");
  EXPECT_EQ(length(b), 1);
}

TEST_F(RefStringTest, Append) {
  struct Case {
    const char* a;
    const char* b;
    const char* expected;
  };
  // The empty texts become null strings through make, so these rows also cover a null target and a
  // null source.
  const Case cases[] = {{"ab", "cd", "abcd"}, {"", "cd", "cd"}, {"ab", "", "ab"}, {"", "", ""}};
  for (const Case& k : cases) {
    uint32_t a = make(0, k.a);
    uint32_t b = make(1, k.b);
    EXPECT_EQ(call_this(RefString_Append, a, b), 4);
    EXPECT_EQ(c.g_eax, a);
    EXPECT_EQ(str(a), k.expected);
    EXPECT_EQ(length(a), std::strlen(k.expected));
    EXPECT_EQ(str(b), k.b);
    call_this(RefString_Release, a);
    call_this(RefString_Release, b);
  }
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(RefStringTest, AppendToASharedStringLeavesTheOtherHolder) {
  uint32_t a = make(0, "ab");
  uint32_t b = share(1, a);
  // Source and target start out on the same block. The growth gives b a private copy first, so a
  // keeps its two characters while they are appended.
  call_this(RefString_Append, b, a);
  EXPECT_EQ(str(b), "abab");
  EXPECT_EQ(str(a), "ab");
  EXPECT_EQ(count(a), 1);
}

// Appending a string to itself would copy up to a terminator that the copy itself overwrites.
TEST_F(RefStringTest, AppendOfAStringToItselfDoublesIt) {
  // 6 characters stay within the 24 bytes, so this half works in place. The 40 characters further
  // down do not fit, and the block moves while it is also the source.
  uint32_t a = make(0, "abc");
  call_this(RefString_Append, a, a);
  EXPECT_EQ(str(a), "abcabc");
  EXPECT_EQ(length(a), 6);
  uint32_t big = make(1, std::string(20, 'x'));  // the growth reallocates
  call_this(RefString_Append, big, big);
  EXPECT_EQ(str(big), std::string(40, 'x'));
  st32(obj(2), 0);
  call_this(RefString_Append, obj(2), obj(2));
  EXPECT_EQ(str(obj(2)), "");
  EXPECT_EQ(length(obj(2)), 0);
}

TEST_F(RefStringTest, AppendCStr) {
  uint32_t a = make(0, "abc");
  EXPECT_EQ(call_this(RefString_AppendCStr, a, text("def")), 4);
  EXPECT_EQ(c.g_eax, a);
  EXPECT_EQ(str(a), "abcdef");
  EXPECT_EQ(length(a), 6);

  size_t allocs = alloc_->count();
  // A null text appends nothing, but the object's address must still be answered.
  call_this(RefString_AppendCStr, a, 0u);
  EXPECT_EQ(c.g_eax, a);
  EXPECT_EQ(str(a), "abcdef");
  EXPECT_EQ(alloc_->count(), allocs);

  uint32_t b = share(1, a);
  call_this(RefString_AppendCStr, b, text("!"));
  EXPECT_EQ(str(b), "abcdef!");
  EXPECT_EQ(str(a), "abcdef");
}

// A text inside the string's own characters would be overwritten by its own copy, or freed by a
// growth that moves the string; it is taken before the growth.
TEST_F(RefStringTest, AppendCStrOfTheStringsOwnCharacters) {
  uint32_t a = make(0, "hello");
  // The source is "llo" inside the string. The result has 8 characters and stays in the same
  // block, so the first copied character lands on the terminator the source would have ended at.
  call_this(RefString_AppendCStr, a, chars(a) + 2);
  EXPECT_EQ(str(a), "hellollo");
  uint32_t b = make(1, std::string(20, 'y'));
  call_this(RefString_AppendCStr, b, chars(b));  // the growth frees the old block
  EXPECT_EQ(str(b), std::string(40, 'y'));
  EXPECT_EQ(length(b), 40);
}

TEST_F(RefStringTest, AppendCharGrowsByOne) {
  uint32_t a = make(0, "ab");
  EXPECT_EQ(call_this(RefString_AppendChar, a, static_cast<uint32_t>('c')), 4);
  EXPECT_EQ(c.g_eax, a);
  EXPECT_EQ(str(a), "abc");
  call_this(RefString_AppendChar, a, 0x141u);  // only the low byte
  EXPECT_EQ(str(a), "abcA");
  st32(obj(1), 0);
  call_this(RefString_AppendChar, obj(1), static_cast<uint32_t>('z'));
  EXPECT_EQ(str(obj(1)), "z");
  // 23 characters and the terminator use up the 24 bytes; the 24th character needs 25 and moves
  // the string to the next class.
  uint32_t full = make(2, std::string(23, 'q'));  // capacity 24 is full
  call_this(RefString_AppendChar, full, static_cast<uint32_t>('r'));
  EXPECT_EQ(str(full), std::string(23, 'q') + "r");
  EXPECT_EQ(capacity(full), 56);
}

TEST_F(RefStringTest, ConcatCStrString) {
  uint32_t s = make(0, "yz");
  // The result object is constructed by the call, which gets its address as the first argument and
  // answers it in EAX, so the old value must not be released.
  st32(obj(1), 0xDEAD);
  EXPECT_EQ(call_std(RefString_ConcatCStrString, obj(1), text("x"), s), 0);
  EXPECT_EQ(c.g_eax, obj(1));
  EXPECT_EQ(str(obj(1)), "xyz");
  EXPECT_EQ(count(obj(1)), 1);
  EXPECT_EQ(str(s), "yz");
  EXPECT_EQ(count(s), 1);
  call_this(RefString_Release, obj(1));
  call_this(RefString_Release, s);
  // After the result and the source are released nothing may be left, which shows that the call
  // left no temporary string behind.
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(RefStringTest, ConcatStringCStrLeavesTheSourceString) {
  uint32_t s = make(0, "ab");
  EXPECT_EQ(call_std(RefString_ConcatStringCStr, obj(1), s, text("cd")), 0);
  EXPECT_EQ(c.g_eax, obj(1));
  EXPECT_EQ(str(obj(1)), "abcd");
  EXPECT_EQ(count(obj(1)), 1);
  EXPECT_EQ(str(s), "ab");
  EXPECT_EQ(count(s), 1);

  call_std(RefString_ConcatStringCStr, obj(2), s, 0u);  // nothing to append: a shared copy
  EXPECT_EQ(chars(obj(2)), chars(s));
  EXPECT_EQ(count(s), 2);
}

TEST_F(RefStringTest, MakeUpperChangesOnlyLowerCaseLettersOfAPrivateCopy) {
  // The literal is split because a hex escape takes every hex digit that follows, and "\xE109"
  // would be one escape. "{" and the backquote are the neighbours of "z" and "a", and 0xE1 is a
  // byte above the ASCII range; all of them must stay as they are.
  uint32_t a = make(0,
                    "aBz{`\xE1"
                    "09");
  uint32_t b = share(1, a);
  EXPECT_EQ(call_this(RefString_MakeUpper, b), 0);
  EXPECT_EQ(str(b),
            "ABZ{`\xE1"
            "09");
  EXPECT_EQ(str(a),
            "aBz{`\xE1"
            "09");
  st32(obj(2), 0);
  call_this(RefString_MakeUpper, obj(2));
  EXPECT_EQ(chars(obj(2)), 0u);
}

// --- tokens -----------------------------------------------------------------------------------

TEST_F(RefStringTest, GetTokenSkipsLeadingAndTrailingDelimiters) {
  struct Case {
    const char* s;
    int32_t index;
    uint32_t keep_empty;
    const char* expected;  // nullptr: the result stays null
  };
  // One delimiter is dropped at each end, then the rest is split. ",a,,b" becomes "a,,b": "a", ""
  // and "b" when empty tokens are kept, "a" and "b" when not. An index past the last token, or a
  // negative one, gives null.
  const Case cases[] = {
      {",a,,b", 0, 0, "a"},
      {",a,,b", 0, 1, "a"},
      {",a,,b", 1, 0, "b"},
      {",a,,b", 1, 1, ""},
      {",a,,b", 2, 1, "b"},
      {",a,,b", 2, 0, nullptr},
      {",a,,b", 3, 0, nullptr},
      {",a,,b", 3, 1, nullptr},
      {"a,b,", 2, 1, nullptr},
      {"one two", 1, 0, "two"},
      {"abc", 0, 0, "abc"},
      {"abc", -1, 0, nullptr},
      {"", 0, 0, nullptr},
      {",,,", 0, 0, nullptr},
      {"a,b", 1, 0x100, "b"},  // keepEmpty: low byte
      // Only the first delimiter of a run at either end is skipped.
      {",,a", 0, 1, ""},
      {",,a", 1, 1, "a"},
      {"a,,", 1, 1, ""},
      {"a,,", 1, 0, nullptr},
  };
  for (const Case& k : cases) {
    uint32_t s = make(0, k.s);
    st32(obj(1), 0xDEAD);
    // Only the low byte of the delimiter argument counts.
    uint32_t delimiter = std::string(k.s).find(' ') != std::string::npos ? ' ' : 0x1200 | ',';
    EXPECT_EQ(call_this(RefString_GetToken, s, obj(1), static_cast<uint32_t>(k.index), delimiter,
                        k.keep_empty),
              16);
    EXPECT_EQ(c.g_eax, obj(1));
    if (k.expected == nullptr) {
      EXPECT_EQ(chars(obj(1)), 0u) << k.s << " " << k.index;
    } else {
      // An empty token that was kept is a zero-length representation, while a token that does not
      // exist is a null string. str reads both as "", so the pointer is checked first.
      ASSERT_NE(chars(obj(1)), 0u) << k.s << " " << k.index;
      EXPECT_EQ(str(obj(1)), k.expected) << k.s << " " << k.index;
      EXPECT_EQ(count(obj(1)), 1);
      call_this(RefString_Release, obj(1));
    }
    call_this(RefString_Release, s);
    // Checked after every row, so that a temporary left behind on one of the paths is reported
    // with the text and index that caused it.
    EXPECT_EQ(heap_.live_count(), 0) << k.s << " " << k.index;
  }
}

// --- formatting -------------------------------------------------------------------------------

class RefStringFormatTest : public RefStringTest {
 protected:
  // RefString_Format picks its conversion cases through tables in guest memory, so they have to be
  // in place before a test body calls it.
  void SetUp() override {
    RefStringTest::SetUp();
    put_ref_string_format_tables();
  }

  // Formats into object 0 with a stand-in vsprintf that writes the empty text (never longer than
  // the estimate); answers the length the string had been grown to when vsprintf was called (the
  // estimate + 1).
  template <class... A>
  uint32_t grown_length(const char* format, A... args) {
    uint32_t grown = 0;
    auto& vsprintf = fake(guest_addr::Crt_vsprintf, "vsprintf")
                         .does([&grown](GuestContext& g, const FakeCall& k) {
                           // Read at the moment of the call, because Format afterwards replaces
                           // this length with the count vsprintf answers.
                           grown = ld16(ref_rep_length(k.args[0]));
                           guest_write_string(k.args[0], "");
                           g.g_eax = 0;
                         });
    uint32_t f = text(format);
    // Taken before the call pushes anything. The variadic arguments are pushed first and end up
    // highest, so the first of them lies their total size below this value, 8 bytes for two words.
    uint32_t esp = c.g_esp;
    EXPECT_EQ(call_std(RefString_Format, obj(0), f, args...), 0);  // the caller pops
    EXPECT_EQ(vsprintf.count(), 1u);
    // Without exactly one recorded call there are no arguments to check below, and a 0 makes the
    // caller's comparison fail too.
    if (vsprintf.count() != 1) return 0;
    const FakeCall& k = vsprintf.call(0);
    EXPECT_EQ(k.args[0], chars(obj(0)));
    EXPECT_EQ(k.args[1], f);
    EXPECT_EQ(k.args[2], esp - guest_arg_bytes<A...>()) << "the first variadic argument";
    EXPECT_EQ(str(obj(0)), "");
    EXPECT_EQ(length(obj(0)), 0);
    return grown;
  }

  // Formats into object i with the runtime library's vsprintf.
  template <class... A>
  std::string format(int i, const char* f, A... args) {
    EXPECT_EQ(call_std(RefString_Format, obj(i), text(f), args...), 0);
    // The stored length must agree with the position of the terminator, which is what str goes by.
    EXPECT_EQ(length(obj(i)), str(obj(i)).size());
    return str(obj(i));
  }
};

struct EstimateCase {
  const char* format;
  uint32_t estimate;
};

TEST_F(RefStringFormatTest, EstimatesTextFlagsStringsAndCharacters) {
  uint32_t abc = text("abc");
  uint32_t empty = text("");
  // Plain characters count 1 each and "%%" counts 1. An unknown conversion, or a format that ends
  // inside one, adds nothing.
  const EstimateCase plain[] = {
      {"", 0}, {"abc", 3}, {"%%", 1}, {"a%%b", 3}, {"%y", 0}, {"ab%", 2}, {"ab%-", 2},
  };
  for (const EstimateCase& k : plain) {
    st32(obj(0), 0);
    EXPECT_EQ(grown_length(k.format), k.estimate + 1) << k.format;
  }
  // The larger of text length and width, cut to the precision if there is one: "%5.4s" on "abc" is
  // max(3, 5) = 5, then 4. Each "#" adds 2, so "%##s" gives 3 + 4 = 7.
  const EstimateCase strings[] = {
      {"%s", 3},   {"%.2s", 2}, {"%5s", 5},  {"%5.4s", 4},
      {"%-5s", 5}, {"%#s", 5},  {"%##s", 7}, {"x%sy", 5},
  };
  for (const EstimateCase& k : strings) {
    st32(obj(0), 0);
    EXPECT_EQ(grown_length(k.format, abc), k.estimate + 1) << k.format;
  }
  st32(obj(0), 0);
  // An empty text still counts as 1 character, and 1 more is added for the growth. By the same
  // rule "(null)" gives 6 + 1 and "%c", which counts 2, gives 3.
  EXPECT_EQ(grown_length("%s", empty), 2u);
  st32(obj(0), 0);
  EXPECT_EQ(grown_length("%s", 0u), 7u) << "a null text counts as (null)";
  st32(obj(0), 0);
  EXPECT_EQ(grown_length("%c", 'x'), 3u);
  st32(obj(0), 0);
  EXPECT_EQ(grown_length("%5c", 'x'), 6u);
}

TEST_F(RefStringFormatTest, EstimatesNumbers) {
  // An integer counts width plus precision but at least 32: "%10.5d" is 15, so 32, and "%20.20d"
  // is 40. "#" adds 2. "%n" prints nothing and counts 0; the 7 passed as its address is harmless
  // because the fake vsprintf does not write through it.
  const EstimateCase ints[] = {
      {"%d", 32},  {"%40d", 40}, {"%10.5d", 32}, {"%20.20d", 40}, {"%ld", 32},
      {"%hx", 32}, {"%p", 32},   {"%n", 0},      {"%#x", 34},     {"%040u", 40},
  };
  for (const EstimateCase& k : ints) {
    st32(obj(0), 0);
    EXPECT_EQ(grown_length(k.format, 7u), k.estimate + 1) << k.format;
  }
  // The same sum with a minimum of 128: "%100.100e" gives 200.
  const EstimateCase floats[] = {{"%f", 128}, {"%200f", 200}, {"%100.100e", 200}, {"%lg", 128}};
  for (const EstimateCase& k : floats) {
    st32(obj(0), 0);
    EXPECT_EQ(grown_length(k.format, 1.5), k.estimate + 1) << k.format;
  }
}

TEST_F(RefStringFormatTest, EstimateTakesArgumentsInOrder) {
  uint32_t abcd = text("abcd");
  uint32_t ab = text("ab");
  st32(obj(0), 0);
  // The string stands behind other arguments in most of these formats. If a conversion took the
  // wrong number of bytes, its address would be read from the wrong place and the estimate would
  // come out wrong.
  EXPECT_EQ(grown_length("%s%d", abcd, 5u), 4u + 32 + 1);
  st32(obj(0), 0);
  EXPECT_EQ(grown_length("%c%s", 'x', ab), 2u + 2 + 1);  // a character takes 4 bytes
  st32(obj(0), 0);
  EXPECT_EQ(grown_length("%f%s", 1.0, ab), 128u + 2 + 1);  // a double takes 8
  st32(obj(0), 0);
  // "%n" adds nothing to the estimate but still uses up its 4-byte argument.
  EXPECT_EQ(grown_length("%n%s", 0u, ab), 0u + 2 + 1);
  st32(obj(0), 0);
  // A star takes its value from the arguments before the converted value itself, here a width of
  // 40.
  EXPECT_EQ(grown_length("%*d", 40, 1u), 40u + 1);
  st32(obj(0), 0);
  EXPECT_EQ(grown_length("%.*s", 2, abcd), 2u + 1);
  st32(obj(0), 0);
  EXPECT_EQ(grown_length("%*s|%s", 6, ab, abcd), 6u + 1 + 4 + 1);
}

TEST_F(RefStringFormatTest, GrowsToTheCurrentLengthWhenThatIsLarger) {
  uint32_t s = make(0, std::string(100, 'z'));
  uint32_t p = chars(s);
  // The estimate is 2, so 3 would do, but the present length of 100 is larger and is used instead.
  // The block made for 100 characters holds that, so no other one is needed.
  EXPECT_EQ(grown_length("ab"), 100u);
  EXPECT_EQ(chars(s), p);  // unshared and large enough: formatted in place
}

TEST_F(RefStringFormatTest, FormatsWithTheRuntimeLibrary) {
  uint32_t x = text("x");
  st32(obj(0), 0);
  EXPECT_EQ(format(0, "%s=%d", x, 42u), "x=42");
  EXPECT_EQ(capacity(obj(0)), 56);  // estimate 34: 35 + 1 reserved
  EXPECT_EQ(format(0, "%.2f|%5s|%c", 3.14159, x, 'q'), "3.14|    x|q");
  EXPECT_EQ(format(0, "%s", 0u), "(null)");
  EXPECT_EQ(count(obj(0)), 1);
}

TEST_F(RefStringFormatTest, FormattingASharedStringLeavesTheOtherHolder) {
  uint32_t a = make(0, "keep me");
  share(1, a);
  EXPECT_EQ(format(1, "%d", 5u), "5");
  EXPECT_EQ(str(a), "keep me");
  EXPECT_EQ(count(a), 1);
}

// A text that fits the estimate gets the block the title gives it: the estimate + 1 characters
// on the capacity ladder, however much more a number could take in general.
TEST_F(RefStringFormatTest, ATextThatFitsTheEstimateGetsTheTitlesBlock) {
  struct Case {
    std::string format;
    uint32_t value;
    std::string expected;
    uint16_t capacity;
  };
  // With "%.31d" and -5 the text has 21 + 1 + 31 = 53 characters, exactly the estimate, so the
  // sign still fits.
  const std::string words(21, 'w');
  const Case cases[] = {
      // estimate 640: 641 characters reserved, no class that large, so 642
      {"%.640d", 7, std::string(639, '0') + "7", 642},
      {"%.640u", 7, std::string(639, '0') + "7", 642},
      // estimate 21 + 32: 54 reserved, class 56
      {words + "%.31d", static_cast<uint32_t>(-5), words + "-" + std::string(30, '0') + "5", 56},
      {words + "%.30x", 0xAB, words + std::string(28, '0') + "ab", 56},
  };
  for (const Case& k : cases) {
    st32(obj(0), 0);
    size_t allocs = alloc_->count();
    EXPECT_EQ(format(0, k.format.c_str(), k.value), k.expected) << k.format;
    EXPECT_EQ(capacity(obj(0)), k.capacity) << k.format;
    // A single allocation shows that the text was formatted straight into its final block.
    ASSERT_EQ(alloc_->count(), allocs + 1) << k.format;
    EXPECT_EQ(alloc_->call(allocs).args[0], k.capacity + 8u) << k.format;
    call_this(RefString_Release, obj(0));
  }
}

// The block is the one the estimate gives, however close the text comes to it or however much
// more a number could take in general.
TEST_F(RefStringFormatTest, TheEstimateDecidesTheBlock) {
  // 65,501 characters bring the capacity to 65,535, the largest value the 16-bit field can hold.
  const std::string long_text(65501, 'q');
  uint32_t t = text(long_text);
  struct Case {
    const char* format;
    uint32_t value;
    std::string expected;
    uint16_t capacity;
  };
  const Case cases[] = {
      // estimate 65,501 + 32: 65,534 reserved, 65,535 bytes
      {"%s%.32x", 0xAB, long_text + std::string(30, '0') + "ab", 65535},
      // estimate 600 (1000): 601 (1001) reserved, 602 (1002) bytes
      {"%.600x", 1, std::string(599, '0') + "1", 602},
      {"%.1000X", 0xC, std::string(999, '0') + "C", 1002},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format);
    st32(obj(0), 0);
    uint32_t f = text(k.format);
    // The row that starts with "%s" needs the long text as an extra argument in front of the
    // number.
    if (std::string(k.format).rfind("%s", 0) == 0) {
      EXPECT_EQ(call_std(RefString_Format, obj(0), f, t, k.value), 0);
    } else {
      EXPECT_EQ(call_std(RefString_Format, obj(0), f, k.value), 0);
    }
    EXPECT_EQ(str(obj(0)), k.expected);
    EXPECT_EQ(length(obj(0)), k.expected.size());
    EXPECT_EQ(capacity(obj(0)), k.capacity);
    call_this(RefString_Release, obj(0));
  }
}

// The title's estimate can fall short of the text (a width above a string's precision, a large
// %f, a negative precision taken from the arguments); the title then stopped in its endless loop.
// The program stops with a report.
TEST_F(RefStringFormatTest, TextsLongerThanTheEstimateStop) {
  uint32_t abc = text("abc");
  // EXPECT_DEATH runs its statement in a child process, so these objects stay null in the parent,
  // and object 0 can be used again below.
  for (uint32_t i = 0; i < 3; ++i) st32(obj(i), 0);
  // The estimate is 2 + 1 and the text has 21 characters. With its terminator it still fits the
  // 24-byte block, so the stop comes from the estimate and not from the block.
  EXPECT_DEATH(format(0, "%20.2s|", abc), "longer than its estimate");
  // 1e200 prints 201 digits, a point and 6 decimals, 208 characters against an estimate of 128.
  EXPECT_DEATH(format(1, "%f", 1e200), "longer than its estimate");
  EXPECT_DEATH(format(2, "%.*s%s", -1, abc, abc), "longer than its estimate");
  // The estimate of a precision leaves out the sign: 641 characters against 640.
  EXPECT_DEATH(format(0, "%.640d", static_cast<uint32_t>(-7)), "longer than its estimate");
}

// A text longer than the block the estimate gives would be written past it (and the title then
// compared its count as a signed 16-bit value, so a count of 32,768 or more went on): nothing is
// written past the block (the fake heap's guard areas would catch it), and the program stops.
TEST_F(RefStringFormatTest, ATextLongerThanItsBlockStops) {
  uint32_t abc = text("abc");
  for (uint32_t i = 0; i < 7; ++i) st32(obj(i), 0);
  EXPECT_DEATH(format(0, "%-*s|", -30, abc), "does not fit its string's block");
  // Estimate 2, a block of 24: a text of 24 characters, whose terminator would be the 25th byte.
  EXPECT_DEATH(format(6, "%24.2s", abc), "does not fit its string's block");
  // This width and the next lie on either side of the signed 16-bit limit. Both must stop in the
  // same way, because the block is far too small for either.
  EXPECT_DEATH(format(1, "%32767.2s", abc), "does not fit its string's block");
  EXPECT_DEATH(format(2, "%32768.2s", abc), "does not fit its string's block");
  EXPECT_DEATH(format(3, "%40000.1s|", abc), "does not fit its string's block");
  EXPECT_DEATH(format(4, "%65533.2s|", abc), "does not fit its string's block");
  // An estimate of 70,000 is a block of 4,466 bytes (70,002 taken as 16 bits).
  EXPECT_DEATH(format(5, "%70000d", 1u), "does not fit its string's block");
}

// A text longer than its estimate that its block holds: the title compares the count as a signed
// 16-bit value, and a count of 32,768 or more is negative there and goes on, its length stored.
TEST_F(RefStringFormatTest, ALongTextPastItsEstimateGoesOnAsTheTitleCompares) {
  uint32_t abc = text("abc");
  struct Case {
    const char* format;
    size_t length;
    uint16_t capacity;
  };
  // The estimates: 32,767 + 1 and 65,532 + 1; the texts: 32,767 + 2 and 65,532 + 2.
  const Case cases[] = {{"%32767s%2.1s", 32769, 32770}, {"%65532s%2.1s", 65534, 65535}};
  // Each text fills its block to the last byte: 32,769 characters and the terminator are 32,770,
  // and 65,534 and the terminator are 65,535. As signed 16-bit values the two counts are -32,767
  // and -2.
  for (const Case& k : cases) {
    st32(obj(0), 0);
    std::string got = format(0, k.format, abc, abc);
    ASSERT_EQ(got.size(), k.length) << k.format;
    // The first conversion pads on the left and ends in "abc"; "%2.1s" then adds a blank and "a".
    EXPECT_EQ(got.substr(got.size() - 5), "abc a") << k.format;
    EXPECT_EQ(capacity(obj(0)), k.capacity) << k.format;
    call_this(RefString_Release, obj(0));
  }
}

// A text exactly as long as the estimate is the title's own case and goes through.
TEST_F(RefStringFormatTest, ATextAsLongAsItsEstimateIsKept) {
  uint32_t abc = text("abc");
  st32(obj(0), 0);
  // The estimate is 5 + 1 + 2 = 8 and the text has 8 characters, so a count equal to the estimate
  // must pass.
  EXPECT_EQ(format(0, "%5s|%2.2s", abc, abc), "  abc|ab");
}

}  // namespace ref_string_test
