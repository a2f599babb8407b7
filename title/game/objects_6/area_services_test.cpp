/*
 * Tests the functions of area_services.cpp one at a time on a hand-built object in guest memory,
 * with their callees replaced by fakes. A test writes fields at raw offsets, calls a function
 * through call_this, and then checks three things: the argument bytes it removed, its answer in
 * AL, EAX or ST0, and the memory and fake arguments it left behind. AreaServicesTest supplies the
 * shared constants, PathTest adds a path follower with a small entry table, and ClampTest adds a
 * home point with radius 5. Some cases run under two x87 control words, because the results depend
 * on the rounding of each step down to the last bit.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace area_services_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;
using objects6_fixture::put_floats_at;

constexpr uint32_t kArea = 0x560000;
constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kCharScene = 0x571000;
constexpr uint32_t kNode = 0x572000;
constexpr uint32_t kF = 0x580000;        // path follower
// The follower's method table. GameObjectP_AlignPathDirection calls its entry 1, so the tests fill
// the word at +4.
constexpr uint32_t kFVt = 0x581000;
// The link between a reference and its asset: the follower or the waypoint reference points here
// from its +4, and the word at +8 here points to kAsset.
constexpr uint32_t kItem = 0x582000;
constexpr uint32_t kAsset = 0x583000;

class AreaServicesTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    put_floats(guest_data::NormaliseMinLength_2F03A0, {0.001f});
    // Writes the identity matrix to the address in ECX (elements 0, 5, 10 and 15 are 1), so a
    // vector turned by it keeps its values and the expected positions can be worked out by hand.
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([](GuestContext& g, const FakeCall&) {
      for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    });
  }
  FakeGuestFunction* matrix_;
};

TEST_F(AreaServicesTest, PositionInAreaByRecordOrLocationCode) {
  // 0x40 is a true answer other than 1; the function must turn it into exactly 1.
  auto& test = fake(guest_addr::PointListAsset_TestPosition, "Test").pops(4).returns(0x40);
  st32(kObj + 1176, kArea);
  st32(guest_data::ActiveCharacter, kChar);
  EXPECT_EQ(call_this(GameObject_TestPositionInArea, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(test.call(0).ecx, kArea);
  // The position is passed by value and handed on by address, so its z is read at +8 from that
  // address.
  EXPECT_EQ(ldf32(test.call(0).args[0] + 8), 3.0f);
  // Only the low byte of the answer counts: 0x100 has AL = 0 and means outside.
  test.returns(0x100);
  call_this(GameObject_TestPositionInArea, kObj, 1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(c.al(), 0u);
  st32(kObj + 1176, 0);
  struct Case {
    uint32_t ch, scene, node;
    uint16_t word;
    uint8_t code;
    uint32_t answer;
  };
  // Without an area record the location codes decide. No character or no scene object gives 0.
  // Without a node the character's code must be 0xFF, so 0xFFFF passes and 0x0003 fails. With a
  // node the codes must match, and only the low byte of the word is read: 0x0103 matches 3 but not
  // 4.
  for (const Case& k : {Case{0, 0, 0, 0xFFFF, 0, 0}, Case{kChar, 0, 0, 0xFFFF, 0, 0}, Case{kChar, kCharScene, 0, 0xFFFF, 0, 1},
                        Case{kChar, kCharScene, 0, 0x0003, 0, 0}, Case{kChar, kCharScene, kNode, 0x0103, 3, 1},
                        Case{kChar, kCharScene, kNode, 0x0103, 4, 0}}) {
    st32(guest_data::ActiveCharacter, k.ch);
    st32(kChar + 4, k.scene);
    st16(kCharScene + 340, k.word);
    st32(kObj + 16, k.node);
    st8(kNode + 148, k.code);
    call_this(GameObject_TestPositionInArea, kObj, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(c.al(), k.answer);
  }
}

TEST_F(AreaServicesTest, BearingCodes) {
  put_floats(guest_data::FloatTwo, {2.0f});
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kScene + 220, {0.25f});
  // The object stands at the origin and the target at x = -1, z = -1. The offset is taken from
  // target to object, so both differences are +1 and the angle is atan2(1, 1).
  put_floats(kObj + 740, {-1.0f, 0.0f, -1.0f, 1.0f});
  EXPECT_EQ(call_this(GameObjectP_ClassifyTargetBearing, kObj), 0);
  EXPECT_EQ(c.fpop(), -1.0);  // disabled
  st32(kObj + 1280, 1);
  EXPECT_EQ(call_this(GameObjectP_ClassifyTargetBearing, kObj), 0);
  EXPECT_EQ(c.fpop(), -1.0);  // no target
  st32(kObj + 736, kObj + 740);
  struct Case {
    double a, code;
  };
  // An angle exactly on the quarter-pi limit is still neutral, as the test is strictly greater.
  // 1.0 is a side angle, code 1, plus 2 for not being negative, which makes 3; -1.0 stays 1. 2.5
  // is beyond three quarters of pi, code 0 plus 2; -2.5 stays 0.
  for (const Case& k : {Case{static_cast<double>(0.7853982f), -1.0}, Case{-static_cast<double>(0.7853982f), -1.0}, Case{1.0, 3.0}, Case{-1.0, 1.0},
                        Case{2.5, 2.0}, Case{-2.5, 0.0}}) {
    diff.returns_st0(k.a);
    EXPECT_EQ(call_this(GameObjectP_ClassifyTargetBearing, kObj), 0);
    EXPECT_EQ(c.fpop(), k.code);
  }
  // The disabled run and the run without a target return before AngleDifference, so call 0 belongs
  // to the first case of the loop.
  EXPECT_EQ(diff.call(0).arg_f32(0), 0.25f);
  EXPECT_NEAR(diff.call(0).arg_f32(1), std::atan2(1.0f, 1.0f), 1e-6);
}

TEST_F(AreaServicesTest, PathDirectionFollowsTheFacing) {
  st32(kObj + 1172, kF);
  st32(kF, kFVt);
  st32(kFVt + 4, 0x584000);
  // Returns the scratch address in EAX, where the caller reads the point. Both points go through
  // the same scratch vector, so the caller has to take x and z of point 0 before it asks for point
  // 1.
  fake(0x584000, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) {
    put_floats_at(k.args[0], {0.0f, 0.0f, k.args[1] == 0 ? 0.0f : 1.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(0.5);
  // The function answers with the direction byte at +59 of the follower, read after this call, so
  // the fakes have to store it themselves.
  auto& forward = fake(guest_addr::PathFollower_SetForward, "Forward").does([](GuestContext& g, const FakeCall&) {
    st8(g.g_ecx + 59, 1);
  });
  auto& backward = fake(guest_addr::PathFollower_SetBackward, "Backward").does([](GuestContext& g, const FakeCall&) {
    st8(g.g_ecx + 59, 0xFF);
  });
  EXPECT_EQ(call_this(GameObjectP_AlignPathDirection, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(forward.count(), 1u);
  // Point 0 minus point 1 is 0 in x and -1 in z, so the path angle is atan2(0, -1), which is pi.
  EXPECT_NEAR(diff.call(0).arg_f32(0), std::atan2(0.0f, -1.0f), 1e-6);
  diff.returns_st0(-static_cast<double>(1.5707964f));  // exactly at the limit: backward
  EXPECT_EQ(call_this(GameObjectP_AlignPathDirection, kObj), 0);
  EXPECT_EQ(c.al(), 0xFFu);
  EXPECT_EQ(backward.count(), 1u);
}

// The differences are kept unrounded into the arctangent: from (-1.2, 1.55) to (-3.9, 5.6) in x
// and z the bearing handed to AngleDifference is 0xBF168757 at 0x037F (0xBF168756 with the
// differences rounded to floats, and at 0x007F), for the target bearing and for the path
// direction alike. Worked out with exact fractions for the differences and the double arctangent.
TEST_F(AreaServicesTest, BearingsFromTheUnroundedDifferences) {
  const struct {
    uint16_t cw;
    uint32_t b;
  } cases[] = {{0x037F, 0xBF168757u}, {0x007F, 0xBF168756u}};
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  fake(guest_addr::PathFollower_SetForward, "Forward");
  st32(kObj + 1280, 1);
  st32(kObj + 736, kObj + 740);
  put_floats(kScene + 200, {-3.9f, 0.0f, 5.6f, 1.0f});
  put_floats(kObj + 740, {-1.2f, 0.0f, 1.55f, 1.0f});
  st32(kObj + 1172, kF);
  st32(kF, kFVt);
  st32(kFVt + 4, 0x584000);
  fake(0x584000, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) {
    // Point 0 repeats the object's position and point 1 the target, so both functions form the
    // same differences, about -2.7 in x and 4.05 in z, and must pass on the same angle bits.
    put_floats_at(k.args[0], k.args[1] == 0 ? std::initializer_list<float>{-3.9f, 0.0f, 5.6f, 0.0f}
                                            : std::initializer_list<float>{-1.2f, 0.0f, 1.55f, 0.0f});
    g.g_eax = k.args[0];
  });
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(GameObjectP_ClassifyTargetBearing, kObj);
    // The bearing code is left in ST0. It is popped here so that the x87 stack is level again
    // before the next call.
    c.fpop();
    // The angle is the second argument here, after the yaw, but the first one in
    // GameObjectP_AlignPathDirection, hence args[1] and then args[0]. The count picks the latest
    // call, as the fake is shared by both functions and both control words.
    EXPECT_EQ(diff.call(diff.count() - 1).args[1], k.b) << std::hex << k.cw;
    call_this(GameObjectP_AlignPathDirection, kObj);
    EXPECT_EQ(diff.call(diff.count() - 1).args[0], k.b) << std::hex << k.cw;
  }
}

TEST_F(AreaServicesTest, SteerQueryReplacesThePoint) {
  constexpr uint32_t kPoint = 0x590000;
  put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
  // Fills in the chosen point at +32 of the record but answers 0: the caller's point must stay as
  // it was, whatever the record holds.
  auto& steer = fake(guest_addr::PathAsset_SteerQuery, "Steer").pops(16).does([](GuestContext& g, const FakeCall& k) {
    put_floats_at(k.args[2] + 32, {5.0f, 6.0f, 7.0f, 8.0f});
    g.g_eax = 0;
  });
  EXPECT_EQ(call_this(GameObject_SteerQueryOnRecord, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(steer.count(), 0u);
  st32(kObj + 1176, kArea);
  EXPECT_EQ(call_this(GameObject_SteerQueryOnRecord, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(steer.call(0).ecx, kArea);
  EXPECT_EQ(steer.call(0).args[0], kScene);
  EXPECT_EQ(steer.call(0).args[1], kPoint);
  EXPECT_EQ(steer.call(0).args[3], 1u);
  steer.does([](GuestContext& g, const FakeCall& k) {
    put_floats_at(k.args[2] + 32, {5.0f, 6.0f, 7.0f, 8.0f});
    g.g_eax = 1;
  });
  EXPECT_EQ(call_this(GameObject_SteerQueryOnRecord, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
}

TEST_F(AreaServicesTest, MoveForwardInArea) {
  auto& move = fake(guest_addr::GameObject_MoveLocal, "Move").pops(4);
  // TestHomeReach answers whether the object is still within reach, and the mover answers whether
  // it has left, so 1 becomes 0 and 0 becomes 1.
  auto& home = fake(guest_addr::GameObjectP_TestHomeReach, "Home").pops(16).returns(1);
  put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(GameObjectP_MoveForwardInArea, kObj, 2.5f), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(move.call(0).arg_f32(0), 2.5f);
  EXPECT_EQ(home.call(0).arg_f32(2), 3.0f);
  home.returns(0);
  call_this(GameObjectP_MoveForwardInArea, kObj, 2.5f);
  EXPECT_EQ(c.al(), 1u);
  st32(kObj + 1176, kArea);
  auto& test = fake(guest_addr::PointListAsset_TestPosition, "Test").pops(4).returns(1);
  auto& snap = fake(guest_addr::PathAsset_ClosestOutlinePoint, "Snap").pops(8).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[1], {9.0f, 8.0f, 7.0f, 6.0f});
  });
  call_this(GameObjectP_MoveForwardInArea, kObj, 2.5f);
  EXPECT_EQ(c.al(), 0u);
  // The area test gets the address of the scene object's own position, so it judges the place
  // after the move.
  EXPECT_EQ(test.call(0).args[0], kScene + 200);
  test.returns(0);
  // The faked move changes nothing, so the position checked below is the one written here unless
  // the snap overwrites it.
  put_floats(kScene + 200, {1.0f, 1.0f, 1.0f, 1.0f});
  st8(kScene + 126, 1);
  call_this(GameObjectP_MoveForwardInArea, kObj, 2.5f);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(snap.count(), 0u);  // left outside without bit 10
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);
  st32(kObj + 952, 0x400);
  call_this(GameObjectP_MoveForwardInArea, kObj, 2.5f);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{9.0f, 8.0f, 7.0f, 6.0f}));
  // After the position is replaced, the valid byte at +126 of the scene object must be cleared.
  EXPECT_EQ(ld8(kScene + 126), 0);
}

class PathTest : public AreaServicesTest {
 protected:
  void SetUp() override {
    AreaServicesTest::SetUp();
    st32(kObj + 1172, kF);
    st32(kF + 4, kItem);
    st32(kItem + 8, kAsset);
    // The table offset counts from its own address: kAsset + 76 + 4 gives kAsset + 80. A stored 0
    // means that there is no table.
    st32(kAsset + 76, 4);  // entries from kAsset + 80
    // Entries are 40 bytes apart with the flag word at +28; each gets its own value, so the flags
    // show which entry was read: entry 2 gives 0x3000.
    for (uint32_t i = 0; i < 4; ++i) st32(kAsset + 80 + 40 * i + 28, 0x1000 * (i + 1));
    put_floats(kF + 8, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kF + 28, {0.75f});
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
    at_end_ = &fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0);
  }
  uint32_t advance(float d, uint32_t take_yaw) {
    EXPECT_EQ(call_this(GameObjectP_AdvanceOnPath, kObj, d, take_yaw), 8);
    return c.g_eax;
  }
  FakeGuestFunction *advance_, *at_end_;
};

TEST_F(PathTest, AdvancePlacesTheObjectAndAnswersTheEntryFlags) {
  st32(kF + 52, 2);
  put_floats(kScene + 220, {9.0f});
  EXPECT_EQ(advance(1.5f, 0), 0x3000u);
  EXPECT_EQ(advance_->call(0).arg_f32(0), 1.5f);
  EXPECT_EQ(advance_->call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ldf32(kScene + 220), 9.0f);
  // Only the low byte of the second argument is looked at. 0x101 has a low byte of 1, so the yaw
  // at +28 of the follower replaces the 9.0 that the first call left alone.
  EXPECT_EQ(advance(1.5f, 0x101), 0x3000u);
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);
  clear_calls();
  // A zero distance, like a missing follower further down, returns 0 before the follower is
  // touched, which the empty log shows.
  EXPECT_EQ(advance(0.0f, 1), 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1172, 0);
  EXPECT_EQ(advance(1.0f, 1), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PathTest, PathEndFlagsAndTurnsBack) {
  at_end_->returns(1);
  // 0x30 sets both path-end options: bit 4 changes the flags at +560 and bit 5 turns the follower
  // round.
  st16(kObj + 1164, 0x30);
  st16(kObj + 560, 0x0003);
  st8(kF + 59, 1);
  st16(kF + 56, 0x0001);
  st32(kF + 52, 3);
  st8(kObj + 1180, 7);
  advance(1.0f, 0);
  EXPECT_EQ(ld8(kObj + 1180), 0);
  // Bit 0 is cleared and bit 9 set, while the other bits stay: 0x0003 becomes 0x0002, then 0x0202.
  EXPECT_EQ(ld16(kObj + 560), 0x0202u);
  EXPECT_EQ(ld8(kF + 59), 0xFF);
  // The direction byte is negated and bit 2 of the mode flipped together, so the two keep
  // describing the same direction.
  EXPECT_EQ(ld16(kF + 56), 0x0005u);
  // Index 0 marks the start of the path, so +1180 becomes 1. The same option turns the follower a
  // second time, which brings the direction and the mode back to their first values.
  st32(kF + 52, 0);
  advance(1.0f, 0);
  EXPECT_EQ(ld8(kObj + 1180), 1);
  EXPECT_EQ(ld8(kF + 59), 1);
  EXPECT_EQ(ld16(kF + 56), 0x0001u);
  // Without the options, reaching an end leaves both the flags and the direction as they are.
  st16(kObj + 1164, 0);
  st16(kObj + 560, 0x0001);
  advance(1.0f, 0);
  EXPECT_EQ(ld16(kObj + 560), 0x0001u);
  EXPECT_EQ(ld8(kF + 59), 1);
}

TEST_F(PathTest, NoEntryTableAnswersZero) {
  // The index is still 2, but without a table there is no entry to read, so the answer is 0 and
  // not a word from a wrong address.
  st32(kAsset + 76, 0);
  st32(kF + 52, 2);
  EXPECT_EQ(advance(1.0f, 0), 0u);
}

TEST_F(PathTest, PathEntryOfTheWaypointList) {
  constexpr uint32_t kRef = 0x585000;
  EXPECT_EQ(call_this(GameObject_GetPathEntry1168, kObj, 0x590000u, 0x590004u, 1u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObj + 1168, kRef);
  st32(kRef + 4, kItem);
  // A reference is present now, but index -1 is turned down before the asset is read, and the
  // output word stays 0.
  EXPECT_EQ(call_this(GameObject_GetPathEntry1168, kObj, 0x590000u, 0x590004u, 0xFFFFFFFFu), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(0x590000), 0u);
  EXPECT_EQ(call_this(GameObject_GetPathEntry1168, kObj, 0x590000u, 0x590004u, 1u), 12);
  EXPECT_EQ(c.g_eax, kAsset + 80 + 40);
  EXPECT_EQ(ld32(0x590000), kAsset + 80 + 40 + 20);
  EXPECT_EQ(ld32(0x590004), 0x2000u);
  // Zero output addresses are allowed and skip the two writes; only the entry address comes back.
  EXPECT_EQ(call_this(GameObject_GetPathEntry1168, kObj, 0u, 0u, 9u), 12);
  EXPECT_EQ(c.g_eax, kAsset + 80 + 360);  // past the count: the address all the same
}

class ClampTest : public AreaServicesTest {
 protected:
  void SetUp() override {
    AreaServicesTest::SetUp();
    put_floats(kObj + 672, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kObj + 1400, {5.0f, 0.0f});
    st8(kScene + 126, 1);
  }
};

TEST_F(ClampTest, InsideOrOnTheBoundaryStays) {
  // The first point is 3, 0, 4 from home: 9 + 16 = 25 equals the squared radius, and on the
  // boundary counts as inside. Its w of 9 would become the home's 1 if the position were written,
  // so an unchanged w shows that nothing was stored.
  for (std::vector<float> p : {std::vector<float>{3.0f, 0.0f, 4.0f, 9.0f}, std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f},
                               std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}}) {
    put_floats(kScene + 200, {p[0], p[1], p[2], p[3]});
    call_this(GameObjectP_ClampToHomeRange, kObj);
    EXPECT_EQ(floats_at(kScene + 200, 4), p);
    EXPECT_EQ(ld8(kScene + 126), 1);
  }
  // A radius of 0 switches the clamp off, so even a distance of 100 is left alone.
  put_floats(kObj + 1400, {0.0f});
  put_floats(kScene + 200, {100.0f, 0.0f, 0.0f, 1.0f});
  call_this(GameObjectP_ClampToHomeRange, kObj);
  EXPECT_EQ(ldf32(kScene + 200), 100.0f);
  EXPECT_EQ(matrix_->count(), 0u);
}

TEST_F(ClampTest, OutsideIsPutOnTheSphere) {
  put_floats(kScene + 200, {0.0f, 10.0f, 0.0f, 3.0f});  // straight above: pulled down to 5
  call_this(GameObjectP_ClampToHomeRange, kObj);
  // The offset is 10 long and scales to a unit vector, so the object ends 5 above home. Its w
  // changes from 3 to 1 because w is taken from the home point.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 5.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0);
  // The distance is 10 again, so 6 and 8 shrink to 3 and 4. The products with 1/10 may round,
  // hence the comparison with a tolerance.
  put_floats(kScene + 200, {6.0f, 0.0f, 8.0f, 1.0f});
  call_this(GameObjectP_ClampToHomeRange, kObj);
  EXPECT_NEAR(ldf32(kScene + 200), 3.0f, 1e-6);
  EXPECT_NEAR(ldf32(kScene + 208), 4.0f, 1e-6);
}

TEST_F(ClampTest, AnchorMovedAlongTheFacing) {
  put_floats(kObj + 1404, {2.0f});  // anchor at z = -2
  put_floats(kScene + 200, {0.0f, 0.0f, 10.0f, 1.0f});
  call_this(GameObjectP_ClampToHomeRange, kObj);
  EXPECT_EQ(matrix_->call(0).args[0], kScene + 216);
  // From the anchor at z = -2 the object is 12 away. It is put 5 from the anchor towards its old
  // place: -2 + 5 = 3.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, 3.0f, 1.0f}));
}

// The sum of squares, r², the length, its reciprocal and the products r·D stay on the x87 stack;
// D and the position are stored. Expected bits from a model with exact fractions, each x87 step
// rounded to 53 or 24 bits, each store to a float.
TEST_F(ClampTest, StepsRoundAsTheControlWordSays) {
  struct Case {
    float home[3], pos[3], r;
    uint16_t cw;
    uint32_t want[3];  // the new position, or the old one when inside
    uint8_t valid;     // the transform-valid byte: cleared when the object was moved
  };
  // Each pair shares its inputs and differs in the control word alone. In the first pair x agrees
  // while y and z differ by one in the last place; in the second, all three words differ by one.
  const Case cases[] = {
      {{-0x1.514d52p+1f, -0x1.c2e28cp-1f, -0x1.0c56d2p-1f}, {-0x1.017d46p+3f, 0x1.7d8546p+2f, -0x1.e3d35cp+0f},
       0x1.7e5b2ap+1f, 0x037F, {0xC08EE8DA, 0x3FB79020, 0xBF7C76B7}, 0},
      {{-0x1.514d52p+1f, -0x1.c2e28cp-1f, -0x1.0c56d2p-1f}, {-0x1.017d46p+3f, 0x1.7d8546p+2f, -0x1.e3d35cp+0f},
       0x1.7e5b2ap+1f, 0x007F, {0xC08EE8DA, 0x3FB79021, 0xBF7C76B6}, 0},
      {{-0x1.232812p+1f, -0x1.00faeep+0f, 0x1.543336p+0f}, {0x1.86dbcep+0f, 0x1.b688d6p+2f, -0x1.2bb1c6p-4f},
       0x1.bebbd4p+1f, 0x037F, {0xBF46107D, 0x400645F3, 0x3F467AAB}, 0},
      {{-0x1.232812p+1f, -0x1.00faeep+0f, 0x1.543336p+0f}, {0x1.86dbcep+0f, 0x1.b688d6p+2f, -0x1.2bb1c6p-4f},
       0x1.bebbd4p+1f, 0x007F, {0xBF46107E, 0x400645F2, 0x3F467AAC}, 0},
      // r² = 1 + 2^-11 + 2^-22 + 2^-24 + ... lies below q with 53-bit steps (moved, onto the
      // sphere point it almost stood on); with 24-bit steps r² rounds up past q's rounding and
      // the object is inside.
      {{0.0f, 0.0f, 0.0f}, {-0x1.076ce2p-1f, -0x1.7d7026p-2f, -0x1.8b9b9p-1f}, 0x1.001002p+0f, 0x037F,
       {0xBF03B671, 0xBEBEB813, 0xBF45CDC8}, 0},
      {{0.0f, 0.0f, 0.0f}, {-0x1.076ce2p-1f, -0x1.7d7026p-2f, -0x1.8b9b9p-1f}, 0x1.001002p+0f, 0x007F,
       {bits(-0x1.076ce2p-1f), bits(-0x1.7d7026p-2f), bits(-0x1.8b9b9p-1f)}, 1},
  };
  for (const Case& k : cases) {
    put_floats(kObj + 672, {k.home[0], k.home[1], k.home[2], 1.0f});
    // Writes the radius only. The step behind it is still 0 from SetUp, so the anchor is the home
    // point and no matrix enters the result.
    put_floats(kObj + 1400, {k.r});
    put_floats(kScene + 200, {k.pos[0], k.pos[1], k.pos[2], 1.0f});
    // Set again for each case, since a case that moves the object clears it.
    st8(kScene + 126, 1);
    c.g_fpu_cw = k.cw;
    call_this(GameObjectP_ClampToHomeRange, kObj);
    EXPECT_EQ(ld8(kScene + 126), k.valid) << std::hex << k.cw << " " << k.r;
    EXPECT_EQ(words_at(kScene + 200, 3), (std::vector<uint32_t>{k.want[0], k.want[1], k.want[2]}))
        << std::hex << k.cw << " " << k.r;
  }
}

TEST_F(ClampTest, TinyDistanceIsNotNormalised) {
  put_floats(kObj + 1400, {0.0001f});
  // The object is outside, as 0.0005 is more than the radius of 0.0001, but too close to the
  // anchor to be scaled to unit length. The radius is multiplied by the raw offset of -0.0005,
  // which gives about 5e-8.
  put_floats(kScene + 200, {0.0005f, 0.0f, 0.0f, 1.0f});  // L = 0.0005 <= 0.001
  call_this(GameObjectP_ClampToHomeRange, kObj);
  float expect = 0.0f - 0.0001f * (0.0f - 0.0005f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 200), expect);
}

TEST_F(AreaServicesTest, TurnFactor) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& steer = fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer").pops(4).returns(0);
  auto& yaw = fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(3.0);
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.25);
  put_floats(0x590000, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kScene + 220, {-1.0f});
  put_floats(kObj + 1440, {7.0f});
  EXPECT_EQ(call_this(GameObjectP_UpdateTurnFactor, kObj, 0x590000u), 4);
  // A 0 from the timer overwrites the old 7.0 with 1.0 and skips the steering query altogether.
  EXPECT_EQ(ldf32(kObj + 1440), 1.0f);
  EXPECT_EQ(steer.count(), 0u);
  EXPECT_EQ(timer.call(0).ecx, kObj + 1492);
  timer.returns(1);
  EXPECT_EQ(call_this(GameObjectP_UpdateTurnFactor, kObj, 0x590000u), 4);
  // Yaw 3.0 minus the heading of -1.0 gives the 4.0 handed to WrapAngle; its answer of 0.25 is
  // added to 1.
  EXPECT_EQ(ldf32(kObj + 1440), 1.25f);
  EXPECT_EQ(wrap.call(0).arg_f32(0), 4.0f);
  EXPECT_NE(steer.call(0).args[0], 0x590000u);  // a local copy of the point
  // The yaw is worked out from the same copy that the query may have changed, so a detour takes
  // effect while the caller's point is kept.
  EXPECT_EQ(yaw.call(0).args[0], steer.call(0).args[0]);
}

TEST_F(AreaServicesTest, RootMotionForwards) {
  auto& offset = fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8);
  auto& path = fake(guest_addr::GameObjectP_AdvanceOnPath, "Path").pops(8).returns(0x77);
  auto& area = fake(guest_addr::GameObjectP_MoveForwardInArea, "Area").pops(4).returns(0x1);
  EXPECT_EQ(call_this(GameObjectP_AdvanceOnPathByRootMotion, kObj, 1u), 4);
  EXPECT_EQ(c.g_eax, 0x77u);
  // The offset fake writes nothing yet, so the vector keeps its zero fill, and negating its z
  // gives the bits of -0.0.
  EXPECT_EQ(path.call(0).args[0], 0x80000000u);  // -0.0 without a first attachment
  EXPECT_EQ(path.call(0).args[1], 1u);
  EXPECT_EQ(offset.call(0).args[1], 0u);
  // From here the root motion has z = 3. The area mover gets it as it is and the path mover gets
  // it negated, so the two functions use opposite signs for the same animation.
  offset.does([](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f}); });
  EXPECT_EQ(call_this(GameObjectP_MoveInAreaByRootMotion, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(area.call(0).arg_f32(0), 3.0f);
  EXPECT_EQ(call_this(GameObjectP_AdvanceOnPathByRootMotion, kObj, 0u), 4);
  EXPECT_EQ(path.call(1).arg_f32(0), -3.0f);
}

}  // namespace area_services_test
