/*
 * Runs the LightNode and LightRecord routines on objects laid out in guest memory and checks what
 * they write, return and call. The fixture seeds the constants the routines read and replaces
 * their callees with recording fakes, so a test sets fields, makes one call and then inspects
 * memory, EAX and the recorded arguments. The cases follow a record from attachment to release,
 * pin the move threshold down to a single rounding step, and then check what traversal does under
 * different visit modes. Results depend on globals such as VisitMode and FloatThousandth, so these
 * must be set before the call.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/engine_classes/light_pool.h"
#include "title/engine/large_routine_driver/light_node.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace light_node_test {

// The blocks lie 0x10000 or more apart, so a 280-byte node and the record beside it cannot
// overlap.
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kParent = 0x520000;
constexpr uint32_t kParams = 0x530000;

// A free function, so that a lambda without captures can call it from inside a fake.
void put_floats_at(uint32_t a, std::initializer_list<float> v) {
  uint32_t i = 0;
  for (float f : v) stf32(a + 4 * i++, f);
}

class LightNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The routines read these constants from guest memory, so a test may replace them, as the
    // exact-threshold test does with 0.25.
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatColourMax, 255.0f);
    // Hands the this pointer back in EAX, as a constructor does.
    rate_ctor_ = &fake(guest_addr::RateNode_ctor, "RateCtor").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
    });
    apply_ = &fake(guest_addr::SceneNode_ApplyLocalTransform, "Apply").pops(8);
    broadcast_ = &fake(guest_addr::ItemList_BroadcastSlot5Any, "Broadcast").returns(0);
    put_object(kNode, guest_data::LightNode_vtable);
    // Identity matrix: elements 0, 5, 10 and 15 are the ones divisible by 5. A direction passed
    // through it keeps its x, y and z.
    for (uint32_t i = 0; i < 16; ++i) stf32(kNode + SceneNode::kWorld + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
  }
  // Three stack arguments, hence the 12 popped bytes the traversal test expects as the result.
  int traverse() { return call_this(LightNode_Traverse, kNode, kParent, kParams, 0x55u); }
  FakeGuestFunction *rate_ctor_, *apply_, *broadcast_;
};

TEST_F(LightNodeTest, ConstructionAndConstants) {
  // A nonzero value beforehand shows that the constructor clears the field itself.
  st32(kNode + LightNode::kRecord, 7);
  EXPECT_EQ(call_this(LightNode_ctor, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::LightNode_vtable);
  EXPECT_EQ(ld32(kNode + LightNode::kRecord), 0u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x540000);
  call_std(LightNode_Create);
  EXPECT_EQ(c.g_eax, 0x540000u);
  EXPECT_EQ(alloc.call(0).args[0], 280u);
  EXPECT_EQ(ld32(0x540000), guest_data::LightNode_vtable);
  // With a failed allocation Create returns 0 and skips the constructor, so the base constructor's
  // count stays at 2: one direct call and one from the first Create.
  alloc.returns(0);
  call_std(LightNode_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(rate_ctor_->count(), 2u);
  call_this(LightNode_GetType, kNode);
  EXPECT_EQ(c.g_eax, guest_data::LightNode_TypeDescriptor);
  call_this(LightNode_GetSecondDescriptor, kNode);
  EXPECT_EQ(c.g_eax, guest_data::LightNode_SecondDescriptor);
  call_this(LightNode_GetSize, kNode);
  EXPECT_EQ(c.g_eax, 280u);
}

TEST_F(LightNodeTest, AttachReleasesTheOldRecordAndDeleteFreesIt) {
  uint32_t old = 0x511000;
  st32(kNode + LightNode::kRecord, old);
  st8(old + LightRecord::kInUse, 1);
  // The attached record's vector seeds the node's local direction, and the fourth float, 0.5, is
  // copied with it.
  put_floats(kRecord + LightRecord::kPosition, {0.0f, -1.0f, 0.0f, 0.5f});
  EXPECT_EQ(call_this(LightNode_AttachLight, kNode, kRecord), 4);
  EXPECT_EQ(c.g_eax, kRecord);
  // Releasing a record clears its in-use byte and also marks it changed.
  EXPECT_EQ(ld8(old + LightRecord::kInUse), 0u);
  EXPECT_EQ(ld8(old + LightRecord::kChanged), 1u);
  EXPECT_EQ(ld32(kNode + LightNode::kRecord), kRecord);
  EXPECT_EQ(floats_at(kNode + LightNode::kDirection, 4), (std::vector<float>{0.0f, -1.0f, 0.0f, 0.5f}));
  fake(guest_addr::RateNode_dtor, "RateDtor");
  expect_deleting_dtor(LightNode_Delete, guest_addr::MemFree, kNode, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(call_log()[0], "RateDtor");
    EXPECT_EQ(ld32(self + LightNode::kRecord), 0u);
  });
  // Deleting the node releases the attached record in the same way as replacing it does.
  EXPECT_EQ(ld8(kRecord + LightRecord::kInUse), 0u);
  EXPECT_EQ(ld8(kRecord + LightRecord::kChanged), 1u);
}

TEST_F(LightNodeTest, PositionUpdatesOnlyOnAMoveOfAtLeastTheThreshold) {
  uint32_t v = 0x550000;
  put_floats(kRecord, {1.0f, 2.0f, 3.0f, 1.0f});
  // x differs by about 0.0005, below the threshold of 0.001, so neither the position nor the
  // changed byte may be touched.
  put_floats(v, {1.0005f, 2.0f, 3.0f, 1.0f});
  EXPECT_EQ(call_this(LightRecord_SetPositionIfMoved, kRecord, v), 4);
  EXPECT_EQ(ldf32(kRecord), 1.0f);
  EXPECT_EQ(ld8(kRecord + LightRecord::kChanged), 0u);
  // The fourth float alone moves here, which shows that it takes part in the comparison.
  put_floats(v, {1.0f, 2.0f, 3.0f, 1.5f});
  call_this(LightRecord_SetPositionIfMoved, kRecord, v);
  EXPECT_EQ(floats_at(kRecord, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.5f}));
  EXPECT_EQ(ld8(kRecord + LightRecord::kChanged), 1u);
}

// Equality counts as moved, in every lane and either way: with the threshold 0.25 (the test's own
// value) a lane 0.25 off moves the record, one a float step short of it does not.
TEST_F(LightNodeTest, AMoveOfExactlyTheThresholdCountsInEveryLane) {
  stf32(guest_data::FloatThousandth, 0.25f);
  uint32_t v = 0x550000;
  const float short_of = std::nextafter(1.25f, 0.0f);  // 1.25 - 2^-23: 0.25 - 2^-23 off
  struct Case {
    float lane_value;
    uint8_t moved;
  } cases[] = {{1.25f, 1}, {0.75f, 1}, {short_of, 0}};
  for (uint32_t lane = 0; lane < 4; ++lane) {
    for (const Case& k : cases) {
      put_floats(kRecord, {1.0f, 1.0f, 1.0f, 1.0f});
      // The byte has to be reset, or the 1 left by a moving case would carry over into the one
      // that must not move.
      st8(kRecord + LightRecord::kChanged, 0);
      std::vector<float> moved_to = {1.0f, 1.0f, 1.0f, 1.0f};
      // One lane differs and the other three have a difference of 0, so the result rests on this
      // lane alone.
      moved_to[lane] = k.lane_value;
      for (uint32_t i = 0; i < 4; ++i) stf32(v + 4 * i, moved_to[i]);
      call_this(LightRecord_SetPositionIfMoved, kRecord, v);
      EXPECT_EQ(ld8(kRecord + LightRecord::kChanged), k.moved) << lane << " " << k.lane_value;
      EXPECT_EQ(floats_at(kRecord, 4), k.moved ? moved_to : (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}))
          << lane << " " << k.lane_value;
    }
  }
}

// The difference is compared as the x87 holds it: 0.001 - 2^-40 rounds to the threshold 0.001
// (and moves the record) at 24 bits, and stays below it at 53 bits.
TEST_F(LightNodeTest, TheDifferenceIsComparedUnstored) {
  uint32_t v = 0x550000;
  struct Case {
    // Bits 8 and 9 of the x87 control word choose the precision: both clear means 24 bits, both
    // set the wider one.
    uint16_t cw;
    uint8_t moved;
  } cases[] = {{0x007F, 1}, {0x037F, 0}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Near 0.001 neighbouring floats are 2^-33 apart, so subtracting 2^-40 is lost in rounding to
    // 24 bits.
    put_floats(kRecord, {0x1p-40f, 0.0f, 0.0f, 1.0f});
    st8(kRecord + LightRecord::kChanged, 0);
    put_floats(v, {0.001f, 0.0f, 0.0f, 1.0f});
    call_this(LightRecord_SetPositionIfMoved, kRecord, v);
    EXPECT_EQ(ld8(kRecord + LightRecord::kChanged), k.moved) << std::hex << k.cw;
  }
}

TEST_F(LightNodeTest, LightTraversalWritesPositionDirectionAndColour) {
  // Both mode bits, kModeTransforms and kModeLights.
  st32(guest_data::VisitMode, 3);
  st32(kNode + LightNode::kRecord, kRecord);
  // Byte 48 is the matrix's fourth row, the translation, which becomes the light's position.
  put_floats(kNode + SceneNode::kWorld + 48, {5.0f, 6.0f, 7.0f, 1.0f});
  // The 9 in the fourth lane must not reach the record: the direction is written there with 0 in
  // that lane.
  put_floats(kNode + LightNode::kDirection, {0.0f, 0.0f, 1.0f, 9.0f});
  st8(kRecord + LightRecord::kHasPosition, 1);
  st16(kNode + SceneNode::kRenderFlags, LightNode::kParamsColour);
  auto& combine = fake(guest_addr::RenderParams_Combine, "Combine").does([](GuestContext&, const FakeCall& k) {
    // One lane above the range, one below it, one with a fraction and one exactly at the limit.
    put_floats_at(k.args[0], {300.0f, -2.0f, 127.9f, 255.0f});
  });
  auto& unpack = fake(guest_addr::LightRecord_UpdateColour, "Unpack");
  st32(kNode + TreeNode::kChildHead, 0x560004);
  broadcast_->returns(0);
  EXPECT_EQ(traverse(), 12);
  // The broadcast returned 0, yet a traversal with the lights bit set reports 1.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(apply_->call(0).args[0], kParent);
  EXPECT_EQ(floats_at(kRecord, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f}));
  EXPECT_EQ(floats_at(kRecord + LightRecord::kPosition, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(combine.call(0).args[1], kNode + SceneNode::kParams);
  EXPECT_EQ(combine.call(0).args[2], kParams);
  // Lane 0 lands in the lowest byte: 300 is clamped to 0xFF, -2 to 0x00, 127.9 is cut to 0x7F
  // rather than rounded up, and 255 gives 0xFF.
  EXPECT_EQ(ld32(kRecord + LightRecord::kPacked), 0xFF7F00FFu);
  EXPECT_EQ(unpack.call(0).ecx, kRecord);
  ASSERT_EQ(broadcast_->count(), 1u);
  EXPECT_EQ(broadcast_->call(0).args[0], kNode + SceneNode::kWorld);
  EXPECT_EQ(broadcast_->call(0).args[1], kParams);
  EXPECT_EQ(broadcast_->call(0).args[2], 0x55u);
  // The child head points 4 bytes into the child, so the broadcast gets 0x560004 - 4.
  EXPECT_EQ(broadcast_->call(0).args[3], 0x560000u);
}

TEST_F(LightNodeTest, PassFlagStopsAndTransformOnlyReturnsTheChildren) {
  st32(kNode + TreeNode::kChildHead, 0x560004);
  st32(guest_data::VisitMode, 2);
  // In lights mode the pass flag ends the traversal with 0 before the children are reached.
  st8(guest_data::AuxPassFlag, 1);
  traverse();
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(broadcast_->count(), 0u);
  st8(guest_data::AuxPassFlag, 0);
  st32(guest_data::VisitMode, 1);
  broadcast_->returns(1);
  traverse();
  EXPECT_EQ(c.g_eax, 1u);
  // One call over both traversals so far: mode 2 lacks the transforms bit and did not apply the
  // local transform, mode 1 did.
  EXPECT_EQ(apply_->count(), 1u);
  broadcast_->returns(0);
  traverse();
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace light_node_test
