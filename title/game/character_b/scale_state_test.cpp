/*
 * Checks CharacterB_Anim124ScaleState with faked callees: entering, leaving, the per-frame ease
 * and the exits. The state eases three factors on the character and copies them to the scene
 * object. The character stores them as y, x, z from + 1744, while the scene has x, y, z from +
 * 232, so the same numbers appear in a different order in the two checks.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_2.h"

namespace scale_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSlotFn = 0x600000;

class ScaleStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    // Slot 133 lies 4 * 133 = 532 bytes into the vtable. Pointing it at kSlotFn lets a test fake
    // the virtual call like an ordinary function.
    st32(kCharVtable + 4 * 133, kSlotFn);
    stf32(guest_data::PortalFadeScale, 0.5f);   // easing fraction
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_3090D0, 2.0f);
    stf32(guest_data::FloatOne, 1.0f);
  }
  // The supported flag becomes the motion test's answer. With false, the frame leaves for state 5
  // before it reaches the model flag.
  void fake_frame(bool supported) {
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(supported ? 1 : 0);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  }
};

TEST_F(ScaleStateTest, EnterAndLeave) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  EXPECT_EQ(call_this(CharacterB_Anim124ScaleState, kChar, 1u, 0u), 8);
  EXPECT_EQ(req.calls()[0].args[0], 0x09000124u);
  EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(flag.calls()[0].args[0], 0u);
  put_floats(kScene + 232, {0.5f, 0.5f, 0.5f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(CharacterB_Anim124ScaleState, kChar, 2u, 0u), 8);
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(flag.calls()[1].args[0], 1u);
}

TEST_F(ScaleStateTest, SupportedFramesEaseTowardsTheTargets) {
  fake_frame(true);
  put_floats(kChar + 1744, {1.0f, 1.0f, 1.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(CharacterB_Anim124ScaleState, kChar, 0u, 0u), 8);
  // y: 1 + (0.25 - 1) x 0.5; x and z: 1 + (2 - 1) x 0.5.
  EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{0.625f, 1.5f, 1.5f}));
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{1.5f, 0.625f, 1.5f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // A second frame starts from the stored factors: 0.625 + (0.25 - 0.625) * 0.5 = 0.4375, and 1.5
  // + (2 - 1.5) * 0.5 = 1.75.
  call_this(CharacterB_Anim124ScaleState, kChar, 0u, 0u);
  EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{0.4375f, 1.75f, 1.75f}));
}

TEST_F(ScaleStateTest, EventBit3AsksSlot133) {
  for (bool take : {false, true}) {
    clear_calls();
    fake_frame(true);
    auto& slot = fake(kSlotFn, "Slot133").pops(4).returns(take ? 1 : 0);
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::Character_ResetBoundedCounter, "Fill");
    // Three different factors, y = 0.5, x = 3 and z = 2, so swapped axes would show.
    put_floats(kChar + 1744, {0.5f, 3.0f, 2.0f});
    st32(kChar + 1964, 0x8);
    call_this(CharacterB_Anim124ScaleState, kChar, 0u, 0u);
    EXPECT_EQ(slot.calls()[0].args[0], 0u);
    if (take) {
      EXPECT_EQ(req.calls()[0].args[0], 0x09000113u);
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Return", "Motion", "ModelFlag", "Slot133", "Request", "Fill"}));
      EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{3.0f, 0.5f, 2.0f}));  // unchanged factors
    } else {
      // Halfway to 1.0: 0.5 becomes 0.75, 3 becomes 2 and 2 becomes 1.5.
      EXPECT_EQ(floats_at(kChar + 1744, 3), (std::vector<float>{0.75f, 2.0f, 1.5f}));  // towards 1.0
    }
  }
}

TEST_F(ScaleStateTest, ExitsChangeNoScale) {
  struct Case { bool ret, supported; uint32_t event; std::vector<uint32_t> states; };
  // Event bit 0 is set in all three rows, but only the last may act on it. The first row ends at
  // the return check and the second at the missing support, which fixes the order of the exits.
  const Case cases[] = {{true, true, 1, {}}, {false, false, 1, {5}}, {false, true, 1, {1}}};
  for (const Case& k : cases) {
    clear_calls();
    fake_frame(k.supported);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(k.ret ? 1 : 0);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    // 7.0 is neither a target nor a value the ease would give here, so finding it unchanged means
    // the frame wrote no scale.
    put_floats(kScene + 232, {7.0f, 7.0f, 7.0f});
    st32(kChar + 1960, k.event);
    call_this(CharacterB_Anim124ScaleState, kChar, 0u, 0u);
    ASSERT_EQ(set.calls().size(), k.states.size());
    if (!k.states.empty()) {
      EXPECT_EQ(set.calls()[0].args[0], k.states[0]);
    }
    EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{7.0f, 7.0f, 7.0f}));
  }
}

}  // namespace scale_state_test
