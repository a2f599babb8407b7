/*
 * Checks five small routines by placing raw words at fixed offsets of a guest object or model
 * item, calling the routine and reading back memory, EAX or ST0. Calls to other guest functions
 * are faked, so just the arguments passed on and the choice between branches are under test.
 * Results in ST0 have to be popped after each call with fpop.
 */
#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace shared_routines_test {

using namespace object_interface_support;

class SharedRoutinesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    stf32(guest_data::FloatZero, 0.0f);
  }
};

TEST_F(SharedRoutinesTest, ResetFlap) {
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // Both fields start nonzero, so the zeros read afterwards can only come from the routine.
  st32(kObj + 588, 5);
  stf32(kObj + 1068, 2.0f);
  EXPECT_EQ(call_this(PathSteeredObject_ResetFlap, kObj), 0);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ldf32(kObj + 1068), 0.0f);
  EXPECT_EQ(req.call(0).ecx, kObj);
  EXPECT_EQ(req.call(0).args[0], 0x09000012u);
  // The entry is bound to the address of +1068, not to its value, so later changes of the field
  // can be seen through it.
  EXPECT_EQ(entry.call(0).args[0], kObj + 1068);
  EXPECT_EQ(entry.call(0).args[1], 0u);
}

TEST_F(SharedRoutinesTest, SetVector92) {
  EXPECT_EQ(call_this(Record_SetVector92, kItem, 1u, 2u, 3u, 4u), 16);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kItem + 92 + 4 * i), i + 1);
  // The vector fills +92 to +107. The word at +108 just behind it and the one at +76 must stay
  // untouched.
  EXPECT_EQ(ld32(kItem + 76), 0u);
  EXPECT_EQ(ld32(kItem + 108), 0u);
}

TEST_F(SharedRoutinesTest, DistanceToTarget) {
  auto& dist = fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(6.5);
  stf32(guest_data::FloatZero, 0.0f);
  EXPECT_EQ(call_this(GameObject_DistanceToTarget, kObj), 0);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_TRUE(dist.calls().empty());
  // The pointer is just compared with zero; the distance is taken to the point stored at +740.
  st32(kObj + 736, 0x5F0000);
  EXPECT_EQ(call_this(GameObject_DistanceToTarget, kObj), 0);
  EXPECT_EQ(c.fpop(), 6.5);
  EXPECT_EQ(dist.call(0).ecx, kObj);
  EXPECT_EQ(dist.call(0).args[0], kObj + 740);
}

TEST_F(SharedRoutinesTest, TestHitMask) {
  st32(kObj + 980, 0xF800);
  struct Case {
    uint32_t mask, want;
  } cases[] = {{0x1001, 0}, {0x1800, 1}, {0x1000, 0}, {0x0001, 0}, {0x10000800, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(GameObject_TestHitMask, kObj, k.mask), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.mask;
  }
  st32(kObj + 980, 0xFFFFFFFF);
  EXPECT_EQ(call_this(GameObject_TestHitMask, kObj, 0x1001u), 4);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(SharedRoutinesTest, EntryItemRate) {
  constexpr uint32_t kA = 0x530000, kB = 0x531000, kC = 0x532000, kD = 0x533000;
  constexpr uint32_t kVtRate = 0x5E0000, kVtOther = 0x5E1000, kGetRate = 0x5E2000, kGetOther = 0x5E3000;
  // Slot 0 of each vtable answers with a type descriptor, and that answer is what marks B, C and D
  // as rate items.
  put_vtable(kVtRate, {kGetRate});
  put_vtable(kVtOther, {kGetOther});
  fake(kGetRate, "Rate").returns(guest_data::ClipNodePoseLayer_TypeDescriptor);
  fake(kGetOther, "Other").returns(0x5E4000);
  put_object(kA, kVtOther);
  put_object(kB, kVtRate);
  put_object(kC, kVtRate);
  put_object(kD, kVtRate);
  stf32(kB + 128, 0.25f);
  stf32(kC + 128, 0.75f);
  stf32(kD + 128, 0.5f);
  // Only entry 3 holds a rate item: the zero constant.
  st32(kItem + 284 + 3 * 32, kD + 4);
  st32(kD + 8, 0);
  // Negative zero shows that the fallback is loaded from the constant. It compares equal to 0.0,
  // hence the sign check.
  stf32(guest_data::FloatZero, -0.0f);
  EXPECT_EQ(call_std(ModelItem_GetEntryItemRate, kItem), 0);
  double z = c.fpop();
  EXPECT_EQ(z, 0.0);
  EXPECT_TRUE(std::signbit(z));
  // Entry 1: A (other) -> B (rate); entry 2: C (rate).
  st32(kItem + 284 + 32, kA + 4);
  st32(kA + 8, kB + 4);
  st32(kB + 8, 0);
  st32(kItem + 284 + 64, kC + 4);
  st32(kC + 8, 0);
  EXPECT_EQ(call_std(ModelItem_GetEntryItemRate, kItem), 0);
  EXPECT_EQ(c.fpop(), 0.25);
  // Without B the entry-2 item answers.
  st32(kA + 8, 0);
  EXPECT_EQ(call_std(ModelItem_GetEntryItemRate, kItem), 0);
  EXPECT_EQ(c.fpop(), 0.75);
}

}  // namespace shared_routines_test
