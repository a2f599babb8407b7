/*
 * Runs the record pool's frame update in simulated guest memory, with the engine and game calls
 * around it faked. SetUp puts an active character at (10, 20, 30) and gives the records a state
 * the update passes over, so a test arranges just the records it needs. The tests then write raw
 * fields, call a routine with the pool as its object, and read back the pool's fields or the calls
 * the fakes recorded. RecordPool_Update is checked as a whole, while the radii and reach steps are
 * also called alone, where their fallbacks and rounding are easier to see.
 */
#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_object_modes.h"

namespace pool_frame_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kEntity = 0x520000;
constexpr uint32_t kNewEntity = 0x530000;
const uint32_t kPool = guest_data::RecordPool;
// Records lie 96 bytes apart and SetUp fills 100 of them, 9600 bytes in all, so the offsets from
// 9600 up that the tests use are fields of the pool itself.
uint32_t rec(int i) { return kPool + 96 * i; }

class FrameTest : public GuestTest {
 protected:
  FakeGuestFunction* count_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* factory_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::ReverbDefaultMode, 1.0f);
    stf64(guest_data::ViewConeHalfAngle, 0.5);
    put_floats(guest_data::DefaultOrientation, {10, 20, 30, 1});
    const uint32_t base = guest_addr::RecordPool_Update;
    // Indexed by kind 0 to 8. Kinds 6 to 8 share the target of kind 2.
    put_words(guest_data::RecordPool_Update_JumpTable,
              {base + 0x1EA, base + 0x20F, base + 0x231, base + 0x247, base + 0x25D, base + 0x27F, base + 0x231,
               base + 0x231, base + 0x231});
    fake(guest_addr::FindSmallObjectAtCharacter, "Small").returns(0);
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext&, const FakeCall& k) {
      put_floats_static(k.args[0]);
    });
    // With three pieces reported per list, the pool's total divided by 3 gives the number of
    // records counted.
    count_ = &fake(guest_addr::List_Count, "List_Count").returns(3);
    release_ = &fake(guest_addr::PoolEntity_ReleasePieces, "Release");
    factory_ = &fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kNewEntity);
    build_ = &fake(guest_addr::PoolEntity_BuildPieces, "Build").pops(4).returns(1);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    put_floats(kScene + 200, {10, 20, 30, 1});
    st32(kChar + 1352, 2);
    // State 1 is neither live (2) nor parked (4), so these records are not released, counted or
    // recreated.
    for (int i = 0; i < 100; ++i) st8(rec(i) + 95, 1);
  }
  static void put_floats_static(uint32_t out) {
    // The vector (3, 4, 0) has length 5 exactly, so the reach can be compared without a tolerance.
    stf32(out, 3.0f);
    stf32(out + 4, 4.0f);
    stf32(out + 8, 0.0f);
  }
};

TEST_F(FrameTest, MatricesAreBuiltOnceEvenWithoutACharacter) {
  st32(guest_data::ActiveCharacter, 0);
  // A marker: with a character present the update writes 4 here, so a surviving 9 shows that it
  // stopped after the matrices.
  stf32(kPool + 9644, 9.0f);
  EXPECT_EQ(call_this(RecordPool_Update, kPool), 0);
  float s = static_cast<float>(std::sin(0.5)), co = static_cast<float>(std::cos(0.5));
  EXPECT_EQ(floats_at(guest_data::PieceTiltMatrix, 16),
            (std::vector<float>{1, 0, 0, 0, 0, co, s, 0, 0, -s, co, 0, 0, 0, 0, 1}));
  EXPECT_EQ(floats_at(guest_data::AttachmentBindMatrix, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}));
  EXPECT_EQ(ldf32(kPool + 9644), 9.0f);  // nothing else happened
  // Spoils an element that a rebuild would set back to 1; that it survives the second call shows
  // the matrix is built just once.
  stf32(guest_data::PieceTiltMatrix, 5.0f);
  call_this(RecordPool_Update, kPool);
  EXPECT_EQ(ldf32(guest_data::PieceTiltMatrix), 5.0f);
}

TEST_F(FrameTest, RadiiFromTheSmallObject) {
  constexpr uint32_t kSmall = 0x540000, kVt = 0x541000;
  put_object(kSmall, kVt);
  // Guest pointers are 4 bytes, so slot 51 is the word at byte 204 of the table.
  st32(kVt + 4 * 51, 0x542000);
  auto& slot = fake(0x542000, "Slot51").returns_st0(0.0);
  // Without a small object the radii are 4 and 8. An answer of 0 from the slot gives the same
  // pair, while 6.5 goes into both.
  call_this(RecordPool_UpdateRadii, kPool);
  EXPECT_EQ(floats_at(kPool + 9612, 2), (std::vector<float>{4, 8}));
  fake(guest_addr::FindSmallObjectAtCharacter, "Small").returns(kSmall);
  call_this(RecordPool_UpdateRadii, kPool);
  EXPECT_EQ(floats_at(kPool + 9612, 2), (std::vector<float>{4, 8}));
  slot.returns_st0(6.5);
  call_this(RecordPool_UpdateRadii, kPool);
  EXPECT_EQ(floats_at(kPool + 9612, 2), (std::vector<float>{6.5f, 6.5f}));
}

TEST_F(FrameTest, ReachIsTwiceTheOffsetLength) {
  call_this(RecordPool_UpdateReach, kPool);
  EXPECT_EQ(floats_at(kPool + 9652, 2), (std::vector<float>{10, 0.85f}));
  // Kind 6: the model record's vector.
  constexpr uint32_t kModel = 0x550000;
  st32(kChar + 1352, 6);
  st32(kScene + 328, kModel);
  put_floats(kModel + 120, {0.3f, 0, 0.4f});
  call_this(RecordPool_UpdateReach, kPool);
  // |(0.3, 0, 0.4)| = 0.5: 1.0 is not below the bound 1.0.
  EXPECT_EQ(floats_at(kPool + 9652, 2), (std::vector<float>{1.0f, 0.85f}));
  put_floats(kModel + 120, {0.3f, 0, 0.3f});
  call_this(RecordPool_UpdateReach, kPool);
  // Twice |(0.3, 0, 0.3)| is about 0.849, below the bound 1.0, so the fixed 0.85 replaces it.
  EXPECT_EQ(ldf32(kPool + 9652), 0.85f);
  st32(kScene + 328, 0);  // no model record: length 0
  call_this(RecordPool_UpdateReach, kPool);
  EXPECT_EQ(ldf32(kPool + 9652), 0.85f);
  st32(guest_data::ActiveCharacter, 0);
  // A stale reach must not survive the loss of the character: it falls back to 0.85 as well.
  stf32(kPool + 9652, 3.0f);
  call_this(RecordPool_UpdateReach, kPool);
  EXPECT_EQ(floats_at(kPool + 9652, 2), (std::vector<float>{0.85f, 0.85f}));
}

// The slot's answer is compared with the constant before it is rounded: 1e-46 is not 0, though it
// is stored as 0.0f.
TEST_F(FrameTest, RadiiCompareTheUnroundedSlotAnswer) {
  constexpr uint32_t kSmall = 0x540000, kVt = 0x541000;
  put_object(kSmall, kVt);
  st32(kVt + 4 * 51, 0x542000);
  // The smallest positive float is about 1.4e-45, so this rounds to 0. A test made after rounding
  // would pick the defaults 4 and 8 instead of storing 0 twice.
  fake(0x542000, "Slot51").returns_st0(1e-46);
  fake(guest_addr::FindSmallObjectAtCharacter, "Small").returns(kSmall);
  call_this(RecordPool_UpdateRadii, kPool);
  EXPECT_EQ(floats_at(kPool + 9612, 2), (std::vector<float>{0.0f, 0.0f}));
}

// Twice the length is stored and the bound test reads that float: |(0.7, 0.3, 0.2)| doubled is
// 1.574801564204646 at 0x037F, which stores as the bound 0x3FC99319 itself, so the reach stays;
// at 0x007F the doubled 24-bit root is the bound too. Worked out with exact fractions, each step
// rounded to 53 or 24 bits.
TEST_F(FrameTest, ReachIsTestedAsStored) {
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 0.7f);
    stf32(k.args[0] + 4, 0.3f);
    stf32(k.args[0] + 8, 0.2f);
  });
  // Written as raw bits to hit the exact float. The unrounded double lies about 1.2e-11 below it,
  // so testing that value would wrongly switch the reach to 0.85.
  st32(guest_data::ReverbDefaultMode, 0x3FC99319u);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    call_this(RecordPool_UpdateReach, kPool);
    EXPECT_EQ(bits(ldf32(kPool + 9652)), 0x3FC99319u) << cw;
  }
}

// The kind picks two settings, the second 2.5 above the first, and a lift of the character's
// height: kind 1 raises y from 20 to 22, kind 2 leaves it at 20.
TEST_F(FrameTest, KindSettingsAndCharacterPoint) {
  struct Case {
    uint32_t kind;
    float a, b, y;
  } cases[] = {{0, 0.7f, 3.2f, 21}, {1, 1.1f, 3.6f, 22}, {2, 0.6f, 3.1f, 20}, {3, 0.8f, 3.3f, 21.5f},
               {4, 0.8f, 3.3f, 21}, {5, 1.9f, 4.4f, 21.5f}};
  for (const Case& k : cases) {
    st32(kChar + 1352, k.kind);
    call_this(RecordPool_Update, kPool);
    EXPECT_EQ(floats_at(kPool + 9620, 6), (std::vector<float>{k.a, k.b, 10, k.y, 30, 1})) << k.kind;
  }
  EXPECT_EQ(floats_at(kPool + 9644, 2), (std::vector<float>{4, 8}));
  stf32(kPool + 9620, 7.0f);
  // The settings stay at the marker 7 and at the 4.4 left by kind 5, yet the point is still
  // refreshed, with no lift.
  st32(kChar + 1352, 9);  // outside the table: kept
  call_this(RecordPool_Update, kPool);
  EXPECT_EQ(floats_at(kPool + 9620, 4), (std::vector<float>{7.0f, 4.4f, 10, 20}));
}

TEST_F(FrameTest, VisitsHalfTheRecordsParksAndRecreates) {
  // No camera: distances from (10, 20, 30). Record point 10 units off in x: d2 = 100.
  auto place = [&](int i, uint8_t state, float far, float near) {
    st8(rec(i) + 95, state);
    // Entities stand only 0x100 apart although their fields reach past 1024. They overlap, but the
    // bytes used here fall at different addresses.
    st32(rec(i), kEntity + 0x100 * i);
    st8(kEntity + 0x100 * i + 1034, 1);
    put_floats(rec(i) + 4, {20, 20, 30, 1});
    // Both limits are compared with the squared distance, so 100 here means 10 units.
    stf32(rec(i) + 36, far);
    stf32(rec(i) + 40, near);
  };
  place(0, 2, 50, 40);     // not visited on an even frame
  place(1, 2, 50, 40);     // live and far: parked
  // Parking needs a distance strictly beyond far, so 100 against 100 stays live.
  place(3, 2, 100, 90);    // exactly at far: counted
  place(5, 2, 50, 40);
  st16(rec(5) + 92, 0x10); // never parked: counted
  place(7, 2, 50, 40);
  st8(kEntity + 0x700 + 1034, 0);  // a taken piece: counted
  // Recreation needs a distance strictly inside near: 100 against 100 fails, 100 against 101
  // passes.
  place(9, 4, 200, 100);   // parked exactly at near: stays
  place(11, 4, 200, 101);  // parked inside near: recreated
  // An even counter visits the odd records and an odd counter the even ones, so a record is looked
  // at every second frame.
  st32(guest_data::GameStateFrameCounter, 8);
  call_this(RecordPool_Update, kPool);
  ASSERT_EQ(release_->calls().size(), 1u);
  EXPECT_EQ(release_->call(0).ecx, kEntity + 0x100);
  EXPECT_EQ(ld8(rec(1) + 95), 4u);
  EXPECT_EQ(ld8(rec(0) + 95), 2u);
  EXPECT_EQ(ld32(kPool + 9600), 9u);  // records 3, 5, 7
  EXPECT_EQ(count_->call(0).ecx, kEntity + 0x300 + 1024);
  EXPECT_EQ(ld8(rec(9) + 95), 4u);
  ASSERT_EQ(factory_->calls().size(), 1u);
  EXPECT_EQ(factory_->call(0).args[2], rec(11) + 4);
  EXPECT_EQ(ld32(rec(11)), kNewEntity);
  EXPECT_EQ(ld32(kNewEntity + 1020), rec(11));
  EXPECT_EQ(ld8(rec(11) + 95), 2u);
  // The recreated record carries the frame counter's value, 8.
  EXPECT_EQ(ld32(rec(11) + 76), 8u);
  EXPECT_EQ(build_->call(0).args[0], rec(11));
  // An odd frame visits record 0; a factory without an entity leaves a parked record parked.
  st32(guest_data::GameStateFrameCounter, 0xFFFFFFFF);  // -1 counts as odd
  st8(rec(0) + 95, 4);
  stf32(rec(0) + 40, 150.0f);
  // The record stays parked when creation fails, so a later visit can try again.
  factory_->returns(0);
  call_this(RecordPool_Update, kPool);
  EXPECT_EQ(factory_->calls().size(), 2u);
  EXPECT_EQ(factory_->call(1).args[2], rec(0) + 4);
  EXPECT_EQ(ld8(rec(0) + 95), 4u);
}

}  // namespace pool_frame_test
