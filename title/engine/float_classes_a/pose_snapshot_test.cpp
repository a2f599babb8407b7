// The pose snapshot layer over an item whose rig has two nodes and which has two record keys.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/float_classes_a/pose_layers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"

namespace pose_snapshot_test {

// Fixed guest addresses, spaced far enough apart that the objects the tests write there do not
// overlap. The tests build an item, its rig and its layers directly in guest memory at these
// places, run the snapshot methods on them, then read the results back by offset. Buffers, and
// layers made by Create, come from the fake heap instead.
constexpr uint32_t kLayer = 0x510000;
constexpr uint32_t kSource = 0x511000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kLayerVtable = 0x522000;
constexpr uint32_t kRig = 0x530000;
constexpr uint32_t kNodes = 0x531000;
constexpr uint32_t kKeys = 0x532000;
constexpr uint32_t kList = 0x540000;
constexpr uint32_t kOut = 0x550000;
constexpr uint32_t kPoseEntries = 0x560000;

// Layers for the list, 256 bytes apart: other(2) is 0x570200. A layer takes 80 bytes, so
// neighbours stay separate.
uint32_t other(uint32_t k) { return 0x570000 + 0x100 * k; }

// Gives each test a constructed layer with no buffer yet, plus an item ready to be captured.
class PoseSnapshotTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // Slot 4 is the one Capture calls on the item before it reads any node.
    put_vtable(kItemVtable, {0, 0, 0, 0, 0x600040});
    put_object(kItem, kItemVtable);
    refresh_ = &fake(0x600040, "Refresh");
    st32(kItem + SnapshotItem::kRig, kRig);
    st32(kItem + SnapshotItem::kRecordCount, 2);
    st32(kItem + SnapshotItem::kRecordKeys, kKeys);
    put_words(kKeys, {0x0C000001, 0x0C000002});
    st32(kRig + ModelRig::kNodeBlock, kNodes);
    st32(kRig + ModelRig::kNodeCount, 2);
    for (uint32_t i = 0; i < 2; ++i) {
      float f = static_cast<float>(i + 1);
      // Nodes are 72 bytes apart, with translation at offset 24 and rotation at 40. The values
      // differ per node (1s, then 2s), so a wrong index or stride shows up in the captured
      // entries.
      put_floats(kNodes + 72 * i + 24, {f, f, f, 1, 0, 0, f, 1});
    }
    // The snapshot layer's own slot 7 is its allocation routine; slot 9 of the list's layers a
    // fake.
    std::vector<uint32_t> slots(12, 0);
    slots[7] = guest_addr::PoseSnapshotLayer_AllocateFor;
    slots[9] = 0x600090;
    for (uint32_t i = 0; i < 12; ++i) st32(kLayerVtable + 4 * i, slots[i]);
    call_this(PoseSnapshotLayer_ctor, kLayer);
    // Must follow the constructor, which stores its own vtable in word 0. Both captures reach the
    // allocation through slot 7 of this table.
    st32(kLayer, kLayerVtable);
  }
  FakeGuestFunction* refresh_ = nullptr;
};

TEST_F(PoseSnapshotTest, ConstructCreateDelete) {
  // Fills all 80 bytes with junk, so the zeros checked below can only come from the constructor.
  for (uint32_t i = 0; i < 20; ++i) st32(kSource + 4 * i, 0xEEEEEEEEu);
  // call_this answers the number of argument bytes popped: 0 here, 4 for a method with one
  // argument.
  EXPECT_EQ(call_this(PoseSnapshotLayer_ctor, kSource), 0);
  EXPECT_EQ(c.g_eax, kSource);
  EXPECT_EQ(ld32(kSource), guest_data::PoseSnapshotLayer_vtable);
  EXPECT_EQ(lds32(kSource + PoseLayer::kKey), -1);
  EXPECT_EQ(ld32(kSource + PoseLayer::kWeightPtr), kSource + PoseLayer::kWeight);
  EXPECT_EQ(ldf32(kSource + PoseLayer::kWeight), 1.0f);
  for (uint32_t off = 64; off < 80; off += 4) EXPECT_EQ(ld32(kSource + off), 0u);
  call_std(PoseSnapshotLayer_Create);
  uint32_t made = c.g_eax;
  EXPECT_EQ(heap_.size(made), 80u);
  EXPECT_EQ(call_this(PoseSnapshotLayer_AllocateFor, made, kItem), 4);
  // Bit 0 of the flags is set, so the layer's own memory is freed along with its buffer.
  EXPECT_EQ(call_this(PoseSnapshotLayer_Delete, made, 1u), 4);
  EXPECT_EQ(free_->count(), 2u);  // the buffer, then the layer
  EXPECT_FALSE(heap_.live(made));
  call_this(PoseSnapshotLayer_GetTypeDescriptor, kLayer);
  EXPECT_EQ(c.g_eax, guest_data::PoseSnapshotLayer_TypeDescriptor);
}

TEST_F(PoseSnapshotTest, CaptureFromTheRig) {
  // Writes to both records but answers nonzero for the first key only, so the second record is
  // filled yet must be marked as not found.
  auto& query = fake(guest_addr::AnimatedModel_QueryBlendedPoint, "QueryRecord")
                    .pops(12)
                    .does([](GuestContext& g, const FakeCall& k) {
                      g.g_eax = k.args[0] == 0x0C000001u ? 1 : 0;
                      st32(k.args[1], 0xAB);
                    });
  EXPECT_EQ(call_this(PoseSnapshotLayer_Capture, kLayer, kItem), 4);
  EXPECT_EQ(refresh_->count(), 1u);
  EXPECT_EQ(ld32(kLayer + PoseSnapshotLayer::kNodeCount), 2u);
  EXPECT_EQ(ld32(kLayer + PoseSnapshotLayer::kRecordCount), 2u);
  uint32_t buffer = ld32(kLayer + PoseSnapshotLayer::kBuffer);
  // Two 32-byte node entries, then two 52-byte records: 168 bytes, with the records starting at
  // 64.
  EXPECT_EQ(heap_.size(buffer), 2u * 32 + 2u * 52);
  EXPECT_EQ(ld32(kLayer + PoseSnapshotLayer::kRecords), buffer + 64);
  EXPECT_EQ(floats_at(buffer + 32, 8), (std::vector<float>{2, 2, 2, 1, 0, 0, 2, 1}));
  EXPECT_EQ(query.call(1).ecx, kItem);
  EXPECT_EQ(query.call(1).args[2], 1u);
  // The key is the last word of a record, at offset 48, after the 48 bytes of data.
  EXPECT_EQ(ld32(buffer + 64 + 48), 0x0C000001u);
  EXPECT_EQ(lds32(buffer + 64 + 52 + 48), -1);
  // Found by its key: 48 bytes copied out, the record's address answered.
  EXPECT_EQ(call_this(PoseSnapshotLayer_FindRecord, kLayer, 0u, 0x0C000001u, kOut, 0u), 16);
  EXPECT_EQ(c.g_eax, buffer + 64);
  EXPECT_EQ(ld32(kOut), 0xABu);
  // The failed query stored -1 in place of this key, so the search passes both records and answers
  // 0.
  call_this(PoseSnapshotLayer_FindRecord, kLayer, 0u, 0x0C000002u, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// Layers from the bottom up to the stop layer write into the snapshot; with none writing, the
// rest pose.
TEST_F(PoseSnapshotTest, CaptureFromAList) {
  for (uint32_t k = 0; k < 3; ++k) {
    put_object(other(k), kLayerVtable);
    // The link sits at offset 4 of a layer and points to the next layer up: 2 to 1, 1 to 0, and 0
    // ends the chain.
    st32(other(k) + 4, k > 0 ? other(k - 1) + 4 : 0);
  }
  // The second word is the tail, where the walk starts, so other(2) is the bottom layer.
  put_words(kList, {other(0) + 4, other(2) + 4});
  uint32_t entries_seen = 0;
  auto& write = fake(0x600090, "WritePose")
                    .pops(16)
                    .returns(1)
                    .does([&entries_seen](GuestContext&, const FakeCall& k) {
                      // Read during the call because the pose is a local of CaptureBlend and is
                      // gone once that returns.
                      entries_seen = ld32(k.args[2] + 16);
                    });
  fake(guest_addr::AnimatedModel_QueryChannelPoint, "BlendRecord").pops(16).returns(1);
  call_this(PoseSnapshotLayer_CaptureBlend, kLayer, kItem, kList, other(1));
  // The stop layer is itself written before the walk ends, so other(2) and other(1) run and
  // other(0) is not reached.
  ASSERT_EQ(write.count(), 2u);
  EXPECT_EQ(write.call(0).ecx, other(2));
  EXPECT_EQ(write.call(1).ecx, other(1));
  EXPECT_EQ(write.call(1).args[3], 1u) << "layers already written";
  EXPECT_EQ(entries_seen, ld32(kLayer + PoseSnapshotLayer::kBuffer));
  uint32_t buffer = ld32(kLayer + PoseSnapshotLayer::kBuffer);
  EXPECT_EQ(ld32(buffer + 64 + 52 + 48), 0x0C000002u);
  // Nobody writes: zero translations, unit rotations.
  write.returns(0).does([](GuestContext&, const FakeCall&) {});
  // A stop of 0 matches no layer, so the whole list is walked.
  call_this(PoseSnapshotLayer_CaptureBlend, kLayer, kItem, kList, 0u);
  // Each capture allocates again, so the earlier pointer no longer names the layer's buffer.
  buffer = ld32(kLayer + PoseSnapshotLayer::kBuffer);
  EXPECT_EQ(floats_at(buffer, 16),
            (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(PoseSnapshotTest, ApplyAndCopy) {
  call_this(PoseSnapshotLayer_AllocateFor, kLayer, kItem);
  uint32_t buffer = ld32(kLayer + PoseSnapshotLayer::kBuffer);
  for (uint32_t i = 0; i < 16; ++i) st32(buffer + 4 * i, i + 1);
  const uint32_t pose = 0x580000;
  // Four leading words, then the entries pointer at offset 16. The zeros let the test see those
  // words become all ones.
  put_words(pose, {0, 0, 0, 0, kPoseEntries});
  EXPECT_EQ(call_this(PoseSnapshotLayer_ApplyToPose, kLayer, kItem, 0u, pose, 5u), 16);
  EXPECT_EQ(c.al(), 1u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld32(kPoseEntries + 4 * i), i + 1);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(pose + 4 * i), ~0u);
  // Without a rig the method answers 0 before it touches the pose, even though the layer still
  // holds a buffer.
  st32(kItem + SnapshotItem::kRig, 0);
  call_this(PoseSnapshotLayer_ApplyToPose, kLayer, kItem, 0u, pose, 5u);
  EXPECT_EQ(c.al(), 0u);
  // A copy takes the counts and its own copy of the buffer.
  call_this(PoseSnapshotLayer_ctor, kSource);
  // Here kSource is the destination and kLayer the layer copied from.
  call_this(PoseSnapshotLayer_CopyFrom, kSource, kLayer);
  uint32_t copy = ld32(kSource + PoseSnapshotLayer::kBuffer);
  EXPECT_NE(copy, buffer);
  EXPECT_EQ(ld32(kSource + PoseSnapshotLayer::kRecords), copy + 64);
  // Offset 60 is the sixteenth and last word of the node entries, so the copy reached their end.
  EXPECT_EQ(ld32(copy + 60), 16u);
  // Zero counts: the counts only.
  st32(kLayer + PoseSnapshotLayer::kNodeCount, 0);
  st32(kLayer + PoseSnapshotLayer::kRecordCount, 0);
  call_this(PoseSnapshotLayer_CopyFrom, kSource, kLayer);
  // A size of zero skips the allocation, which leaves the previous buffer pointer in place.
  EXPECT_EQ(ld32(kSource + PoseSnapshotLayer::kBuffer), copy);
  EXPECT_EQ(ld32(kSource + PoseSnapshotLayer::kNodeCount), 0u);
  // Free what the test made.
  call_this(PoseSnapshotLayer_Delete, kSource, 0u);
  call_this(PoseSnapshotLayer_Delete, kLayer, 0u);
}

}  // namespace pose_snapshot_test
