// Tests of the target point refresh, the fall step, the taker choice and the item updates.
#include <cmath>
#include <utility>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_4.h"

namespace piece_motion_test {

// Each test writes raw fields at these guest addresses, calls one guest function through call_std
// or call_this, then reads back registers and memory. Guest callees that would need a real world
// are replaced by fakes that record their calls. The blocks lie far enough apart that the field
// offsets used here, up to +232 on an item or marker, never reach the next block.
constexpr uint32_t kPiece = 0x500000;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kMarker = 0x520000;
constexpr uint32_t kPos = 0x530000;
constexpr uint32_t kFlags = 0x530100;
constexpr uint32_t kObject = 0x540000;
constexpr uint32_t kDesc = 0x550000;

class MotionTest : public GuestTest {
 protected:
  // The guest code reads its constants from memory, so they must be stored before a call. The
  // growth constants 0.5 and 0.25 are exact binary fractions: a slide factor of 2 becomes exactly
  // 2.5 or 2.25, and the tests can compare with plain equality.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThreeTenths, 0.25f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::Float_2FCE58, 1.0f);
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    // The piece finds its main item through +8, and the item's kind at +32 steers both the slide
    // growth and the credit value. Tests that need another kind overwrite that word.
    st32(kPiece + 8, kItem);
    st32(kItem + 32, 0x02000028);
  }
};

// --- target point ---

TEST_F(MotionTest, TargetPointTakesTheFirstKeyedChild) {
  // Slot 1: data without a record; slot 2: another key; slots 3 and 5: the key.
  constexpr uint32_t kData = 0x560000;
  // Blocks are 0x100 apart, but the vector of a slot sits at +0x80 + 200, which is 0x148. The
  // vector of slot 3 therefore lands inside the range of slot 4, which this test leaves unused.
  auto data = [&](int slot) { return kData + 0x100 * slot; };
  for (int s : {1, 2, 3, 5}) st32(data(s) + 4, data(s) + 0x80);
  st32(data(2) + 16, 0x570200);
  st32(0x570200 + 192, 0x41000138);
  st32(data(3) + 16, 0x570300);
  st32(0x570300 + 192, 0x41000139);
  st32(data(5) + 16, 0x570300);
  put_floats(data(3) + 0x80 + 200, {3, 3, 3, 1});
  put_floats(data(5) + 0x80 + 200, {5, 5, 5, 1});
  // The slot number is the first argument, and slots without data answer 0, so the search has to
  // step over a null result at slot 0 before it meets the prepared ones.
  auto& get = fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).does(
      [&](GuestContext& g, const FakeCall& k) { g.g_eax = (k.args[0] == 1 || k.args[0] == 2 || k.args[0] == 3 || k.args[0] == 5) ? data(k.args[0]) : 0; });
  st16(kDesc + 66, 0x0108);
  // The call helpers return how many argument bytes the callee removed from the stack. Here 0
  // means that the caller still has to drop the two arguments.
  EXPECT_EQ(call_std(TargetPoint_Refresh, kObject, kDesc), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kDesc + 16, 4), (std::vector<float>{3, 3, 3, 1}));
  // A hit adds bit 0x40 and keeps the other bits: 0x0108 becomes 0x0148.
  EXPECT_EQ(ld16(kDesc + 66), 0x0148u);
  // Four calls, for slots 0 to 3, show that the search stops at the first match. Slot 5 holds the
  // same key but is never asked for.
  ASSERT_EQ(get.calls().size(), 4u);
  EXPECT_EQ(get.call(0).ecx, kObject);
  EXPECT_EQ(get.call(3).args[0], 3u);
  EXPECT_EQ(get.call(3).args[1], 0u);
  // None: the default vector, the flags as they were.
  get.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // The word is stored again without bit 0x40, because the first call left it set and a miss could
  // not be told from a hit otherwise.
  st16(kDesc + 66, 0x0008);
  call_std(TargetPoint_Refresh, kObject, kDesc);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kDesc + 16, 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(ld16(kDesc + 66), 0x0008u);
  // The call list keeps growing across both runs: 11 - 4 = 7 slots are tried before the search
  // gives up.
  EXPECT_EQ(get.calls().size(), 11u);
}

// --- segment cast ---

class SegmentCastTest : public MotionTest {
 protected:
  static constexpr uint32_t kOut = 0x580000;
  // The world query answers the hit flag hit_ at the fraction given.
  FakeGuestFunction& fake_query(float fraction) {
    // The hit flag is read through this at call time, so a test can change hit_ after installing
    // the fake. The fraction is copied when the fake is made and stays fixed.
    return fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8).does([=, this](GuestContext&, const FakeCall& k) {
      st8(k.args[0] + 192, hit_ ? 1 : 0);
      stf32(k.args[0] + 144, fraction);
    });
  }
  bool hit_ = true;
};

TEST_F(SegmentCastTest, SegmentCastScalesTheHitFraction) {
  fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([](GuestContext&, const FakeCall& k) {
    // The word at +156 of the segment has to be cleared before Segment_Set runs, so it is checked
    // inside the fake and not after the call.
    EXPECT_EQ(ld32(k.ecx + 156), 0u);
    EXPECT_EQ(ldf32(k.args[0] + 8), 3.0f);
  });
  auto& query = fake_query(0.5f);
  stf32(kOut, 9.0f);
  // Nine arguments of 4 bytes are removed by the callee, hence 36. They are the start point (1, 2,
  // 3, 1), the delta (3, 0, 4, 0) and the address for the distance.
  EXPECT_EQ(call_std(Segment_CastForDistance, 1.0f, 2.0f, 3.0f, 1.0f, 3.0f, 0.0f, 4.0f, 0.0f, kOut), 36);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ldf32(kOut), 2.5f);  // 0.5 x |(3, 0, 4)|
  EXPECT_EQ(query.call(0).ecx, guest_data::AssetManager);
  hit_ = false;
  // The output is preset to 9 again, so the last check proves that a miss leaves the caller's
  // value untouched instead of storing 0.
  stf32(kOut, 9.0f);
  call_std(Segment_CastForDistance, 1.0f, 2.0f, 3.0f, 1.0f, 3.0f, 0.0f, 4.0f, 0.0f, kOut);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(kOut), 9.0f);
}

TEST_F(SegmentCastTest, SegmentCastKeepsTheLengthUntilTheDistanceIsStored) {
  // The squared length of the delta, its root and the product with the fraction stay on the x87
  // stack; only the distance is stored. Worked out in python with each square, sum, root and
  // product rounded to 53 or 24 bits; rounding the squared length or the root to a float at
  // 0x037F gives the 0x007F distance.
  fake(guest_addr::Segment_Set, "Segment_Set").pops(24);
  fake_query(0x1.7c5138p-3f);
  // The two expected patterns differ in the last bit alone, so the result is compared as an
  // integer. The control word 0x007F selects 24-bit rounding for the x87 steps, while 0x037F keeps
  // them wider until the store.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F307BA3u}, {0x007F, 0x3F307BA2u}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_std(Segment_CastForDistance, 1.0f, 2.0f, 3.0f, 1.0f, 0x1.634e3cp+1f, 0x1.f5b172p-2f,
                       -0x1.35396cp+1f, 0.0f, kOut),
              36);
    EXPECT_EQ(ld32(kOut), want) << std::hex << cw;
  }
}

// --- fall step ---

class FallTest : public MotionTest {
 protected:
  FakeGuestFunction* cast_ = nullptr;
  bool hit_ = false;
  float dist_ = 0.0f;
  void SetUp() override {
    MotionTest::SetUp();
    // At entry the return address is at ESP and the arguments start at ESP + 4, so + 32 reaches
    // the ninth one, the address for the distance. Like the real function, the fake stores nothing
    // there on a miss.
    cast_ = &fake(guest_addr::Segment_CastForDistance, "Cast").pops(36).does([this](GuestContext& g, const FakeCall& k) {
      if (hit_) stf32(ld32(k.esp + 4 + 32), dist_);
      g.g_eax = hit_ ? 1 : 0;
    });
    put_floats(kPos, {0, 10, 0, 1});
    put_floats(kPiece + 80, {4, 2, 0, 1});  // goal
    put_floats(kPiece + 112, {0.5f, 0.25f, 2.0f, 1.0f});  // vx, vz, factor, vy
    // This amount is taken off the vertical speed per step, and the next field limits how fast the
    // piece may fall.
    stf32(kPiece + 148, 3.0f);
    stf32(kPiece + 152, 1.5f);
    st8(kPiece + 142, 0);
    st8(kPiece + 143, 0);
    st32(kFlags, 0);
  }
};

// The height moves by the speed from before the step, 10 + 4 = 14, and the speed drops afterwards,
// 4 - 3 = 1. Since the new speed is still positive, the falling bit at +143 stays clear.
TEST_F(FallTest, RisingPieceMovesOnly) {
  stf32(kPiece + 124, 4.0f);
  EXPECT_EQ(call_this(Piece_FallStep, kPiece, kPos, kFlags), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{0.5f, 14, 0.25f, 1}));
  EXPECT_EQ(ldf32(kPiece + 124), 1.0f);
  EXPECT_EQ(ld8(kPiece + 143), 0u);
}

TEST_F(FallTest, FallingPieceClampsItsSpeedAndReachesTheGoal) {
  // vy 1 - 3 = -2, clamped to -1.5; y 10 + 1 = 11 above the goal.
  EXPECT_EQ(call_this(Piece_FallStep, kPiece, kPos, kFlags), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(kPiece + 124), -1.5f);
  EXPECT_EQ(ld8(kPiece + 143), 1u);
  EXPECT_EQ(floats_at(kPos, 3), (std::vector<float>{0.5f, 11, 0.25f}));
  put_floats(kPos, {0, 3.5f, 0, 1});  // 3.5 - 1.5 = 2: at the goal height
  // The bit is cleared by hand to show that the arriving step returns before it would be set
  // again. Arrival also leaves x and z alone: they stay 0 although vx and vz are not zero.
  st8(kPiece + 143, 0);
  call_this(Piece_FallStep, kPiece, kPos, kFlags);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(floats_at(kPos, 3), (std::vector<float>{0, 2, 0}));
  EXPECT_EQ(ld8(kPiece + 143), 0u);
  // With bits 0x08 and 0x10 of +142 clear, neither the probe nor the slide casts a segment.
  EXPECT_TRUE(cast_->calls().empty());
}

TEST_F(FallTest, ProbeRunsOnceAndStartsTheSlideOnAHit) {
  // Bit 0x08 requests one probe from the moved height towards the goal. A hit turns on the slide
  // bit 0x10 within the same step, which is why a single call produces two casts.
  st8(kPiece + 142, 0x08);
  hit_ = true;
  dist_ = 1.0f;
  call_this(Piece_FallStep, kPiece, kPos, kFlags);
  ASSERT_EQ(cast_->calls().size(), 2u);  // the probe, then the slide
  const FakeCall& probe = cast_->call(0);
  EXPECT_EQ(probe.arg_f32(1), 11.0f);
  EXPECT_EQ(probe.arg_f32(4), 4.0f);             // goal x - x
  EXPECT_EQ(probe.arg_f32(5), 2.55f - 11.0f);    // lifted goal y - y
  // The goal height is lifted by 0.55 for the probe and lowered again, with a float store between.
  // The expected value repeats both roundings because the round trip need not give exactly 2.
  EXPECT_EQ(ldf32(kPiece + 84), static_cast<float>(2.0f + 0.55f) - 0.55f);
  EXPECT_EQ(ld8(kPiece + 142) & 0x08, 0);
  // Velocity scaled by 1/2, then the slide hit: reversed and scaled by the grown factor.
  EXPECT_EQ(ld32(kFlags), 4u);
  EXPECT_EQ(ld8(kPiece + 142) & 0x10, 0);
  EXPECT_EQ(ldf32(kPiece + 120), 2.5f);
  // The probe hit halves vx from 0.5 to 0.25. The slide hit then reverses it and multiplies by the
  // factor already grown from 2 to 2.5, giving -0.625.
  EXPECT_EQ(ldf32(kPiece + 112), -0.25f * 2.5f);
}

TEST_F(FallTest, SlideCastsWithTheOldFactorAndMovesWithTheNewOne) {
  st8(kPiece + 142, 0x10);
  stf32(kPiece + 124, 4.0f);
  call_this(Piece_FallStep, kPiece, kPos, kFlags);
  ASSERT_EQ(cast_->calls().size(), 1u);
  EXPECT_EQ(cast_->call(0).arg_f32(4), 1.0f);   // 2 x 0.5
  EXPECT_EQ(cast_->call(0).arg_f32(6), 0.5f);   // 2 x 0.25
  EXPECT_EQ(ldf32(kPiece + 120), 2.5f);
  // The move uses the grown factor: x is 2.5 x 0.5 = 1.25 and z is 2.5 x 0.25 = 0.625, further
  // than the cast checked. The height still moves by the old speed, 10 + 4.
  EXPECT_EQ(floats_at(kPos, 3), (std::vector<float>{1.25f, 14, 0.625f}));
  EXPECT_EQ(ld32(kFlags), 0u);
}

TEST_F(FallTest, SlideHitRealignsTheGoalBeyondThePosition) {
  st32(kItem + 32, 0x02000027);  // grows by the other constant
  st8(kPiece + 142, 0x10);
  stf32(kPiece + 124, 4.0f);
  put_floats(kPiece + 80, {4, 2, 6, 7});
  hit_ = true;
  dist_ = 2.0f;
  std::vector<float> point;
  auto& ground = fake(guest_addr::FindGroundBelowPoint, "Ground").does([&](GuestContext&, const FakeCall& k) {
    point = {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3)};
  });
  call_this(Piece_FallStep, kPiece, kPos, kFlags);
  EXPECT_EQ(ldf32(kPiece + 120), 2.25f);
  // x 0 + 0.5 x 2 = 1, z 0 + 0.25 x 2 = 0.5.
  EXPECT_EQ(point, (std::vector<float>{2 - 4, 14, 1 - 6, 7}));
  EXPECT_EQ(ground.call(0).args[4], kPiece + 80);
  EXPECT_EQ(ground.call(0).arg_f32(5), 0.05f);
  EXPECT_EQ(ldf32(kPiece + 112), -0.5f * 2.25f);
  EXPECT_EQ(ldf32(kPiece + 116), -0.25f * 2.25f);
  EXPECT_EQ(ld32(kFlags), 4u);
}

// --- taker choice ---

class TakerTest : public MotionTest {
 protected:
  constexpr static uint32_t kLinked = 0x590000;
  constexpr static uint32_t kLinkedScene = 0x5A0000;
  void SetUp() override {
    MotionTest::SetUp();
    const uint32_t pool = guest_data::RecordPool;
    // The first value is the character's normal reach and the second the forced one; the pair at
    // +9644 belongs to the linked object. With the piece 3 away, the default character margin is 5
    // - 3 = 2.
    put_floats(pool + 9612, {5, 8});
    put_floats(pool + 9628, {0, 0, 0, 1});
    put_floats(pool + 9644, {4, 6});
    put_floats(kPiece + 64, {3, 0, 0, 1});  // 3 from the character
    st8(kPiece + 137, 0);
    st8(kPiece + 138, 4);
    st8(kPiece + 142, 0);
    st8(kPiece + 143, 0);
    st32(kLinked + 4, kLinkedScene);
  }
  void linked_at(double distance, uint32_t mode = 0) {
    st32(guest_data::CurrentThirteenModeObject, kLinked);
    st32(kLinked + 1188, mode);
    // The distance to the linked object comes back on the x87 stack from this fake, so its value
    // is free of the positions in memory. The character's distance is computed from the stored
    // vectors instead.
    fake(guest_addr::Distance3D, "Distance3D").returns_st0(distance);
  }
};

// A margin is the reach minus the distance, and a negative one means out of reach. When both are
// in reach the smaller margin wins, and a tie goes to the linked object.
TEST_F(TakerTest, DeeperMarginLoses) {
  struct Case {
    float char_reach;
    double linked_distance;
    uint8_t want;
  } cases[] = {
      {4, 1, 1},   // mC 1, mL 3: the character
      {6, 3, 2},   // mC 3, mL 1: the linked object
      {5, 2, 2},   // equal margins: the linked object
      {2, 1, 2},   // only the linked object is in reach
      {5, 9, 1},   // only the character
  };
  for (const Case& k : cases) {
    stf32(guest_data::RecordPool + 9612, k.char_reach);
    linked_at(k.linked_distance);
    // The taker is cleared for each case, because a piece out of reach of both would otherwise
    // report the result of the case before.
    st8(kPiece + 137, 0);
    EXPECT_EQ(call_this(Piece_ChooseTaker, kPiece, 0u), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.char_reach << " " << k.linked_distance;
  }
}

TEST_F(TakerTest, OutOfReachKeepsTheEarlierTaker) {
  stf32(guest_data::RecordPool + 9612, 1.0f);
  st32(guest_data::CurrentThirteenModeObject, 0);  // margin -1
  st8(kPiece + 137, 2);
  call_this(Piece_ChooseTaker, kPiece, 0u);
  EXPECT_EQ(c.g_eax, 2u);
  // At distance 1 the linked margin would be 4 - 1 = 3, so the mode alone keeps the object from
  // taking the piece.
  linked_at(1.0, 7);  // mode 7: absent
  st8(kPiece + 137, 0);
  call_this(Piece_ChooseTaker, kPiece, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TakerTest, MovingPiecesAreOnlyTakenAtOnceOrWhenForced) {
  st8(kPiece + 138, 2);
  st32(guest_data::CurrentThirteenModeObject, 0);
  call_this(Piece_ChooseTaker, kPiece, 1u);  // forced without flag 0x20: not looked at
  EXPECT_EQ(c.g_eax, 0u);
  st8(kPiece + 142, 0x80);
  st8(kPiece + 143, 0x01);
  call_this(Piece_ChooseTaker, kPiece, 0u);  // immediate
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(kPiece + 138), 4u);
  // Forced with flag 0x20: the forced reach 8 takes the piece at 3 and it comes to rest.
  st8(kPiece + 137, 0);
  st8(kPiece + 138, 2);
  st8(kPiece + 142, 0x20);
  st8(kPiece + 143, 0);
  // With a normal reach of 1 the margin would be 1 - 3 = -2, so success here can come from the
  // forced reach alone: 8 - 3 = 5.
  stf32(guest_data::RecordPool + 9612, 1.0f);
  call_this(Piece_ChooseTaker, kPiece, 1u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(kPiece + 138), 4u);
}

// --- item updates and credit ---

TEST_F(MotionTest, FinishGrowRestoresTheMainScale) {
  // Item and marker start with the same half scale. The item goes back to full size and loses bit
  // 0x02 of +124, while the marker loses that bit but keeps its scale.
  st32(kPiece + 12, kMarker);
  put_floats(kItem + 232, {0.5f, 0.5f, 0.5f, 0.5f});
  put_floats(kMarker + 232, {0.5f, 0.5f, 0.5f, 0.5f});
  st8(kItem + 124, 0x13);
  st8(kItem + 126, 1);
  st8(kMarker + 124, 0x02);
  EXPECT_EQ(call_this(Piece_FinishGrow, kPiece), 0);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(ld8(kItem + 124), 0x11u);
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(ld8(kMarker + 124), 0u);
  EXPECT_EQ(floats_at(kMarker + 232, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(MotionTest, ShrinkBelowTheLimitAndMoveTheMarker) {
  stf32(guest_data::RecordPoolShrinkDistance, 4.0f);
  stf32(guest_data::Float_308ED0, 2.0f);
  st32(kPiece + 12, kMarker);
  stf32(kPiece + 132, 7.0f);
  put_floats(kPos, {1, 2, 3, 4});
  put_floats(kItem + 232, {9, 9, 9, 9});
  st8(kPiece + 137, 1);
  // Taker 1 uses the pool's limit of 4, so distance 1 scales the item to 1 / 4. The marker takes
  // x, z and w from the position passed in, but its height from +132 of the piece.
  EXPECT_EQ(call_this(Piece_ShrinkAndMoveMarker, kPiece, 1.0f, kPos), 8);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{0.25f, 0.25f, 0.25f, 0}));
  EXPECT_EQ(floats_at(kMarker + 200, 4), (std::vector<float>{1, 7, 3, 4}));
  st8(kPiece + 137, 2);  // the constant limit 2: at the limit nothing shrinks
  put_floats(kItem + 232, {9, 9, 9, 9});
  call_this(Piece_ShrinkAndMoveMarker, kPiece, 2.0f, kPos);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{9, 9, 9, 9}));
  call_this(Piece_ShrinkAndMoveMarker, kPiece, 0.0f, kPos);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(MotionTest, MarkerHeightNeedsAMarker) {
  stf32(kPiece + 132, 1.0f);
  st32(kPiece + 12, 0);
  EXPECT_EQ(call_this(Piece_SetMarkerHeight, kPiece, 5.0f), 4);
  // Without a marker the call returns before it stores the height, so the old value 1 survives.
  EXPECT_EQ(ldf32(kPiece + 132), 1.0f);
  st32(kPiece + 12, kMarker);
  put_floats(kPiece + 64, {1, 2, 3, 4});
  call_this(Piece_SetMarkerHeight, kPiece, 5.0f);
  EXPECT_EQ(ldf32(kPiece + 132), 5.0f);
  EXPECT_EQ(floats_at(kMarker + 200, 4), (std::vector<float>{1, 5, 3, 4}));
}

TEST_F(MotionTest, CreditAddsTheKindsValue) {
  const uint32_t table = guest_data::Piece_CreditValue_JumpTable;
  // The guest function jumps through this table, indexed by the kind minus 0x02000027, so the
  // table must be filled before the first call. The kinds just below and above the four entries
  // give 0.
  put_words(table, {guest_addr::Piece_CreditValue + 0x1A, guest_addr::Piece_CreditValue + 0x21,
                    guest_addr::Piece_CreditValue + 0x28, guest_addr::Piece_CreditValue + 0x2F});
  struct Case {
    uint32_t kind;
    uint32_t bits;
    uint32_t value;
  } cases[] = {{0x02000027, 0, 1},     {0x02000028, 0, 5},   {0x02000029, 0, 25}, {0x0200002A, 0, 100},
               {0x02000029, 0x200, 50}, {0x02000026, 0x200, 0}, {0x0200002B, 0, 0}};
  for (const Case& k : cases) {
    // Both counters are reset for each case, since one call adds its value to the two of them. Bit
    // 0x200 doubles the credit: 25 becomes 50.
    put_words(guest_data::GameProgressRecord + 8, {10, 20});
    st32(guest_data::ProgressDerivedBits, k.bits);
    st32(kItem + 32, k.kind);
    EXPECT_EQ(call_this(Piece_CreditValue, kPiece), 0);
    EXPECT_EQ(c.g_eax, k.value);
    EXPECT_EQ(ld32(guest_data::GameProgressRecord + 8), 10 + k.value);
    EXPECT_EQ(ld32(guest_data::GameProgressRecord + 12), 20 + k.value);
  }
}

}  // namespace piece_motion_test
