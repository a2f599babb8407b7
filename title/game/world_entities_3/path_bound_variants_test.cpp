/*
 * Runs the path-bound creators, set-ups and steps against simulated guest memory and checks the
 * words they leave there. Engine calls are replaced by fakes that record their arguments and
 * answer a chosen value, and random draws are queued beforehand, so the outcomes are fixed. The
 * fixture lays out one object with its scene object and vtable; a test then writes fields by
 * numeric offset, calls a guest function and reads back EAX, memory and the recorded calls. Two
 * tests repeat a calculation under two x87 control words, because the precision setting changes
 * the last bits of the result.
 */
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace path_bound_variants_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x540000;
// Not real code: a made-up function address that goes into the vtable and under which SetUpRoaming
// registers its fake.
constexpr uint32_t kSlot83 = 0x1000;

class PathBoundVariantsTest : public entity_test_fixture::EntityTest {
 protected:
  // The base set-up has to run first, before the object is written. Offset 4 of the object holds
  // the scene object pointer that the methods under test load.
  void SetUp() override {
    EntityTest::SetUp();
    st32(kObj + 4, kScene);
    // Slots other than 83 are zeroed, so a virtual call through a wrong slot cannot end up in the
    // fake by chance.
    for (uint32_t i = 0; i < 90; ++i) st32(kVtable + 4 * i, i == 83 ? kSlot83 : 0);
    st32(kObj, kVtable);
  }
};

// Runs one table through creators and entry forms alike, since an entry has to give the same
// block, size and vtable as the creator behind it.
TEST_F(PathBoundVariantsTest, CreatorsAndEntries) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& ctor = fake(guest_addr::BehaviourObject_Construct, "Ctor");
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  for (const Case& k : {Case{PathBoundVariant1_Create, 1256, guest_data::PathBoundVariant1_vtable},
                        Case{PathBoundVariant1_CreateEntry, 1256, guest_data::PathBoundVariant1_vtable},
                        Case{PathBoundVariant2_Create, 1256, guest_data::PathBoundVariant2_vtable},
                        Case{PathBoundVariant2_CreateEntry, 1256, guest_data::PathBoundVariant2_vtable},
                        Case{PathBoundVariant3_Create, 1256, guest_data::PathBoundVariant3_vtable},
                        Case{PathBoundVariant3_CreateEntry, 1256, guest_data::PathBoundVariant3_vtable},
                        Case{PathBoundVariant4_Create, 1256, guest_data::PathBoundVariant4_vtable},
                        Case{PathBoundVariant4_CreateEntry, 1256, guest_data::PathBoundVariant4_vtable},
                        Case{PathBoundVariant5_Create, 1256, guest_data::PathBoundVariant5_vtable},
                        Case{PathBoundVariant5_CreateEntry, 1256, guest_data::PathBoundVariant5_vtable},
                        Case{PathBoundVariant6_Create, 1260, guest_data::PathBoundVariant6_vtable},
                        Case{PathBoundVariant7_Create, 1260, guest_data::PathBoundVariant7_vtable},
                        Case{PathBoundVariant7_CreateEntry, 1260, guest_data::PathBoundVariant7_vtable},
                        Case{PathBoundVariant8_Create, 1256, guest_data::PathBoundVariant8_vtable},
                        Case{PathBoundVariant8_CreateEntry, 1256, guest_data::PathBoundVariant8_vtable}}) {
    clear_calls();
    // Nine words from offset 1224 on: the sevens fall on 1224 and 1252, the two fields a creator
    // has to clear, and 0x55 falls on 1256. That last word lies just past a 1256-byte object and
    // is the final word of a 1260-byte one; in neither case may it change.
    put_words(kObj + 1224, {7, 0, 0, 0, 0, 0, 0, 7, 0x55});
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(alloc.calls().back().args[0], k.size);
    EXPECT_EQ(ctor.calls().back().ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 1224), 0u);
    EXPECT_EQ(ld32(kObj + 1252), 0u);
    EXPECT_EQ(ld32(kObj + 1256), 0x55u);  // not the creator's
  }
  // Failed allocation: the answer is 0 and the constructor must not run on a null block.
  alloc.returns(0);
  clear_calls();
  call_std(PathBoundVariant6_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 0u);
}

TEST_F(PathBoundVariantsTest, DescriptorsAndDeletingDestructor) {
  GuestFn getters[] = {PathBoundVariant_GetDescriptorA, PathBoundVariant_GetDescriptorB, PathBoundVariant_GetDescriptorC,
                       PathBoundVariant_GetDescriptorD, PathBoundVariant_GetDescriptorE, PathBoundVariant_GetDescriptorF,
                       PathBoundVariant_GetDescriptorG, PathBoundVariant_GetDescriptorH, PathBoundVariant_GetDescriptorI};
  for (uint32_t k = 0; k < 9; ++k) {
    call_this(getters[k], kObj);
    // Relies on the nine descriptors lying 16 bytes apart in the order A to I, so getter C, with k
    // = 2, has to answer A + 32.
    EXPECT_EQ(c.g_eax, guest_data::PathBoundVariant_DescriptorA + 16 * k);
  }
  auto& dtor = fake(guest_addr::PathBoundVariant_Destruct, "Dtor");
  expect_deleting_dtor(PathBoundVariant_DeletingDestructor, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         // Guards the next line, since back() on an empty call list would be
                         // undefined; it also shows that the destructor ran before this check.
                         ASSERT_FALSE(dtor.calls().empty());
                         EXPECT_EQ(dtor.calls().back().ecx, self);
                       });
}

TEST_F(PathBoundVariantsTest, TuningSevenMarksOnlyWithTheSubObjectFlag) {
  // The callee removes its two stack arguments, so the fake has to pop 8 bytes to keep the guest
  // stack balanced.
  auto& mark = fake(guest_addr::MarkMember260Dirty, "Mark").pops(8);
  st32(kScene + 316, 0x600004);
  struct Case {
    uint32_t flags, head;
    size_t marks;
  };
  // Flags 1 with a linked head is the one case that marks. Flags 3 add the vetoing bit, flags 0
  // lack the sub-object bit, head 4 is a null node plus its list offset, and head 0 is empty. The
  // tuning values are checked in each case because they do not depend on the mark.
  for (const Case& k : {Case{1, 0x600004, 1}, Case{3, 0x600004, 0}, Case{0, 0x600004, 0}, Case{1, 4, 0}, Case{1, 0, 0}}) {
    clear_calls();
    st32(kObj + 952, k.flags);
    st32(kScene + 316, k.head);
    EXPECT_EQ(call_this(PathBoundObject_SetTuning7, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(mark.count(), k.marks);
    EXPECT_EQ(ldf32(kObj + 1204), 15.0f);
    EXPECT_EQ(ldf32(kObj + 1232), 18.0f);
    EXPECT_EQ(ldf32(kObj + 1236), 30.0f);
    EXPECT_EQ(ldf32(kObj + 1188), 3.5f);
    EXPECT_EQ(ld32(kObj + 1240), 0x3F99999Au);
    EXPECT_EQ(ld32(kObj + 1228), 0x44000162u);
  }
  st32(kObj + 952, 1);
  st32(kScene + 316, 0x600004);
  call_this(PathBoundObject_SetTuning7, kObj);
  // The head minus the list node offset: 0x600004 - 4 = 0x600000.
  EXPECT_EQ(mark.calls().back().args[0], 0x600000u);
  EXPECT_EQ(mark.calls().back().args[1], 0x0D00000Eu);
}

TEST_F(PathBoundVariantsTest, SerializeSetUpFlaggedAndEase) {
  auto& stream = fake(guest_addr::GetBitStream, "Stream").returns(0x5C0000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  // The resource node at offset 16 is not set yet, so the stream must not be asked for; the second
  // call, with a node, passes the address of the flags and not their value.
  call_this(PathBoundVariant_SerializeFlags, kObj);
  EXPECT_EQ(stream.count(), 0u);
  st32(kObj + 16, 0x520000);
  call_this(PathBoundVariant_SerializeFlags, kObj);
  EXPECT_EQ(bits.calls().back().ecx, 0x5C0000u);
  EXPECT_EQ(bits.calls().back().args[0], 2u);
  EXPECT_EQ(bits.calls().back().args[1], kObj + 952);
  auto& setup = fake(guest_addr::PathBoundObject_Setup, "Setup").returns(2);
  // A value other than 0, so that the reset to 0 by a successful set-up can be seen.
  put_floats(kObj + 1256, {3.0f});
  st32(kObj + 952, 1);
  call_this(PathBoundVariant_SetUpFlagged, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 952), 0x40001u);
  EXPECT_EQ(ldf32(kObj + 1256), 0.0f);
  // On failure the flags and the target must both come through unchanged. The 3.0 written here
  // also stays in place for the easing below, which expects it as its target.
  setup.returns(0xFFFFFFFF);
  st32(kObj + 952, 1);
  put_floats(kObj + 1256, {3.0f});
  call_this(PathBoundVariant_SetUpFlagged, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 952), 1u);
  EXPECT_EQ(ldf32(kObj + 1256), 3.0f);
  // The fake writes through the address it is given, so finding 0.25 in the scene object later
  // proves that the eased stack copy was written back.
  ease_angle_->returns(1).does([](GuestContext&, const FakeCall& k) { stf32(k.args[0], 0.25f); });
  put_floats(kScene + 216, {0.5f, 9.0f});
  // Starts as valid, so the 0 expected at the end can come only from the method.
  st8(kScene + 126, 1);
  call_this(PathBoundVariant_EaseRotationX, kObj);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ease_angle_->calls().back().arg_f32(1), 3.0f);
  EXPECT_EQ(ease_angle_->calls().back().arg_f32(2), 15.0f);
  EXPECT_EQ(ldf32(kScene + 216), 0.25f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(PathBoundVariantsTest, CircleStepMovesTheAngleByTheDraw) {
  put_floats(guest_data::Float_306C70, {0.5f});
  put_floats(kObj + 672, {10.0f, 4.0f, 20.0f, 1.0f});
  put_floats(kObj + 1188, {2.0f});
  // W of the target, which the step must leave at 9.
  put_floats(kObj + 752, {9.0f});
  struct Case {
    uint32_t draw;
    float angle;
  };
  // Remainders modulo 10 are 0, 1, 2 and 9: both edges of the upward range and both edges of the
  // downward one.
  for (const Case& k : {Case{10, 0.5f}, Case{21, 0.5f}, Case{2, -0.5f}, Case{19, -0.5f}}) {
    // The angle accumulates, so it is reset before each case to make a single step visible.
    put_floats(kObj + 692, {0.0f});
    int_draws({k.draw});
    call_this(PathBound_StepCircleTarget, kObj);
    EXPECT_EQ(ldf32(kObj + 692), k.angle);
    EXPECT_FLOAT_EQ(ldf32(kObj + 740), 10.0f - 2.0f * std::sin(k.angle));
    EXPECT_EQ(ldf32(kObj + 744), 4.0f);
    EXPECT_FLOAT_EQ(ldf32(kObj + 748), 20.0f - 2.0f * std::cos(k.angle));
    EXPECT_EQ(ldf32(kObj + 752), 9.0f);
  }
}

// The circle point bit for bit: angle 0.14 + 0.5 (stored), radius 4.52 about (2.06, 3.76); the
// products sin a x r and cos a x r stay on the x87 stack until each coordinate is stored. Worked
// out with exact fractions, each step rounded to 53 or 24 bits by the control word (sine and
// cosine of the C library), the stores to float.
TEST_F(PathBoundVariantsTest, CircleStepBitExact) {
  put_floats(guest_data::Float_306C70, {0.5f});
  put_floats(kObj + 672, {2.06f, 4.0f, 3.76f, 1.0f});
  put_floats(kObj + 1188, {4.52f});
  struct Case {
    uint16_t cw;
    // 0x007F has the precision bits clear, which selects 24 bits. The expected X values differ by
    // one unit in the last place and the Z values by four.
    uint32_t x, z;
  } cases[] = {{0x037F, 0xBF23AAB3u, 0x3E09C17Cu}, {0x007F, 0xBF23AAB4u, 0x3E09C180u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kObj + 692, {0.14f});
    int_draws({10});
    call_this(PathBound_StepCircleTarget, kObj);
    // The stored angle is 0.64 in both modes, so the differences in X and Z come from the sine,
    // cosine, product and subtraction steps.
    EXPECT_EQ(bits(ldf32(kObj + 692)), 0x3F23D70Au) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 740)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 748)), k.z) << k.cw;
  }
}

TEST_F(PathBoundVariantsTest, SetUpRoaming) {
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5F0000);
  auto& item = fake(guest_addr::CreateItemForTypedRecord, "Item").returns(0x600000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
  auto& slot83 = fake(kSlot83, "Slot83").pops(4);
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(guest_data::Float_2F1A40, {2.0f});
  put_floats(guest_data::FrameRateF, {60.0f});
  put_floats(guest_data::FloatOneAndHalf, {1.5f});
  // Offset 200 is the scene object's position and 216 its rotation; yaw 0 makes the sine 0 and the
  // cosine 1, so the target moves in Z alone.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
  draws({0.5});
  EXPECT_EQ(call_this(PathBoundVariant_SetUpRoaming, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(item.calls().back().args[0], 0x5F0000u);
  EXPECT_EQ(item.calls().back().args[1], 0x0300002Bu);
  EXPECT_EQ(attach.calls().back().ecx, kScene);
  EXPECT_EQ(floats_at(kObj + 672, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(floats_at(kObj + 1172, 4), (std::vector<float>{1, 2, 3, 1}));
  // Only Z differs from the position: 3 - 1.5 x 1 = 1.5.
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1, 2, 1.5f, 1}));
  EXPECT_EQ(slot83.calls().back().args[0], kObj + 1020);
  EXPECT_EQ(ld32(kObj + 968), 180u);  // (1 + 0.5) x 2 x 60
  EXPECT_EQ(ld32(kObj + 956), 26u);
  // 65536 frames keep only their low 16 bits.
  put_floats(guest_data::FrameRateF, {65536.0f / 3.0f});
  draws({0.5});
  call_this(PathBoundVariant_SetUpRoaming, kObj);
  // 1.5 x 2 x 65536 / 3. The float nearest to 65536 / 3 lies slightly above it, so the product
  // truncates to 65536 and not to 65535, and its low 16 bits are 0.
  EXPECT_EQ(ld32(kObj + 968), 0u);
  // A missing item has to fail the set-up even though the scene object is there.
  item.returns(0);
  call_this(PathBoundVariant_SetUpRoaming, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The first roaming target bit for bit: 1.5 ahead of (1.25, 1.55) at yaw 0.2; the products stay
// on the x87 stack until each coordinate is stored. Worked out with exact fractions, each step
// rounded to 53 or 24 bits by the control word (sine and cosine of the C library).
TEST_F(PathBoundVariantsTest, SetUpRoamingTargetBitExact) {
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5F0000);
  fake(guest_addr::CreateItemForTypedRecord, "Item").returns(0x600000);
  fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
  fake(kSlot83, "Slot83").pops(4);
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(guest_data::Float_2F1A40, {2.0f});
  put_floats(guest_data::FrameRateF, {60.0f});
  put_floats(guest_data::FloatOneAndHalf, {1.5f});
  put_floats(kScene + 200, {1.25f, 2.0f, 1.55f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0.2f, 0.0f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3F73B603u, 0x3DA3A2A8u}, {0x007F, 0x3F73B602u, 0x3DA3A2B0u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The set-up uses up one draw for its duration, so each pass has to queue a new one.
    draws({0.5});
    call_this(PathBoundVariant_SetUpRoaming, kObj);
    EXPECT_EQ(bits(ldf32(kObj + 740)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 748)), k.z) << k.cw;
  }
}

TEST_F(PathBoundVariantsTest, SpawnWithRandomYaw) {
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0x560000);
  // A round 6 in place of two pi makes the yaw exact: 0.25 x 6 = 1.5.
  put_floats(guest_data::FloatTwoPi, {6.0f});
  draws({0.25});
  std::vector<float> rot, pos;
  // The vectors are copied during the call, because the rotation lives in a guest stack local that
  // is released before the function returns.
  create.does([&](GuestContext&, const FakeCall& k) {
    pos = floats_at(k.args[2], 4);
    rot = floats_at(k.args[3], 4);
  });
  EXPECT_EQ(call_std(SpawnTemplateAtPointRandomYaw, 1.0f, 2.0f, 3.0f, 4.0f), 0);
  EXPECT_EQ(create.calls().back().ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create.calls().back().args[0], 0x41000007u);
  EXPECT_EQ(create.calls().back().args[1], 0x42000002u);
  EXPECT_EQ(create.calls().back().args[4], 0u);
  EXPECT_EQ(pos, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(rot, (std::vector<float>{0.0f, 1.5f, 0.0f, 0.0f}));
  EXPECT_EQ(c.g_eax, 0x560000u) << "the created object, as the factory left it";
}

}  // namespace path_bound_variants_test
