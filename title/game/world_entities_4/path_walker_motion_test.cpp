/*
 * Runs the PathWalker methods on hand-built guest memory, while fakes stand in for the functions
 * they call, record the arguments and give fixed answers. The base fixture links walker, scene,
 * path set, follower, item and point table by raw addresses; the derived fixtures add the probe,
 * distance and vtable fakes that turning and jumping need. A test writes fields at plain offsets,
 * calls a method, then checks the fields, the recorded calls and the boolean left in al. Fields
 * and recorded calls carry over from one call to the next inside a test, so the order of the steps
 * matters.
 */
#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace path_walker_motion_test {

// The blocks lie 0x10000 bytes apart, so field offsets as large as 2028 stay inside their own
// block and a write to one object can't spill into the next.
constexpr uint32_t kWalker = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kSet = 0x620000;
constexpr uint32_t kFollower = 0x630000;
constexpr uint32_t kItem = 0x640000;
constexpr uint32_t kAsset = 0x650000;
constexpr uint32_t kNode = 0x660000;
constexpr uint32_t kChar = 0x670000;
constexpr uint32_t kCharScene = 0x680000;
constexpr uint32_t kFollowerVt = 0x690000;

// A free function, so that fakes whose lambdas capture nothing can fill guest memory; the
// fixture's put_floats needs a captured this. The index steps by one float, 4 bytes, per value.
void put_floats_at(uint32_t addr, std::initializer_list<float> v) {
  uint32_t i = 0;
  for (float f : v) stf32(addr + 4 * i++, f);
}

// The pointer chain every test here starts from. Methods under test reach the follower through
// walker +1020 and set +24, and the points through follower +4 and item +8, so a test that changes
// one of these links changes what all of them see.
class WalkerMotionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatPi, static_cast<float>(std::numbers::pi));
    stf32(guest_data::Float_32B464, 1.0f);
    // Word 1 lands at +4 and holds the scene object, word 4 lands at +16 and holds the node whose
    // flags FollowPath reads at +36.
    put_words(kWalker, {0, kScene, 0, 0, kNode});
    st32(kWalker + 1020, kSet);
    st32(kSet + 24, kFollower);
    st32(kFollower + 4, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset + 76, 4);  // points from kAsset + 80
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  }
  // Points are 40 bytes each and start at +80 of the asset: point(2) is kAsset + 160. There are 4,
  // so i runs from 0 to 3.
  uint32_t point(uint32_t i) { return kAsset + 80 + 40 * i; }
};

TEST_F(WalkerMotionTest, FollowPathCopiesTheFollower) {
  auto& adv = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  put_floats(kFollower + 8, {1, 2, 3, 4});
  stf32(kFollower + 28, 0.5f);
  put_floats(kScene + 200, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PathWalker_FollowPath, kWalker, 2.5f), 4);
  EXPECT_EQ(adv.call(0).ecx, kFollower);
  EXPECT_EQ(adv.call(0).arg_f32(0), 2.5f);
  EXPECT_EQ(adv.call(0).args[1], 1u);
  // The scene started as all nines: x and z come from the follower, while y and w keep their 9.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 9, 3, 9}));
  EXPECT_EQ(ldf32(kScene + 220), 0.5f);
  // With 0x8000 set in the node's word the height is copied as well, so the scene's y goes from 9
  // to the follower's 2.
  st32(kNode + 36, 0x8000);
  call_this(PathWalker_FollowPath, kWalker, 1.0f);
  EXPECT_EQ(ldf32(kScene + 204), 2.0f);
  // By animation: the absolute z offset.
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0] + 8, -0.75f);
  });
  call_this(PathWalker_FollowPathByAnimation, kWalker);
  // The model offset has z = -0.75; its absolute value is stored at +1220 and the same 0.75 is the
  // step handed to Advance.
  EXPECT_EQ(ldf32(kWalker + 1220), 0.75f);
  EXPECT_EQ(adv.calls().back().arg_f32(0), 0.75f);
}

// Places the walker at the origin with one path point 10 units ahead on z and one 10 units behind,
// so a test picks the outcome just by moving the character along z.
class TurnTest : public WalkerMotionTest {
 protected:
  FakeGuestFunction* probe_ = nullptr;
  FakeGuestFunction* flat_ = nullptr;
  void SetUp() override {
    WalkerMotionTest::SetUp();
    probe_ = &fake(guest_addr::PathFollower_ProbeAheadBehind, "Probe").pops(4).does([this](GuestContext&, const FakeCall& k) {
      // The caller has to fill this byte of the probe block before the call, so it is checked
      // here, at call time, and not afterwards.
      EXPECT_EQ(ld8(k.args[0] + 44), 3u);
      // The block takes the point ahead at +0, the point behind at +16 and a heading at +36, which
      // is the value a turn back stores in the walker.
      put_floats(k.args[0], {0, 0, 10, 1, 0, 0, -10, 1});
      stf32(k.args[0] + 36, 3.0f);
    });
    flat_ = &fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").returns_st0(5.0);
    // Passing the angle through unchanged keeps the facing sums in the tests equal to the plain
    // arithmetic.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    put_floats(kScene + 200, {0, 0, 0, 1});
  }
};

TEST_F(TurnTest, SkippedChecksCompareTheProbePoints) {
  // At z = 8 the character is 2 from the point ahead and 18 from the one behind, so the walker
  // should turn back. The nonzero argument skips range and facing, which is why the flat distance
  // is not asked for.
  put_floats(kCharScene + 200, {0, 0, 8, 1});  // the point ahead is nearer
  EXPECT_EQ(call_this(PathWalker_ShouldTurnBack, kWalker, 0x101u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ldf32(kWalker + 1228), 3.0f);
  EXPECT_TRUE(flat_->calls().empty());
  put_floats(kCharScene + 200, {0, 0, 0, 1});  // equal: false, heading kept
  // The 7.0 is a marker: it proves that a false answer leaves the stored heading alone. Both
  // points are 10 away here, and a tie counts as no turn.
  stf32(kWalker + 1228, 7.0f);
  call_this(PathWalker_ShouldTurnBack, kWalker, 1u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kWalker + 1228), 7.0f);
}

TEST_F(TurnTest, RangeAndFacingGateTheProbe) {
  put_floats(kCharScene + 200, {0, 0, 8, 1});
  stf32(kScene + 220, 0.0f);  // the character at atan2(0, 8) + pi - 0 = pi: not within 1.0
  flat_->returns_st0(49.0);
  call_this(PathWalker_ShouldTurnBack, kWalker, 0u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(probe_->calls().empty());
  // Now both gates open: 60 is below the range of 81, and with the yaw at pi the facing sum is 0 +
  // pi - pi = 0, within 1.0. The single recorded probe belongs to this call, since the one before
  // stopped at the gates.
  st32(kChar + 2028, 17);  // range 81
  flat_->returns_st0(60.0);
  stf32(kScene + 220, static_cast<float>(std::numbers::pi));
  call_this(PathWalker_ShouldTurnBack, kWalker, 0u);
  EXPECT_EQ(probe_->calls().size(), 1u);
  EXPECT_EQ(c.al(), 1);
}

// The answer in al is the reverse of ShouldTurnBack: 0 means the walker has to turn and was not
// moved, 1 means it took its step along the path at the speed kept in +1220.
TEST_F(TurnTest, StepOrTurn) {
  auto& move = fake(guest_addr::PathRecordSet_AdvanceObject, "Move").pops(8);
  put_floats(kCharScene + 200, {0, 0, 8, 1});
  call_this(PathWalker_StepOrTurn, kWalker, 1u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(move.calls().empty());
  put_floats(kCharScene + 200, {0, 0, -8, 1});
  stf32(kWalker + 1220, 0.25f);
  call_this(PathWalker_StepOrTurn, kWalker, 1u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(move.call(0).ecx, kSet);
  EXPECT_EQ(move.call(0).args[0], kScene);
  EXPECT_EQ(move.call(0).arg_f32(1), 0.25f);
}

TEST_F(WalkerMotionTest, StartOnPath) {
  constexpr uint32_t kLinked = 0x6A0000;
  st32(kScene + 328, kLinked);
  // Bits 0 and 1 are both set so that the check for 0x02 shows that bit 0 is cleared and bit 1
  // survives.
  st8(kLinked + 8, 0x03);
  stf32(kLinked + 128, 1.5f);
  st32(kWalker + 1236, 0x77);
  fake(guest_addr::GameObject_CreateLinkedObject, "Linked").pops(8).returns(2);
  fake(guest_addr::GameObject_ShrinkScale, "Shrink");
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  fake(guest_addr::GameObject_UnhighlightAttachment, "Clear");
  fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  auto& state5 = fake(guest_addr::PathWalker_EnterState5, "State5");
  auto& place = fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
  put_floats(kScene + 200, {1, 2, 3, 4});
  call_this(PathWalker_StartOnPath, kWalker);
  EXPECT_EQ(ld8(kLinked + 8), 0x02u);
  EXPECT_EQ(ldf32(kLinked + 128), 3.0f);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).args[0], 0x200001u);
  EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure.call(0).args[3], 0x0100000Du);
  EXPECT_EQ(ld32(kWalker + 952) & 2, 2u);
  EXPECT_EQ(ldf32(kWalker + 1212), 1.05f);
  EXPECT_EQ(state5.calls().size(), 1u);
  EXPECT_EQ(place.call(0).ecx, kFollower);
  // The scene position goes by value as the first four arguments, so index 1 is y = 2, and the
  // scene itself follows as the fifth.
  EXPECT_EQ(place.call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(place.call(0).args[4], kScene);
  EXPECT_EQ(call_log().front(), "Linked");
  EXPECT_EQ(call_log().back(), "Place");
}

// Gives every jump test four points on a line, (i, 0, 10i), a follower that can hand them out, and
// a distance of 0.5 against a speed of 1.0, which is close enough to jump. Tests then mark points
// through the byte at +28.
class JumpTest : public WalkerMotionTest {
 protected:
  FakeGuestFunction* anim_ = nullptr;
  void SetUp() override {
    WalkerMotionTest::SetUp();
    fake(guest_addr::PathFollower_NextIndex, "Next").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] + 1;
    });
    fake(guest_addr::PathFollower_DistanceToPoint, "DistTo").pops(4).returns_st0(0.5);
    // The follower's virtual slot 1 copies out the 16 bytes of a point by index, so heights that a
    // test changes later are seen on the next call.
    put_vtable(kFollowerVt, {0, 0x691000});
    put_object(kFollower, kFollowerVt);
    fake(0x691000, "GetPoint").pops(8).does([this](GuestContext&, const FakeCall& k) {
      guest_copy(k.args[0], point(k.args[1]), 16);
    });
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    fake(guest_addr::GameObject_HighlightAttachment, "Highlight");
    stf32(kWalker + 1220, 1.0f);
    for (uint32_t i = 0; i < 4; ++i) put_floats(point(i), {float(i), 0, float(10 * i), 0});
  }
};

TEST_F(JumpTest, PairChoiceAndKinds) {
  // Point 0 unmarked, 1 and 2 marked: the pair (1, 2).
  st8(point(1) + 28, 1);
  st8(point(2) + 28, 1);
  struct Case {
    float dy;
    uint32_t kind;
  } cases[] = {{-1.0f, 1}, {0.5f, 2}, {1.0f, 3}};
  for (const Case& k : cases) {
    stf32(point(2) + 4, k.dy);
    // The index goes back to 0 each round, so each height is tried on the same pair. A drop of 1
    // gives kind 1, a rise of 0.5 kind 2 and a rise of 1 kind 3.
    st32(kFollower + 52, 0);
    EXPECT_EQ(call_this(PathWalker_TryStartJump, kWalker, 0u), 4);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(ld32(kWalker + 1196), k.kind);
    EXPECT_EQ(ld32(kWalker + 1192), 2u);
    EXPECT_EQ(ld32(kWalker + 956), 4u);
  }
  EXPECT_EQ(anim_->calls()[0].args[0], 0x09000088u);
  EXPECT_EQ(anim_->calls()[1].args[0], 0x090000DBu);
  EXPECT_EQ(anim_->calls()[2].args[0], 0x09000089u);
  EXPECT_EQ(ld16(kWalker + 1248), 6u);
  EXPECT_EQ(ld32(kWalker + 952) & 0x10, 0x10u);
  // Heading from A (1, 10) to B (2, 20): atan2(-1, -10).
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(std::atan2(-1.0, -10.0)));
}

TEST_F(JumpTest, NoPairOrTooFar) {
  st8(point(0) + 28, 1);
  // A marked current point needs its direct neighbour marked too; a mark two points on does not
  // make a pair.
  st8(point(2) + 28, 1);  // 0 marked, 1 not: no jump
  st32(kFollower + 52, 0);
  call_this(PathWalker_TryStartJump, kWalker, 0u);
  EXPECT_EQ(c.al(), 0);
  st8(point(1) + 28, 1);
  fake(guest_addr::PathFollower_DistanceToPoint, "DistTo").pops(4).returns_st0(1.0);  // not below the speed
  call_this(PathWalker_TryStartJump, kWalker, 1u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(anim_->calls().empty());
}

TEST_F(JumpTest, EnterState4Table) {
  constexpr uint32_t kLinked = 0x6A0000;
  st32(kScene + 328, kLinked);
  st32(kLinked + 124, 9);
  call_this(PathWalker_EnterState4, kWalker, 3u, 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000DAu);
  EXPECT_EQ(ld16(kWalker + 1248), 8u);
  EXPECT_EQ(ld8(kLinked + 8), 1u);
  EXPECT_EQ(ld32(kLinked + 124), 0u);
  // The first argument picks the state to resume, 6 for zero and 8 for the 3 above. Kind 7 gets
  // the same animation as kind 3 did in the pair test.
  call_this(PathWalker_EnterState4, kWalker, 0u, 7u);
  EXPECT_EQ(anim_->call(1).args[0], 0x09000089u);
  EXPECT_EQ(ld16(kWalker + 1248), 6u);
}

TEST_F(JumpTest, PrepareJumpStopsShortOfTheLandingPoint) {
  constexpr uint32_t kVt = 0x6B0000;
  put_object(kWalker, kVt);
  std::vector<int> slots;
  // Each slot has its own fake, so the recorded list shows which three parameters were asked for
  // and in what order. Any other slot answers 9.0, which would spoil the numbers below.
  for (int s = 121; s <= 138; ++s) {
    uint32_t fn = 0x6B1000 + 16 * s;
    st32(kVt + 4 * s, fn);
    fake(fn, "Param").does([s, &slots](GuestContext& g, const FakeCall&) {
      slots.push_back(s);
      g.fpush(s == 127 ? 2.0 : s == 128 ? 4.0 : s == 129 ? 1.0 : 9.0);
    });
  }
  put_floats(kScene + 200, {0, 1, 0, 1});
  // From (0, 1, 0) to (3, 5, 4) the flat distance is 5 and the rise 4. The third parameter, 1, is
  // taken off the distance: q = 5 - 1 = 4, r = 4 / 5.
  put_floats(point(3), {3, 5, 4});
  st32(kWalker + 1192, 3);
  st32(kWalker + 1196, 3);
  st16(kWalker + 1248, 6);
  call_this(PathWalker_PrepareJump, kWalker);
  EXPECT_EQ(slots, (std::vector<int>{127, 128, 129}));
  // hd = 5, q = 4, r = 0.8: target (2.4, 5, 3.2, 0); scales |4 / 2| and |4 / 4|.
  std::vector<float> t = floats_at(kWalker + 1168, 4);
  EXPECT_FLOAT_EQ(t[0], 2.4f);
  EXPECT_EQ(t[1], 5.0f);
  EXPECT_FLOAT_EQ(t[2], 3.2f);
  EXPECT_EQ(t[3], 0.0f);
  EXPECT_EQ(floats_at(kWalker + 1184, 2), (std::vector<float>{2.0f, 1.0f}));
}

// The landing target and scales bit for bit: from (0.3, 1.1, -0.7, 1) to the point
// (2.9, 5.3, 4.1) with the parameters 1.7, 2.3 and 0.9 answered as doubles. q is stored as a
// float, the horizontal distance and r stay on the x87 stack. Worked out with exact fractions,
// each step rounded to 53 or 24 bits and the stores to float.
TEST_F(JumpTest, PrepareJumpBitExact) {
  constexpr uint32_t kVt = 0x6B0000;
  put_object(kWalker, kVt);
  for (int s = 121; s <= 138; ++s) {
    uint32_t fn = 0x6B1000 + 16 * s;
    st32(kVt + 4 * s, fn);
    fake(fn, "Param").does([s](GuestContext& g, const FakeCall&) { g.fpush(s == 127 ? 1.7 : s == 128 ? 2.3 : 0.9); });
  }
  put_floats(point(3), {2.9f, 5.3f, 4.1f});
  st32(kWalker + 1192, 3);
  st32(kWalker + 1196, 3);
  st16(kWalker + 1248, 6);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // target x, y, z, w, then the two scales
  };
  const Case cases[] = {
      {0x037F, {0x401E2A86u, 0x40A9999Au, 0x4053C0B6u, 0u, 0x401E1E1Fu, 0x3FFDB6FCu}},
      {0x007F, {0x401E2A85u, 0x40A9999Au, 0x4053C0B5u, 0u, 0x401E1E1Fu, 0x3FFDB6FAu}},
  };
  for (const Case& k : cases) {
    // The precision bits of 0x007F are zero, which selects 24-bit rounding on the x87. The shorter
    // steps lower x, z and the second scale in their last bits, while y and the first scale stay
    // the same.
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.3f, 1.1f, -0.7f, 1.0f});
    call_this(PathWalker_PrepareJump, kWalker);
    std::vector<uint32_t> got;
    for (float f : floats_at(kWalker + 1168, 6)) got.push_back(bits(f));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(JumpTest, ApplyJumpMotionScalesAndTurns) {
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[0], {1, 2, 3, 4});
  });
  auto& rot = fake(guest_addr::BuildRotationMatrix, "Rot").pops(8);
  auto& xf = fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12);
  std::vector<float> moved;
  auto& tr = fake(guest_addr::SceneObject_Translate, "Translate").pops(4);
  put_floats(kWalker + 1184, {2.0f, 3.0f});
  xf.does([&](GuestContext&, const FakeCall& k) {
    // The vector is read while the call is running, because it may lie in guest stack space that
    // is reused after the method returns.
    moved = floats_at(k.args[1], 4);
    guest_copy(k.args[0], k.args[1], 16);
  });
  call_this(PathWalker_ApplyJumpMotion, kWalker);
  // The scales 2 and 3 act on y and z: (1, 2, 3, 4) becomes (1, 2 * 2, 3 * 3, 4), before the
  // rotation is applied.
  EXPECT_EQ(moved, (std::vector<float>{1, 4, 9, 4}));
  EXPECT_EQ(rot.call(0).args[0], kScene + 216);
  EXPECT_EQ(rot.call(0).args[1], 4u);
  EXPECT_EQ(xf.call(0).args[2], rot.call(0).ecx);
  EXPECT_EQ(tr.call(0).ecx, kScene);
  EXPECT_EQ(tr.call(0).args[0], xf.call(0).args[0]);
}

}  // namespace path_walker_motion_test
