/*
 * Runs both set-ups, the activation and the rider's creation with their engine calls replaced by
 * fakes. The fixture supplies a complete successful environment, and each test changes just the
 * flags, model-set words or return values it needs. Results are read back by raw byte offset from
 * the flyer, while the call log shows which steps ran and in what order.
 */
#include "title/game/gameplay_helpers/flyer_group.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"

namespace flyer_setup_test {

using L = std::vector<std::string>;
// Fixed guest addresses; kRefVt stands for the vtable of the drop-target reference, used when the
// reference is deleted.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMs = 0x520000;
constexpr uint32_t kPath = 0x530000;
constexpr uint32_t kRef = 0x540000;
constexpr uint32_t kRefVt = 0x541000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kRider = 0x560000;

// The fakes for the common path all succeed by default, so a test has to break a step on purpose
// to see a refusal.
class FlyerSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // With the fake random value of 0.5, the model rate comes out as 0.5 * 0.5 + 0.75 = 1.0.
    stf32(guest_data::RandomRateSpan, 0.5f);
    stf32(guest_data::Float_30E270, 0.75f);
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kMs);
    put_floats(kScene + 200, {1, 2, 3, 1});
    st32(kMs + 52, 0x0A000001);
    // Tells the two allocations apart by size: 80 bytes is the path record, and anything else the
    // drop-target reference.
    alloc_ = &fake(guest_addr::MemAlloc, "alloc").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 80 ? kPath : kRef;
    });
    fake(guest_addr::PathRecordE_Construct, "path");
    // The set-ups test the low byte of the result, so 1 means success.
    init_ = &fake(guest_addr::PathRecordE_Init, "init").pops(8).returns(1);
    fake(guest_addr::RandomInRecordRange, "random");
    place_ = &fake(guest_addr::PathFollower_PlaceObject, "place").pops(20);
    fake(guest_addr::PathFollower_SetFraction, "fraction").pops(8);
    follow_ = &fake(guest_addr::PathFlyer_FollowPath, "follow").pops(4);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "attach").pops(20).returns(kItem);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "slot").pops(12);
    fake(guest_addr::RateNode_SetRate, "rate").pops(4);
    // The value is returned on the x87 stack, where the code pops it.
    fake(guest_addr::Random_Float, "random float").returns_st0(0.5);
    fake(guest_addr::GameObject_SetModelRate248, "rate value").pops(4);
    // Slot 83 lies at byte 332 of the vtable.
    st32(kVtable + 4 * 83, 0x7E0000);
    fake(0x7E0000, "slot83").pops(4);
    fake(guest_addr::Object_SetModelGroupMask, "groups").pops(4);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "flags").pops(4);
    fake(guest_addr::RegisteredObject_SetFlag4, "flag4");
    fake(guest_addr::GameObject_ShrinkScale, "shrink");
    fake(guest_addr::Obj320F00_StartAnim25, "fly");
  }
  // Takes any of the guest functions that have no stack arguments, clears the log first and
  // returns the guest result.
  uint32_t run(void (*fn)()) {
    clear_calls();
    EXPECT_EQ(call_this(fn, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction *alloc_ = nullptr, *init_ = nullptr, *place_ = nullptr, *follow_ = nullptr, *attach_ = nullptr,
                    *flags_ = nullptr;
};

TEST_F(FlyerSetupTest, DeferredSetUpPlacesTheFlyerAndWaits) {
  stf32(kMs + 60, 5.0f);
  // Wake distance 5 and a zero drop distance exercise both branches of the squaring helper.
  stf32(kMs + 76, 0.0f);
  st32(kMs + 36, 0x10);
  EXPECT_EQ(run(PathFlyer_SetupDeferred), 2u);
  // No "attach" appears: the deferred flyer has no model until it is activated.
  EXPECT_EQ(call_log(), (L{"alloc", "path", "init", "random", "place", "follow"}));
  EXPECT_EQ(init_->call(0).args[0], 0x0A000001u);
  EXPECT_EQ(init_->call(0).args[1], 0u);
  EXPECT_EQ(place_->call(0).ecx, kPath);
  EXPECT_EQ(place_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(place_->call(0).args[4], kScene);
  // The first step along the path is 0.1, taken during the set-up itself.
  EXPECT_EQ(follow_->call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(ld32(kSelf + 1020), kPath);
  EXPECT_EQ(ld32(kSelf + 952), 0x40000u | 0x10u);  // the path-end check joins the set-up flags
  // 5 squared is 25, while the zero drop distance takes the ready-squared default of 100.
  EXPECT_EQ(ldf32(kSelf + 1204), 25.0f);
  EXPECT_EQ(ldf32(kSelf + 1208), 100.0f);
  EXPECT_EQ(ldf32(kSelf + 1200), 0.4f);
  EXPECT_EQ(ld32(kSelf + 956), 0u);
  // A zero wake distance now takes its own default, 10000, not the drop default.
  stf32(kMs + 60, 0.0f);
  EXPECT_EQ(run(PathFlyer_SetupDeferred), 2u);
  EXPECT_EQ(ldf32(kSelf + 1204), 10000.0f);
}

TEST_F(FlyerSetupTest, DeferredSetUpRefusals) {
  // 0x20000 is the done flag; the refusal comes before the first allocation, hence the empty log.
  st32(kSelf + 952, 0x20000);
  EXPECT_EQ(run(PathFlyer_SetupDeferred), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kSelf + 952, 0);
  init_->returns(0);
  EXPECT_EQ(run(PathFlyer_SetupDeferred), 0xFFFFFFFFu);
  // The model set is tested before the path, so the failing init from the step above does not
  // matter here.
  st32(kSelf + 16, 0);
  EXPECT_EQ(run(PathFlyer_SetupDeferred), 0xFFFFFFFFu);
}

TEST_F(FlyerSetupTest, SetUpAtOnceWithTargetsAndRider) {
  st32(kMs + 36, 0x3);  // by fraction, with a rider
  put_words(kMs + 68, {2, 5});
  // A zero interval must become the default of 3.0, checked at 1216.
  stf32(kMs + 84, 0.0f);
  st32(kMs + 80, 0x0A000009);
  st32(kRef, kRefVt);
  fake(guest_addr::AssetRef_Construct, "ref");
  auto& acquire = fake(guest_addr::AssetRef_Acquire, "acquire").pops(4).returns(1);
  fake(guest_addr::SceneObject_QueryAttachments, "point").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    // These first 16 bytes of the point record must turn up as the drop offset at 1176.
    put_floats(k.args[1], {0, -1, 0.5f, 0});
    g.g_eax = 1;
  });
  auto& factory = fake(guest_addr::ObjectFactory_Create, "factory").pops(20).returns(kRider);
  auto& copy = fake(guest_addr::GameObject_CopyParamColour, "copy").pops(12);
  EXPECT_EQ(run(PathFlyer_Setup), 2u);
  EXPECT_EQ(init_->call(0).args[1], 1u);  // looping
  EXPECT_EQ(ld32(kSelf + 1024), kRef);
  EXPECT_EQ(acquire.call(0).args[0], 0x0A000009u);
  EXPECT_EQ(ldf32(kSelf + 1216), 3.0f);
  EXPECT_EQ(factory.call(0).args[0], 0x4100011Au);
  EXPECT_EQ(ld32(kSelf + 1028), kRider);
  EXPECT_EQ(floats_at(kSelf + 1176, 4), (std::vector<float>{0, -1, 0.5f, 0}));
  // The colour is copied into the rider's parameter block, which sits at the same offset, 1020, as
  // the pointer to the flyer's path record.
  EXPECT_EQ(copy.call(0).args[1], kRider + 1020);
  // The rider was made, so the request bit must survive.
  EXPECT_EQ(ld32(kSelf + 952) & 2, 2u);
  EXPECT_EQ(flags_->call(0).args[0], 2201u);
  EXPECT_EQ(ld32(kSelf + 936), 0u);
  EXPECT_EQ(call_log().back(), "fly");
}

// Covers the optional parts failing: the set-up still returns 2 each time.
TEST_F(FlyerSetupTest, SetUpWithoutTargetsOrRiderPoint) {
  st32(kMs + 36, 0x2);
  // Not zero, yet it counts as "no targets", so no reference is allocated.
  st32(kMs + 80, 0x0B000000);
  fake(guest_addr::SceneObject_QueryAttachments, "point").pops(16).returns(0);
  auto& factory = fake(guest_addr::ObjectFactory_Create, "factory").pops(20).returns(kRider);
  EXPECT_EQ(run(PathFlyer_Setup), 2u);
  EXPECT_EQ(ld32(kSelf + 1024), 0u);
  EXPECT_TRUE(factory.calls().empty());
  // The rider bit was requested but must be cleared when the point is missing.
  EXPECT_EQ(ld32(kSelf + 952) & 2, 0u);
  // A failed acquire deletes the reference at once.
  st32(kMs + 80, 0x0A000009);
  st32(kRef, kRefVt);
  // The first vtable entry is the one called to delete the reference.
  st32(kRefVt, 0x7E1000);
  auto& del = fake(0x7E1000, "delete").pops(4);
  fake(guest_addr::AssetRef_Construct, "ref");
  fake(guest_addr::AssetRef_Acquire, "acquire").pops(4).returns(0);
  EXPECT_EQ(run(PathFlyer_Setup), 2u);
  EXPECT_EQ(del.call(0).ecx, kRef);
  EXPECT_EQ(ld32(kSelf + 1024), 0u);
  // Done and refused: only with 0x4000 as well.
  st32(kSelf + 952, 0x20000);
  // The done flag alone still lets this set-up run; adding 0x4000 in the next case makes it
  // refuse.
  EXPECT_EQ(run(PathFlyer_Setup), 2u);
  st32(kSelf + 952, 0x24000);
  EXPECT_EQ(run(PathFlyer_Setup), 0xFFFFFFFFu);
}

TEST_F(FlyerSetupTest, ActivationGivesTheModelAndFlies) {
  st32(kScene + 316, kItem + 4);
  fake(guest_addr::SceneObject_SetGroupMask, "mask").pops(8);
  fake(guest_addr::GameObject_SetModeAndStep, "mode").pops(4);
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  EXPECT_EQ(run(PathFlyer_Activate), 2u);
  // The rate reaches the item at offset 248 through the list head, which points 4 bytes into the
  // item.
  EXPECT_EQ(ldf32(kItem + 248), 0.5f * 0.5f + 0.75f);
  EXPECT_EQ(flags_->call(0).args[0], 187u);
  EXPECT_EQ(anim.call(0).args[0], 0x09000025u);
  EXPECT_EQ(ldf32(kSelf + 1212), 1.0f);
  EXPECT_EQ(ld32(kSelf + 952) & 0x20000, 0x20000u);
  EXPECT_EQ(ld32(kSelf + 956), 1u);
  // This also wipes the done flag, but activation does not test it; bit 0x80 only switches the
  // flags from 187 to 2201.
  st32(kSelf + 952, 0x80);
  EXPECT_EQ(run(PathFlyer_Activate), 2u);
  EXPECT_EQ(flags_->call(0).args[0], 2201u);
  attach_->returns(0);
  EXPECT_EQ(run(PathFlyer_Activate), 0xFFFFFFFFu);
}

TEST_F(FlyerSetupTest, RiderWithoutAModelRemovesItself) {
  fake(guest_addr::ObjectFactory_Create, "factory").pops(20).returns(kRider);
  attach_->returns(0);
  EXPECT_EQ(call_std(SpawnFlyerRider, 1.0f, 2.0f, 3.0f, 1.0f, 0x01000001u, 0x02000033u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The object was created before the model failed, so it is put in state 2, in which
  // FlyerRider_Update asks for removal.
  EXPECT_EQ(ld32(kRider + 956), 2u);
  // Variant first, then type: the opposite of the order in the call above.
  EXPECT_EQ(attach_->call(0).args[0], 0x02000033u);
  EXPECT_EQ(attach_->call(0).args[1], 0x01000001u);
}

}  // namespace flyer_setup_test
