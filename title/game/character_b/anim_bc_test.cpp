#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace anim_bc_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSlotFn = 0x600000;

class AnimBCTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    st32(kCharVtable + 4 * 133, kSlotFn);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_2FD954, 2.0f);
    fake(guest_addr::Character_TestModelByte348Bit2, "B").returns(0);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::CreateTypedObject, "Create");
    fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(kSlotFn, "Slot133").pops(4).returns(0);
  }
  // The character's facing axis as Character_GetRotatedNegZAxis writes it.
  void fake_axis(float x, float y, float z, float w) {
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([x, y, z, w](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], x);
      stf32(k.args[0] + 4, y);
      stf32(k.args[0] + 8, z);
      stf32(k.args[0] + 12, w);
    });
  }
};

TEST_F(AnimBCTest, AfterState82BehindGoesBackWithTheObject) {
  fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(82);
  fake_axis(0.0f, 0.0f, -1.0f, 0.0f);
  auto& create = fake(guest_addr::CreateTypedObject, "Create");
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  st32(kChar + 1532, 2);
  put_floats(kChar + 1556, {0.0f, 0.0f, 4.0f});  // behind: dot = -1
  st32(kChar + 2028, 40);
  put_floats(kChar + 2292, {1, 1, 1, 1});
  EXPECT_EQ(call_this(CharacterB_AnimBCState, kChar, 1u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 2028), 82u);
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(create.calls()[0].args[0], 0x01000033u);
  EXPECT_EQ(create.calls()[0].args[1], 0x0400017Cu);
  EXPECT_EQ(ld32(kChar + 1356), 0x100u);
  EXPECT_TRUE(req.calls().empty());

  // In front: the mark object and the animation.
  clear_calls();
  put_floats(kChar + 1556, {0.0f, 0.0f, -4.0f});
  st32(kChar + 1776, 1);
  EXPECT_EQ(call_this(CharacterB_AnimBCState, kChar, 1u, 0u), 8);
  EXPECT_EQ(create.calls()[0].args[1], 0x04000068u);
  EXPECT_EQ(req.calls()[0].args[0], 0x090000BCu);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
}

TEST_F(AnimBCTest, TheDirectionTestKeepsItsX87Steps) {
  // The direction's squared length, its root and 1 / length are kept, the scaled direction is
  // stored, and the dot product's terms and partial sums are kept for the sign test. The inputs
  // put the dot product within a rounding of 0: a python model of those steps (exact fractions,
  // one rounding per x87 step to 53 or 24 bits, 24 bits at each store) gives the sign below, and
  // rounding any one kept value flips it at 53 bits for one of the two inputs.
  struct Case { uint32_t cw; uint32_t dir[3], axis[3]; bool behind; };
  const Case cases[] = {
      {0x037F, {0x3FFC2094, 0x4030F02C, 0xBE2A1E9A}, {0x3F4549A3, 0xBF1B6079, 0xBF768986}, true},
      {0x007F, {0x3FFC2094, 0x4030F02C, 0xBE2A1E9A}, {0x3F4549A3, 0xBF1B6079, 0xBF768986}, false},
      {0x037F, {0xC0354930, 0x3F802CE7, 0xC0514680}, {0xBF285087, 0x3F64C2E9, 0x3F57DBBF}, false},
      {0x007F, {0xC0354930, 0x3F802CE7, 0xC0514680}, {0xBF285087, 0x3F64C2E9, 0x3F57DBBF}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.dir[0] << " " << k.cw);
    c.g_fpu_cw = k.cw;
    fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(82);
    fake_axis(std::bit_cast<float>(k.axis[0]), std::bit_cast<float>(k.axis[1]), std::bit_cast<float>(k.axis[2]), 0.0f);
    st32(kChar + 1532, 2);
    for (uint32_t i = 0; i < 3; ++i) st32(kChar + 1556 + 4 * i, k.dir[i]);
    st32(kChar + 2028, 40);
    call_this(CharacterB_AnimBCState, kChar, 1u, 0u);
    EXPECT_EQ(ld32(kChar + 2028), k.behind ? 82u : 40u);
  }
}

TEST_F(AnimBCTest, AfterState87RisesAboveTheBound) {
  fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(87);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  fake(guest_addr::Character_GetMinWeightAboveLimit, "Weight").returns_st0(2.0);
  EXPECT_EQ(call_this(CharacterB_AnimBCState, kChar, 1u, 0u), 8);
  EXPECT_EQ(set.calls()[0].args[0], 101u);
  EXPECT_TRUE(req.calls().empty());
  st32(kChar + 1532, 4);
  EXPECT_EQ(call_this(CharacterB_AnimBCState, kChar, 1u, 0u), 8);
  EXPECT_EQ(set.calls().size(), 1u);
  EXPECT_EQ(req.calls().size(), 1u);
}

TEST_F(AnimBCTest, FrameExitsThroughTheWindow) {
  fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
  fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(0);
  fake(guest_addr::Character_TakeDelayedStickSample, "Stick").returns(0);
  fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(1);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  st32(kChar + 1960, 4);
  EXPECT_EQ(call_this(CharacterB_AnimBCState, kChar, 0u, 0u), 8);
  EXPECT_TRUE(set.calls().empty());  // the window opens this frame
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
  st32(kChar + 1960, 0);
  call_this(CharacterB_AnimBCState, kChar, 0u, 0u);
  EXPECT_EQ(set.calls()[0].args[0], 81u);
  // With b set the actions cannot end it; the animation end leads to 92.
  fake(guest_addr::Character_TestModelByte348Bit2, "B").returns(1);
  st32(kChar + 1960, 1);
  call_this(CharacterB_AnimBCState, kChar, 0u, 0u);
  EXPECT_EQ(set.calls().size(), 2u);
  EXPECT_EQ(set.calls()[1].args[0], 92u);
  // Unsupported with both values above the bound: state 5.
  fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(0);
  put_floats(kChar + 1852, {3.0f, 3.0f});
  st32(kChar + 1960, 0);
  call_this(CharacterB_AnimBCState, kChar, 0u, 0u);
  EXPECT_EQ(set.calls()[2].args[0], 5u);
}

}  // namespace anim_bc_test
