/*
 * Runs the progress-record routines on a record in emulated guest memory and checks the bytes they
 * leave, the registers they return in and the stack bytes they pop. Simple setters, counters and
 * the countdown need only the image floats that the first fixture stores. The start set-up tests
 * add fakes for the package and registry calls, so a test describes its input by filling two item
 * tables, their counts and a key-to-object map. Results of the set-up land in two places: the
 * record itself and the 100-byte object records inside the owner. Call logs then prove the order
 * of the outside calls.
 */
#include "title/game/progress_flags/progress_record.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_object_core.h"

namespace progress_record_test {

constexpr uint32_t kRec = guest_data::GameProgressRecord;
constexpr uint32_t kOwner = 0x600000;   // a GameProgress object of the test
constexpr uint32_t kTable = 0x540000;   // the bound item table (only its address is handed on)
constexpr uint32_t kItem0 = 0x541000;
constexpr uint32_t kItem1 = 0x542000;
constexpr uint32_t kObjA = 0x550000;
constexpr uint32_t kObjB = 0x551000;

class ProgressRecordTest : public GuestTest {
 protected:
  // The routines load these limits from guest memory instead of carrying them in their code, so
  // the values must be in place before a call. Tests may overwrite them afterwards to see which
  // ones matter.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  }
};

// The pairs sit on both sides of each bound. The input -5 must give 0, which proves a signed
// compare: read as unsigned it would be huge and give 160.
TEST_F(ProgressRecordTest, ClampedIntKeepsZeroTo160) {
  const std::pair<int32_t, int32_t> cases[] = {{10000, 160}, {-5, 0}, {160, 160}, {0, 0}, {161, 160}, {42, 42}};
  for (auto [in, want] : cases) {
    SCOPED_TRACE(in);
    // The filler is outside the permitted range, so a routine that returned the right value in EAX
    // without storing it would fail the second check.
    st32(kRec + 4, 0xAAAAAAAAu);
    EXPECT_EQ(call_this(GameProgress_SetClampedInt4, kRec, static_cast<uint32_t>(in)), 4);
    EXPECT_EQ(c.g_eax, static_cast<uint32_t>(want));
    EXPECT_EQ(ld32(kRec + 4), static_cast<uint32_t>(want));
  }
}

// 0xF0 is -16 as a signed byte and must widen to 0xFFFFFFF0, while 0x7F stays positive.
TEST_F(ProgressRecordTest, TallyBytesAreSignExtended) {
  st8(kRec + 86, 0xF0);
  st8(kRec + 87, 0x7F);
  EXPECT_EQ(call_this(GameProgress_GetByte86, kRec), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFF0u);
  EXPECT_EQ(call_this(GameProgress_GetByte87, kRec), 0);
  EXPECT_EQ(c.g_eax, 0x7Fu);
}

// Values are compared by their bits because -0.0 equals 0.0 as a number, and -0.0 has to pass
// through unchanged. The result also comes back on the x87 stack, where each check pops it so that
// nothing piles up between cases.
TEST_F(ProgressRecordTest, ClampedFloatKeepsZeroToTen) {
  const std::pair<float, float> cases[] = {{11.0f, 10.0f}, {-1.0f, 0.0f}, {3.5f, 3.5f}, {10.0f, 10.0f}, {-0.0f, -0.0f}};
  for (auto [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(call_this(GameProgress_SetClampedFloat72, kRec, in), 4);
    EXPECT_EQ(bits(ldf32(kRec + 72)), bits(want));
    EXPECT_EQ(bits(static_cast<float>(c.fpop())), bits(want));
  }
  // Above the image float the stored value is 10.0 whatever that float holds.
  stf32(guest_data::FloatTen, 5.0f);
  // 7.0 is below ten but above the lowered limit of 5.0, so a result of 10.0 shows that the memory
  // float serves for the compare and not for the store.
  EXPECT_EQ(call_this(GameProgress_SetClampedFloat72, kRec, 7.0f), 4);
  EXPECT_EQ(ldf32(kRec + 72), 10.0f);
  EXPECT_EQ(c.fpop(), 10.0);
  // A NaN is stored and returned.
  float nan = std::nanf("");
  EXPECT_EQ(call_this(GameProgress_SetClampedFloat72, kRec, nan), 4);
  EXPECT_EQ(bits(ldf32(kRec + 72)), bits(nan));
  EXPECT_TRUE(std::isnan(c.fpop()));
}

// The five byte counters share one rule: add the low byte of the delta, wrap to 8 bits, then
// replace the sum by the maximum if it is greater as a signed value. There is no lower bound.
TEST_F(ProgressRecordTest, CappedCountersWrapAndCapFromAbove) {
  struct Member {
    void (*fn)();
    uint32_t offset;
  };
  const Member members[] = {{GameProgress_AddCapped8_16, 16}, {GameProgress_AddCapped8_20, 20},
                            {GameProgress_AddCapped8_24, 24}, {GameProgress_AddCapped8_28, 28},
                            {GameProgress_AddCapped8_32, 32}};
  struct Case {
    uint8_t start, max;
    uint32_t delta;
    uint8_t want;
  };
  // Adding -1 to 0 leaves 0xFF, since no floor applies. 100 + 100 wraps to 0xC8, which is -56 and
  // so stays under 127. Delta 0x103 counts as 3 and gives 8. Last, -10 + 32 = 22 exceeds the
  // maximum of -5, so 0xFB is stored; an unsigned compare would have kept 22.
  const Case cases[] = {{98, 99, 1, 99}, {99, 99, 1, 99}, {0, 99, 0xFFFFFFFFu, 0xFF},
                        {100, 127, 100, 0xC8}, {5, 10, 0x103, 8}, {0xF6, 0xFB, 0x20, 0xFB}};
  for (const Member& m : members) {
    for (const Case& k : cases) {
      SCOPED_TRACE(m.offset);
      SCOPED_TRACE(k.start);
      // The pattern reveals stray writes: the byte before the counter and the third byte of the
      // group must still hold 0x5A after the call.
      guest_fill(kRec, 0x5A, 40);
      st8(kRec + m.offset, k.start);
      st8(kRec + m.offset + 1, k.max);
      EXPECT_EQ(call_this(m.fn, kRec, k.delta), 4);
      EXPECT_EQ(ld8(kRec + m.offset), k.want);
      EXPECT_EQ(ld8(kRec + m.offset + 1), k.max);
      EXPECT_EQ(ld8(kRec + m.offset + 2), 0x5Au);
      EXPECT_EQ(ld8(kRec + m.offset - 1), 0x5Au);
    }
  }
}

TEST_F(ProgressRecordTest, CounterFWrapsIn16Bits) {
  struct Case {
    uint16_t start, max;
    uint32_t delta;
    uint16_t want;
  };
  // The same rule at 16 bits: 30000 + 10000 becomes 0x9C40, negative as a signed value and
  // therefore not capped, and delta 0x10005 loses its upper half and adds 5.
  const Case cases[] = {{98, 99, 1, 99}, {99, 99, 1, 99}, {0, 99, 0xFFFF, 0xFFFF},
                        {30000, 32767, 10000, 0x9C40}, {0, 200, 0x10005, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start);
    st16(kRec + 36, k.start);
    st16(kRec + 38, k.max);
    EXPECT_EQ(call_this(GameProgress_AddCapped16, kRec, k.delta), 4);
    EXPECT_EQ(ld16(kRec + 36), k.want);
    EXPECT_EQ(ld16(kRec + 38), k.max);
  }
  EXPECT_EQ(call_this(GameProgress_SaveLayoutValue, kRec), 0);
  EXPECT_EQ(c.g_eax, 285u);
}

// Puts the start set-up on top of faked outside calls. The fakes read the fixture's members when
// they are called, so a test can change counts, objects or the bind result after SetUp has run.
class ProgressStartSetupTest : public ProgressRecordTest {
 protected:
  void SetUp() override {
    ProgressRecordTest::SetUp();
    // The reference that ECX points to is a temporary on the guest stack, so its three words have
    // to be copied during the call. A result of 0 in EAX stands for a failed bind.
    bind_ = &fake(guest_addr::PackageEntryRef_BindByKey, "BindByKey").pops(8).does([this](GuestContext& g, const FakeCall&) {
      ref_words_ = {ld32(g.g_ecx), ld32(g.g_ecx + 4), ld32(g.g_ecx + 8)};
      g.g_eax = bound_;
    });
    fake(guest_addr::PackageEntryRef_GetItem, "GetItem").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? kItem0 : kItem1;
    });
    fake(guest_addr::PackageEntryRef_GetItemWord, "GetItemWord").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? count0_ : count1_;
    });
    // A key missing from the map yields 0, the answer for an object that is not registered.
    find_ = &fake(guest_addr::FindSmallObjectByKeys, "FindSmallObjectByKeys").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      auto it = objects_.find(k.args[0]);
      g.g_eax = it == objects_.end() ? 0 : it->second;
    });
    // Dispatch takes two steps: the byte table turns kind - 1 into a case number, and this table
    // turns the case number into a code address. Both live in guest memory and must be filled
    // before the set-up runs.
    put_words(guest_data::GameProgressRecord_ApplyStartSetup_JumpTable,
              {0x0CF572, 0x0CF50B, 0x0CF522, 0x0CF536, 0x0CF54A, 0x0CF55E, 0x0CF586, 0x0CF5AD});
    // Kinds 1..8 select cases 0..7; every other kind "nothing".
    for (uint32_t i = 0; i < 64; ++i) st8(guest_data::GameProgressRecord_ApplyStartSetup_CaseIndex + i, i < 8 ? i : 7);
    st32(guest_data::BaseRate, 60);
  }
  // Writes one 8-byte element. The last byte is unused and gets 0xEE, so that reading it by
  // mistake would show up in a result.
  void object_element(uint32_t i, uint32_t key, uint8_t a, uint8_t b, uint8_t cc) {
    st32(kItem0 + 8 * i, key);
    st8(kItem0 + 8 * i + 4, a);
    st8(kItem0 + 8 * i + 5, b);
    st8(kItem0 + 8 * i + 6, cc);
    st8(kItem0 + 8 * i + 7, 0xEE);
  }
  // Elements here are 6 bytes with a 16-bit kind in front, so every second one starts off a 4-byte
  // boundary.
  void kind_element(uint32_t i, uint16_t kind, uint8_t a, uint8_t b, uint8_t cc) {
    st16(kItem1 + 6 * i, kind);
    st8(kItem1 + 6 * i + 2, a);
    st8(kItem1 + 6 * i + 3, b);
    st8(kItem1 + 6 * i + 4, cc);
    st8(kItem1 + 6 * i + 5, 0xEE);
  }
  // Records are found by the object's registry index, not by its place in the item: index 3 lies
  // 25640 + 300 = 25940 bytes into the owner.
  uint32_t record_of(uint32_t index) { return kOwner + 25640 + 100 * index; }

  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  uint32_t bound_ = kTable;
  uint32_t count0_ = 0, count1_ = 0;
  std::map<uint32_t, uint32_t> objects_;
  std::vector<uint32_t> ref_words_;
};

// With the bind failing, the record shows just what the reset itself stores, before any package
// values could replace it.
TEST_F(ProgressStartSetupTest, ResetStoresTheStartValuesAndStopsWithoutTheEntry) {
  bound_ = 0;
  // A non-zero filler separates fields that are cleared from fields that are left alone.
  guest_fill(kRec, 0xAB, 284);
  st32(guest_data::DisplayCode, 0x12345678u);
  EXPECT_EQ(call_this(GameProgressRecord_Reset, kRec, kOwner), 4);
  EXPECT_EQ(ld32(kRec + 0), 1u);
  EXPECT_EQ(ld32(kRec + 4), 160u);
  EXPECT_EQ(ld32(kRec + 8), 0u);
  EXPECT_EQ(ld32(kRec + 12), 0u);
  // Each group reads counter, maximum, third byte, zero byte. The third byte starts equal to the
  // maximum, 10 for the first group and 99 for the other four.
  const uint8_t groups[] = {0, 10, 10, 0, 0, 99, 99, 0, 0, 99, 99, 0, 0, 99, 99, 0, 0, 99, 99, 0};
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(ld8(kRec + 16 + i), groups[i]) << "byte " << 16 + i;
  EXPECT_EQ(ld16(kRec + 36), 0u);
  EXPECT_EQ(ld16(kRec + 38), 99u);
  EXPECT_EQ(ld32(kRec + 40), 0u);
  EXPECT_EQ(ld32(kRec + 52), 0u);
  EXPECT_EQ(ld32(kRec + 60), 0u);
  EXPECT_EQ(ld32(kRec + 64), 0u);
  EXPECT_EQ(ldf32(kRec + 68), 600.0f);
  EXPECT_EQ(ld32(kRec + 72), 0u);
  EXPECT_EQ(ld16(kRec + 84), 0u);
  EXPECT_EQ(ld32(kRec + 86), 0u);  // +86..+89 cleared
  EXPECT_EQ(ld16(kRec + 90), 0xABABu);
  EXPECT_EQ(ld32(kRec + 280), 0x12345678u);
  // Not touched: +44..+51, +56..+59, +76..+83, the sub-record.
  for (uint32_t off : {44u, 48u, 56u, 76u, 80u, 92u, 132u, 136u, 148u, 276u}) EXPECT_EQ(ld32(kRec + off), 0xABABABABu) << off;
  // The stack reference handed to the bind, and nothing after the failed bind.
  ASSERT_EQ(bind_->count(), 1u);
  EXPECT_EQ(bind_->call(0).args[0], 0x01000050u);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000028u);
  // The return site belongs to ApplyStartSetup, which proves that the reset reaches the bind
  // through that routine.
  EXPECT_EQ(bind_->call(0).ret, guest_addr::GameProgressRecord_ApplyStartSetup + 1);
  EXPECT_EQ(ref_words_, (std::vector<uint32_t>{guest_data::PackageEntryRef_vtable, 0u, 0xFFFFFFFFu}));
  EXPECT_EQ(call_log().size(), 1u);
}

// The length is ten times the rate, taken as unsigned: 0x10000000 x 10 is 2684354560, which a
// signed 32-bit reading would turn negative. 0x0CCCCCCD x 10 is 2147483650 and rounds to the
// nearest float, 2147483648. Control word 0x037F selects extended x87 precision and 0x007F single,
// and both must agree here.
TEST_F(ProgressStartSetupTest, CountdownLengthIsTheUnsignedProduct) {
  bound_ = 0;
  const std::pair<uint32_t, float> cases[] = {
      {60, 600.0f}, {0x10000000u, 2684354560.0f}, {0x0CCCCCCDu, 2147483648.0f}, {0, 0.0f}};
  for (auto [rate, want] : cases) {
    SCOPED_TRACE(rate);
    st32(guest_data::BaseRate, rate);
    c.g_fpu_cw = 0x037F;
    EXPECT_EQ(call_this(GameProgressRecord_Reset, kRec, kOwner), 4);
    EXPECT_EQ(ldf32(kRec + 68), want);
    c.g_fpu_cw = 0x007F;
    EXPECT_EQ(call_this(GameProgressRecord_Reset, kRec, kOwner), 4);
    EXPECT_EQ(ldf32(kRec + 68), want);
  }
}

// Three byte values per element are widened without sign into the words +8, +12 and +16 of the
// object's record, so 255 stays 255. An unknown key skips its element and the loop goes on.
TEST_F(ProgressStartSetupTest, ObjectElementsSetTheStartWordsOfFoundObjects) {
  count0_ = 3;
  object_element(0, 0x0A000001u, 7, 200, 255);
  object_element(1, 0x0A000002u, 1, 2, 3);  // no such object
  object_element(2, 0x0A000003u, 9, 8, 7);
  objects_[0x0A000001u] = kObjA;
  objects_[0x0A000003u] = kObjB;
  st32(kObjA + 200, 3);
  st32(kObjB + 200, 0);
  // 400 bytes cover records 0 to 3, so the unused records 1 and 2 can be checked for stray writes.
  guest_fill(kOwner + 25640, 0xCD, 400);
  EXPECT_EQ(call_this(GameProgressRecord_ApplyStartSetup, kRec, kOwner), 4);
  EXPECT_EQ(ld32(record_of(3) + 8), 7u);
  EXPECT_EQ(ld32(record_of(3) + 12), 200u);
  EXPECT_EQ(ld32(record_of(3) + 16), 255u);
  EXPECT_EQ(ld32(record_of(3) + 4), 0xCDCDCDCDu);
  EXPECT_EQ(ld32(record_of(3) + 20), 0xCDCDCDCDu);
  EXPECT_EQ(ld32(record_of(0) + 8), 9u);
  EXPECT_EQ(ld32(record_of(0) + 12), 8u);
  EXPECT_EQ(ld32(record_of(0) + 16), 7u);
  for (uint32_t r : {1u, 2u}) EXPECT_EQ(ld32(record_of(r) + 8), 0xCDCDCDCDu);
  ASSERT_EQ(find_->count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(find_->call(i).ecx, guest_data::SmallObjectRegistry);
    EXPECT_EQ(find_->call(i).args[1], 0u);
  }
  // Bind, the body of item 0, its count before each element and once more, then item 1.
  std::vector<std::string> names;
  for (const auto& e : call_log()) names.push_back(e);
  EXPECT_EQ(names, (std::vector<std::string>{"BindByKey", "GetItem", "GetItemWord", "FindSmallObjectByKeys",
                                             "GetItemWord", "FindSmallObjectByKeys", "GetItemWord",
                                             "FindSmallObjectByKeys", "GetItemWord", "GetItem", "GetItemWord"}));
}

// One element per kind, plus kinds outside the table. Kind 0 becomes a huge unsigned number when 1
// is subtracted and kind 65 becomes 64; both exceed the last index, 63, and are skipped.
TEST_F(ProgressStartSetupTest, KindElementsSetGroupsCounterFAndCountdownLength) {
  guest_fill(kRec, 0x11, 284);
  count1_ = 10;
  kind_element(0, 1, 1, 2, 3);       // group A
  kind_element(1, 2, 4, 5, 6);       // group B
  kind_element(2, 3, 7, 8, 9);       // group C
  kind_element(3, 4, 10, 11, 12);    // group D
  kind_element(4, 5, 13, 14, 15);    // group E
  kind_element(5, 6, 150, 200, 77);  // counter F, zero-extended
  kind_element(6, 7, 3, 0, 0);       // countdown length 3 x 60
  kind_element(7, 8, 99, 99, 99);    // nothing
  kind_element(8, 0, 50, 50, 50);    // kind 0: skipped
  kind_element(9, 65, 50, 50, 50);   // kind 65: skipped
  st8(guest_data::GameProgressRecord_ApplyStartSetup_CaseIndex + 63, 0);  // kind 64 would be group A
  EXPECT_EQ(call_this(GameProgressRecord_ApplyStartSetup, kRec, kOwner), 4);
  // The fourth byte of each group keeps the filler, because the set-up replaces only the counter,
  // the maximum and the third byte.
  const uint8_t groups[] = {1, 2, 3, 0x11, 4, 5, 6, 0x11, 7, 8, 9, 0x11, 10, 11, 12, 0x11, 13, 14, 15, 0x11};
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(ld8(kRec + 16 + i), groups[i]) << "byte " << 16 + i;
  EXPECT_EQ(ld16(kRec + 36), 150u);
  EXPECT_EQ(ld16(kRec + 38), 200u);
  EXPECT_EQ(ldf32(kRec + 68), 180.0f);
  // Kind 7 changes the countdown's length alone; the running countdown at +64 keeps its value.
  EXPECT_EQ(ld32(kRec + 64), 0x11111111u);
  EXPECT_EQ(ld32(kRec + 72), 0x11111111u);
}

// Kind 64 gives index 63, the last one accepted. Its table byte is set to case 1, so the values
// must appear in group B at +20.
TEST_F(ProgressStartSetupTest, KindSixtyFourIsTheLastKind) {
  count1_ = 1;
  kind_element(0, 64, 5, 6, 7);
  st8(guest_data::GameProgressRecord_ApplyStartSetup_CaseIndex + 63, 1);
  EXPECT_EQ(call_this(GameProgressRecord_ApplyStartSetup, kRec, kOwner), 4);
  EXPECT_EQ(ld8(kRec + 20), 5u);
  EXPECT_EQ(ld8(kRec + 21), 6u);
  EXPECT_EQ(ld8(kRec + 22), 7u);
}

TEST_F(ProgressStartSetupTest, CountdownLengthProductOfByteAndWideRate) {
  count1_ = 1;
  kind_element(0, 7, 255, 0, 0);
  st32(guest_data::BaseRate, 0xFFFFFFFFu);
  // 255 x (2^32 - 1) = 1095216660225, rounded once to a float: 1095216660480.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = static_cast<uint16_t>(cw);
    EXPECT_EQ(call_this(GameProgressRecord_ApplyStartSetup, kRec, kOwner), 4);
    EXPECT_EQ(ldf32(kRec + 68), 1095216660480.0f);
  }
}

// The rate is read as unsigned before the product, the 2^32 added under the precision control:
// 0x80000081 arrives as 2^31 + 256 at 0x007F, and 3 x (2^31 + 256) rounds to 0x4FC00002 there
// (3 x the exact 2^31 + 129 gives 0x4FC00001, as at 0x037F). Worked out with exact fractions.
TEST_F(ProgressStartSetupTest, CountdownLengthReadsTheRateAsUnsigned) {
  count1_ = 1;
  kind_element(0, 7, 3, 0, 0);
  st32(guest_data::BaseRate, 0x80000081u);
  // Above 3 x 2^31 a float steps by 512. The exact excess of 387 rounds to one step; the excess of
  // 768 is midway between one and two steps and goes to the even one, two.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4FC00001u}, {0x007F, 0x4FC00002u}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(GameProgressRecord_ApplyStartSetup, kRec, kOwner), 4);
    EXPECT_EQ(ld32(kRec + 68), want) << std::hex << cw;
  }
}

TEST_F(ProgressStartSetupTest, UnknownCaseWordJumpsThroughThePath) {
  count1_ = 2;
  kind_element(0, 1, 5, 6, 7);
  kind_element(1, 2, 5, 6, 7);
  put_words(guest_data::GameProgressRecord_ApplyStartSetup_JumpTable, {0x0CF5C0});  // kind 1's word
  // The fake pops the set-up's one argument in its place, so the stack pointer must end where it
  // was before the call. The second element would have filled group B, which therefore stays 0.
  auto& wild = fake(0x0CF5C0, "wild case").pops(4);
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(GameProgressRecord_ApplyStartSetup, kRec, kOwner), 4);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(wild.count(), 1u);
  EXPECT_EQ(ld8(kRec + 20), 0u);  // the loop ended at the jump
}

// Each tick subtracts the frame step and stops at positive zero: 0.1 - 0.25 gives 0.0, and a
// countdown that is already negative is also raised to 0.0. NaN stays NaN.
TEST_F(ProgressRecordTest, CountdownTicksDownToZero) {
  stf32(guest_data::BaseOverFrameRate, 0.25f);
  const std::pair<float, float> cases[] = {{1.0f, 0.75f}, {0.1f, 0.0f}, {0.25f, 0.0f}, {-3.0f, 0.0f}};
  for (auto [in, want] : cases) {
    SCOPED_TRACE(in);
    stf32(kRec + 64, in);
    EXPECT_EQ(call_this(GameProgressRecord_TickCountdown, kRec), 0);
    EXPECT_EQ(bits(ldf32(kRec + 64)), bits(want));
  }
  stf32(kRec + 64, std::nanf(""));
  EXPECT_EQ(call_this(GameProgressRecord_TickCountdown, kRec), 0);
  EXPECT_TRUE(std::isnan(ldf32(kRec + 64)));
}

// The cursor keeps the object's registry index, not its address. After index 5 is stored, putting
// another object in registry word 5, at byte 20, makes the lookup return that other object.
TEST_F(ProgressRecordTest, CursorRemembersARegistryIndex) {
  constexpr uint32_t kCursor = kRec + 92;
  st32(kObjA + 200, 5);
  EXPECT_EQ(call_this(ObjectTableCursor_SetEntry, kCursor, kObjA), 4);
  EXPECT_EQ(ld32(kCursor + 44), 5u);
  st32(guest_data::SmallObjectRegistry + 20, kObjB);
  EXPECT_EQ(call_this(ObjectTableCursor_GetEntry, kCursor), 0);
  EXPECT_EQ(c.g_eax, kObjB);
  st32(kCursor + 40, 0xFFFFFFFEu);
  EXPECT_EQ(call_this(ObjectTableCursor_GetWord40, kCursor), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFEu);
}

}  // namespace progress_record_test
