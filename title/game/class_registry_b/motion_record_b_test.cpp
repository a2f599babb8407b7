/*
 * Checks the mover motion record against plain guest memory. Addresses are fixed constants, and
 * words are written and read back at raw byte offsets, so a changed field offset shows up here.
 * Engine routines such as the allocator and the base constructor are replaced by fakes that log
 * their calls, while the routines under test run for real through call_this and call_std. Those
 * helpers return the number of argument bytes popped, and results are read from the guest
 * registers.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace motion_record_b_test {

constexpr uint32_t kRecord = 0x500000;
constexpr uint32_t kObject = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;

class MotionRecordBTest : public GuestTest {};

TEST_F(MotionRecordBTest, ConstructorSetsDefaultsAfterTheBase) {
  uint32_t vtable_in_base = 1;
  // The fake base fills the derived part with ones, so the defaults checked below can only have
  // been written after it ran. The start value 1 of vtable_in_base shows that the fake was reached
  // and saw no vtable yet.
  fake(guest_addr::MotionBody_ctor, "Base").does([&](GuestContext&, const FakeCall& k) {
    vtable_in_base = ld32(k.ecx);
    put_words(k.ecx + 224, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  });
  st32(kRecord + 124, 0x11111111);
  EXPECT_EQ(call_this(MotionRecordB_Construct, kRecord), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(vtable_in_base, 0u);
  EXPECT_EQ(ld32(kRecord), guest_data::MotionRecordB_vtable_3138B8);
  EXPECT_EQ(ld16(kRecord + 224), 0u);
  EXPECT_EQ(ld16(kRecord + 226), 0xFFFFu);  // only the 16-bit flags
  // Nine floats from +236 to +268: E is 1, B is 0.1, +244 to +256 are zero, and A, the factor and
  // D are 1.
  EXPECT_EQ(floats_at(kRecord + 236, 9), (std::vector<float>{1.0f, 0.1f, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld32(kRecord + 124), 0x11111111u);
}

TEST_F(MotionRecordBTest, CreatorAllocates272Bytes) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kRecord);
  fake(guest_addr::MotionBody_ctor, "Base");
  EXPECT_EQ(call_std(MotionRecordB_Create), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(alloc.call(0).args[0], 272u);
  EXPECT_EQ(ld32(kRecord), guest_data::MotionRecordB_vtable_3138B8);
  clear_calls();
  // A failed allocation must give null without running the base constructor, hence the single log
  // entry.
  alloc.returns(0);
  EXPECT_EQ(call_std(MotionRecordB_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
}

TEST_F(MotionRecordBTest, SmallMethods) {
  put_floats(kRecord + 124, {5.0f, 1.5f});
  // 5.0 less the step of 1.5 leaves 3.5, and the step itself stays.
  EXPECT_EQ(call_this(MotionRecordB_StepVerticalSpeed, kRecord), 0);
  EXPECT_EQ(c.al(), 1u);  // AL alone is the answer
  EXPECT_EQ(ldf32(kRecord + 124), 3.5f);
  EXPECT_EQ(ldf32(kRecord + 128), 1.5f);

  // The second argument is the factor, and the stored value is 2.0 x 0.5 = 1.0. The later call
  // uses the kept factor: 4.0 x 0.5 = 2.0.
  EXPECT_EQ(call_this(MotionRecordB_SetFactorAndValue, kRecord, 2.0f, 0.5f), 8);
  EXPECT_EQ(ldf32(kRecord + 264), 0.5f);
  EXPECT_EQ(ldf32(kRecord + 244), 1.0f);
  EXPECT_EQ(call_this(MotionRecordB_ScaleValue, kRecord, 4.0f), 4);
  EXPECT_EQ(ldf32(kRecord + 244), 2.0f);
}

TEST_F(MotionRecordBTest, NodeParamsOverrideOnlyWhereSet) {
  st32(kObject + 4, kScene);
  st32(kScene + 328, kRecord);
  st32(kObject + 16, kNode);
  st32(kNode + 36, 0x1234);
  // Only the low half counts: 0x8001 ORed with the record's 0x0002 gives 0x8003.
  st32(kNode + 52, 0xFFFF8001u);
  st16(kRecord + 224, 0x0002);
  put_floats(kRecord + 236, {1.0f, 0.1f});
  put_floats(kRecord + 260, {1.0f, 1.0f, 1.0f});
  put_floats(kNode + 56, {0, 0.25f, 0, 3.0f, 0});
  EXPECT_EQ(call_this(GameObject_ApplyNodeMotionParams, kObject), 0);
  EXPECT_EQ(ld32(kObject + 952), 0x1234u);
  EXPECT_EQ(ld16(kRecord + 224), 0x8003u);
  EXPECT_EQ(ldf32(kRecord + 260), 1.0f);   // A kept
  EXPECT_EQ(ldf32(kRecord + 240), 0.25f);  // B
  EXPECT_EQ(ldf32(kRecord + 264), 1.0f);   // factor kept
  EXPECT_EQ(ldf32(kRecord + 268), 3.0f);   // D
  EXPECT_EQ(ldf32(kRecord + 236), 1.0f);   // E kept
  // A NaN differs from the zero constant and is stored as it is.
  st32(kNode + 56, 0x7FC00001u);
  call_this(GameObject_ApplyNodeMotionParams, kObject);
  EXPECT_EQ(ld32(kRecord + 260), 0x7FC00001u);
}

TEST_F(MotionRecordBTest, NodeParamsWithoutNodeOrRecord) {
  st32(kObject + 4, kScene);
  st32(kObject + 952, 7);
  EXPECT_EQ(call_this(GameObject_ApplyNodeMotionParams, kObject), 0);
  EXPECT_EQ(ld32(kObject + 952), 7u);
  // With a node but no record, the flags word is still copied to +952.
  st32(kObject + 16, kNode);
  st32(kNode + 36, 9);
  st32(kNode + 56, 0x40000000);
  EXPECT_EQ(call_this(GameObject_ApplyNodeMotionParams, kObject), 0);
  EXPECT_EQ(ld32(kObject + 952), 9u);
}

TEST_F(MotionRecordBTest, DescriptorGetters) {
  call_this(GetTypeDescriptor313810, 0);
  EXPECT_EQ(c.g_eax, guest_data::ClassDescriptor_313810);
  call_this(GetTypeDescriptor313800, 0);
  EXPECT_EQ(c.g_eax, guest_data::ClassDescriptor_313800);
}

}  // namespace motion_record_b_test
