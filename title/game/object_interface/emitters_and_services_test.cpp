/*
 * Drives the emitter, mask, asset reference, spawn, model item and scale routines through fakes
 * and hand-written guest memory. The first fixture supplies a camera owner whose effect set has a
 * working give-back slot, and the second supplies an object with scale animation values. Tests
 * change a fake's return value between calls to walk the failure paths, so call counts run on
 * within a test and later checks depend on earlier calls. The value compared after call_this or
 * call_std is the number of argument bytes the routine pops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_5.h"

namespace emitters_and_services_test {

using namespace object_interface_support;

constexpr uint32_t kChar = 0x530000;
// kSet is the effect set object, kSetVt its vtable, and kGiveBack the address placed in that
// table.
constexpr uint32_t kOwner = 0x531000, kSet = 0x532000, kSetVt = 0x5F0000, kGiveBack = 0x5F1000;
constexpr uint32_t kEmitter = 0x533000, kRecord = 0x534000;

// Fixture with the camera owner in place and an effect set that can take emitters back.
class EmittersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    st32(guest_data::CameraOwnerPtr, kOwner);
    // Giving an emitter back is a virtual call on slot 2, so only the third word needs an address.
    put_vtable(kSetVt, {0, 0, kGiveBack});
    put_object(kSet, kSetVt);
    ensure_ = &fake(guest_addr::Object_EnsureSub216, "Set").returns(kSet);
    // 0x99 is a recognisable result: it shows whether a routine passes the callee's EAX on or
    // overwrites it.
    give_back_ = &fake(kGiveBack, "GiveBack").pops(4).returns(0x99);
  }
  FakeGuestFunction *ensure_, *give_back_;
};

TEST_F(EmittersTest, MaskTestFollowsTheBodiesInOrder) {
  // Kind k + 1 selects table entry k; the bodies lie in the routine in the order of the tests.
  uint32_t body = guest_addr::ActiveCharacter_MatchesMask + 0x20;
  // Six distinct targets at rising addresses, so bodies[i] has rank i and selects mask test i.
  uint32_t bodies[6];
  for (uint32_t i = 0; i < 6; ++i) bodies[i] = body + 8 * i;
  // The last two entries reuse earlier bodies: kind 7 shares the test 0x01 with kind 4, and kind 8
  // shares 0x11 with kind 1.
  uint32_t entries[8] = {bodies[0], bodies[1], bodies[2], bodies[3], bodies[4], bodies[5], bodies[3], bodies[0]};
  for (uint32_t i = 0; i < 8; ++i) st32(guest_data::ActiveCharacter_MatchesMask_JumpTable + 4 * i, entries[i]);
  // Kind 1 with 0x10 passes since 0x10 & 0x11 is non-zero, while 0x1100 shares no bit with 0x11.
  // Kind 6 fails even with a full mask because its test is 0. Kind 0 wraps to 0xFFFFFFFF after the
  // subtraction and kind 9 gives 8, so both miss the range of 8 entries.
  struct Case {
    uint32_t kind, mask;
    uint8_t want;
  } cases[] = {{1, 0x10, 1}, {1, 0x1100, 0}, {2, 0x800, 1}, {2, 0x11, 0}, {3, 0x2000000, 1},
               {4, 0x1, 1},  {5, 0x1, 1},     {5, 0x10, 0}, {6, 0xFFFFFFFF, 0}, {7, 0x1, 1},
               {8, 0x01, 1}, {0, 0xFFFFFFFF, 0}, {9, 0xFFFFFFFF, 0}};
  st32(guest_data::ActiveCharacter, kChar);
  for (const Case& k : cases) {
    st32(kChar + 1352, k.kind);
    EXPECT_EQ(call_std(ActiveCharacter_MatchesMask, k.mask), 4);
    EXPECT_EQ(c.al(), k.want) << k.kind << " " << std::hex << k.mask;
  }
  // With no active character the answer is 0 whatever the mask.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_std(ActiveCharacter_MatchesMask, 0xFFFFFFFFu), 4);
  EXPECT_EQ(c.al(), 0u);
}

// Walks the success path first, then fails set-up, emitter creation and the record lookup in turn.
TEST_F(EmittersTest, AddEffectEmitter) {
  st32(kObj + 856, 0x0100000B);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  auto& add = fake(guest_addr::EffectSet_AddEmitter, "Add").pops(4).returns(kEmitter);
  // Seven stack arguments of 4 bytes make 28.
  auto& setup = fake(guest_addr::Emitter_Setup, "Setup").pops(28).returns(1);
  auto& seg = fake(guest_addr::SegmentCount_Set, "Segments").pops(4);
  // The third argument, 2, is not read by the routine but still counts towards the 12 bytes
  // popped.
  EXPECT_EQ(call_this(GameObject_AddEffectEmitter, kObj, 0x1900000Au, 17u, 2u), 12);
  EXPECT_EQ(c.g_eax, kEmitter);
  EXPECT_EQ(find.call(0).args[0], 0x0100000Bu);
  EXPECT_EQ(ensure_->call(0).ecx, kOwner);
  EXPECT_EQ(add.call(0).ecx, kSet);
  EXPECT_EQ(add.call(0).args[0], 0x1900000Au);
  std::vector<uint32_t> a(setup.call(0).args, setup.call(0).args + 7);
  // The order is record, effect, scene object, 0, param, 0, 0.
  EXPECT_EQ(a, (std::vector<uint32_t>{kRecord, 0x1900000A, kScene, 0, 17, 0, 0}));
  // The set is stored on the emitter only after set-up has succeeded.
  EXPECT_EQ(ld32(kEmitter + 80), kSet);
  EXPECT_EQ(seg.call(0).ecx, kEmitter);
  EXPECT_EQ(seg.call(0).args[0], 2u);
  // A failed set-up gives the emitter back.
  setup.returns(0);
  EXPECT_EQ(call_this(GameObject_AddEffectEmitter, kObj, 0x1900000Au, 17u, 2u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  // The failed emitter goes back through slot 2 of the set, and the 0x99 that slot returns is
  // replaced by 0.
  EXPECT_EQ(give_back_->call(0).args[0], kEmitter);
  // No emitter, no record: 0.
  add.returns(0);
  EXPECT_EQ(call_this(GameObject_AddEffectEmitter, kObj, 0x1900000Au, 17u, 2u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  find.returns(0);
  EXPECT_EQ(call_this(GameObject_AddEffectEmitter, kObj, 0x1900000Au, 17u, 2u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  // Four calls but three additions: a missing type record stops the routine before it reaches the
  // effect set.
  EXPECT_EQ(add.calls().size(), 3u);
  // Only the one successful set-up got as far as the segment count.
  EXPECT_EQ(seg.calls().size(), 1u);
}

// The routine sets no result of its own, so EAX is whatever the last callee left: 0 from the
// failed search, 0x99 from the give-back.
TEST_F(EmittersTest, NotifyCameraOwner) {
  auto& find = fake(guest_addr::EffectSet_FindEmitter, "Find").pops(8).returns(0);
  EXPECT_EQ(call_this(GameObject_NotifyCameraOwner, kObj, 0x1900000Au), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(give_back_->calls().empty());
  EXPECT_EQ(find.call(0).args[0], 0x1900000Au);
  EXPECT_EQ(find.call(0).args[1], kScene);
  find.returns(kEmitter);
  EXPECT_EQ(call_this(GameObject_NotifyCameraOwner, kObj, 0x1900000Au), 4);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(give_back_->call(0).ecx, kSet);
  EXPECT_EQ(give_back_->call(0).args[0], kEmitter);
}

TEST_F(EmittersTest, RegisterKey) {
  // A holder of 0 comes first and must suppress the Set call.
  auto& holder = fake(guest_addr::Object_EnsureSub212, "Holder").returns(0);
  auto& set = fake(guest_addr::KeyValueArray_Set, "Set").pops(8);
  EXPECT_EQ(call_std(CameraOwner_RegisterKey17000008), 0);
  EXPECT_TRUE(set.calls().empty());
  holder.returns(0x540000);
  EXPECT_EQ(call_std(CameraOwner_RegisterKey17000008), 0);
  // Index 1 is the second call, as the run with no holder was recorded too.
  EXPECT_EQ(holder.call(1).ecx, kOwner);
  EXPECT_EQ(set.call(0).ecx, 0x540000u);
  EXPECT_EQ(set.call(0).args[0], 0x17000008u);
  EXPECT_EQ(set.call(0).args[1], guest_data::EntityE9_TypeDescriptor);
}

TEST_F(EmittersTest, RemoveAttachment) {
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  st32(kObj + 596, 0x540000);
  EXPECT_EQ(call_this(GameObject_RemoveAttachment, kObj), 0);
  EXPECT_EQ(destroy.call(0).ecx, kScene);
  EXPECT_EQ(destroy.call(0).args[0], 0x540000u);
  EXPECT_EQ(ld32(kObj + 596), 0u);
  st32(kObj + 596, 0x540000);
  // Without a scene object the field is still cleared, but the destroy count stays at 1.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_RemoveAttachment, kObj), 0);
  EXPECT_EQ(ld32(kObj + 596), 0u);
  EXPECT_EQ(destroy.calls().size(), 1u);
}

// Covers refused IDs, success, failed initialisation and failed allocation, in that order.
TEST_F(EmittersTest, AssetRefB) {
  constexpr uint32_t kRef = 0x540000, kRefVt = 0x5E0000, kDelete = 0x5E1000;
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kRef);
  // Writes the vtable as a constructor would; the failure path later calls slot 0 through it.
  auto& construct = fake(guest_addr::AssetRefB_Construct, "Construct").does(
      [](GuestContext& g, const FakeCall& k) {
        st32(k.ecx, kRefVt);
        g.g_eax = k.ecx;
      });
  put_vtable(kRefVt, {kDelete});
  auto& del = fake(kDelete, "Delete").pops(4);
  auto& init = fake(guest_addr::AssetRefB_Init, "Init").pops(8).returns(1);
  // These three IDs are refused before allocation. The comparison is exact, so 0x0B000012 below is
  // accepted although it shares the high byte of 0x0B000000.
  for (uint32_t id : {0u, 0x0B000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(call_std(AssetRefB_Create, id, 5u), 8);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(alloc.calls().empty());
  EXPECT_EQ(call_std(AssetRefB_Create, 0x0B000012u, 5u), 8);
  EXPECT_EQ(c.g_eax, kRef);
  EXPECT_EQ(alloc.call(0).args[0], 28u);
  EXPECT_EQ(construct.call(0).ecx, kRef);
  EXPECT_EQ(init.call(0).args[0], 0x0B000012u);
  EXPECT_EQ(init.call(0).args[1], 5u);
  // When initialisation fails, the reference is destroyed through slot 0 with argument 1 and the
  // caller receives 0.
  init.returns(0);
  EXPECT_EQ(call_std(AssetRefB_Create, 0x0B000012u, 5u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(del.call(0).ecx, kRef);
  EXPECT_EQ(del.call(0).args[0], 1u);
  alloc.returns(0);
  EXPECT_EQ(call_std(AssetRefB_Create, 0x0B000012u, 5u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  // Two constructions for three accepted IDs: the null allocation is never constructed.
  EXPECT_EQ(construct.calls().size(), 2u);
}

// An ID goes through two tables: a byte table gives the case, and the case gives the jump target.
TEST_F(EmittersTest, DispatchClass52) {
  st32(guest_data::DispatchClass52Id_JumpTable, guest_addr::Pickup_CreateLaunched42000046);
  st32(guest_data::DispatchClass52Id_JumpTable + 4, guest_addr::DispatchClass52Id + 0x80);  // none
  // 0x52100004 - 0x52100001 = 3, so byte 3 picks case 0 and its spawn routine. 0x52100005 gives 4
  // and case 1, whose target is not one of the spawn routines, so the result is 0.
  st8(guest_data::DispatchClass52Id_CaseIndex + 3, 0);
  st8(guest_data::DispatchClass52Id_CaseIndex + 4, 1);
  std::vector<float> pos;
  // args[0] points at the caller's position arguments on the guest stack, so the floats are read
  // during the call.
  auto& spawn = fake(guest_addr::Pickup_CreateLaunched42000046, "Spawn").does(
      [&](GuestContext& g, const FakeCall& k) {
        pos = floats_at(k.args[0], 4);
        g.g_eax = 0x550000;
      });
  EXPECT_EQ(call_std(DispatchClass52Id, 0x52100004u, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f)), 20);
  EXPECT_EQ(c.g_eax, 0x550000u);
  EXPECT_EQ(pos, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(spawn.call(0).args[1], 0x2000u);
  EXPECT_EQ(spawn.call(0).args[2], 3u);
  EXPECT_EQ(spawn.call(0).args[3], 0u);
  EXPECT_EQ(spawn.call(0).args[4], 0u);
  EXPECT_EQ(call_std(DispatchClass52Id, 0x52100005u, 0u, 0u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  // The IDs just outside the range: the lower wraps to 0xFFFFFFFF, the upper gives 16, and both
  // fail the test against 16.
  for (uint32_t id : {0x52100000u, 0x52100011u}) {
    EXPECT_EQ(call_std(DispatchClass52Id, id, 0u, 0u, 0u, 0u), 20);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(spawn.calls().size(), 1u);
}

TEST_F(EmittersTest, ModelItemAccessors) {
  // Entry 2 has its head 64 bytes past +284. The head points at a link 4 bytes into the item, so
  // 0x540004 comes back as 0x540000.
  st32(kItem + 284 + 64, 0x540004);
  EXPECT_EQ(call_this(ModelItem_GetEntryFirstItem, kItem, 2u), 4);
  EXPECT_EQ(c.g_eax, 0x540000u);
  EXPECT_EQ(call_this(ModelItem_GetEntryFirstItem, kItem, 0u), 4);
  // An empty entry must give 0 itself, not 0 minus the link offset.
  EXPECT_EQ(c.g_eax, 0u);
  constexpr uint32_t kCtl = 0x550000, kRec = 0x551000;
  put_words(kRec, {0x7});
  put_floats(kRec + 4, {1, 2, 3});
  // The release flag starts at 1 so that its clearing can be seen.
  st8(kCtl + 163, 1);
  EXPECT_EQ(call_this(ModelTrackController_SetTarget, kCtl, kRec), 4);
  EXPECT_EQ(ld32(kCtl + 4), 7u);
  EXPECT_EQ(floats_at(kCtl + 8, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ld8(kCtl + 160), 1u);
  EXPECT_EQ(ld8(kCtl + 163), 0u);
}

// Fixture for the scale animation, with values that are exact in binary so floats can be compared
// for equality.
class ScaleAnimationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // With the rate of 0.5 set below, one step is 0.5 * 0.5 = 0.25.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    put_floats(kObj + 620, {0.125f, 0.25f, 1.0f, 0.5f});  // current, lower, end, rate
    // The object's own scale, which a finished grow copies to the scene object.
    put_floats(kObj + 772, {2.0f, 3.0f, 4.0f});
    // The vector is a stack local of the routine, so it is copied while the call runs.
    set_ = &fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { scales_.push_back(floats_at(k.args[0], 4)); });
  }
  // Runs one step and returns AL, which is 1 only on the step that finishes.
  uint8_t step() {
    EXPECT_EQ(call_this(GameObject_StepScaleAnimation, kObj), 0);
    return c.al();
  }
  FakeGuestFunction* set_;
  std::vector<std::vector<float>> scales_;
};

TEST_F(ScaleAnimationTest, ApplyStoredScale) {
  // 0x0102 gains 0x1000 and 0x0001, then the keep mask drops 0x0100 and 0x0002, leaving 0x1001.
  st16(kObj + 606, 0x0102);
  EXPECT_EQ(call_this(GameObject_ApplyStoredScale, kObj), 0);
  EXPECT_EQ(ld16(kObj + 606), 0x1001u);
  // Written straight into the scene object at +232, from the current value 0.125, with w = 1.
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.125f, 0.125f, 0.125f, 1.0f}));
  // Without a scene object even the flags stay untouched.
  st32(kObj + 4, 0);
  st16(kObj + 606, 0x0102);
  EXPECT_EQ(call_this(GameObject_ApplyStoredScale, kObj), 0);
  EXPECT_EQ(ld16(kObj + 606), 0x0102u);
}

TEST_F(ScaleAnimationTest, Grow) {
  EXPECT_EQ(step(), 0u);  // idle
  EXPECT_TRUE(scales_.empty());
  st16(kObj + 606, 0x1003);  // both: only the grow runs
  EXPECT_EQ(step(), 0u);
  // 0.125 + 0.25 = 0.375, still below the end value 1.0.
  EXPECT_EQ(ldf32(kObj + 620), 0.375f);
  EXPECT_EQ(scales_.back(), (std::vector<float>{0.375f, 0.375f, 0.375f, 1.0f}));
  // 0.875 + 0.25 = 1.125 passes the end, so the value is clamped to 1.0 and the grow finishes.
  stf32(kObj + 620, 0.875f);
  st8(kScene + 126, 1);
  EXPECT_EQ(step(), 1u);
  EXPECT_EQ(ldf32(kObj + 620), 1.0f);
  // The last step copies the object's own scale with w = 0 instead of sending 1.0 through
  // SetScale.
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{2.0f, 3.0f, 4.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Only the grow bit 0x0001 goes; the shrink bit stays set, so a following step would shrink.
  EXPECT_EQ(ld16(kObj + 606), 0x1002u);
  // Already at the end: finishes at once.
  st16(kObj + 606, 0x1001);
  // A value beyond the end is not stepped, only pulled back to 1.0.
  stf32(kObj + 620, 5.0f);
  EXPECT_EQ(step(), 1u);
  EXPECT_EQ(ldf32(kObj + 620), 1.0f);
}

// From 0.75 the first step gives 0.5 and the second 0.25, which equals the lower bound and so
// finishes.
TEST_F(ScaleAnimationTest, Shrink) {
  st16(kObj + 606, 0x1002);
  stf32(kObj + 620, 0.75f);
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(ldf32(kObj + 620), 0.5f);
  EXPECT_EQ(scales_.back(), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(step(), 1u);
  EXPECT_EQ(ldf32(kObj + 620), 0.25f);
  // Unlike a grow, a finished shrink still sends its final value through SetScale.
  EXPECT_EQ(scales_.back(), (std::vector<float>{0.25f, 0.25f, 0.25f, 1.0f}));
  // The shrink bit 0x0002 is replaced by the done bit 0x0100, so the next step finds neither
  // animation and sends no scale.
  EXPECT_EQ(ld16(kObj + 606), 0x1100u);
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(scales_.size(), 2u);
}

}  // namespace emitters_and_services_test
