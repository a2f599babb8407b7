/*
 * Runs the AssetPathObject routines in a simulated guest process where each function they call is
 * replaced by a fake that records its call. The fixtures lay out an object, its scene object, a
 * vtable and some assets at fixed addresses in guest memory. Each test pokes words into that
 * memory, calls one routine with the object as its this pointer, then checks the order of the
 * logged calls, their arguments, EAX and the words left behind. The bits at +1220 and +952, the
 * event at +588 and the state at +956 steer most branches, so cases that run in a loop set the
 * ones they depend on again before each call.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace asset_path_test {

// Guest addresses, not host pointers. They lie far enough apart that the offsets used here, up to
// +1248 on the object and 4 * 131 in the vtable, never reach the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kAsset = 0x540000;
constexpr uint32_t kRef = 0x550000;
constexpr uint32_t kRefVtable = 0x551000;
constexpr uint32_t kArea = 0x560000;
constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kLinked = 0x580000;
constexpr uint32_t kSlots = 0x590000;
// Event word for +588. The tests only contrast it with 0, which stands for no pending event.
constexpr uint32_t kHit = 0x16000004;

// Base fixture: an object with a scene and a vtable of logged fakes. It keeps pointers to the
// fakes whose answers or arguments the tests change or inspect.
class AssetPathTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // Launch must carry this word on: the transfer test finds 0x4321 at index 15 of the request.
    st32(kObj + 8, 0x4321);
    // Each slot gets its own fake, 16 bytes from the next, so the log names the slot that was
    // called. Slot 34, for example, has its table entry at kVtable + 136 and its fake at kSlots +
    // 544.
    for (uint32_t slot : {34u, 40u, 41u, 43u, 71u, 77u, 123u, 124u, 126u, 127u, 128u, 129u, 130u, 131u}) {
      st32(kVtable + 4 * slot, kSlots + 16 * slot);
      fake(kSlots + 16 * slot, "Slot" + std::to_string(slot));
    }
    // Registered again to refine the plain fakes of the loop. The pops value is the number of
    // argument bytes the callee removes from the guest stack, 4 per argument, and it has to match
    // the real routine or the caller's stack pointer drifts. Slot 34 also leaves a value on the
    // x87 stack.
    fake(kSlots + 16 * 34, "Slot34").pops(4).returns_st0(0.0);
    fake(kSlots + 16 * 77, "Slot77").pops(4);
    slot123_ = &fake(kSlots + 16 * 123, "Slot123").pops(4);
    state5_ = &fake(guest_addr::BehaviourObject_EnterState5, "State5").pops(4);
    s11_ = &fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
    s12_ = &fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
    pause_ = &fake(guest_addr::WanderingBehaviourObject_EnterPause, "Pause").pops(8);
    random_ = &fake(guest_addr::Random_Int, "Random");
    near_ = &fake(guest_addr::PointWanderer_IsCharacterInNearRange, "Near");
    flags_ = &fake(guest_addr::Character_TestFlags, "Busy").pops(4);
  }
  FakeGuestFunction* slot123_;
  FakeGuestFunction* state5_;
  FakeGuestFunction* s11_;
  FakeGuestFunction* s12_;
  FakeGuestFunction* pause_;
  FakeGuestFunction* random_;
  FakeGuestFunction* near_;
  FakeGuestFunction* flags_;
};

// A found asset gives a launch request between its two points and state 4; a failed lookup falls
// back to state 5.
TEST_F(AssetPathTest, TransferFromTheFirstPointToTheSecond) {
  auto& lookup = fake(guest_addr::LookupIdOrNone, "Lookup").returns(kAsset);
  std::vector<uint32_t> req;
  // The request arrives as a pointer, so its 18 words are copied while the call is running, before
  // that memory can be used for something else.
  fake(guest_addr::ProjectileObject_Launch, "Launch").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 18; ++i) req.push_back(ld32(k.args[0] + 4 * i));
  });
  // The word at +76 is an offset counted from its own address, so the first point lies at kAsset +
  // 76 + 0x10 and the second 40 bytes after it. The 99 in each fourth component must not leak:
  // both the request and the scene position hold 0 there.
  st32(kAsset + 76, 0x10);
  put_floats(kAsset + 76 + 0x10, {1, 2, 3, 99});
  put_floats(kAsset + 76 + 0x10 + 40, {4, 5, 6, 99});
  st32(kObj + 1220, 0x13);
  // The 4 is the one stack argument the routine pops. Routines without arguments give 0 here, and
  // their result is read from g_eax instead.
  EXPECT_EQ(call_this(AssetPathObject_Transfer, kObj, 0x05000003u), 4);
  EXPECT_EQ(lookup.call(0).args[0], 0x05000003u);
  EXPECT_EQ(req, (std::vector<uint32_t>{bits(1), bits(2), bits(3), 0, bits(4), bits(5), bits(6), 0, bits(0.15f),
                                        bits(-0.03f), 0, 0, 0, 0, 0, 0x4321, 0x010000B5, 0x04000200}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{4, 5, 6, 0}));
  // Only bit 0x10 is cleared: 0x13 becomes 0x3.
  EXPECT_EQ(ld32(kObj + 1220), 0x3u);
  EXPECT_EQ(ld32(kObj + 956), 4u);
  clear_calls();
  lookup.returns(0);
  call_this(AssetPathObject_Transfer, kObj, 0x0B000000u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Lookup", "State5"}));
}

// Adds what a complete Setup run needs, with each fake answering success. A test then makes a
// single step fail by changing one answer or one word.
class AssetPathSetupTest : public AssetPathTest {
 protected:
  void SetUp() override {
    AssetPathTest::SetUp();
    region_ = &fake(guest_addr::AssetRefB_Create, "Region").pops(8).returns(kArea);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kRef);
    fake(guest_addr::AssetRef_Construct, "RefCtor").returns(kRef);
    acquire_ = &fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(1);
    fake(guest_addr::PathFollower_FindPointForPosition, "Find").pops(4).returns(3);
    point_ = &fake(kRefVtable + 0x100, "Point").pops(8).returns(0x5A0000);
    del_ = &fake(kRefVtable + 0x200, "DeleteRef").pops(4);
    // Vtable of the reference: entry 0 deletes it and entry 1 returns a point, so both are reached
    // through memory and not by a fixed address.
    put_words(kRefVtable, {kRefVtable + 0x200, kRefVtable + 0x100});
    st32(kRef, kRefVtable);
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
    linked_ = &fake(guest_addr::GameObject_CreateLinkedObject, "Linked").pops(8).returns(1);
    fake(guest_addr::Object_SaveModelTransform, "Save");
    fake(guest_addr::GameObject_SetFullScaleMode, "FullScale");
    fake(guest_addr::GameObject_ShrinkModelToPoint, "Shrink");
    fake(guest_addr::LookupIdOrNone, "Lookup").returns(0);
    fake(kSlots + 16 * 41, "Slot41").returns(0);
    st32(kObj + 16, kNode);
    // Setup's input in the resource node: flags at +36, the two region arguments at +52 and +56,
    // the asset to acquire at +64 and the linked object's id at +84.
    put_words(kNode + 36, {0x1});
    put_words(kNode + 52, {0x0C000001, 0x22, 0x05000006, 0x05000007});
    st32(kNode + 84, 0x0A000003);
    st32(kObj + 952, 0);
    st32(kObj + 1220, 0);
  }
  FakeGuestFunction* region_;
  FakeGuestFunction* alloc_;
  FakeGuestFunction* acquire_;
  FakeGuestFunction* point_;
  FakeGuestFunction* del_;
  FakeGuestFunction* setpos_;
  FakeGuestFunction* linked_;
};

TEST_F(AssetPathSetupTest, PlacesTheObjectOnItsWalk) {
  // On 32-bit Windows the first word of the fs segment heads the chain of exception handlers.
  // Setup has to leave it as it was, whichever way it exits.
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(AssetPathObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the walk has to be acquired before the nearest point can be found, and that
  // point supplies the position set before the linked object is created.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot41", "Region", "Alloc", "RefCtor", "Acquire", "Find", "Point",
                                                  "SetPosition", "Linked", "Save", "FullScale", "Shrink", "Lookup",
                                                  "State5"}));
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  EXPECT_EQ(region_->call(0).args[0], 0x0C000001u);
  EXPECT_EQ(region_->call(0).args[1], 0x22u);
  EXPECT_EQ(alloc_->call(0).args[0], 8u);
  EXPECT_EQ(acquire_->call(0).args[0], 0x05000007u);
  EXPECT_EQ(point_->call(0).args[1], 3u);
  EXPECT_EQ(setpos_->call(0).args[0], 0x5A0000u);
  EXPECT_EQ(ld32(kObj + 1228), kArea);
  EXPECT_EQ(ld32(kObj + 1232), kRef);
  EXPECT_EQ(ld32(kObj + 1236), 3u);
  // Bit 0x40000 records that the walk was acquired, as it stays clear in the test where Acquire
  // answers 0. The low 1 equals the flag word the fixture puts in the node.
  EXPECT_EQ(ld32(kObj + 952), 0x40001u);
  EXPECT_EQ(ld32(kObj + 1220), 0x6044u);
  EXPECT_EQ(linked_->call(0).args[0], 0x0A000003u);
}

TEST_F(AssetPathSetupTest, AMissingWalkDeletesTheReference) {
  // A failed Acquire is not fatal: the reference is deleted through its vtable, +1232 goes back to
  // 0, and Setup still answers 2 and enters state 5.
  acquire_->returns(0);
  st32(kNode + 36, 0);
  EXPECT_EQ(call_this(AssetPathObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(del_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1232), 0u);
  EXPECT_EQ(ld32(kObj + 952) & 0x40000, 0u);
  EXPECT_EQ(state5_->call(0).args[0], 1u);
}

TEST_F(AssetPathSetupTest, RefusesAtTheFirstFailingStep) {
  struct Case {
    const char* what;
    size_t calls;
  };
  // The number is how many calls are logged before Setup gives up. With no memory, for instance,
  // these are Slot41, Region and Alloc, hence 3; a failing linked object is the ninth call of the
  // full sequence.
  for (const Case& k : {Case{"no scene", 0}, Case{"slot 41", 1}, Case{"refused", 1}, Case{"no region", 2},
                        Case{"no memory", 3}, Case{"no linked", 9}}) {
    clear_calls();
    std::string w = k.what;
    // Taken anew for each case, so every early exit is checked for restoring the handler chain.
    uint32_t fs_before = ld32(c.g_fs_base);
    st32(kObj + 4, w == "no scene" ? 0 : kScene);
    fake(kSlots + 16 * 41, "Slot41").returns(w == "slot 41" ? 0xFFFFFFFFu : 0u);
    // These node flags make Setup stop after slot 41, before it creates a region.
    st32(kNode + 36, w == "refused" ? 0x20080u : 0u);
    st32(kObj + 952, 0);
    region_->returns(w == "no region" ? 0 : kArea);
    alloc_->returns(w == "no memory" ? 0 : kRef);
    linked_->returns(w == "no linked" ? 0 : 2);
    EXPECT_EQ(call_this(AssetPathObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu) << w;
    EXPECT_EQ(call_log().size(), k.calls) << w;
    EXPECT_EQ(ld32(c.g_fs_base), fs_before) << w;
  }
}

TEST_F(AssetPathTest, ReactChoosesIdleReactOrWalk) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& in_area = fake(guest_addr::TestActiveCharacterAgainstRecord, "InArea");
  auto& pick = fake(guest_addr::PointWanderer_PickNextPoint, "Pick");
  st32(kObj + 1228, kArea);
  struct Case {
    uint32_t busy, near, f1220, ask, area, f952;
    std::vector<std::string> log;
    uint32_t f1220_after;
  };
  // Bit 0x1 of +1220 selects the way back to idle in the first row and is set by the reaction in
  // the second. When the character is not near, 0x80 skips the slot 123 question, and 0x100 on top
  // of it also rules out the walk. Otherwise a 0 from slot 123 leads to the walk, while a 1 leads
  // to the area test. Row six stays put because the character is in the area, and row seven
  // because 0x40000 is missing from +952.
  const std::vector<Case> cases = {
      {1, 1, 0x1, 0, 0, 0, {"Busy", "State11"}, 0x0},
      {0, 1, 0x0, 0, 0, 0, {"Busy", "Near", "Random", "State12"}, 0x1},
      {0, 0, 0x80, 0, 0, 0x40000, {"Busy", "Near", "Pick", "Pause"}, 0x80},
      {0, 0, 0x180, 0, 0, 0x40000, {"Busy", "Near", "Pause"}, 0x181},
      {0, 0, 0x0, 0, 0, 0x40000, {"Busy", "Near", "Slot123", "Pick", "Pause"}, 0x0},
      {0, 0, 0x0, 1, 1, 0x40000, {"Busy", "Near", "Slot123", "InArea", "Pause"}, 0x1},
      {0, 0, 0x0, 1, 0, 0, {"Busy", "Near", "Slot123", "InArea", "Pause"}, 0x1},
  };
  for (const Case& k : cases) {
    clear_calls();
    flags_->returns(k.busy);
    near_->returns(k.near);
    slot123_->returns(k.ask);
    in_area.returns(k.area);
    // A roll of 150 must reach State12 as 2.0; the timed step test rolls 49 and gets 1.0.
    random_->returns(150);
    st32(kObj + 1220, k.f1220);
    st32(kObj + 952, k.f952);
    st32(kObj + 588, kHit);
    EXPECT_EQ(call_this(AssetPathObject_React, kObj), 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kObj + 1220), k.f1220_after);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    if (k.log.back() == "Pause") {
      bool walk = std::find(k.log.begin(), k.log.end(), "Pick") != k.log.end();
      // The second argument of Pause tells the two outcomes apart: 7 after a new point was picked,
      // 12 when the object stays where it is.
      EXPECT_EQ(pause_->call(0).args[1], walk ? 7u : 12u);
      EXPECT_EQ(pause_->call(0).arg_f32(0), 0.0f);
    }
    if (k.log.back() == "State12") {
      EXPECT_EQ(s12_->call(0).arg_f32(0), 2.0f);
    }
  }
  (void)pick;
}

TEST_F(AssetPathTest, TimedStepAndEventOrSlot124) {
  // Without an active character there is nobody to test for flags, so Busy is missing from the
  // logs of this test.
  st32(guest_data::ActiveCharacter, 0);
  near_->returns(1);
  random_->returns(49);
  st32(kObj + 1224, 0x3);
  st32(kObj + 588, 0);
  st32(kObj + 1220, 0);
  EXPECT_EQ(call_this(AssetPathObject_OnTimedStep, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Near", "Random", "State12"}));
  EXPECT_EQ(s12_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(ld32(kObj + 1220), 1u);
  clear_calls();
  auto& slot124 = fake(kSlots + 16 * 124, "Slot124");
  st32(kObj + 588, 0);
  EXPECT_EQ(call_this(AssetPathObject_OnEventOrSlot124, kObj), 0);
  // Slot 124 sees the test's own return address, which means the routine jumps to it instead of
  // calling it and adds no stack frame of its own.
  EXPECT_EQ(slot124.call(0).ret, kTestReturn);
  clear_calls();
  st32(kObj + 588, kHit);
  EXPECT_EQ(call_this(AssetPathObject_OnEventOrSlot124, kObj), 0);
  EXPECT_EQ(call_log().front(), "Near");
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

// Covers the result bits of Steer, the optional region query and the turn towards the target
// point.
TEST_F(AssetPathTest, SteerTowardsTheCharacterAndFaceTheTarget) {
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  put_floats(kChar + 200, {7, 8, 9, 1});
  put_floats(kScene + 200, {1, 0, 1, 1});
  st32(kObj + 1228, kArea);
  stf32(kObj + 1248, 0.5f);
  auto& move = fake(guest_addr::GameObject_MoveAndConstrain, "Move").pops(12).returns(1);
  // Writes the steering target through its third argument and answers in AL. The target later
  // found at +740 is this one and not the character's position of 7, 8, 9.
  fake(guest_addr::PathAsset_SteerQuery, "SteerQuery").pops(16).does([](GuestContext& g, const FakeCall& k) {
    const float p[4] = {4, 0, 5, 0};
    for (int i = 0; i < 4; ++i) stf32(k.args[2] + 4 * i, p[i]);
    g.set_al(1);
  });
  auto& ease = fake(guest_addr::Object_EaseRotationY, "EaseYaw").returns(1);
  st8(kArea + 8, 1);
  // Bit 0x1 passes the region to Move and bit 0x2 asks for the turn. The query depends on the byte
  // at kArea + 8 instead.
  st32(kObj + 1224, 0x3);
  EXPECT_EQ(call_this(AssetPathObject_Steer, kObj), 0);
  // 5 is 1 for the successful move plus 4 for a turn that has reached its heading.
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Move", "SteerQuery", "EaseYaw"}));
  EXPECT_EQ(move.call(0).args[0], kArea);
  EXPECT_EQ(move.call(0).args[1], 2u);
  EXPECT_EQ(move.call(0).arg_f32(2), 0.5f);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{4, 0, 5, 0}));
  // From the scene at (1, 1) to the target at (4, 5) the difference is 3 in x and 4 in z; the
  // heading takes both negated.
  EXPECT_FLOAT_EQ(ease.call(0).arg_f32(1), static_cast<float>(std::atan2(-3.0, -4.0)));
  EXPECT_EQ(ease.call(0).arg_f32(2), 5.0f);
  // Neither bit: no region, no query unless the region byte is set, no facing.
  clear_calls();
  st8(kArea + 8, 0);
  st32(kObj + 1224, 0);
  move.returns(0);
  EXPECT_EQ(call_this(AssetPathObject_Steer, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Move"}));
  EXPECT_EQ(move.call(0).args[0], 0u);
  // Facing that has not reached the heading yet (an answer in AL alone): no bit 2.
  clear_calls();
  st32(kObj + 1224, 0x2);
  move.returns(1);
  ease.returns(0);
  EXPECT_EQ(call_this(AssetPathObject_Steer, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Move", "EaseYaw"}));
}

TEST_F(AssetPathTest, UpdateBodiesThroughTheTable) {
  // State s runs body s % 12, bodies 16 bytes apart inside the routine.
  for (uint32_t s = 0; s < 17; ++s) {
    // The table has 17 entries, so states 12 to 16 reuse bodies 0 to 4. State 17 lies past the end
    // and must run no body, as the last case checks.
    st32(guest_data::AssetPathObject_Update_JumpTable + 4 * s, guest_addr::AssetPathObject_Update + 16 + 16 * (s % 12));
  }
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  fake(guest_addr::GameObject_SetLinkedWordBits, "LinkedBits").pops(4);
  fake(guest_addr::BehaviourObject_UpdateTimedState, "Timed");
  fake(guest_addr::BehaviourObject_UpdateHitTimers, "HitTimers");
  auto& grow = fake(guest_addr::GameObject_RestoreModelScale, "Grow").pops(8).returns(1);
  fake(guest_addr::PointWanderer_IsCharacterInFarRange, "Far").returns(1);
  // The 9 in y must not count towards the distance; including it would give about 10.3 instead of
  // 5.
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    const float d[4] = {3, 9, 4, 0};
    for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, d[i]);
  });
  std::vector<float> moved;
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    moved = floats_at(k.args[0], 4);
  });
  auto& spawn_at = fake(guest_addr::BehaviourObject_SpawnAtPoint, "SpawnAtPoint").pops(4).returns(0xFFFFFFFFu);
  fake(guest_addr::SmoothedMotionBody_RotatedDirection, "Rotated").pops(8).does([](GuestContext& g, const FakeCall& k) {
    for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.5f);
    g.g_eax = k.args[0];
  });
  std::vector<float> turned;
  fake(guest_addr::SceneObject_SetVector216, "SetAngles").pops(4).does([&](GuestContext&, const FakeCall& k) {
    turned = floats_at(k.args[0], 4);
  });
  fake(kSlots + 16 * 131, "Slot131").returns(1);
  // Closing calls of an update whose body sets no pose. Pose bodies replace LinkedBits with the
  // turn and slot 77.
  const std::vector<std::string> tail = {"LinkedBits", "Slot40"};
  struct Case {
    uint32_t state, event;
    std::vector<std::string> body;
    bool pose;
  };
  const std::vector<Case> cases = {
      {0, 0, {"Timed"}, false},
      {1, 0, {}, false},
      {2, 0, {"HitTimers"}, false},
      {4, 0, {"Grow", "Slot126"}, false},
      {5, 0, {"Slot128"}, true},
      {8, kHit, {"Slot131", "Pause", "Far", "State12"}, true},
      {10, kHit, {"State11"}, false},
      {11, 0, {"Offset", "Translate"}, false},
      {17, kHit, {}, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    // The linked object is found through the scene at +328. Its byte is set again for each case
    // because a pose update clears 0x20, turning 0x21 into 0x01.
    st32(kScene + 328, kLinked);
    st8(kLinked + 8, 0x21);
    st32(kObj + 956, k.state);
    st32(kObj + 588, k.event);
    // Cleared because the idle reaction of an earlier case can leave bit 0x1 set.
    st32(kObj + 1220, 0);
    put_floats(kObj + 740, {1, 2, 3, 4});
    EXPECT_EQ(call_this(AssetPathObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    std::vector<std::string> want = {"Axes", "Slot43"};
    want.insert(want.end(), k.body.begin(), k.body.end());
    if (k.pose) {
      want.insert(want.end(), {"Rotated", "SetAngles", "Slot77", "Slot40"});
    } else {
      want.insert(want.end(), tail.begin(), tail.end());
    }
    EXPECT_EQ(call_log(), want) << k.state;
    if (k.pose) {
      EXPECT_EQ(ld8(kLinked + 8), 0x01u);
      EXPECT_EQ(turned, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    }
  }
  // The move: t = sqrt(3² + 4²) = 5 times the target vector.
  EXPECT_EQ(moved, (std::vector<float>{5, 10, 15, 20}));
  // Still growing (an answer in AL alone): no slot 126.
  clear_calls();
  grow.returns(0);
  st32(kObj + 956, 4);
  st32(kObj + 588, 0);
  EXPECT_EQ(call_this(AssetPathObject_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "Grow", "LinkedBits", "Slot40"}));
  // The move body's closing hit answers the spawn's -1.
  clear_calls();
  st32(kObj + 956, 11);
  st32(kObj + 588, kHit);
  EXPECT_EQ(call_this(AssetPathObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(spawn_at.call(0).args[0], 1u);
  // The spawn is the last call, so a closing hit skips LinkedBits and slot 40.
  EXPECT_EQ(call_log().back(), "SpawnAtPoint");
  // Finished: -1 at once.
  clear_calls();
  st32(kObj + 1220, 0x200);
  EXPECT_EQ(call_this(AssetPathObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace asset_path_test
