/*
 * Checks CharacterB_Anim70FillCounterState through its enter, leave and frame codes, using a small
 * guest object graph and faked character routines. The fixture links character, vtable, scene,
 * motion record, camera owner and camera, and fills the handler's two lookup tables so that five
 * consecutive animations select steps 0 to 4. Frame tests call fake_frame() first and then step(),
 * which sets the animation and the event word and runs one frame. The checks read the guest fields
 * the handler changed and the calls the fakes recorded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"

namespace fill_sequence_test {

// The blocks lie at least 0x1000 bytes apart, beyond the largest field offset used here, so a
// write to one cannot land in another.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x540000;
constexpr uint32_t kSlotFn = 0x600000;

class FillSequenceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // Slot 133 is the virtual call made on entry, and its answer picks the first animation.
    st32(kCharVtable + 4 * 133, kSlotFn);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // Step table: step i at the handler + its offset; animations 0x70 + i select step i.
    const uint32_t offsets[] = {0x17A, 0x1BC, 0x1E0, 0x21C, 0x233};
    for (uint32_t i = 0; i < 5; ++i) {
      st32(guest_data::CharacterB_Anim70FillCounterState_JumpTable + 4 * i,
           guest_addr::CharacterB_Anim70FillCounterState + offsets[i]);
      // An identity mapping: index byte i selects table entry i, so animation 0x09000072 reaches
      // step 2.
      st8(guest_data::CharacterB_Anim70FillCounterState_CaseIndex + i, static_cast<uint8_t>(i));
    }
  }
  void fake_frame() {
    // This and the queued-state fake answer 0, which lets a frame get past the two early exits to
    // its step.
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(0);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    // Answers 0 by default so that step 2 follows its loop count; a test that wants the landing
    // replaces it.
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(0);
    fake(guest_addr::Character_ResetBoundedCounter, "Fill");
  }
  void step(uint32_t i, uint32_t event) {
    st32(kScene + 376, 0x09000070u + i);
    // The handler itself does not clear the event word, so each call sets it afresh.
    st32(kChar + 1960, event);
    EXPECT_EQ(call_this(CharacterB_Anim70FillCounterState, kChar, 0u, 0u), 8);
  }
};

TEST_F(FillSequenceTest, EnterPicksTheAnimationAndOverridesTheCamera) {
  for (bool alt : {false, true}) {
    auto& slot = fake(kSlotFn, "Slot133").pops(4).returns(alt ? 1 : 0);
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    // Bit 0 is set beforehand to show that entry adds 0x800 and keeps the rest, giving 0x801.
    st32(kCamera + 904, 0x1);
    EXPECT_EQ(call_this(CharacterB_Anim70FillCounterState, kChar, 1u, 0u), 8);
    EXPECT_EQ(slot.calls()[0].args[0], 0u);
    EXPECT_EQ(req.calls()[0].args[0], alt ? 0x0900016Bu : 0x09000070u);
    EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{25.0f, 10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(ld32(kCamera + 904), 0x801u);
  }
}

TEST_F(FillSequenceTest, LeaveRestoresTheCameraVector) {
  // The first four floats are the current vector and the next four the default, which must end up
  // in front.
  put_floats(kCamera + 756, {1, 2, 3, 4, 5, 6, 7, 8});
  st32(kCamera + 904, 0x801);
  EXPECT_EQ(call_this(CharacterB_Anim70FillCounterState, kChar, 2u, 0u), 8);
  EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ld32(kCamera + 904), 0x1u);
  // Without a current camera nothing is touched.
  st32(kOwner + 1208, 0);
  EXPECT_EQ(call_this(CharacterB_Anim70FillCounterState, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_this(CharacterB_Anim70FillCounterState, kChar, 0u, 0u), 8);
}

TEST_F(FillSequenceTest, FirstStepHoldsTheMotionAndEntersState87AtTheEnd) {
  fake_frame();
  // Faked again after fake_frame() to obtain references whose recorded calls can be inspected.
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  auto& w = fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
  stf32(kRecord + 124, 3.0f);
  // Bit 4 is set beforehand, so 0x11 shows that the step merged bit 0 in instead of overwriting
  // the byte.
  st8(kRecord + 8, 0x10);
  step(0, 0);
  EXPECT_EQ(ld8(kRecord + 8), 0x11u);
  EXPECT_EQ(ld32(kRecord + 124), 0u);
  EXPECT_EQ(w.calls()[0].arg_f32(0), 1.0f);
  EXPECT_EQ(w.calls()[0].args[1], 1u);
  EXPECT_TRUE(set.calls().empty());
  EXPECT_EQ(floats_at(kCamera + 756, 2), (std::vector<float>{25.0f, 10.0f}));
  step(0, 1);
  EXPECT_EQ(set.calls()[0].args[0], 87u);
  EXPECT_EQ(set.calls()[0].args[2], 1u);
}

TEST_F(FillSequenceTest, LoopCountsTenEndsThenFillsTheCounter) {
  fake_frame();
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& fill = fake(guest_addr::Character_ResetBoundedCounter, "Fill");
  step(1, 1);
  EXPECT_EQ(req.calls()[0].args[0], 0x0900016Cu);
  EXPECT_EQ(ld32(kChar + 1776), 10u);
  // Ten ends take the count from 10 to 0 without finishing the sequence.
  for (int i = 0; i < 10; ++i) step(2, 1);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_TRUE(fill.calls().empty());
  // A zero count alone is not enough; without an end event the frame changes nothing.
  step(2, 0);
  EXPECT_TRUE(fill.calls().empty());
  step(2, 1);  // the eleventh end
  EXPECT_EQ(fill.calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 1360) & 2u, 2u);
  // Landing requests the landing animation instead.
  fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
  // The end bit is set and the count is 0, so the unchanged fill count proves that the motion test
  // is taken first.
  step(2, 1);
  EXPECT_EQ(req.calls().back().args[0], 0x0900016Du);
  EXPECT_EQ(fill.calls().size(), 1u);
}

TEST_F(FillSequenceTest, LastStepsAndOutOfRangeAnimations) {
  fake_frame();
  auto& fill = fake(guest_addr::Character_ResetBoundedCounter, "Fill");
  step(3, 0);
  EXPECT_TRUE(fill.calls().empty());
  step(3, 1);
  EXPECT_EQ(fill.calls().size(), 1u);
  // Step 4 ignores even an end event, so the fill count stays at 1.
  step(4, 1);
  EXPECT_EQ(fill.calls().size(), 1u);
  clear_calls();
  st32(kScene + 376, 0x0900006Fu);  // d wraps above 253
  st32(kChar + 1960, 1);
  call_this(CharacterB_Anim70FillCounterState, kChar, 0u, 0u);
  // One past the last index: 0x16E - 0x70 = 254.
  st32(kScene + 376, 0x0900016Eu);
  call_this(CharacterB_Anim70FillCounterState, kChar, 0u, 0u);
  // Both frames stop after the two early-exit checks, with no step routine called.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Return", "Queued", "Return", "Queued"}));
}

}  // namespace fill_sequence_test
