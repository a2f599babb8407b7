/*
 * Runs character D's part rotation, approach start and approach step on a hand-built guest memory
 * image. The fixture links a character, its parts, a model record and a separate active character,
 * and puts fake functions behind the vtable slots and engine addresses. Each test writes the input
 * fields, calls one function, then checks the memory, the recorded arguments and the order of
 * calls. Vectors passed in temporary guest buffers are checked or copied inside the fakes, while
 * they still exist.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"

namespace point_approach_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kBody = 0x520000;
constexpr uint32_t kPart2 = 0x521000;
constexpr uint32_t kPart3 = 0x522000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kActive = 0x540000;
constexpr uint32_t kActiveVtable = 0x541000;
constexpr uint32_t kTarget = 0x550000;
// Base of the fake slot functions: slot n lives at kFn + n, so slot 15 is 0x60000F.
constexpr uint32_t kFn = 0x600000;

// Call arguments are recorded as 32-bit words, so a float argument has to be read back by its
// bits; a plain conversion would turn the pattern into a large number.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Supplies the objects and fakes that the tests share. VectorGeometryQueryA and
// RollingBody_SetParams are left to the tests that reach them, since their results differ from
// test to test or are needed there by reference.
class PointApproachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offsets are plain numbers rather than the CharacterD constants, so a wrong layout constant
    // shows up as a failure.
    st32(kChar + 4, kScene);
    st32(kChar + 4884, kBody);
    st32(kChar + 4888, kPart2);
    st32(kChar + 4892, kPart3);
    st32(kChar + 4908, kModel);
    put_object(kModel, kModelVtable);
    // Vtable entries are 4 bytes wide, hence 4 * slot.
    for (uint32_t slot : {15u, 19u, 20u, 21u}) st32(kModelVtable + 4 * slot, kFn + slot);
    st32(guest_data::ActiveCharacter, kActive);
    put_object(kActive, kActiveVtable);
    st32(kActiveVtable + 4 * 126, kFn + 126);
    st32(kActiveVtable + 4 * 127, kFn + 127);
    // The functions read their float constants from guest memory, so these must be filled before
    // any call.
    put_floats(guest_data::Float_2F1A40, {2.5f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::NormaliseMinLength, {0.000001f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    // The vector is a local of the caller, so it is examined during the call; after the return its
    // stack space may be reused.
    slot15_ = &fake(kFn + 15, "SetVector").pops(4).does(
        [](GuestContext&, const FakeCall& k) { EXPECT_EQ(ld32(k.args[0]), 0u); });
    // Copies the four floats out for the same reason, since the argument would point at released
    // stack space later.
    slot19_ = &fake(kFn + 19, "SetDirection").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { direction_ = floats_at(k.args[0], 4); });
    slot20_ = &fake(kFn + 20, "SetPosition").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { position_ = floats_at(k.args[0], 4); });
    // The limit is 10 only while the jump runs and 0.5 afterwards, so the first value can be seen
    // only from inside this fake.
    slot21_ = &fake(kFn + 21, "Jump").pops(12).does(
        [](GuestContext&, const FakeCall&) { EXPECT_EQ(ldf32(kModel + 224), 10.0f); });
    slot126_ = &fake(kFn + 126, "Slot126").pops(4);
    slot127_ = &fake(kFn + 127, "Slot127").pops(4);
    // Only two arguments are popped, because the matrix address travels in ecx.
    build_ = &fake(guest_addr::BuildRotationMatrix, "BuildMatrix").pops(8);
    // Returns a quaternion unrelated to the input, which proves that the model's orientation comes
    // from this call and not from the rotation argument.
    quat_ = &fake(guest_addr::Matrix_GetQuat, "GetQuat").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 0.1f);
      stf32(k.args[0] + 4, 0.2f);
      stf32(k.args[0] + 8, 0.3f);
      stf32(k.args[0] + 12, 0.4f);
    });
  }
  // Hold what the latest SetDirection and SetPosition calls received.
  std::vector<float> direction_, position_;
  FakeGuestFunction* slot15_ = nullptr;
  FakeGuestFunction* slot19_ = nullptr;
  FakeGuestFunction* slot20_ = nullptr;
  FakeGuestFunction* slot21_ = nullptr;
  FakeGuestFunction* slot126_ = nullptr;
  FakeGuestFunction* slot127_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  FakeGuestFunction* quat_ = nullptr;
};

TEST_F(PointApproachTest, SetPartRotations) {
  put_floats(0x560000, {0.5f, 1.0f, 1.5f, 2.0f});
  // Nonzero starting values let the first call show that the body is untouched and the second that
  // both bytes are cleared.
  st8(kBody + 128, 5);
  st8(kBody + 126, 1);
  EXPECT_EQ(call_this(CharacterD_SetPartRotations, kChar, 0x560000u, 0x100u), 8);  // only the low byte counts
  EXPECT_EQ(floats_at(kPart3 + 216, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(floats_at(kPart2 + 216, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(build_->calls().size(), 0u);
  EXPECT_EQ(ld8(kBody + 128), 5u);
  // With part 2 missing, the second call must still handle part 3 and the body.
  st32(kChar + 4888, 0);
  EXPECT_EQ(call_this(CharacterD_SetPartRotations, kChar, 0x560000u, 1u), 8);
  ASSERT_EQ(build_->calls().size(), 1u);
  EXPECT_EQ(build_->call(0).args[0], 0x560000u);
  EXPECT_EQ(build_->call(0).args[1], 2u);
  // The matrix that was built must be the one the quaternion is taken from.
  EXPECT_EQ(quat_->call(0).ecx, build_->call(0).ecx);
  EXPECT_EQ(floats_at(kModel + 168, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(ld8(kBody + 128), 0u);
  EXPECT_EQ(ld8(kBody + 126), 0u);
  // The body node's own rotation stays zero, as its turn goes to the model record.
  EXPECT_EQ(ld32(kBody + 216), 0u);
}

TEST_F(PointApproachTest, StartJumpsAndAimsTheParts) {
  put_floats(kScene + 200, {4.0f, 1.0f, 3.0f, 0.0f});
  put_floats(kTarget, {1.0f, 0.0f, 3.0f, 0.0f});
  // Three flag bits are set so that the result 0x4 shows bits 0 and 1 cleared and bit 2 kept.
  st8(kModel + 8, 0x7);
  st8(kModel + 476, 1);
  EXPECT_EQ(call_this(CharacterD_StartPointApproach, kChar, kTarget), 4);
  // Pins the order: the vector is zeroed before the jump, and the active character is told last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetVector", "Jump", "BuildMatrix", "GetQuat", "Slot126"}));
  EXPECT_EQ(floats_at(kModel + 136, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kModel + 184, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kModel + 200, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(as_float(slot21_->call(0).args[0]), 0.7f);
  EXPECT_EQ(slot21_->call(0).args[1], 1u);
  EXPECT_EQ(slot21_->call(0).args[2], 1u);
  EXPECT_EQ(ldf32(kModel + 224), 0.5f);
  EXPECT_EQ(floats_at(kChar + 4972, 4), (std::vector<float>{1.0f, 0.0f, 3.0f, 0.0f}));
  // Start height 1 plus the constant 2.5.
  EXPECT_EQ(ldf32(guest_data::CharacterDApproachHeight), 3.5f);
  EXPECT_EQ(ld32(kChar + 4968), 2u);
  EXPECT_EQ(ld8(kModel + 8), 0x4u);
  EXPECT_EQ(ld8(kModel + 476), 0u);
  // d = (3, 0): yaw = atan2(3, 0), a quarter turn.
  EXPECT_FLOAT_EQ(ldf32(kPart3 + 220), static_cast<float>(std::atan2(3.0, 0.0)));
  // The slot is called on the active character, a different object from the one being moved.
  EXPECT_EQ(slot126_->call(0).ecx, kActive);
  EXPECT_EQ(slot126_->call(0).args[0], 0u);
}

TEST_F(PointApproachTest, StepWaitsBelowTheHeight) {
  put_floats(guest_data::CharacterDApproachHeight, {5.0f});
  // Height 4 is below the threshold 5, so the step must stop early.
  put_floats(kModel + 88, {0.0f, 4.0f, 0.0f, 0.0f});
  // The two quaternions lie side by side at 184 and 200, so one write of eight floats spoils both.
  put_floats(kModel + 184, {1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 2.0f, 2.0f});
  EXPECT_EQ(call_this(CharacterD_PointApproachStep, kChar), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(floats_at(kModel + 184, 8), (std::vector<float>{0, 0, 0, 1.0f, 0, 0, 0, 1.0f}));
}

TEST_F(PointApproachTest, StepMovesTowardsTheTarget) {
  put_floats(guest_data::CharacterDApproachHeight, {5.0f});
  put_floats(kModel + 88, {0.0f, 6.0f, 0.0f, 0.0f});
  put_floats(kChar + 4972, {10.0f, 0.0f, 0.0f, 0.0f});
  // A nonzero stick magnitude makes the later check for zero meaningful.
  put_floats(kChar + 1708, {0.5f});
  st8(kModel + 8, 0x3);
  st32(kChar + 4968, 2);
  auto& query = fake(guest_addr::VectorGeometryQueryA, "Query").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0], 0.2f);  // moved 0.2 along x
    stf32(k.args[0] + 4, 6.0f);
    stf32(k.args[0] + 8, 0.0f);
    stf32(k.args[0] + 12, 0.0f);
    g.g_eax = k.args[0];
  });
  auto& params = fake(guest_addr::RollingBody_SetParams, "SetParams").pops(4);
  EXPECT_EQ(call_this(CharacterD_PointApproachStep, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot127", "Query", "SetParams", "SetDirection", "SetPosition"}));
  EXPECT_EQ(as_float(query.call(0).args[3]), 20.0f);
  EXPECT_EQ(as_float(query.call(0).args[4]), 0.2f);
  EXPECT_EQ(query.call(0).args[2], kChar + 4972);
  // Compared as bits: 0xFF7FFFFF is the lowest finite float.
  EXPECT_EQ(ld32(guest_data::CharacterDApproachHeight), 0xFF7FFFFFu);
  // From 0x3 only bit 1 is cleared; the step leaves bit 0 alone, unlike the start.
  EXPECT_EQ(ld8(kModel + 8), 0x1u);
  EXPECT_EQ(ld8(kModel + 476), 1u);
  EXPECT_EQ(ld32(kChar + 1708), 0u);
  // The query point is 9.8 short of the target in x, well over the tolerance of 1, so the mode bit
  // stays.
  EXPECT_EQ(ld32(kChar + 4968), 2u);  // still far
  EXPECT_EQ(params.call(0).args[0], kModel + 360);
  // d = (0.2 - 10, 6, 0, 0) normalised over all four (length sqrt(9.8^2 + 36)); v = -0.5 x (dx, 0, dz, dw).
  double len = std::sqrt(9.8 * 9.8 + 36.0);
  // Works out to 4.9 / 11.49, about 0.426, positive because the target lies at larger x.
  EXPECT_NEAR(direction_[0], 0.5 * 9.8 / len, 1e-6);
  EXPECT_EQ(direction_[1], 0.0f);
  EXPECT_EQ(as_float(slot19_->call(0).args[1]), 1.0f);
  EXPECT_EQ(position_, (std::vector<float>{0.2f, 6.0f, 0.0f, 0.0f}));
}

TEST_F(PointApproachTest, TheDirectionKeepsItsSquaredLengthAndFactor) {
  // Differences that are exact floats (each pair within a factor of two), so it does not matter
  // that they are stored: the squared length, the root and 1 / len stay on the x87 stack until the
  // unit components are stored, and the direction is -0.5 of them. Rounding one of those changes
  // the bits at 53 bits. Expected bits from a python model of the steps (exact fractions, one
  // rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  put_floats(kChar + 4972, {10.21f, 3.38f, -2.48f, 0.33f});
  fake(guest_addr::VectorGeometryQueryA, "Query").does([this](GuestContext& g, const FakeCall& k) {
    // With the model's height of 6 the differences are about (-1.3, 2.62, 0.91, 0.19), length
    // about 3.07, so the direction's x is near 0.212.
    put_floats(k.args[0], {8.91f, 6.0f, -1.57f, 0.52f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::RollingBody_SetParams, "SetParams").pops(4);
  struct Case {
    uint32_t cw;
    uint32_t x, z, w;
  };
  // The expected words differ by one in the last place between the two control words, which is why
  // bits are compared and not values within a tolerance.
  for (const Case& k : {Case{0x037F, 0x3E58E15F, 0xBE17D0F4, 0xBCFD9546}, Case{0x007F, 0x3E58E15E, 0xBE17D0F3, 0xBCFD9545}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The step overwrites the threshold, so each pass sets it again to start from the same state.
    put_floats(guest_data::CharacterDApproachHeight, {5.0f});
    put_floats(kModel + 88, {0.0f, 6.0f, 0.0f, 0.0f});
    EXPECT_EQ(call_this(CharacterD_PointApproachStep, kChar), 0);
    EXPECT_EQ(bits(direction_[0]), k.x);
    EXPECT_EQ(direction_[1], 0.0f);
    EXPECT_EQ(bits(direction_[2]), k.z);
    EXPECT_EQ(bits(direction_[3]), k.w);
  }
}

TEST_F(PointApproachTest, ArrivalEndsTheMode) {
  // The model is 0.5 away in both x and z, inside the tolerance, but 94 away in height.
  put_floats(kModel + 88, {9.5f, 6.0f, 0.5f, 0.0f});
  put_floats(kChar + 4972, {10.0f, 100.0f, 0.0f, 0.0f});
  // Mode 3 has another bit set beside the approach bit 2, so the result 1 shows that only the
  // latter is cleared.
  st32(kChar + 4968, 3);
  fake(guest_addr::VectorGeometryQueryA, "Query").does([](GuestContext& g, const FakeCall& k) {
    // The query hands back the start point unchanged, so arrival is judged on the model's own x
    // and z.
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
    g.g_eax = k.args[0];
  });
  fake(guest_addr::RollingBody_SetParams, "SetParams").pops(4);
  call_this(CharacterD_PointApproachStep, kChar);
  EXPECT_EQ(ld32(kChar + 4968), 1u);  // height difference does not count
}

}  // namespace point_approach_test
