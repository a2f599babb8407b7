/*
 * Tests the volume node functions that follow a node's child to a linked scene position, test or
 * dispatch that point, and activate the node through keyed objects. The fixture builds one chain
 * in guest memory, from node to child to object to scene, and the tests break it link by link or
 * change the answers of the faked lookups. Results are read from EAX or AL, from the node's flag
 * word and from the recorded calls. The value each call_this returns is the number of argument
 * bytes popped.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"

namespace character_g_volume_activation_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kChild = 0x510000;
constexpr uint32_t kObject = 0x511000;
constexpr uint32_t kScene = 0x512000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kTargetB = 0x521000;
constexpr uint32_t kTargetVtable = 0x522000;
constexpr uint32_t kActive = 0x530000;
constexpr uint32_t kActiveScene = 0x531000;
constexpr uint32_t kRecord = 0x532000;
constexpr uint32_t kFn = 0x600000;

// Shared chain for the tests. One child serves both roles, carrying the linked object at 188 and a
// position of its own at 4, because the faked lookup gives the same answer for every child slot.
class VolumeActivationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kNode, kVtable);
    // Slot 21 of the node's table receives the dispatched point; slot 32 of the targets' table,
    // set below, is the enter call.
    st32(kVtable + 4 * 21, kFn + 21);
    put_object(kTarget, kTargetVtable);
    put_object(kTargetB, kTargetVtable);
    st32(kTargetVtable + 4 * 32, kFn + 32);
    // The answer is read from child_answer at call time, so a test can take the child away by
    // changing that member, without a new fake.
    child = &fake(guest_addr::ResourceNode_GetChild, "Child").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = child_answer;
    });
    st32(kChild + 188, kObject);
    st32(kObject + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kChild + 4, {7.0f, 8.0f, 9.0f});
    stf32(guest_data::FloatZero, 0.0f);
    slot32 = &fake(kFn + 32, "Slot32");
    flags_at = kNode + 512;
  }
  uint32_t child_answer = kChild;
  uint32_t flags_at;
  FakeGuestFunction *child, *slot32;
};

TEST_F(VolumeActivationTest, LinkedPoint) {
  EXPECT_EQ(call_this(VolumeNode_GetLinkedPoint, kNode, 0x540000u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(floats_at(0x540000, 4), (std::vector<float>{1, 2, 3, 4}));
  // The linked object comes from child slot 7, whereas the keyed entry test expects slot 0.
  EXPECT_EQ(child->calls()[0].args[0], 7u);
  // Each round breaks one link: no child, then a child without an object, then an object without a
  // scene.
  for (int k = 0; k < 3; ++k) {
    // Nines in the buffer show that the function itself writes the zeros on failure.
    put_floats(0x540000, {9, 9, 9, 9});
    child_answer = k == 0 ? 0 : kChild;
    st32(kChild + 188, k == 1 ? 0 : kObject);
    st32(kObject + 4, k == 2 ? 0 : kScene);
    EXPECT_EQ(call_this(VolumeNode_GetLinkedPoint, kNode, 0x540000u), 4);
    EXPECT_EQ(c.al(), 0) << k;
    EXPECT_EQ(floats_at(0x540000, 4), (std::vector<float>{0, 0, 0, 0})) << k;
  }
}

TEST_F(VolumeActivationTest, PointTestAndDispatch) {
  // The forward vector points along z and the node's position is left unset, at the origin, so the
  // plane distance is simply z.
  put_floats(kNode + 360, {0.0f, 0.0f, 1.0f, 0.0f});
  for (auto [z, want] : std::vector<std::pair<float, uint32_t>>{{-1.0f, 1}, {0.0f, 0}, {1.0f, 0}}) {
    EXPECT_EQ(call_this(VolumeNode_TestPoint, kNode, 0.0f, 0.0f, z, 0.0f), 16);
    EXPECT_EQ(c.g_eax, want) << z;
  }
  // Bit 0x40 turns the node into one with a volume, which moves the test to the faked routine.
  st32(flags_at, 0x40);
  std::vector<float> tested;
  // The point is passed by value, so its four floats sit on the guest stack just above the return
  // address, at esp + 4.
  fake(guest_addr::TransformRoutineA, "Inside").does([&, this](GuestContext& g, const FakeCall& k) {
    tested = floats_at(k.esp + 4, 4);
    g.g_eax = 1;
  });
  // On the plane branch z = 5 would answer 0, so the 1 also shows which branch ran.
  EXPECT_EQ(call_this(VolumeNode_TestPoint, kNode, 0.0f, 0.0f, 5.0f, 0.0f), 16);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(tested, (std::vector<float>{1, 2, 3, 4})) << "the linked point, not the argument";

  std::vector<float> dispatched;
  // The floats are copied during the call, because the argument points to a local of the caller
  // that is gone once it returns.
  auto& slot21 = fake(kFn + 21, "Slot21").pops(4).returns(0x21).does([&, this](GuestContext&, const FakeCall& k) {
    dispatched = floats_at(k.args[0], 4);
  });
  EXPECT_EQ(call_this(VolumeNode_DispatchLinkedPoint, kNode), 0);
  EXPECT_EQ(c.g_eax, 0x21u);
  EXPECT_EQ(dispatched, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(call_this(VolumeNode_DispatchLinkedPointB, kNode), 0);
  EXPECT_EQ(c.g_eax, 0x21u);
  // Bit 0x100 switches the entries off, so the answer is the fixed 4 and not the slot's 0x21.
  st32(flags_at, 0x100);
  EXPECT_EQ(call_this(VolumeNode_DispatchLinkedPointB, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  st32(flags_at, 0);
  child_answer = 0;
  // z = -1 answered 1 earlier; without a linked point the same call gives 0.
  EXPECT_EQ(call_this(VolumeNode_TestPoint, kNode, 0.0f, 0.0f, -1.0f, 0.0f), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(VolumeNode_DispatchLinkedPoint, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  // One dispatch from each entry; neither the switched-off node nor the one without a child
  // reached the slot.
  EXPECT_EQ(slot21.calls().size(), 2u);
}

TEST_F(VolumeActivationTest, EnterByKeys) {
  put_words(kNode + 516, {0x01000003, 0x4A000011, 0x05000002});
  // The first lookup, with the third key, fails, and only the retry with 0 succeeds. The test thus
  // passes through both lookups.
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 0 ? kTarget : 0;  // k3 names nothing: the fallback finds the target
  });
  std::vector<float> point;
  auto& flagged = fake(guest_addr::SmallObject_SetPendingPoint, "Point").pops(16).does(
      [&, this](GuestContext&, const FakeCall& k) { point = floats_at(k.esp + 4, 4); });
  auto& travel = fake(guest_addr::GameState_TravelToSmallObject, "Enter").pops(12).returns(1);
  EXPECT_EQ(call_this(SmallClass_Update135BC0, kNode), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(child->calls()[0].args[0], 0u);
  EXPECT_EQ(find.calls()[0].ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.calls()[0].args[1], 0x05000002u);
  EXPECT_EQ(flagged.calls()[0].ecx, kTarget);
  // The point is the child's own position with 0 as its fourth float, not the linked scene's (1,
  // 2, 3, 4).
  EXPECT_EQ(point, (std::vector<float>{7, 8, 9, 0}));
  EXPECT_EQ(travel.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(travel.calls()[0].args[0], 0x01000003u);
  EXPECT_EQ(travel.calls()[0].args[1], 0x4A000011u);
  EXPECT_EQ(travel.calls()[0].args[2], 0x05000002u);
  // Without a child no point is set, but the travel call is still made, which brings its count to
  // two.
  child_answer = 0;
  EXPECT_EQ(call_this(SmallClass_Update135BC0, kNode), 0);
  EXPECT_EQ(flagged.calls().size(), 1u);
  EXPECT_EQ(travel.calls().size(), 2u);

  // Activation: the model mark for kind 6, then the step when both answer.
  child_answer = kChild;
  st32(guest_data::ActiveCharacter, kActive);
  st32(kActive + 4, kActiveScene);
  st32(kActiveScene + 328, kRecord);
  // The kind, together with option bit 0x8000 on the node, is what lets the model mark through.
  st32(kActive + 1352, 6);
  st32(kNode + 36, 0x8000);
  st32(flags_at, 0x0F);
  auto& state3 = fake(guest_addr::GameState_IsChildInState3, "State3").returns(1);
  EXPECT_EQ(call_this(KeyedVolumeNode_Activate, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld8(kRecord + 8), 3u);
  // 0x0F loses the pending bit 0x08 and gains 0x80, giving 0x87; the other three bits survive.
  EXPECT_EQ(ld32(flags_at), 0x87u);
  // The state test still passes, but the travel now answers 0, so the flags must stay as they are.
  fake(guest_addr::GameState_TravelToSmallObject, "Enter").pops(12).returns(0);
  st32(flags_at, 0x08);
  EXPECT_EQ(call_this(KeyedVolumeNode_Activate, kNode), 0);
  EXPECT_EQ(ld32(flags_at), 0x08u);
  // The mark option is still set, so this also covers the path where there is no character to
  // mark.
  st32(guest_data::ActiveCharacter, 0);
  fake(guest_addr::GameState_IsChildInState3, "State3").returns(0);
  EXPECT_EQ(call_this(KeyedVolumeNode_Activate, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(state3.calls()[0].ecx, guest_data::GameState);
}

TEST_F(VolumeActivationTest, ActivateKeyedObject) {
  put_words(kNode + 60, {0x01000003, 0x05000002});
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  st32(flags_at, 0x08);
  EXPECT_EQ(call_this(VolumeNode_ActivateKeyedObject, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld32(flags_at), 0x80u) << "no target: activated";

  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kTarget);
  fake(guest_addr::GameState_IsTransitionBusy, "Busy").returns(1);
  // A busy transition stops everything: the pending bit stays and the target is not entered.
  st32(flags_at, 0x08);
  EXPECT_EQ(call_this(VolumeNode_ActivateKeyedObject, kNode), 0);
  EXPECT_EQ(ld32(flags_at), 0x08u);
  EXPECT_TRUE(slot32->calls().empty());

  fake(guest_addr::GameState_IsTransitionBusy, "Busy").returns(0);
  auto& poke = fake(guest_addr::GameState_PokeChildNode, "Poke").pops(4).returns(0);
  EXPECT_EQ(call_this(VolumeNode_ActivateKeyedObject, kNode), 0);
  EXPECT_EQ(poke.calls()[0].args[0], kTarget);
  // A poke that answers 0 leads to two enter calls. The later poke answering 1 adds just one, for
  // a total of three.
  EXPECT_EQ(slot32->calls().size(), 2u);
  EXPECT_EQ(ld32(flags_at), 0x08u) << "the target is not done yet";
  fake(guest_addr::GameState_PokeChildNode, "Poke").pops(4).returns(1);
  // State 4 at 88 and a non-zero word at 92 together meet the done condition, so this call
  // activates the node.
  put_words(kTarget + 88, {4, 1});
  EXPECT_EQ(call_this(VolumeNode_ActivateKeyedObject, kNode), 0);
  EXPECT_EQ(slot32->calls().size(), 3u);
  EXPECT_EQ(ld32(flags_at), 0x80u);
}

TEST_F(VolumeActivationTest, ActivateKeyPair) {
  put_words(kNode + 60, {0x01000003, 0x01000004});
  fake(guest_addr::GameState_IsChildInState3, "State3").returns(0);
  st32(flags_at, 0x08);
  EXPECT_EQ(call_this(VolumeNode_ActivateKeyPair, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld32(flags_at), 0x08u);
  fake(guest_addr::GameState_IsChildInState3, "State3").returns(1);
  // Each key leads to a different target, so swapping the poke and the open would be noticed.
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x01000003 ? kTarget : kTargetB;
  });
  auto& poke = fake(guest_addr::GameState_PokeChildNode, "Poke").pops(4);
  auto& open = fake(guest_addr::GameState_OpenNode, "Open").pops(4);
  EXPECT_EQ(call_this(VolumeNode_ActivateKeyPair, kNode), 0);
  EXPECT_EQ(poke.calls()[0].args[0], kTarget);
  EXPECT_EQ(open.calls()[0].args[0], kTargetB);
  EXPECT_EQ(ld32(flags_at), 0x80u);
  // With both lookups failing the node is still activated, and the poke count stays at one from
  // the call before.
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  st32(flags_at, 0);
  EXPECT_EQ(call_this(VolumeNode_ActivateKeyPair, kNode), 0);
  EXPECT_EQ(ld32(flags_at), 0x80u);
  EXPECT_EQ(poke.calls().size(), 1u);
}

}  // namespace character_g_volume_activation_test
