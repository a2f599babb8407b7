/*
 * Runs the set-up, distance fade, vanish, dismiss and getter functions of the placed entities
 * against hand-laid guest memory. Tests write raw fields at the object, node, scene and item
 * addresses, replace the callees with fakes, make the call, then read back registers, fields and
 * the order of calls. The word at object +952 holds the flags and the one at +956 the state, and
 * the functions hand over to one another through these two: a set-up clears the state, VanishOnce
 * moves it to 1 and Dismiss to 3.
 */
#include <cmath>
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace placed_entity_test {

using placed_fixture::kItem;
using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

// Guest addresses picked by hand for the extra objects. The spacing has to leave room for the
// largest offset used, such as kCameraOwner + 1208, so that one object's fields never land in
// another's.
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kOwnerVt = 0x561000;
constexpr uint32_t kOwnerFade = 0x562000;
constexpr uint32_t kCameraOwner = 0x570000;
constexpr uint32_t kCamera = 0x571000;
constexpr uint32_t kRecord = 0x580000;

class PlacedEntityTest : public placed_fixture::PlacedTest {
 protected:
  // With both scale constants at 1.0 the expected angles can be worked out by hand. Object +16
  // must point at the node, since the set-ups refuse an object without one.
  void SetUp() override {
    PlacedTest::SetUp();
    put_floats(guest_data::Float_31C75C, {1.0f});
    put_floats(guest_data::Float_2F619C, {1.0f});
    st32(kObj + 16, kNode);
  }
  // Takes both angles as fractions of a full turn: a gives the base angle and b the rate, so 0.25
  // stands for a quarter turn.
  void node_angles(float a, float b) {
    put_floats(kNode + 60, {a, b});
  }
};

// Base angle 1 - A x 2pi and rate -(B x 2pi) with the scale constant 1.0.
TEST_F(PlacedEntityTest, Setup3FReadsTheNodeAndJoinsGroupOne) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& hook = slot(41).returns(5);
  auto& bits = fake(guest_addr::SceneObject_SetGroupBits, "Bits").pops(8);
  st32(kNode + 36, 0x10);
  st32(kNode + 56, 0xABCD);
  node_angles(0.25f, 0.5f);
  st32(kNode + 80, 0x44000007);
  // A stale state, so that the zero expected below can only come from the set-up's own write.
  st32(kObj + 956, 9);
  EXPECT_EQ(call_this(PlacedEntity_Setup0400003F, kObj), 0);
  // The value returned by call_this matches the stack bytes the function pops, 0 here as there are
  // no stack arguments; the function's own answer is read from g_eax, 2 for success and -1 for
  // refusal.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "slot41", "Bits"}));
  EXPECT_EQ(attach.call(0).args[0], 0x0400003Fu);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(hook.call(0).ecx, kObj);
  EXPECT_EQ(bits.call(0).ecx, kScene);
  EXPECT_EQ(bits.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(bits.call(0).args[1], 1u);
  // The node's flag 0x10 is carried over and bit 18 added. PlacedEntity_Update leaves out the
  // camera axes while bit 18 is set.
  EXPECT_EQ(ld32(kObj + 952), (1u << 18) | 0x10u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ld32(kObj + 1168), 0xABCDu);
  // A = 0.25 gives 0.25 x 6.2831855 = 1.5707964, so the base is about -0.5708; B = 0.5 gives a
  // rate of minus pi.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1172), 1.0f - 1.5707964f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1176), -3.1415927f);
  EXPECT_EQ(ld32(kObj + 1164), 0x44000007u);
}

// Goes through the refusals one after another on the same object, so each step first undoes the
// field that made the previous one fail.
TEST_F(PlacedEntityTest, Setup3FFailures) {
  // No model.
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  EXPECT_EQ(call_this(PlacedEntity_Setup0400003F, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Completed by the node's flags: refused before the hook.
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& hook = slot(41).returns(2);
  // 0x1000 is the bit PlacedEntity_Update sets on completion; arriving with the node's flags it
  // marks the entity as already done.
  st32(kNode + 36, 0x1000);
  EXPECT_EQ(call_this(PlacedEntity_Setup0400003F, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(hook.calls().size(), 0u);
  // A hook answering -1: the fields are filled, no group is joined.
  st32(kObj + 952, 0);
  st32(kNode + 36, 0);
  st32(kNode + 80, 0x44000003);
  hook.returns(0xFFFFFFFFu);
  auto& bits = fake(guest_addr::SceneObject_SetGroupBits, "Bits").pops(8);
  EXPECT_EQ(call_this(PlacedEntity_Setup0400003F, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The progress flag is written before the hook's answer is tested, so a refused set-up still
  // leaves its fields changed.
  EXPECT_EQ(ld32(kObj + 1164), 0x44000003u);
  EXPECT_EQ(bits.calls().size(), 0u);
  // No ResourceNode.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(PlacedEntity_Setup0400003F, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The fade distance comes from the owner named at node +168 through its virtual slot 45, answered
// on the x87 stack. The set-up then runs its hooks in a fixed order, which the call log pins down.
TEST_F(PlacedEntityTest, Setup18TakesTheOwnersFadeAndRunsTheHooks) {
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  st32(kNode + 168, kOwner);
  st32(kOwner, kOwnerVt);
  // A virtual table entry is 4 bytes wide, so slot 45 lies at byte 180 of the owner's table.
  st32(kOwnerVt + 45 * 4, kOwnerFade);
  fake(kOwnerFade, "OwnerFade").returns_st0(32.5);
  slot(41).returns(0xFFFFFFFFu);  // not tested
  auto& h37 = slot(37, 8);
  fake(guest_addr::SceneObject_SetGroupBits, "Bits").pops(8);
  auto& params = slot(83, 4);
  slot(121);
  st32(kNode + 36, 0x20);
  // A marker value in esi, checked after the call: the function has to hand this register back
  // unchanged.
  c.g_esi = 0x1234;
  c.g_ecx = kObj;
  EXPECT_EQ(call_this(PlacedEntity_Setup02000018, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_esi, 0x1234u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "OwnerFade", "slot41", "slot37", "Bits", "slot83",
                                                  "slot121"}));
  // The stored distance is the owner's answer less ten: 32.5 - 10 = 22.5. The fade later runs over
  // the ten units beyond it.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1184), 22.5f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1180), 2.0f);
  EXPECT_EQ(h37.call(0).args[0], 0u);
  // Object +1020 is the same parameter block that PlacedEntity_Update hands to
  // GameObject_ApplyCameraAxes.
  EXPECT_EQ(params.call(0).args[0], kObj + 1020);
}

// Without an owner the distance is taken from the node's float at +96: 15 - 10 = 5. It is stored
// before the completed flag is tested, so even the refused call leaves it behind.
TEST_F(PlacedEntityTest, Setup18RefusesACompletedObjectUnlessKept) {
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  st32(kNode + 92, 2);
  put_floats(kNode + 96, {15.0f});
  slot(41);
  auto& h37 = slot(37, 8);
  fake(guest_addr::SceneObject_SetGroupBits, "Bits").pops(8);
  slot(83, 4);
  slot(121);
  st32(kNode + 36, 0x1000);
  EXPECT_EQ(call_this(PlacedEntity_Setup02000018, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1184), 5.0f);
  EXPECT_EQ(h37.calls().size(), 0u);
  // 0x1040 is completed (0x1000) plus keep (0x40). The keep bit lifts the refusal, and slot 37
  // gets its first call.
  st32(kNode + 36, 0x1040);
  EXPECT_EQ(call_this(PlacedEntity_Setup02000018, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(h37.calls().size(), 1u);
}

// Adds what the fade reads: a model item, a camera at (7, 8, 9) reached through the global camera
// owner, and a fade distance of 20. The item's colour starts at 0, 0, 0, 0.5 so that any store to
// it shows.
class FadeTest : public PlacedEntityTest {
 protected:
  void SetUp() override {
    PlacedEntityTest::SetUp();
    attach_item();
    st32(guest_data::CameraOwnerPtr, kCameraOwner);
    st32(kCameraOwner + 1208, kCamera);
    put_floats(kCamera + 644, {7.0f, 8.0f, 9.0f, 1.0f});
    put_floats(kObj + 1184, {20.0f});
    put_floats(kItem + 76, {0.0f, 0.0f, 0.0f, 0.5f});
  }
};

// Alpha is (20 + 10 - d) x 0.1 beyond the fade distance: d = 25 gives 0.5 and d = 29 gives 0.1,
// while d = 35 would give -0.5 and is clamped to 0. At exactly 20 the model is still opaque.
TEST_F(FadeTest, AlphaByDistance) {
  struct Case {
    double d;
    bool translucent;
    float alpha;
  };
  const Case cases[] = {{5.0, false, 1.0f}, {20.0, false, 1.0f}, {25.0, true, 0.5f},
                        {29.0, true, 0.1f}, {35.0, true, 0.0f},  {-10.0, false, 1.0f}};
  for (const Case& k : cases) {
    // The position is checked inside the fake, while the call is running, because the argument
    // points at a temporary copy that need not outlive it.
    auto& dist = fake(guest_addr::Distance3D, "Distance").returns_st0(k.d).does([](GuestContext&, const FakeCall& f) {
      EXPECT_EQ(ld32(f.args[1]), 0x40E00000u);  // the copy of the camera's x, 7.0
      EXPECT_FLOAT_EQ(ldf32(f.args[1] + 8), 9.0f);
    });
    // The flag byte starts as the opposite of the expected answer, so the call has to change bit 2
    // itself in both directions.
    st8(kItem + 100, k.translucent ? 0x00 : 0xFF);
    EXPECT_EQ(call_this(PlacedEntity_UpdateDistanceFade, kObj), 0);
    EXPECT_EQ(dist.call(0).args[0], kScene + 200);
    EXPECT_EQ((ld8(kItem + 100) & 2) != 0, k.translucent) << k.d;
    EXPECT_NEAR(ldf32(kItem + 88), k.alpha, 1e-6) << k.d;
    EXPECT_EQ(ldf32(kItem + 76), 1.0f);
    EXPECT_EQ(ldf32(kItem + 84), 1.0f);
  }
}

// The alpha's steps stay on the x87 stack until the store: fade distance 20.3 and a distance
// of 23.7 answered as a double give ((20.3 + 10) - 23.7) x 0.1 = 0x3F28F5C1 at 0x037F and
// 0x3F28F5C2 at 0x007F (the difference rounded once from the double distance). Worked out with
// exact fractions.
TEST_F(FadeTest, AlphaBitExact) {
  fake(guest_addr::Distance3D, "Distance").returns_st0(23.7);
  put_floats(kObj + 1184, {20.3f});
  struct Case {
    uint16_t cw;
    uint32_t alpha;
  } cases[] = {{0x037F, 0x3F28F5C1u}, {0x007F, 0x3F28F5C2u}};
  // The control word's precision field makes the difference: 0x037F selects 64-bit significands
  // and 0x007F 24-bit ones. The results are neighbouring floats, hence the comparison of bit
  // patterns instead of a tolerance.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(PlacedEntity_UpdateDistanceFade, kObj);
    EXPECT_EQ(bits(ldf32(kItem + 88)), k.alpha) << k.cw;
  }
}

// An unordered distance takes the translucent path; neither clamp applies to it.
TEST_F(FadeTest, UnorderedDistanceIsTranslucent) {
  fake(guest_addr::Distance3D, "Distance").returns_st0(NAN);
  EXPECT_EQ(call_this(PlacedEntity_UpdateDistanceFade, kObj), 0);
  EXPECT_EQ(ld8(kItem + 100) & 2, 2);
  // NaN passes through the subtraction and the multiplication and is stored as the alpha.
  EXPECT_TRUE(std::isnan(ldf32(kItem + 88)));
}

// Three separate reasons to do nothing: flag 0x800, no camera, and no attachment on the scene
// object. A distance of 100 would give alpha 0, so the 0.5 left in place proves that nothing was
// stored.
TEST_F(FadeTest, NothingWithoutCameraModelOrWhenDisabled) {
  auto& dist = fake(guest_addr::Distance3D, "Distance").returns_st0(100.0);
  st32(kObj + 952, 0x800);
  EXPECT_EQ(call_this(PlacedEntity_UpdateDistanceFade, kObj), 0);
  st32(kObj + 952, 0);
  st32(kCameraOwner + 1208, 0);
  EXPECT_EQ(call_this(PlacedEntity_UpdateDistanceFade, kObj), 0);
  st32(kCameraOwner + 1208, kCamera);
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(PlacedEntity_UpdateDistanceFade, kObj), 0);
  EXPECT_EQ(dist.calls().size(), 0u);
  EXPECT_EQ(ldf32(kItem + 88), 0.5f);
}

// The spawned effect gets the id answered by slot 126 and the scene object's position, and the
// model is hidden by clearing bit 0 of item +16. The other bits of that byte stay: 0x03 becomes
// 0x02.
TEST_F(PlacedEntityTest, VanishSpawnsHidesAndLeavesGroups) {
  attach_item();
  st32(kItem + 28, 0x777);
  st8(kItem + 16, 0x03);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 1.0f, 0.0f});
  st32(kObj + 952, 0x4000);
  slot(126).returns(0x04000055);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  EXPECT_EQ(call_this(PlacedEntity_Vanish, kObj, 0x101u), 4);  // only the low byte counts
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot126", "Spawn", "Clear", "Clear"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x777u);
  EXPECT_EQ(spawn.call(0).args[1], 0x04000055u);
  // Arguments 2 to 5 are the position as raw float bits, from 1.0 (0x3F800000) to 4.0
  // (0x40800000).
  EXPECT_EQ(spawn.call(0).args[2], 0x3F800000u);
  EXPECT_EQ(spawn.call(0).args[5], 0x40800000u);
  EXPECT_EQ(spawn.call(0).args[6], 0u);  // the orientation vector follows, 8 words shown
  EXPECT_EQ(spawn.call(0).args[7], 0u);
  EXPECT_EQ(ld8(kItem + 16), 0x02);
  // Group one is left first, then group two; flag 0x4000, which records membership of group two,
  // is gone afterwards.
  EXPECT_EQ(clear.call(0).args[1], 1u);
  EXPECT_EQ(clear.call(1).args[1], 2u);
  EXPECT_EQ(ld32(kObj + 952), 0u);
  EXPECT_EQ(ld8(kObj + 848), 0x40);
}

// The state serves as the guard: the first call moves it to 1 and the second finds it there and
// spawns nothing. State 1 is also what makes the next PlacedEntity_Update complete the entity.
TEST_F(PlacedEntityTest, VanishOnceSpawnsOnce) {
  attach_item();
  slot(126).returns(1);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  EXPECT_EQ(call_this(PlacedEntity_VanishOnce, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(call_this(PlacedEntity_VanishOnce, kObj), 0);
  EXPECT_EQ(spawn.calls().size(), 1u);
  // Without the spawn flag nothing is spawned but the model is still hidden.
  st8(kItem + 16, 1);
  EXPECT_EQ(call_this(PlacedEntity_Vanish, kObj, 0u), 4);
  EXPECT_EQ(spawn.calls().size(), 1u);
  EXPECT_EQ(ld8(kItem + 16), 0);
}

// Dismiss builds a record with two pairs, sends it to the listeners, destroys and frees it, and
// takes the model off the scene. The argument only changes the second level: 100.0 (0x42C80000) in
// full, 0.1 (0x3DCCCCCD) otherwise.
TEST_F(PlacedEntityTest, DismissSendsTheLevelsAndRemovesTheModel) {
  for (uint32_t full : {0u, 1u}) {
    attach_item();
    put_floats(kObj + 1180, {2.0f});
    st8(kObj + 848, 0x41);
    st8(kObj + 850, 5);
    auto& create = fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(kRecord);
    auto& append = fake(guest_addr::PairArray_Append, "Append").pops(8);
    auto& notify = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
    auto& dtor = fake(guest_addr::SmallRecord28_dtor, "Dtor");
    auto& free = fake(guest_addr::MemFree, "Free");
    auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
    EXPECT_EQ(call_this(PlacedEntity_Dismiss, kObj, full), 4);
    // Create, two Appends, Notify, Dtor, Free and Destroy make the seven calls.
    EXPECT_EQ(call_log().size(), 7u);
    EXPECT_EQ(create.call(0).args[0], 10u);
    EXPECT_EQ(append.call(0).ecx, kRecord);
    // The first level is the float at object +1180, 2.0, which Setup02000018 also stores there.
    EXPECT_EQ(append.call(0).args[0], 0x40000000u);
    EXPECT_EQ(append.call(0).args[1], 0x48000003u);
    EXPECT_EQ(append.call(1).args[0], full ? 0x42C80000u : 0x3DCCCCCDu);
    EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
    EXPECT_EQ(notify.call(0).args[0], kObj);
    EXPECT_EQ(notify.call(0).args[1], kRecord);
    EXPECT_EQ(notify.call(0).args[2], 0xFFFFFFFFu);
    EXPECT_EQ(dtor.call(0).ecx, kRecord);
    EXPECT_EQ(free.call(0).args[0], kRecord);
    EXPECT_EQ(destroy.call(0).ecx, kScene);
    EXPECT_EQ(destroy.call(0).args[0], kItem);
    EXPECT_EQ(ld8(kObj + 848), 0x40);
    EXPECT_EQ(ld8(kObj + 850), 0);
    EXPECT_EQ(ld32(kObj + 956), 3u);
    // Empties the log so that call(0) and the count of seven start afresh for the second value.
    clear_calls();
  }
}

// When no record can be created, the levels, the notification and the freeing are all skipped, yet
// the model still goes and the state still becomes 3.
TEST_F(PlacedEntityTest, DismissWithoutRecordStillRemovesTheModel) {
  attach_item();
  fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(0);
  fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  EXPECT_EQ(call_this(PlacedEntity_Dismiss, kObj, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Destroy"}));
  EXPECT_EQ(ld32(kObj + 956), 3u);
}

// Both set-ups drop flag 0x40 and leave 0x4000 set: 0x41 becomes 0x4001. That bit is also the
// guard against joining group two twice, so the second set-up, starting at 0x4040, makes no
// further call.
TEST_F(PlacedEntityTest, MaskSetUpsJoinGroupTwoAndSetTheCategories) {
  auto& bits = fake(guest_addr::SceneObject_SetGroupBits, "Bits").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  st32(kObj + 952, 0x41);
  EXPECT_EQ(call_this(GameObject_SetupMaskE00, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(bits.call(0).args[1], 2u);
  EXPECT_EQ(flags.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 952), 0x4001u);
  EXPECT_EQ(ld32(kObj + 980), 0xE00u);
  st32(kObj + 952, 0x4040);
  EXPECT_EQ(call_this(GameObject_SetupMaskC00Clear40, kObj), 0);
  EXPECT_EQ(bits.calls().size(), 1u);  // already in group 2
  EXPECT_EQ(ld32(kObj + 952), 0x4000u);
  EXPECT_EQ(ld32(kObj + 980), 0xC00u);
}

TEST_F(PlacedEntityTest, Getters) {
  const std::pair<void (*)(), uint32_t> descriptors[] = {
      {GetTypeDescriptor323054, guest_data::TypeDescriptor323054},
      {GetTypeDescriptor323064, guest_data::TypeDescriptor323064},
      {GetTypeDescriptor323074, guest_data::TypeDescriptor323074},
      {GetTypeDescriptor323084, guest_data::TypeDescriptor323084},
      {GetTypeDescriptor323094, guest_data::TypeDescriptor323094},
      {GetTypeDescriptor3230A4, guest_data::TypeDescriptor3230A4},
      {GetTypeDescriptor3230B4, guest_data::TypeDescriptor3230B4}};
  // Descriptor getters answer an address in eax, with nothing read from the object.
  for (const auto& [fn, want] : descriptors) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, want);
  }
  put_floats(guest_data::Float_31E0D0, {3.25f});
  put_floats(guest_data::Float_323C10, {-7.5f});
  const std::pair<void (*)(), double> floats[] = {
      {GetFloat31E0D0, 3.25}, {GetFloat323C10, -7.5}, {GetFloat2EE91C, 0.5}};
  for (const auto& [fn, want] : floats) {
    EXPECT_EQ(call_std(fn), 0);
    // Float getters answer on the x87 stack, so each value has to be popped before the next call.
    // The numbers chosen are exact in binary, which allows a plain equality.
    EXPECT_EQ(c.fpop(), want);
  }
}

}  // namespace placed_entity_test
