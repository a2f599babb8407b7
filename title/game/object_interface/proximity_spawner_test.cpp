/*
 * Runs the proximity spawner's guest functions on a hand-built object, with fakes in place of the
 * guest routines they call. The base fixture lays out the object and its vtable, and a derived one
 * adds the character, the distances and the fakes that Update needs. Update tests choose a state
 * by writing the animation and event words, run one frame, then check the requests, broadcasts and
 * fields. Fields are addressed by plain byte offsets, so a change in the object's layout shows up
 * as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_game_state.h"

namespace proximity_spawner_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlot34 = 0x5F1000, kSlot83 = 0x5F1100;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kNode = 0x531000;

// Only slots 34 and 83 of the 90-entry table hold an address, as these are the two virtual calls
// the spawner makes. FloatZero is set here because both Setup and Update compare against it.
class ProximityTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    std::vector<uint32_t> slots(90, 0);
    slots[34] = kSlot34;
    slots[83] = kSlot83;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    stf32(guest_data::FloatZero, 0.0f);
  }
};

TEST_F(ProximityTest, Creator) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(0x540000);
  auto& go = fake(guest_addr::GameObject_Construct, "Go");
  auto& opb = fake(guest_addr::ObjectParamBlock_ctor, "Opb");
  // Goes in through the second entry address, while the failing case below calls the function
  // directly, so both ways in are covered.
  EXPECT_EQ(icall_std(guest_addr::ProximitySpawner_Create_Entry744D0), 0);
  EXPECT_EQ(c.g_eax, 0x540000u);
  // The order matters: the base constructor must run before the parameter block inside the object
  // is built.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Go", "Opb"}));
  EXPECT_EQ(alloc.call(0).args[0], 1200u);
  EXPECT_EQ(go.call(0).ecx, 0x540000u);
  EXPECT_EQ(opb.call(0).ecx, 0x540000u + 1056);
  EXPECT_EQ(ld32(0x540000), guest_data::ProximitySpawner_vtable);
  // With no memory the creator must return 0.
  alloc.returns(0);
  EXPECT_EQ(call_std(ProximitySpawner_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ProximityTest, Setup) {
  // The fake pops 20 bytes, the five stack arguments Setup passes besides ECX.
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& req = fake(guest_addr::RequestAnimationEx, "Request").pops(12);
  auto& s83 = fake(kSlot83, "Slot83").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // This fake only ORs in the bits of 63, so the 0xFFFF expected at +980 must come from Setup's
  // own store.
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 980, ld32(k.ecx + 980) | k.args[0]); });
  EXPECT_EQ(call_this(ProximitySpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.call(0).args[0], 0x03000030u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{2, 2, 2, 0}));
  EXPECT_EQ(req.call(0).args[0], 0x09000002u);
  EXPECT_EQ(s83.call(0).args[0], kObj + 1056);
  EXPECT_EQ(ldf32(kObj + 1040), 45.0f);
  EXPECT_EQ(ldf32(kObj + 1044), 35.0f);
  EXPECT_EQ(lds32(kObj + 1052), -1);
  EXPECT_EQ(mask.call(0).args[1], 65u);
  EXPECT_EQ(flags.call(0).args[0], 63u);
  EXPECT_EQ(ld32(kObj + 980), 0xFFFFu);
  // With a resource: positive radii and the ID (even 0).
  st32(kObj + 16, kNode);
  // One radius is positive and the other negative: 50 replaces the default, while -1 leaves 35 in
  // place.
  put_floats(kNode + 52, {50.0f, -1.0f});
  st32(kNode + 60, 0);
  EXPECT_EQ(call_this(ProximitySpawner_Setup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1040), 50.0f);
  EXPECT_EQ(ldf32(kObj + 1044), 35.0f);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  // The return value of call_this is the number of argument bytes popped, so failure shows only in
  // EAX, as -1.
  attach.returns(0);
  EXPECT_EQ(call_this(ProximitySpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(ProximityTest, SmallMethods) {
  stf32(guest_data::FloatTwenty, 20.0f);
  stf32(guest_data::FloatTen, 10.0f);
  // 0.5 * 20 + 10 gives the delay of 20 expected below.
  fake(guest_addr::Random_Float, "Rand").returns_st0(0.5);
  EXPECT_EQ(call_this(ProximitySpawner_RandomiseDelay, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1036), 20.0f);
  auto& req = fake(guest_addr::RequestAnimationEx, "Request").pops(12);
  auto& leave = fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // The argument 9 is never read, but its four bytes must be popped, hence the expected 4.
  EXPECT_EQ(call_this(ProximitySpawner_EndWithAnimation73, kObj, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(req.call(0).args[0], 0x09000073u);
  EXPECT_EQ(req.call(0).args[1], bits(1.0f));
  EXPECT_EQ(leave.calls().size(), 1u);
  EXPECT_EQ(mask.call(0).args[1], 0u);
  // The shared step takes no stack arguments: the word above the return address is the caller's.
  auto& shared = fake(guest_addr::RegisteredObject_FrameStep, "Shared").returns(1);
  EXPECT_EQ(call_this(ProximitySpawner_JumpToRegisteredRoutine, kObj, 7u), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(shared.call(0).ecx, kObj);
  // The target sees the test's own return address, which proves that it was reached by a jump and
  // not by a nested call.
  EXPECT_EQ(shared.call(0).ret, kTestReturn);
  EXPECT_EQ(shared.call(0).args[0], 7u);
}

// Places the object 3 and 4 units from the character, a distance of 5, well inside the default
// radii of 45 and 35. The lower limit is 1, so the approach state may spawn unless a test changes
// something.
class ProximityUpdateTest : public ProximityTest {
 protected:
  void SetUp() override {
    ProximityTest::SetUp();
    st32(guest_data::ActiveCharacterSceneObject, kChar);
    put_floats(kChar + 200, {0, 0, 0, 1});
    put_floats(kScene + 200, {3, 0, 4, 1});  // distance 5
    put_floats(kObj + 1040, {45.0f, 35.0f});
    stf32(guest_data::WindClothMeshWindY, 0.0f);
    stf32(guest_data::Float_2F1A44, 1.0f);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    req_ = &fake(guest_addr::RequestAnimationEx, "Request").pops(12);
    value_ = &fake(guest_addr::GameObject_SetModelValueSlot, "Value").pops(4);
    fake(guest_addr::Random_Float, "Rand").returns_st0(0.25);
  }
  // Runs one frame in a chosen state. Both words are written each time because Update clears the
  // event on most paths, and the faked request never changes the current animation.
  uint32_t update(uint32_t animation, uint32_t event = 0) {
    st32(kObj + 964, animation);
    st32(kObj + 588, event);
    EXPECT_EQ(call_this(ProximitySpawner_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *req_, *value_;
};

// The ground distance keeps its offsets and squares on the x87 stack for the root, which is
// stored: from the character at (-2.921, 2.0248) to (0.7543, -2.6068) in x and z. Worked out with
// exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(ProximityUpdateTest, DistanceBitExact) {
  put_floats(kChar + 200, {-2.921f, 0, 2.0248f, 1});
  put_floats(kScene + 200, {0.7543f, 0, -2.6068f, 1});
  struct Case {
    uint16_t cw;
    uint32_t distance;
  } cases[] = {{0x037F, 0x40BD3483u}, {0x007F, 0x40BD3484u}};
  // The control word selects the x87 precision, and the two expected results differ by one unit in
  // the last place. Code that ignored the control word would fail one of the cases.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(update(0x09000002), 2u);
    EXPECT_EQ(bits(ldf32(kObj + 1032)), k.distance) << k.cw;
  }
}

TEST_F(ProximityUpdateTest, PreparationAndWaiting) {
  // 1.0 less a frame step of 0.25 leaves 0.75, so the delay still blocks the start although the
  // character is in range.
  stf32(kObj + 1036, 1.0f);
  stf32(guest_data::TickOverFrameRate, 0.25f);
  EXPECT_EQ(update(0x09000002, 0x16000004), 2u);
  EXPECT_EQ(ldf32(kObj + 1032), 5.0f);
  EXPECT_EQ(ld8(kObj + 1048), 1u);
  EXPECT_EQ(ldf32(kObj + 1036), 0.75f);
  // The delay runs: a new random value for the model.
  EXPECT_TRUE(req_->calls().empty());
  EXPECT_EQ(value_->call(0).args[0], bits(0.25f));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // Delay out, within the radius: noticed.
  stf32(kObj + 1036, 0.0f);
  EXPECT_EQ(update(0x09000002), 2u);
  EXPECT_EQ(req_->call(0).args[0], 0x09000029u);
  // Exactly at the approach radius: no start.
  stf32(kObj + 1040, 5.0f);
  EXPECT_EQ(update(0x09000002), 2u);
  EXPECT_EQ(req_->calls().size(), 1u);
}

TEST_F(ProximityUpdateTest, ApproachAndSpawnState) {
  auto& turn = fake(kSlot34, "Turn").pops(4);
  auto& ahead = fake(guest_addr::GameObject_IsPointAheadOfCharacter, "Ahead").pops(16).returns(0);
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // Set as if a spawn had just happened, so the approach state must broadcast 1 and clear the
  // byte.
  st8(kObj + 1049, 1);
  EXPECT_EQ(update(0x0900002A), 2u);
  EXPECT_EQ(turn.call(0).args[0], bits(0.1f));
  EXPECT_EQ(ahead.call(0).args[0], bits(3.0f));
  EXPECT_EQ(bc.call(0).args[1], 1u);
  EXPECT_EQ(ld8(kObj + 1049), 0u);
  EXPECT_EQ(req_->call(0).args[0], 0x090000D3u);
  EXPECT_EQ(req_->call(0).args[1], bits(1.0f));
  // Too near (below the constant): the late step.
  stf32(guest_data::Float_2F1A44, 6.0f);
  EXPECT_EQ(update(0x0900002A, 0x16000004), 2u);
  EXPECT_EQ(req_->calls().size(), 1u);
  EXPECT_EQ(value_->calls().size(), 1u);
  // State 0x09000029: exit B on the event.
  EXPECT_EQ(update(0x09000029, 0x16000004), 2u);
  EXPECT_EQ(req_->call(1).args[0], 0x0900002Au);
  // Others below 0x09000074 finish.
  EXPECT_EQ(update(0x09000050, 0x16000004), 2u);
  EXPECT_EQ(req_->calls().size(), 2u);
}

TEST_F(ProximityUpdateTest, SpawnInState0D3) {
  fake(guest_addr::GameObject_IsPointAheadOfCharacter, "Ahead").pops(16).returns(0);
  // No attachment is found, which forces the point worked out from position and yaw.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  std::vector<uint32_t> rec;
  // The record is a guest local of Update, so its 18 words are copied while the call is in
  // progress.
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does(
      [&](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 18; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
      });
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  stf32(guest_data::Float_2FD954, 2.0f);
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  stf32(guest_data::FloatTwenty, 20.0f);
  stf32(guest_data::FloatTen, 10.0f);
  stf32(kScene + 220, 0.0f);
  EXPECT_EQ(update(0x090000D3, 0x1600002E), 2u);
  EXPECT_EQ(spawn.call(0).args[1], 0x128u);
  // Yaw 0 has sine 0 and cosine 1: x stays 3, y is 0 + 1.5, and z is 4 - 2 * 1 = 2.
  EXPECT_EQ(rec[1], bits(3.0f));
  EXPECT_EQ(rec[2], bits(1.5f));
  EXPECT_EQ(rec[3], bits(2.0f));
  EXPECT_EQ(rec[6], bits(0.0f));  // the character's position
  EXPECT_EQ(rec[10], 0x01000090u);
  EXPECT_EQ(rec[17], bits(0.2f));
  EXPECT_EQ(bc.call(0).args[1], 0u);
  EXPECT_EQ(ld8(kObj + 1049), 1u);
  // The new delay is 0.25 * 20 + 10 = 15.
  EXPECT_EQ(ldf32(kObj + 1036), 15.0f);
  // The spawn event is not the step event, so no animation is requested in this frame.
  EXPECT_TRUE(req_->calls().empty());
}

TEST_F(ProximityUpdateTest, BackAndEnd) {
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  st8(kObj + 1049, 1);
  // This event only switches the message back on. The return to waiting needs the step event, sent
  // in the next call.
  EXPECT_EQ(update(0x09000125, 0x1600002F), 2u);
  EXPECT_EQ(bc.call(0).args[1], 1u);
  EXPECT_EQ(ld8(kObj + 1049), 0u);
  EXPECT_TRUE(req_->calls().empty());
  EXPECT_EQ(update(0x09000125, 0x16000004), 2u);
  EXPECT_EQ(req_->call(0).args[0], 0x09000002u);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& choice = fake(guest_addr::RandomDirectionAndIdChoice, "Choice");
  // Without the step event the end state keeps running and spawns nothing.
  EXPECT_EQ(update(0x09000073), 2u);
  EXPECT_TRUE(spawn.calls().empty());
  st32(kObj + 1052, 0x77);
  stf32(kScene + 220, 0.5f);
  EXPECT_EQ(update(0x09000073, 0x16000004), 0xFFFFFFFFu);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  // Position, choice ID, the constant 1 and yaw make up the seven words passed to the choice
  // routine.
  std::vector<uint32_t> a(choice.call(0).args, choice.call(0).args + 7);
  EXPECT_EQ(a, (std::vector<uint32_t>{bits(3.0f), bits(0.0f), bits(4.0f), bits(1.0f), 0x77, 1,
                                      bits(0.5f)}));
  // The ending path returns before the event is cleared, so the ID is still there.
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
}

}  // namespace proximity_spawner_test
