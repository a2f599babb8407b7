/*
 * Exercises the binding pose layer on a small rig in guest memory: creation, deletion, and the
 * pose written when rig nodes follow outside bodies. SetUp builds the node tree, the pose entries
 * and the first body's scene node; a pose test then adds records, calls apply and reads the
 * entries back. Rotations are faked as identity, so world positions are sums of translations, and
 * a bound node's entry is its body's position minus its parent's world position.
 */
#include <string>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/effects/binding_pose_layer.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace binding_pose_layer_test {

constexpr uint32_t kLayer = 0x500000;
constexpr uint32_t kRecords = 0x501000;
constexpr uint32_t kBody = 0x502000;
constexpr uint32_t kBody2 = 0x502400;
constexpr uint32_t kSceneNode = 0x503000;
constexpr uint32_t kItem = 0x504000;
constexpr uint32_t kRig = 0x505000;
constexpr uint32_t kNodes = 0x506000;  // three RigNodes, 72 bytes apart: root, child, grandchild
constexpr uint32_t kPose = 0x507000;
constexpr uint32_t kEntries = 0x508000;
constexpr uint32_t kOwner = 0x509000;

// The 72-byte step is just this test's spacing: PoseNode reaches nodes through their child and
// sibling links and never multiplies by a node size.
uint32_t rig_node(uint32_t i) { return kNodes + 72 * i; }
// This step has to be 32, since PoseNode finds an entry at the array base plus kEntrySize times
// the node's index.
uint32_t entry(uint32_t i) { return kEntries + 32 * i; }

class BindingPoseLayerTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // This value becomes the w of the translation rows. With 0 there, a matrix product would drop
    // the second matrix's translation and the expected sums would not come out.
    stf32(guest_data::FloatOne, 1.0f);
    // The rotation services for the identity rotations these tests use.
    fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.ecx, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
      g.g_eax = k.ecx;
    });
    fake(guest_addr::BuildRotationMatrix, "BuildRotationMatrix").pops(8).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.ecx, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    });
    // Rigid inverse of a translation: the negated translation.
    fake(guest_addr::Matrix4_InverseRigid, "InverseRigid").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // Offsets 48, 52 and 56 hold row 3's x, y and z. A parent at (1, 2, 3) gives (-1, -2, -3),
      // and multiplying by that moves a body into the parent's frame.
      put_floats(k.args[0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -ldf32(k.ecx + 48), -ldf32(k.ecx + 52),
                             -ldf32(k.ecx + 56), 1});
      g.g_eax = k.args[0];
    });
    // PoseNode calls this once per matching record, so its call count equals the number of records
    // applied.
    get_quat_ = &fake(guest_addr::Matrix_GetQuat, "GetQuat").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0, 0, 0, 1});
    });
    // This fake writes nothing, so the entries keep their values even when the layer asks for the
    // bind pose.
    bind_pose_ = &fake(guest_addr::ModelRig_WriteBindPose, "WriteBindPose").pops(4);
    // Rig: root 0 -> child 1 -> grandchild 2; node 1 has a sibling 3 that is not bound.
    st32(kItem + BindingRig::kItemRig, kRig);
    st32(kRig + BindingRig::kNodes, kNodes);
    for (uint32_t i = 0; i < 4; ++i) st16(rig_node(i) + BindingRig::kNodeIndex, static_cast<uint16_t>(i));
    st32(rig_node(0) + BindingRig::kNodeChildren, rig_node(1));
    st32(rig_node(1) + BindingRig::kNodeNext, rig_node(3));
    st32(rig_node(1) + BindingRig::kNodeChildren, rig_node(2));
    st32(kPose + BindingRig::kPoseEntries, kEntries);
    // Node i starts at x = 10 * i, which makes an untouched entry recognisable: an unbound node 2
    // must still read (20, 0, 0).
    for (uint32_t i = 0; i < 4; ++i) put_floats(entry(i), {static_cast<float>(10 * i), 0, 0, 1, 0, 0, 0, 1});
    // The first record's body places the tree: scene node at (1, 2, 3).
    st32(kBody + BindingSource::kSceneNode, kSceneNode);
    put_floats(kSceneNode + SceneNode::kPosition, {1, 2, 3});
    st8(kSceneNode + SceneNode::kRotationMode, 4);
    put_words(kLayer, {guest_data::BindingPoseLayer_vtable});
    st32(kLayer + BindingPoseLayer::kRecords, kRecords);
  }
  // Record i binds rig node `node` to `body` at `pos` with an identity offset.
  void record(uint32_t i, uint32_t node, uint32_t body, std::initializer_list<float> pos) {
    uint32_t r = kRecords + BindingRecord::kSize * i;
    put_floats(r, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    st32(r + BindingRecord::kSource, body);
    st32(r + BindingRecord::kNode, node);
    put_floats(body + BindingSource::kPosition, pos);
    put_floats(body + BindingSource::kRotation, {0, 0, 0, 1});
    // The count becomes i + 1, so records have to be added from 0 upwards without gaps. Adding
    // record 0 again replaces it.
    st32(kLayer + BindingPoseLayer::kCount, i + 1);
  }
  uint8_t apply(uint32_t written) {
    c.g_eax = 0xFFFFFF00u;
    EXPECT_EQ(call_this(BindingPoseLayer_ApplyToPose, kLayer, kItem, 0x1234u, kPose, written), 16);
    return c.al();
  }
  FakeGuestFunction* get_quat_ = nullptr;
  FakeGuestFunction* bind_pose_ = nullptr;
};

TEST_F(BindingPoseLayerTest, CreatorWritesTheStartValues) {
  EXPECT_EQ(call_std(BindingPoseLayer_Create), 0);
  uint32_t layer = c.g_eax;
  ASSERT_NE(layer, 0u);
  EXPECT_EQ(heap_.size(layer), 92u);
  EXPECT_EQ(ld32(layer), guest_data::BindingPoseLayer_vtable);
  EXPECT_EQ(ld32(layer + 20), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(layer + 24), 0u);
  EXPECT_EQ(ld32(layer + 32), 0u);
  EXPECT_EQ(ld32(layer + 48), layer + 52);
  EXPECT_EQ(ld32(layer + 56), layer + 60);
  EXPECT_EQ((std::vector<uint32_t>{ld32(layer + 64), ld32(layer + 68), ld32(layer + 72), ld32(layer + 76), ld32(layer + 84)}),
            (std::vector<uint32_t>{0, 16, 0, 0, 0}));
  heap_.free(layer);
  // When the allocation fails, the creator has to skip its writes, which would go through a null
  // layer, and answer 0.
  alloc_->returns(0);
  EXPECT_EQ(call_std(BindingPoseLayer_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(BindingPoseLayerTest, TypeDescriptor) {
  EXPECT_EQ(call_this(BindingPoseLayer_GetTypeDescriptor, kLayer), 0);
  EXPECT_EQ(c.g_eax, guest_data::BindingPoseLayer_TypeDescriptor);
}

TEST_F(BindingPoseLayerTest, DeleteReleasesTheRecordsAndTheOwnersBackReference) {
  for (uint32_t flags : {0u, 1u}) {
    uint32_t layer = heap_.alloc(92);
    uint32_t records = heap_.alloc(72);
    put_words(layer + 64, {4, 16, 1, records, 0, kOwner});
    st32(kOwner + BindingPoseLayer::kOwnerBackRef, layer);
    free_->clear();
    EXPECT_EQ(call_this(BindingPoseLayer_Delete, layer, flags), 4);
    EXPECT_EQ(c.g_eax, layer);
    EXPECT_FALSE(heap_.live(records));
    EXPECT_EQ(ld32(kOwner + BindingPoseLayer::kOwnerBackRef), 0u);
    std::vector<uint32_t> freed;
    for (const FakeCall& k : free_->calls()) freed.push_back(k.args[0]);
    // The destructor frees the array, stores 0 in its pointer, then frees that pointer again,
    // which gives records and 0. The layer can follow only after them, since its fields are read
    // until then.
    std::vector<uint32_t> want = {records, 0};
    if (flags != 0) want.push_back(layer);
    EXPECT_EQ(freed, want) << "the array's own clean-up frees 0";
    if (flags == 0) {
      EXPECT_EQ(ld32(layer), guest_data::PoseLayer_vtable);
      EXPECT_EQ((std::vector<uint32_t>{ld32(layer + 64), ld32(layer + 72), ld32(layer + 76)}), (std::vector<uint32_t>{0, 0, 0}));
      heap_.free(layer);
    }
  }
}

TEST_F(BindingPoseLayerTest, NoRecordsNoBodyOrNoSceneNodeWritesNothing) {
  EXPECT_EQ(apply(0), 0u);
  record(0, 1, 0, {});
  EXPECT_EQ(apply(0), 0u);
  // Record 0 is replaced: its body now exists, but the scene-node word is 0, so nothing places the
  // root.
  record(0, 1, kBody2, {5, 6, 7});
  EXPECT_EQ(apply(0), 0u) << "a body without scene node";
  // A written argument of 0 would call for the bind pose, but the scene-node check returns before
  // any service is called.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(guest_data::PoseUpdateFlags), 0u);
}

// Root world = (1, 2, 3); node 0's entry (0, 0, 0) keeps it; node 1 bound to a body at (5, 6, 7)
// takes the body's place in its parent's frame: (4, 4, 4). Nodes 2 and 3 keep their entries.
TEST_F(BindingPoseLayerTest, BoundNodesTakeTheirBodysTransformInTheParentsFrame) {
  record(0, 1, kBody, {5, 6, 7});
  // Bits already set must survive: 0x5 combined with 0xC000 gives 0xC005.
  st32(guest_data::PoseUpdateFlags, 0x5);
  EXPECT_EQ(apply(1), 1u);
  EXPECT_EQ(floats_at(entry(1), 8), (std::vector<float>{4, 4, 4, 1, 0, 0, 0, 1}));
  EXPECT_EQ(floats_at(entry(0), 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(floats_at(entry(2), 4), (std::vector<float>{20, 0, 0, 1}));
  EXPECT_EQ(floats_at(entry(3), 4), (std::vector<float>{30, 0, 0, 1}));
  EXPECT_EQ(ld32(guest_data::PoseUpdateFlags), 0xC005u);
  EXPECT_EQ(bind_pose_->count(), 0u) << "written > 0: the lower layers' pose stays";
  EXPECT_EQ(get_quat_->count(), 1u);
}

TEST_F(BindingPoseLayerTest, TheGrandchildIsPlacedUnderItsBoundParentsWorldMatrix) {
  // Body at the root's world position with an identity offset: zero translation.
  record(0, 0, kBody, {1, 2, 3});
  // Node 2 under node 1 (entry (10, 0, 0)): parent world = (11, 2, 3); body 2 at (11, 2, 3) too.
  record(1, 2, kBody2, {11, 2, 3});
  EXPECT_EQ(apply(1), 1u);
  EXPECT_EQ(floats_at(entry(0), 8), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1}));
  // The entry started at (20, 0, 0). It becomes (11, 2, 3) minus the parent's (11, 2, 3), which is
  // 0 only if node 1's world matrix reached its child.
  EXPECT_EQ(floats_at(entry(2), 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(BindingPoseLayerTest, SeveralRecordsForOneNodeTheLastWins) {
  record(0, 1, kBody, {5, 6, 7});
  record(1, 1, kBody2, {2, 2, 2});
  st32(kBody2 + BindingSource::kSceneNode, kSceneNode);
  EXPECT_EQ(apply(1), 1u);
  // The first record writes (5, 6, 7) - (1, 2, 3) = (4, 4, 4), then the second overwrites it with
  // (2, 2, 2) - (1, 2, 3) = (1, 0, -1).
  EXPECT_EQ(floats_at(entry(1), 4), (std::vector<float>{1, 0, -1, 1}));
  EXPECT_EQ(get_quat_->count(), 2u);
}

TEST_F(BindingPoseLayerTest, WrittenZeroStartsFromTheBindPoseAndNoRigAnswersZero) {
  record(0, 1, kBody, {5, 6, 7});
  EXPECT_EQ(apply(0), 1u);
  ASSERT_EQ(bind_pose_->count(), 1u);
  EXPECT_EQ(bind_pose_->call(0).ecx, kRig);
  EXPECT_EQ(bind_pose_->call(0).args[0], kPose);
  // The body and scene node are still found without the rig, so this reaches the later rig check
  // and not the early return.
  st32(kItem + BindingRig::kItemRig, 0);
  st32(guest_data::PoseUpdateFlags, 0);
  EXPECT_EQ(apply(1), 0u);
  EXPECT_EQ(ld32(guest_data::PoseUpdateFlags), 0u);
  // Without a rig the bind pose is not written through a null rig either.
  EXPECT_EQ(apply(0), 0u);
  EXPECT_EQ(bind_pose_->count(), 1u);
}

}  // namespace binding_pose_layer_test
