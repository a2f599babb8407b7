/*
 * Runs the motion record's step, reset, creation and type query on a record and a scene object
 * laid out in guest memory, with the engine calls replaced by fakes. The fixture sets the shared
 * constants and keeps the two vectors handed to the scene object, since the step wipes its
 * impulses before returning. A test writes the record's fields, runs one or more steps and
 * compares the kept vectors and the fields left behind. Record memory carries over from one step
 * to the next within a test, so a table-driven test rewrites its inputs for each case.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/motion_record_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace motion_record_b_test {

constexpr uint32_t kRec = 0x600000;
constexpr uint32_t kScene = 0x610000;
namespace MB = MotionRecordB;
using Floats = std::vector<float>;

class MotionRecordBTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    // The lower limit differs in size from the upper one, so a mix-up of the two would show in the
    // results.
    stf32(guest_data::Float_318BB4, -30.0f);
    // The scale, frame time and gravity are exact in binary, so most results below can be compared
    // with plain equality.
    stf32(guest_data::Float_2F0A98, 0.5f);
    stf32(guest_data::BaseOverFrameRate, 0.25f);
    st32(kRec + MB::kSceneObject, kScene);
    stf32(kRec + MB::kGravity, 2.0f);
    put_floats(kScene + MB::kScenePosition, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kScene + MB::kSceneOrientation, {5.0f, 6.0f, 7.0f, 8.0f});
    // The four floats are copied during the call because the step builds both sums in the same
    // local, and the second overwrites the first.
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { moved_ = floats_at(k.args[0], 4); });
    turn_ = &fake(guest_addr::SceneObject_AddVector216, "Turn").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { turned_ = floats_at(k.args[0], 4); });
  }
  void step() {
    // EAX starts at 0 so that the 1 in AL must come from the step itself.
    c.g_eax = 0;
    EXPECT_EQ(call_this(MotionRecordB_Step, kRec), 0);
    EXPECT_EQ(c.al(), 1u);
  }
  FakeGuestFunction *translate_, *turn_;
  Floats moved_, turned_;
};

TEST_F(MotionRecordBTest, StepAppliesGravityAndBothImpulses) {
  put_floats(kRec + MB::kMove, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kRec + MB::kMove2, {0.5f, 0.5f, 0.5f, 0.5f});
  put_floats(kRec + MB::kTurn, {1.0f, 1.0f, 1.0f, 1.0f});
  put_floats(kRec + MB::kTurn2, {2.0f, 0.0f, 0.0f, 3.0f});
  // Non-zero words make the clearing visible.
  put_words(kRec + MB::kCleared256, {9, 9, 9, 9});
  stf32(kRec + MB::kVerticalSpeed, 1.0f);
  // Bit 0, the contact bit, is clear, so the step takes the gravity branch; the other set bit
  // shows that the whole word is carried to the previous contact.
  st16(kRec + MB::kContactFlags, 0x4);  // no contact
  st32(kRec + MB::kStepCount, 6);
  step();
  // Gravity: 1 - 2 x 0.25 = 0.5; +148 = 2 + 0.5 x 0.5.
  EXPECT_EQ(ldf32(kRec + MB::kVerticalSpeed), 0.5f);
  // Both impulses count: y is 2.25 from the first, speed included, plus 0.5 from the second.
  EXPECT_EQ(moved_, (Floats{1.5f, 2.75f, 3.5f, 4.5f}));
  EXPECT_EQ(turned_, (Floats{3.0f, 1.0f, 1.0f, 4.0f}));
  EXPECT_EQ(translate_->call(0).ecx, kScene);
  EXPECT_EQ(turn_->call(0).ecx, kScene);
  // Sixteen floats from the first impulse cover all four vectors, 144 up to 208.
  EXPECT_EQ(floats_at(kRec + MB::kMove, 16), Floats(16, 0.0f));
  EXPECT_EQ(floats_at(kRec + MB::kPrevPosition, 4), (Floats{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kRec + MB::kPrevOrientation, 4), (Floats{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(floats_at(kRec + MB::kCleared256, 4), Floats(4, 0.0f));
  EXPECT_EQ(ld16(kRec + MB::kPrevContact), 0x4u);
  EXPECT_EQ(ld32(kRec + MB::kStepCount), 7u);
}

// Gravity times the frame time and the speed times its scale stay on the x87 stack for their
// sums; the speed, the move and the sum handed on are stored. Expected bits from a model of the
// steps with exact fractions, each rounded to 53 or 24 bits as the control word says and every
// stored value to f32.
TEST_F(MotionRecordBTest, StepKeepsTheFallAndTheScaledSpeed) {
  stf32(guest_data::BaseOverFrameRate, 0x1.1aa6b2p-5f);
  stf32(guest_data::Float_2F0A98, 0x1.202528p-1f);
  stf32(kRec + MB::kGravity, 0x1.1bbf9ep+1f);
  struct Case {
    uint16_t cw;
    float speed, moved_y;
  };
  // The two control words give results one unit apart in the last place of an f32, so the checks
  // compare bits.
  const Case cases[] = {{0x037F, 0x1.c4d9c6p-1f, 0x1.886e2p+1f}, {0x007F, 0x1.c4d9c4p-1f, 0x1.886e1ep+1f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The step clears the impulses and changes the speed, so both are written again for each
    // control word.
    put_floats(kRec + MB::kMove, {0.0f, 0x1.0de70ap+1f, 0.0f, 0.0f});
    put_floats(kRec + MB::kMove2, {0.0f, 0x1.d681f6p-2f, 0.0f, 0.0f});
    stf32(kRec + MB::kVerticalSpeed, 0x1.ec03p-1f);
    // Neither word has the contact bit, which keeps the landing and contact-lost branches out of
    // the sums.
    st16(kRec + MB::kContactFlags, 0x4);
    st16(kRec + MB::kPrevContact, 0x4);
    step();
    EXPECT_EQ(bits(ldf32(kRec + MB::kVerticalSpeed)), bits(k.speed));
    // Stops the test before indexing if the fake never received a vector.
    ASSERT_EQ(moved_.size(), 4u);
    EXPECT_EQ(bits(moved_[1]), bits(k.moved_y));
  }
}

// One gravity step takes 2 x 0.25 = 0.5 off the speed. The limits apply to the displacement alone:
// -40 falls to -40.5 and is stored so, while the move uses -30 and gives 0.5 x -30 = -15.
TEST_F(MotionRecordBTest, VerticalSpeedCases) {
  struct Case {
    uint16_t flags, contact, prev;
    float speed, move_y;
    float speed_after, moved_y;
  };
  const Case cases[] = {
      {0x1, 0, 0, -4.0f, 3.0f, -4.0f, -2.0f},      // held: +148 = 0, then 0.5 x -4
      {0x1, 0, 0, 50.0f, 3.0f, 50.0f, 10.0f},      // limited to 20 for the displacement
      {0x0, 1, 0, -4.0f, 3.0f, -6.0f, 0.0f},       // contact moving down: -6, 3 + 0.5 x -6
      {0x0, 1, 0, 2.0f, 3.0f, 2.0f, 1.0f},         // contact, not down: +148 = 0
      {0x0, 0, 1, -4.0f, 3.0f, -0.5f, -0.25f},     // contact lost: speed and impulse dropped
      {0x2, 1, 1, -4.0f, 3.0f, -4.5f, 0.75f},      // bit 1: gravity regardless
      {0x0, 0, 0, -40.0f, 0.0f, -40.5f, -15.0f},   // limited to -30
  };
  for (const Case& k : cases) {
    st16(kRec + MB::kMotionFlags, k.flags);
    st16(kRec + MB::kContactFlags, k.contact);
    // The step overwrites the previous contact with the current one, so it has to be set again for
    // each row.
    st16(kRec + MB::kPrevContact, k.prev);
    stf32(kRec + MB::kVerticalSpeed, k.speed);
    put_floats(kRec + MB::kMove, {0.0f, k.move_y, 0.0f, 0.0f});
    step();
    EXPECT_EQ(ldf32(kRec + MB::kVerticalSpeed), k.speed_after) << k.flags << " " << k.speed;
    EXPECT_EQ(moved_[1], k.moved_y) << k.flags << " " << k.speed;
  }
}

TEST_F(MotionRecordBTest, StepCounterAndReset) {
  // Holding the vertical motion does not stop the counter; only bit 1 does, which the later value
  // 0x3 adds.
  st16(kRec + MB::kMotionFlags, 0x1);
  step();
  step();
  EXPECT_EQ(ld32(kRec + MB::kStepCount), 2u);
  st16(kRec + MB::kMotionFlags, 0x3);
  step();
  EXPECT_EQ(ld32(kRec + MB::kStepCount), 0u);
  // All bits are set to show that the reset clears the whole word and not just the contact bit.
  st16(kRec + MB::kContactFlags, 0xFFFF);
  c.g_eax = 0;
  EXPECT_EQ(call_this(MotionRecordB_ResetContact, kRec), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld16(kRec + MB::kMotionFlags), 0u);
  EXPECT_EQ(ld16(kRec + MB::kContactFlags), 0u);
  // The counter was already 0 after the step with bit 1, so it takes a non-zero value and a second
  // reset to prove that the reset clears it.
  st32(kRec + MB::kStepCount, 5);
  call_this(MotionRecordB_ResetContact, kRec);
  EXPECT_EQ(ld32(kRec + MB::kStepCount), 0u);
}

TEST_F(MotionRecordBTest, CreateAndTypeDescriptor) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kRec);
  // The base constructor leaves a marker in the first word; finding the record's own vtable there
  // afterwards proves that it is stored after the base call.
  auto& base = fake(guest_addr::MotionBody_Construct, "Base").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx, 0xBA5E); });
  EXPECT_EQ(call_std(MotionRecordB_Create_F25C0), 0);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(alloc.call(0).args[0], 432u);
  EXPECT_EQ(base.call(0).ecx, kRec);
  EXPECT_EQ(ld32(kRec), guest_data::MotionRecordB_vtable);
  alloc.returns(0);
  EXPECT_EQ(call_std(MotionRecordB_Create_F25C0), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The count is still 1 after the failed allocation, so nothing was constructed at address 0.
  EXPECT_EQ(base.count(), 1u);
  EXPECT_EQ(call_this(MotionRecordB_GetTypeDescriptor, kRec), 0);
  EXPECT_EQ(c.g_eax, guest_data::MotionRecordB_TypeDescriptor);
}

}  // namespace motion_record_b_test
