/*
 * Exercises item creation, the spawn, the goal segment query and the growth step on a piece laid
 * out in guest memory. SpawnTest supplies the float constants, the jump table and a fake item
 * factory; SpawnFlowTest adds the calls that Piece_Spawn makes around the real Piece_CreateItems.
 * The tests preset piece fields, call one guest function and compare memory, eax and the recorded
 * calls. Two of them repeat the query under different x87 control words, because its intermediate
 * rounding is part of the expected result.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace piece_spawn_test {

// Offsets used on the piece: 8 main item, 12 marker, 64 position, 80 goal, 96 launch point or
// previous goal, 132 marker height, 136 index, 138 state, 139 value class, 142 and 143 the two
// flag bytes, 144 spin step, 148 gravity, 152 fall limit.
constexpr uint32_t kPiece = 0x500000;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kMarker = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kPoint = 0x540000;

class SpawnTest : public GuestTest {
 protected:
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* spin_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    put_floats(guest_data::DefaultOrientation, {0.5f, 0.25f, 0.125f, 1});
    const uint32_t base = guest_addr::Piece_CreateItems;
    // The four entries have to equal the function's address plus the offsets in its parameter
    // table; any other value would take the guest jump instead.
    put_words(guest_data::Piece_CreateItems_JumpTable, {base + 0x87, base + 0xA7, base + 0xC7, base + 0xE7});
    // The type in the second argument decides the answer, 0x02000116 for the marker and the main
    // item otherwise, so one fake serves both requests.
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "CreateItem").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[1] == 0x02000116 ? kMarker : kItem;
    });
    spin_ = &fake(guest_addr::Piece_Spin, "Spin");
  }
};

TEST_F(SpawnTest, CreateItemsSetsTheTypesParameters) {
  struct Case {
    uint32_t type;
    uint32_t spin, gravity;
    float limit;
  } cases[] = {{0x02000027, 0x3D80ADFD, 0x3F75C28F, 24}, {0x02000028, 0x3D567750, 0x3F8F5C29, 28},
               {0x02000029, 0x3D39DEDF, 0x3F9EB852, 31}, {0x0200002A, 0x3D0EFA35, 0x3FAE147B, 34},
               {0x0200002B, 7, 8, 9}};
  for (const Case& k : cases) {
    // Sentinels 7, 8 and 9.0 (0x41100000) come back unchanged for type 0x0200002B, which lies just
    // past the last known type.
    put_words(kPiece + 144, {7, 8, 0x41100000});
    st32(kPiece + 12, 0);
    st8(kPiece + 143, 0);
    EXPECT_EQ(call_this(Piece_CreateItems, kPiece, kRecord, k.type), 8);
    EXPECT_EQ(c.g_eax, kItem);
    EXPECT_EQ(ld32(kPiece + 144), k.spin) << std::hex << k.type;
    EXPECT_EQ(ld32(kPiece + 148), k.gravity);
    EXPECT_EQ(ldf32(kPiece + 152), k.limit);
  }
  // The last pass used the unknown type, so these checks also show that such a type still gets a
  // fully set up main item and marker.
  EXPECT_EQ(ld8(kItem + 124), 20u);
  EXPECT_EQ(ld32(kItem + 132), kPiece + 16);
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(ld32(kPiece + 8), kItem);
  EXPECT_EQ(ld32(kPiece + 12), kMarker);
  EXPECT_EQ(ld8(kMarker + 124), 1u);
  EXPECT_EQ(spin_->call(0).ecx, kPiece);
}

TEST_F(SpawnTest, CreateItemsPhaseSeedAndMarkerOptions) {
  st32(guest_data::RandomSeed, 5);
  // Index 3 is odd, which adds phase bit 0x10 to the 0x04 already in the flags: 0x14.
  st8(kPiece + 136, 3);
  st8(kPiece + 143, 0x04);
  st32(kPiece + 12, 0);
  call_this(Piece_CreateItems, kPiece, kRecord, 0x02000027u);
  EXPECT_EQ(ld8(kPiece + 143), 0x14u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 5u * 1664525u + 1013904223u);
  EXPECT_EQ(ld32(kPiece + 12), 0u);
  // A single request means the marker was never asked for, rather than asked for and dropped.
  EXPECT_EQ(create_->calls().size(), 1u);
  // No main item: nothing changes, no step of the seed.
  create_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // Cleared while the index is still odd, so a phase bit set on the failing path would show up.
  st8(kPiece + 143, 0);
  call_this(Piece_CreateItems, kPiece, kRecord, 0x02000027u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 5u * 1664525u + 1013904223u);
  EXPECT_EQ(ld8(kPiece + 143), 0u);
  // Still the one call from the first half: a failed creation does not reach Piece_Spin.
  EXPECT_EQ(spin_->calls().size(), 1u);
}

// Adds fakes for the record lookup, ground query, scale reset, growth finish and marker height, so
// that each branch of Piece_Spawn can be told by which of them ran.
class SpawnFlowTest : public SpawnTest {
 protected:
  FakeGuestFunction* ground_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
  FakeGuestFunction* finish_ = nullptr;
  FakeGuestFunction* height_ = nullptr;
  void SetUp() override {
    SpawnTest::SetUp();
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
    // Does nothing to its output, so the goal keeps (1, 2, 3) and the marker height can be checked
    // against 2.
    ground_ = &fake(guest_addr::FindGroundBelowPoint, "Ground");
    reset_ = &fake(guest_addr::Piece_ResetItemScale, "Reset");
    finish_ = &fake(guest_addr::Piece_FinishGrow, "Finish");
    height_ = &fake(guest_addr::Piece_SetMarkerHeight, "Height").pops(4);
    // Goal and launch point differ in every component, and their w values 4 and 8 make it visible
    // that the position's w is set to 1.
    put_floats(kPiece + 80, {1, 2, 3, 4});
    put_floats(kPiece + 96, {5, 6, 7, 8});
    st8(kPiece + 139, 7);
    st8(kPiece + 142, 0);
    st8(kPiece + 143, 0);
  }
};

TEST_F(SpawnFlowTest, LaunchedSpawn) {
  EXPECT_EQ(call_this(Piece_Spawn, kPiece), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create_->call(0).args[1], 0x02000027u);  // value class 7
  EXPECT_EQ(ground_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(ground_->call(0).args[4], kPiece + 80);
  EXPECT_EQ(ground_->call(0).arg_f32(5), 0.05f);
  // 0x08 for the goal probe plus 0x20 for launched.
  EXPECT_EQ(ld8(kPiece + 142), 0x28u);
  EXPECT_EQ(ld8(kPiece + 138), 1u);
  EXPECT_EQ(ld8(kPiece + 139), 0xFFu);
  EXPECT_EQ(floats_at(kPiece + 64, 4), (std::vector<float>{5, 6, 7, 1}));
  EXPECT_EQ(reset_->calls().size(), 1u);
  EXPECT_EQ(height_->call(0).arg_f32(0), 2.0f);
}

TEST_F(SpawnFlowTest, RestingSpawnWithoutSnap) {
  st8(kPiece + 139, 2);
  // The two 0x02 bits are unrelated: at 142 it suppresses the ground query, at 143 it makes the
  // piece spawn at rest.
  st8(kPiece + 142, 0x02);
  st8(kPiece + 143, 0x02);
  call_this(Piece_Spawn, kPiece);
  EXPECT_EQ(create_->call(0).args[1], 0x02000029u);
  EXPECT_TRUE(ground_->calls().empty());
  // The preset 0x02 stays, joined by 0x08 for the goal probe and 0x40 for at rest.
  EXPECT_EQ(ld8(kPiece + 142), 0x4Au);
  EXPECT_EQ(ld8(kPiece + 138), 4u);
  EXPECT_EQ(floats_at(kPiece + 64, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(finish_->calls().size(), 1u);
  // 0x04 keeps flag 0x08 off.
  st8(kPiece + 142, 0x04);
  call_this(Piece_Spawn, kPiece);
  EXPECT_EQ(ld8(kPiece + 142) & 0x08, 0);
}

TEST_F(SpawnFlowTest, FailedSpawnKeepsThePieceWaiting) {
  create_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  st8(kPiece + 139, 1);
  st8(kPiece + 138, 0);
  call_this(Piece_Spawn, kPiece);
  EXPECT_EQ(c.g_eax, 2u);
  // Class and state survive the failure; a reset class would make the next attempt fall back to
  // the first type.
  EXPECT_EQ(ld8(kPiece + 139), 1u);
  EXPECT_EQ(ld8(kPiece + 138), 0u);
}

TEST_F(SpawnTest, GoalSegmentQueryAfterEnoughMovement) {
  auto& set = fake(guest_addr::Segment_Set, "Segment_Set").pops(24);
  std::vector<float> delta;
  // The displacement sits in a guest stack local of the caller, so it is copied out during the
  // call.
  set.does([&](GuestContext&, const FakeCall& k) { delta = floats_at(k.args[1], 4); });
  auto& query = fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8).does([](GuestContext&, const FakeCall& k) {
    // Checked inside the fake because byte 193 must be set before the query runs, and the record
    // is gone once the function returns.
    EXPECT_EQ(ld8(k.args[0] + 193), 1u);
    st8(k.args[0] + 192, 1);
  });
  put_floats(kPiece + 80, {0, 0, 0, 1});
  put_floats(kPiece + 96, {0.5f, 0, 0, 1});  // moved 0.5: below 0.75
  put_floats(kPoint, {3, 0, 4, 1});
  EXPECT_EQ(call_this(Piece_QueryGoalSegment, kPiece, kPoint, 0.0f), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(query.calls().empty());
  // The refused query must not move the previous goal, or slow movement would never add up to the
  // minimum.
  EXPECT_EQ(ldf32(kPiece + 96), 0.5f);
  // Exactly the minimum: the comparison is strict, so this distance already queries.
  put_floats(kPiece + 96, {0.75f, 0, 0, 1});
  call_this(Piece_QueryGoalSegment, kPiece, kPoint, 0.0f);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(floats_at(kPiece + 96, 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(set.call(0).args[0], kPiece + 80);
  EXPECT_EQ(delta, (std::vector<float>{3, 0, 4, 0}));
  // Lengthened by 5 along the unit direction (w difference 0): (6, 0, 8).
  put_floats(kPiece + 96, {1, 0, 0, 1});
  // The previous goal was put back to a distance of 1 first, since the last query copied the goal
  // over it and a distance of 0 would be refused.
  call_this(Piece_QueryGoalSegment, kPiece, kPoint, 5.0f);
  EXPECT_EQ(delta, (std::vector<float>{6, 0, 8, 0}));
  // A short displacement is lengthened by extend times itself.
  put_floats(kPiece + 96, {1, 0, 0, 1});
  put_floats(kPoint, {0.0005f, 0, 0, 1});
  call_this(Piece_QueryGoalSegment, kPiece, kPoint, 2.0f);
  EXPECT_EQ(delta[0], 0.0015f);
}

// The differences and the scale factor are stored as floats, the unit direction and its product
// with extend stay on the x87 stack, the lengthened displacement is stored. Expected bits from a
// model of the steps with exact fractions, each x87 step rounded to 53 or 24 bits as the control
// word says and each store rounded to f32.
TEST_F(SpawnTest, GoalSegmentLengthensAlongTheKeptUnitDirection) {
  auto& set = fake(guest_addr::Segment_Set, "Segment_Set").pops(24);
  std::vector<float> delta;
  set.does([&](GuestContext&, const FakeCall& k) { delta = floats_at(k.args[1], 4); });
  fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8);
  // The two rows differ only in y, by one unit in the last place, which is all that the precision
  // setting changes here.
  const std::pair<uint16_t, std::vector<float>> cases[] = {
      {0x037F, {0x1.641f02p+4f, -0x1.091cdap+1f, 0x1.261fccp+4f, 0x1.5b1168p-2f}},
      {0x007F, {0x1.641f02p+4f, -0x1.091cd8p+1f, 0x1.261fccp+4f, 0x1.5b1168p-2f}},
  };
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kPiece + 80, {-0x1.345c28p+2f, -0x1.0e15a4p+1f, 0x1.2a3e8cp+2f, 1.0f});
    // The goal is about 7 units from this previous point, so the movement test passes and the
    // lengthening is reached.
    put_floats(kPiece + 96, {0, 0, 0, 1});
    // The w values differ by about 0.24, so the fourth component takes part in the length as well.
    put_floats(kPoint, {0x1.604e76p+3f, -0x1.ca9c3ap+1f, 0x1.1bb7a4p+4f, 0x1.3db38cp+0f});
    call_this(Piece_QueryGoalSegment, kPiece, kPoint, 0x1.0b902ep+3f);
    EXPECT_EQ(delta, want);
  }
}

// The goal's movement: the differences are stored, the sum of squares and its root stay on the x87
// stack. The minimum is the f32 just above the root at 53 bits, onto which the root at 24 bits
// rounds: not moved enough at 0x037F (no query, the previous goal kept), moved at 0x007F. Worked
// out with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says.
TEST_F(SpawnTest, GoalMovementComparesTheKeptRoot) {
  auto& set = fake(guest_addr::Segment_Set, "Segment_Set").pops(24);
  fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8);
  // Replaces the usual 0.75 by a value near 3.381, chosen to fall between the roots that the two
  // precisions give.
  stf32(guest_data::FloatThreeQuarters, 0x1.b0c452p+1f);
  put_floats(kPoint, {3, 0, 4, 1});
  for (const auto& [cw, queried] : {std::pair<uint16_t, bool>{0x037F, false}, {0x007F, true}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // Forgets the calls of the previous pass, so the count below belongs to one control word.
    set.clear();
    put_floats(kPiece + 80, {-0x1.d89afep-1f, -0x1.622a8ap+0f, 0x1.275962p-2f, 1.0f});
    // Written again on each pass, because a query that goes ahead replaces it with the goal.
    put_floats(kPiece + 96, {-0x1.6c8390p-1f, 0x1.da4cdcp+0f, 0x1.3e85e2p+0f, 1.0f});
    EXPECT_EQ(call_this(Piece_QueryGoalSegment, kPiece, kPoint, 0.0f), 8);
    EXPECT_EQ(set.count(), queried ? 1u : 0u);
    EXPECT_EQ(ldf32(kPiece + 96), queried ? -0x1.d89afep-1f : -0x1.6c8390p-1f);
  }
}

TEST_F(SpawnTest, GrowthStepAndMarker) {
  st32(kPiece + 8, kItem);
  st32(kPiece + 12, kMarker);
  st8(kItem + 124, 0x02);
  // Starts at 1 so that the 0 expected below proves the growth step cleared it.
  st8(kItem + 126, 1);
  put_floats(kItem + 232, {0.5f, 0.5f, 0.5f, 1});
  // Moves a tenth of the way, 0.5 + (1 - 0.5) / 10 = 0.55, and answers 0 for "not there yet".
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease").does([](GuestContext& g, const FakeCall& k) {
    float v = ldf32(k.args[0]);
    v = v + (k.arg_f32(1) - v) / k.arg_f32(2);
    stf32(k.args[0], v);
    g.g_eax = 0;
  });
  auto& finish = fake(guest_addr::Piece_FinishGrow, "Finish");
  stf32(kPiece + 132, 9.0f);
  put_floats(kPoint, {1, 2, 3, 4});
  EXPECT_EQ(call_this(Piece_UpdateGrowAndMarker, kPiece, 0u, kPoint), 8);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{0.55f, 0.55f, 0.55f, 0}));
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(ease.call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ease.call(0).arg_f32(2), 10.0f);
  EXPECT_EQ(floats_at(kMarker + 200, 4), (std::vector<float>{0, 0, 0, 0}));  // moveMarker 0
  ease.returns(1);
  // 0x101 has 1 in its low byte, so the marker moves: x, z and w from the point, the height 9 from
  // the piece.
  call_this(Piece_UpdateGrowAndMarker, kPiece, 0x101u, kPoint);
  EXPECT_EQ(finish.calls().size(), 1u);
  EXPECT_EQ(floats_at(kMarker + 200, 4), (std::vector<float>{1, 9, 3, 4}));
}

}  // namespace piece_spawn_test
