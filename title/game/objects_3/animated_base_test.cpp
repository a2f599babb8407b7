/*
 * These tests check the animated base object by running its guest functions on a block of guest
 * memory at one fixed address, with the routines they call replaced by recording fakes. Field
 * offsets are written as plain numbers instead of the header's constants, so a constant changed by
 * mistake makes a test fail. The constructor test covers the defaults and timer stamps; the others
 * cover flags, the turn queries, the forwarding of float arguments, the range test and
 * destruction.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace animated_base_test {

constexpr uint32_t kObj = 0x500000;

class AnimatedBaseTest : public GuestTest {};

TEST_F(AnimatedBaseTest, ConstructStoresTheDefaultsAndStampsEveryTimer) {
  // Fills everything from +552 up to the object's end at +1504 with a pattern, so that a default
  // of 0 has to be really stored and a field left alone can be recognised.
  for (uint32_t off = 552; off < 1504; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  // A clock other than 0 makes the stamp visible as the second word of each timer pair.
  stf32(guest_data::GameClock, 12.0f);
  auto& base = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ParamBlock");
  EXPECT_EQ(call_this(AnimatedGameObjectBase_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GameObject_Construct", "ParamBlock"}));
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(block.call(0).ecx, kObj + 1020);
  EXPECT_EQ(ld32(kObj), guest_data::AnimatedGameObjectBase_vtable);
  EXPECT_EQ(ld16(kObj + 560), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 564), 1.0f);
  EXPECT_EQ(ld32(kObj + 852), 0x03000002u);
  EXPECT_EQ(ld32(kObj + 856), 0x01000041u);
  // The pair at +1456 is left out because it starts with 10.0 remaining, not 0.
  for (uint32_t t : {1224u, 1232u, 1240u, 1492u}) {
    EXPECT_EQ(floats_at(kObj + t, 2), (std::vector<float>{0.0f, 12.0f})) << t;
  }
  EXPECT_EQ(floats_at(kObj + 1456, 2), (std::vector<float>{10.0f, 12.0f}));
  struct Word {
    uint32_t off, value;
  } words[] = {{1168, 0}, {1172, 0}, {1176, 0}, {1184, 0x14000006u}, {1188, 0xFFFFFFFFu}, {1200, 0xFFFFFFFFu},
               {1212, 0xFFFFFFFFu}, {1220, 0}, {1280, 0}, {1284, 0xFFFFFFFFu}, {1288, 0x0D000002u},
               {1296, 0x09000029u}, {1316, 0x090000E0u}, {1320, 0xFFFFFFFFu}, {1324, 2}, {1336, 0},
               {1424, 1}, {1440, 0}, {1452, 0}, {1464, 0}, {1468, 3}, {1472, 1}, {1476, 1}, {1484, 0}, {1500, 0}};
  for (const Word& w : words) EXPECT_EQ(ld32(kObj + w.off), w.value) << w.off;
  // Exact comparison works because the constructor stores the very bits of these floats, such as
  // 0x3ECCCCCD for 0.4f.
  EXPECT_EQ(floats_at(kObj + 1264, 3), (std::vector<float>{0.4f, 3.5f, 0.4f}));
  EXPECT_EQ(floats_at(kObj + 1328, 2), (std::vector<float>{8.0f, 2.0f}));
  // Sixteen consecutive floats, from +1352 to +1412.
  EXPECT_EQ(floats_at(kObj + 1352, 16), (std::vector<float>{1.0f, 8.0f, 8.0f, 0.0f, 8.0f, 0.0f, 4.0f, 0.0f, 0.0f,
                                                            14.0f, 0.0f, 0.0f, 20.0f, 0.0f, 10.0f, 2.5f}));
  EXPECT_EQ(floats_at(kObj + 1416, 2), (std::vector<float>{4.0f, 4.0f}));
  EXPECT_EQ(floats_at(kObj + 1432, 2), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(ld16(kObj + 1340), 25u);
  // Read as halves: +1342 shares a word with the 25 at +1340, so a 32-bit read there would not
  // give 0.
  for (uint32_t h : {1164u, 1166u, 1276u, 1342u, 1344u, 1346u, 1348u}) EXPECT_EQ(ld16(kObj + h), 0u) << h;
  for (uint32_t b : {1180u, 1428u, 1488u}) EXPECT_EQ(ld8(kObj + b), 0u) << b;
  EXPECT_EQ(ld32(kObj + 1248), 0xA5A5A5A5u);  // not set
  EXPECT_EQ(ld32(kObj + 1260), 0xA5A5A5A5u);
}

TEST_F(AnimatedBaseTest, SmallMethods) {
  EXPECT_EQ(call_this(AnimatedGameObjectBase_GetType, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::AnimatedGameObjectBase_TypeDescriptor);
  // One bit is set in each byte beforehand, to show that the setter keeps both while adding 0x10.
  st16(kObj + 1348, 0x0101);
  // The 7 has no influence on the result; it is there because the method pops one argument.
  EXPECT_EQ(call_this(AnimatedGameObjectBase_SetFlag1348, kObj, 7u), 4);
  EXPECT_EQ(ld16(kObj + 1348), 0x0111u);
  // Known values in both registers prove that the empty function changes neither.
  c.g_eax = 0x1234;
  c.g_edx = 0x5678;
  EXPECT_EQ(call_this(EmptyFunction, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x1234u);
  EXPECT_EQ(c.g_edx, 0x5678u);
}

TEST_F(AnimatedBaseTest, TurnQueriesAreSuppressedByEitherFlag) {
  stf32(guest_data::FloatZero, 0.0f);
  // The two fakes answer with different values, so the checks can tell which routine each method
  // reached.
  auto& turn = fake(guest_addr::GameObject_TurnTowardsActiveCharacter, "Turn").pops(4).returns_st0(1.5);
  auto& face = fake(guest_addr::GameObject_FaceActiveCharacter, "Face").returns_st0(-0.5);
  // The first three values suppress turning through one bit or both. The last two do not, and
  // 0x1000 shows that a bit outside the mask is ignored.
  for (uint32_t flags : {0x10u, 0x200000u, 0x200010u, 0x0u, 0x1000u}) {
    st32(kObj + 1280, flags);
    bool suppressed = (flags & 0x200010u) != 0;
    EXPECT_EQ(call_this(AnimatedGameObjectBase_TurnToCharacter, kObj, 0.25f), 4);
    // fpop also removes the result, so each pass starts with the x87 stack as it was.
    EXPECT_EQ(c.fpop(), suppressed ? 0.0 : 1.5);
    EXPECT_EQ(call_this(AnimatedGameObjectBase_TurnToCharacterClamped, kObj), 0);
    EXPECT_EQ(c.fpop(), suppressed ? 0.0 : -0.5);
  }
  // Only the two unsuppressed passes, 0x0 and 0x1000, may reach the real turn routines.
  ASSERT_EQ(turn.calls().size(), 2u);
  EXPECT_EQ(turn.call(0).ecx, kObj);
  EXPECT_EQ(turn.call(0).args[0], bits(0.25f));
  EXPECT_EQ(face.calls().size(), 2u);
}

TEST_F(AnimatedBaseTest, FollowerAndMoveMethodsPassTheArgumentBlock) {
  constexpr uint32_t kFollower = 0x510000;
  st32(kObj + 1172, kFollower);
  std::vector<float> seen;
  // The two words popped are the address of the floats and the duration. The floats are read
  // inside the fake because the address points into the argument block, which is gone once the
  // method returns.
  auto& blend = fake(guest_addr::PathFollowerTimed_StartBlendFrom, "Blend").pops(8).does(
      [&](GuestContext&, const FakeCall& k) { seen = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(AnimatedGameObjectBase_FollowerBlendTo, kObj, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f), 20);
  EXPECT_EQ(blend.call(0).ecx, kFollower);
  // The duration arrives by value, so its raw bits are compared.
  EXPECT_EQ(blend.call(0).args[1], bits(0.5f));
  EXPECT_EQ(seen, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  auto& step = fake(guest_addr::PathFollowerTimed_GetBlendedPosition, "Step").pops(4).returns(1).does(
      [&](GuestContext&, const FakeCall& k) { seen = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(AnimatedGameObjectBase_FollowerStep, kObj, 5.0f, 6.0f, 7.0f, 8.0f), 16);
  EXPECT_EQ(c.al(), 1);  // the follower's answer
  EXPECT_EQ(step.call(0).ecx, kFollower);
  EXPECT_EQ(seen, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  auto& move = fake(guest_addr::GameObjectP_TestStepReach, "Move").pops(4).returns(1).does(
      [&](GuestContext&, const FakeCall& k) { seen = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(AnimatedGameObjectBase_MoveStep, kObj, 9.0f, 1.0f, 2.0f, 3.0f), 16);
  EXPECT_EQ(c.al(), 1);  // the motion step's answer
  // Unlike the two calls before, this one must receive the object and not the follower.
  EXPECT_EQ(move.call(0).ecx, kObj);
  EXPECT_EQ(seen, (std::vector<float>{9.0f, 1.0f, 2.0f, 3.0f}));
}

TEST_F(AnimatedBaseTest, TargetInRangeIncludesTheRangeAndRejectsNaN) {
  stf32(kObj + 1416, 4.0f);
  struct Case {
    double d;
    uint8_t want;
  } cases[] = {{3.0, 1}, {4.0, 1}, {4.0001, 0}, {std::nan(""), 0}};
  for (const Case& k : cases) {
    auto& dist = fake(guest_addr::GameObject_DistanceTo, "Distance").pops(4).returns_st0(k.d);
    EXPECT_EQ(call_this(AnimatedGameObjectBase_IsTargetInRange, kObj), 0);
    EXPECT_EQ(c.al(), k.want) << k.d;
    // The target point is handed over as an address inside the object, not as a copy.
    EXPECT_EQ(dist.call(0).args[0], kObj + 740);
  }
}

TEST_F(AnimatedBaseTest, DeletingDestructorRunsTheBaseDestructor) {
  auto& d = fake(guest_addr::AnimatedGameObjectBase_Destruct, "Destruct");
  // The callback looks at the latest recorded call, so it holds however often the helper runs the
  // destructor.
  expect_deleting_dtor(AnimatedGameObjectBase_DeletingDestructor, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(d.calls().back().ecx, self); });
}

}  // namespace animated_base_test
