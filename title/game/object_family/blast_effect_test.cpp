/*
 * Drives the blast start that places an effect, and two setters of the object's motion, by writing
 * guest memory at raw byte offsets, calling the routine and reading the memory back. Calls made by
 * the blast start go to fakes that record their arguments. The camera branch runs only when a test
 * sets both the effect key and the chain from camera owner to current camera. The number a call
 * returns is the count of stack bytes the routine pops, four for each argument.
 */
#include "title/game/object_family/family_flight_test_support.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"

namespace blast_effect_test {

using namespace family_flight_test;

constexpr uint32_t kOwner = 0x6E0000, kCamera = 0x6E1000, kNode = 0x6E2000;

class BlastEffectTest : public FlightTest {
 protected:
  FakeGuestFunction* effect_ = nullptr;
  void SetUp() override {
    FlightTest::SetUp();
    effect_ = &fake(guest_addr::CreateTypedObject, "Effect");
    // The callee pops its two stack words. The zero result means no companion, so the destroy call
    // is skipped unless a test replaces this fake.
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    // The list head holds the address of a link four bytes into the node, not of the node itself.
    st32(kScene + 316, kNode + 4);
    st8(kNode + 16, 3);
  }
};

TEST_F(BlastEffectTest, EffectTowardTheCamera) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x6E3000);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  st32(kObject + 1084, 0x41);
  st32(kObject + 1316, 0x04000123);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_floats(kCamera + 644, {1, 2, 13, 1});
  put_floats(kRecord + 232, {1, 2, 3, 4});
  st8(kRecord + 8, 0x80);
  EXPECT_EQ(call_this(FamilyObject_StartBlastWithEffect, kObject, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.call(0).args[0], 0x41u);
  EXPECT_EQ(destroy.call(0).ecx, 0x6E3000u);
  EXPECT_EQ(effect_->call(0).args[0], 0x04000123u);
  EXPECT_EQ(effect_->call(0).args[1], 0x040000bcu);
  // (0, 0, 10) normalised x 0.5 ahead of (1, 2, 3)
  EXPECT_EQ(std::vector<float>({effect_->call(0).arg_f32(2), effect_->call(0).arg_f32(3), effect_->call(0).arg_f32(4),
                                effect_->call(0).arg_f32(5)}),
            (std::vector<float>{1, 2, 3.5f, 1}));
  EXPECT_EQ(ld32(kObject + 1036), 3u);
  EXPECT_EQ(floats_at(kObject + 1040, 2), (std::vector<float>{10, 10}));
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kRecord + 8), 0x81);
  EXPECT_EQ(ld8(kNode + 16), 2);
}

// The line from the object to the camera's eye is normalised without being rounded first: from
// (2.64, -0.97, -2.81) towards (0.23, -6.65, 2.67) the effect stands half a unit along it. Worked
// out with exact fractions at the precision of each control word; the line rounded to floats
// gives y 0xBFA835EB and z 0xC01E971A at 0x037F.
TEST_F(BlastEffectTest, EffectPointKeepsTheLineToTheEyeOnTheStack) {
  // 0x037F computes with a 64-bit significand and 0x007F with 24 bits. Only the first row can tell
  // an unrounded line from a rounded one, since rounding it would give the second row's y and z.
  const struct {
    uint16_t cw;
    uint32_t q[4];
  } cases[] = {{0x037F, {0x401F9D61u, 0xBFA835EAu, 0xC01E9719u, 0x3F800000u}},
               {0x007F, {0x401F9D61u, 0xBFA835EBu, 0xC01E971Au, 0x3F800000u}}};
  st32(kObject + 1316, 0x04000123);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_floats(kCamera + 644, {0.23f, -6.65f, 2.67f, 1.0f});
  put_floats(kScene + 200, {2.64f, -0.97f, -2.81f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    effect_->clear();
    EXPECT_EQ(call_this(FamilyObject_StartBlastWithEffect, kObject, 0u), 4);
    const FakeCall& made = effect_->call(0);
    EXPECT_EQ(std::vector<uint32_t>(made.args + 2, made.args + 6), (std::vector<uint32_t>(k.q, k.q + 4))) << std::hex << k.cw;
  }
}

// First the effect key is zero, so nothing is created, yet the phase still becomes 3.
TEST_F(BlastEffectTest, NoEffectTypeOrNoCamera) {
  EXPECT_EQ(call_this(FamilyObject_StartBlastWithEffect, kObject, 0u), 4);
  EXPECT_TRUE(effect_->calls().empty());
  EXPECT_EQ(ld32(kObject + 1036), 3u);
  st32(kObject + 1316, 0x04000123);
  EXPECT_EQ(call_this(FamilyObject_StartBlastWithEffect, kObject, 0u), 4);
  EXPECT_EQ(effect_->call(0).args[4], bits(3.0f));  // at the object itself
}

TEST_F(BlastEffectTest, NoAttachmentWritesNothingOutsideTheObject) {
  st32(kScene + 316, 0);
  // With a zero head the node would be 0 - 4 = 0xFFFFFFFC and its flags, 16 further on, at 0xC.
  // Clearing bit 0 there would turn 0xFF into 0xFE.
  st8(0xC, 0xFF);
  EXPECT_EQ(call_this(FamilyObject_StartBlastWithEffect, kObject, 0u), 4);
  EXPECT_EQ(ld8(0xC), 0xFF);
  EXPECT_EQ(ld32(kObject + 1036), 3u);
}

class MotionSetterTest : public FlightTest {};

TEST_F(MotionSetterTest, ScaledPlusBase) {
  put_floats(0x620000, {1, 2, 3, 4});
  put_floats(0x620010, {2, 7, 8});
  put_floats(0x620020, {0.5f, 1, 0, 1});
  EXPECT_EQ(call_this(FamilyObject_SetMotionScaledPlusBase, kObject, 0x620000u, 0x620010u, 0x620020u), 12);
  EXPECT_EQ(floats_at(kObject + 1316, 7), (std::vector<float>{2, 7, 8, 0.5f, 1, 0, 1}));
  // Each component is first x 2 + base, giving (2.5, 5, 6, 9); the y of 5 is taken out of the
  // velocity and feeds the vertical speed.
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{2.5f, 0, 6, 9}));
  EXPECT_EQ(ldf32(kRecord + 124), 2.5f);  // 5 x 0.5
  // With a scale of 0 just the base is left, and its y of 1 gives 1 x 0.5 of vertical speed.
  put_floats(0x620010, {0, 7, 8});
  EXPECT_EQ(call_this(FamilyObject_SetMotionScaledPlusBase, kObject, 0x620000u, 0x620010u, 0x620020u), 12);
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{0.5f, 0, 0, 1}));
  EXPECT_EQ(ldf32(kRecord + 124), 0.5f);
}

TEST_F(MotionSetterTest, FromSum) {
  put_floats(0x620000, {1, 2, 3, 4});
  put_floats(0x620010, {1, -2, 1, 1});
  EXPECT_EQ(call_this(FamilyObject_SetMotionFromSum, kObject, 0x620000u, 0x620010u), 8);
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{2, 0, 4, 5}));
  // The y sum is 2 - 2 = 0, so no vertical speed is left.
  EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace blast_effect_test
