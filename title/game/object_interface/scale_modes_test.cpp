/*
 * Checks the scale mode flags, the point lookup and the model forwarders on an object whose
 * resource node and scene object are plain guest memory. The fixture gives the node a shrinkable
 * type and one working virtual slot, so each test starts from an object that may enter scale mode.
 * Tests then alter the flag word at +606, remove a part or change what a fake returns, and compare
 * the flags, factor, scene scale and forwarded arguments.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace scale_modes_test {

using namespace object_interface_support;

constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kNodeVt = 0x5F0000, kState = 0x5F1000;

class ScaleModesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    st32(kObj + 16, kNode);
    // Option bit 0x200 is what makes the node shrinkable. The value 0x100 used later lacks it and
    // is refused.
    st32(kNode + 92, 0x200);
    std::vector<uint32_t> slots(20, 0);
    // Slot 15 is the node's state query, the only virtual call these routines make on it.
    slots[15] = kState;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kNodeVt + 4 * i, slots[i]);
    put_object(kNode, kNodeVt);
  }
};

TEST_F(ScaleModesTest, PointPositionOrOwnPosition) {
  constexpr uint32_t kOut = 0x540000;
  put_floats(kScene + 200, {1, 2, 3, 4});
  // The fake fills the record even when it reports failure, so the second call proves that the
  // result comes from the scene position and not from the unused record.
  bool answers = true;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        stf32(k.args[1], 5);
        stf32(k.args[1] + 4, 6);
        stf32(k.args[1] + 8, 7);
        stf32(k.args[1] + 12, 8);
        g.g_eax = answers ? 1 : 0;
      });
  EXPECT_EQ(call_this(GameObject_GetPointPosition, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query.call(0).args[0], 0x10000044u);
  EXPECT_EQ(query.call(0).args[2], 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5, 6, 7, 8}));
  answers = false;
  EXPECT_EQ(call_this(GameObject_GetPointPosition, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(ScaleModesTest, ShrinkScale) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  // Worked through: 0x0102 gains 0x1000 (on) and 0x1 (applied) and loses 0x100, giving 0x1003. Bit
  // 0x2 survives.
  st16(kObj + 606, 0x0102);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(GameObject_ShrinkScale, kObj), 0);
  EXPECT_EQ(ld16(kObj + 606), 0x1003u);
  EXPECT_EQ(ldf32(kObj + 620), 0.1f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.1f, 0.1f, 0.1f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400026Eu);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(spawn.call(0).args[2], 0u);
  // A node type that cannot shrink: nothing.
  st32(kNode + 92, 0x100);
  st16(kObj + 606, 0);
  EXPECT_EQ(call_this(GameObject_ShrinkScale, kObj), 0);
  EXPECT_EQ(ld16(kObj + 606), 0u);
  EXPECT_EQ(spawn.calls().size(), 1u);
}

TEST_F(ScaleModesTest, FullScaleMode) {
  st16(kObj + 606, 0x0101);
  put_floats(kScene + 232, {0.1f, 0.1f, 0.1f, 1.0f});
  EXPECT_EQ(call_this(GameObject_SetFullScaleMode, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld16(kObj + 606), 0x1001u);
  EXPECT_EQ(ldf32(kObj + 620), 1.0f);
  // This mode sets only the object's own factor. The scene keeps its old scale of 0.1.
  EXPECT_EQ(ldf32(kScene + 232), 0.1f);
  // The scene object and the node are removed one at a time, the first being put back before the
  // second goes, so each condition is tested alone.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_SetFullScaleMode, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  st32(kObj + 4, kScene);
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(GameObject_SetFullScaleMode, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(ScaleModesTest, NodeState) {
  auto& state = fake(kState, "State").returns(3);
  auto& apply = fake(guest_addr::GameObject_ApplyStoredScale, "Apply");
  // Mode off: the state as it is.
  EXPECT_EQ(call_this(GameObject_QueryNodeState, kObj), 0);
  EXPECT_EQ(c.g_eax, 3u);
  // Mode on, held: 4 with bit 2 set and bits 0x101 cleared; again 4 without change.
  st16(kObj + 606, 0x1001);
  EXPECT_EQ(call_this(GameObject_QueryNodeState, kObj), 0);
  EXPECT_EQ(c.g_eax, 4u);
  // 0x1001 gains 0x2 and loses 0x101, which leaves 0x1002. The second query finds 0x2 already set
  // and writes nothing.
  EXPECT_EQ(ld16(kObj + 606), 0x1002u);
  EXPECT_EQ(call_this(GameObject_QueryNodeState, kObj), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld16(kObj + 606), 0x1002u);
  // Bit 0x100: 3.
  st16(kObj + 606, 0x1100);
  EXPECT_EQ(call_this(GameObject_QueryNodeState, kObj), 0);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_TRUE(apply.calls().empty());
  // Another state re-applies the factor when bit 0x100 or 0x2 is set.
  state.returns(1);
  // The flags are still 0x1100 here, so bit 0x100 alone triggers the re-apply.
  EXPECT_EQ(call_this(GameObject_QueryNodeState, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(apply.call(0).ecx, kObj);
  st16(kObj + 606, 0x1001);
  EXPECT_EQ(call_this(GameObject_QueryNodeState, kObj), 0);
  // Flags 0x1001 hold neither 0x100 nor 0x2, so the count stays at 1.
  EXPECT_EQ(apply.calls().size(), 1u);
  EXPECT_EQ(state.call(0).ecx, kNode);
}

TEST_F(ScaleModesTest, Forwarders) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0x99);
  EXPECT_EQ(call_this(GameObject_AttachModelById, kObj, 0x02000001u, 0x01000002u), 8);
  // The forwarder does not touch EAX after the call, so the callee's result reaches the caller.
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(attach.call(0).ecx, kObj);
  EXPECT_EQ(attach.call(0).args[0], 0x02000001u);
  EXPECT_EQ(attach.call(0).args[1], 0x01000002u);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(attach.call(0).args[i], 0u);
  std::vector<float> weights;
  // The weights lie in a temporary on the guest stack that is released before the forwarder
  // returns, so they are copied inside the fake.
  auto& delta = fake(guest_addr::GameObject_ApplyModelDelta, "Delta").pops(8).does(
      [&](GuestContext& g, const FakeCall& k) {
        weights = floats_at(k.args[1], 4);
        g.g_eax = 7;
      });
  EXPECT_EQ(call_this(GameObject_ApplyModelDeltaFull, kObj, 3u), 4);
  EXPECT_EQ(c.al(), 7u);
  EXPECT_EQ(delta.call(0).args[0], 3u);
  EXPECT_EQ(weights, (std::vector<float>{1, 1, 1, 0}));
}

TEST_F(ScaleModesTest, ControllerParams) {
  constexpr uint32_t kCtl = 0x540000;
  EXPECT_EQ(call_this(GameObject_SetControllerParams, kObj, 1u, 2u, 3u, 4u), 16);
  // With no controller set, a store through null would put the fourth value at address 124, the
  // lowest of the four offsets.
  EXPECT_EQ(ld32(124), 0u);
  st32(kItem + 400, kCtl);
  EXPECT_EQ(call_this(GameObject_SetControllerParams, kObj, 1u, 2u, 3u, 4u), 16);
  // Four different values make a swapped pair visible, since the argument order does not follow
  // the field order.
  EXPECT_EQ(ld32(kCtl + 132), 1u);
  EXPECT_EQ(ld32(kCtl + 136), 2u);
  EXPECT_EQ(ld32(kCtl + 128), 3u);
  EXPECT_EQ(ld32(kCtl + 124), 4u);
}

}  // namespace scale_modes_test
