/*
 * Runs the model's point queries against guest memory laid out by hand, with the functions they
 * call replaced by fakes that record their arguments. The fixture lays out channels as linked
 * lists of items, and a fake virtual method fills a record with the number of the item asked, so a
 * blended result shows which items met and at what weight. The tests go from one channel, to
 * layered channels, to collecting and finding points through the instance, and last to the query
 * that chooses between these and the children. Flag bits and the top byte of the point id decide
 * the path in the later tests.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/animated_model.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace point_queries_test {

constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kInstance = 0x510000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kItems = 0x530000;  // item k at kItems + 0x100 k
constexpr uint32_t kItemVtable = 0x540000;
constexpr uint32_t kPointSlot = 0x541000;  // slot 11
constexpr uint32_t kArray = 0x550000;
constexpr uint32_t kData = 0x560000;
constexpr uint32_t kWeights = 0x570000;

constexpr uint32_t item(uint32_t k) { return kItems + 0x100 * k; }
// Channels are 32 bytes apart: head link at +0, tail link at +4, weight at +12.
constexpr uint32_t channel(uint32_t i) { return kModel + 284 + 32 * i; }

class PointQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The weight threshold is read from guest memory, so it has to be stored before a query
    // compares a channel's weight with it.
    stf32(guest_data::FloatThousandth, 0.001f);
    put_vtable(kItemVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kPointSlot});
    slerp_ = &fake(guest_addr::QuatSlerp, "QuatSlerp").pops(12).does([](GuestContext&, const FakeCall& k) {
      float t = k.arg_f32(2);
      for (uint32_t n = 0; n < 4; ++n) {
        float a = ldf32(k.ecx + 4 * n);
        stf32(k.args[0] + 4 * n, a + (ldf32(k.args[1] + 4 * n) - a) * t);
      }
    });
    // Each item answers with its number in every float of the record, when told to answer.
    point_ = &fake(kPointSlot, "point").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // The item's number comes back from its address: 0x530200 - 0x530000 = 0x200, which is item
      // 2.
      uint32_t n = (k.ecx - kItems) / 0x100;
      asked_.push_back(n);
      for (uint32_t f = 0; f < 8; ++f) stf32(k.args[2] + 4 * f, static_cast<float>(n));
      // The word after the eight floats is not blended, so it tells which item wrote the record
      // last.
      st32(k.args[2] + 32, 0xE0 + n);
      // The record is filled whatever the answer is; an answer of 0 only makes the item count as
      // silent.
      g.g_eax = answers_[n];
    });
    // Neither matrix fake writes to memory, so the records keep their blended values and rebasing
    // is seen through the calls alone.
    build_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "BuildLocalMatrix").pops(4);
    rebase_ = &fake(guest_addr::TransformRecord_ApplyMatrix, "SetFromMatrix").pops(4);
  }
  // The items (by number) on channel i, head first; weight k at kWeights + 4 k.
  void link(uint32_t i, std::vector<uint32_t> order) {
    for (size_t k = 0; k < order.size(); ++k) {
      uint32_t it = item(order[k]);
      st32(it, kItemVtable);
      // Links point at +4 inside the neighbour, not at its start, and 0 ends the list. With order
      // {1, 2, 3}, item 2 gets 0x530104 here and 0x530304 in the next word.
      st32(it + 4, k == 0 ? 0 : item(order[k - 1]) + 4);
      st32(it + 8, k + 1 == order.size() ? 0 : item(order[k + 1]) + 4);
      // The item holds a pointer to its weight, so a test can set the weight before or after
      // linking.
      st32(it + 48, kWeights + 4 * order[k]);
    }
    put_words(channel(i), {order.empty() ? 0 : item(order.front()) + 4,
                           order.empty() ? 0 : item(order.back()) + 4});
  }
  // Indexed by item number, so tests may only link items 0 to 7.
  uint32_t answers_[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<uint32_t> asked_;
  FakeGuestFunction* slerp_ = nullptr;
  FakeGuestFunction* point_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  FakeGuestFunction* rebase_ = nullptr;
};

TEST_F(PointQueriesTest, ChannelPointWalksFromTheTailAndLayersTowardsTheHead) {
  link(0, {1, 2, 3});  // head 1, tail 3
  stf32(kWeights + 8, 0.5f);   // item 2
  stf32(kWeights + 4, 1.0f);   // item 1
  // Three different answers, so that the result shows whose answer is handed back: that of the
  // tail, which is asked first.
  answers_[3] = 0x33;
  answers_[2] = 0x22;
  answers_[1] = 0x11;
  // The result of call_this is the number of argument bytes the callee pops, here four words.
  EXPECT_EQ(call_this(AnimatedModel_QueryChannelPoint, kModel, channel(0), 0x10000005u, kOut, 0x7u), 16);
  EXPECT_EQ(c.g_eax, 0x33u);
  EXPECT_EQ(asked_, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(point_->call(0).args[0], kModel);
  EXPECT_EQ(point_->call(0).args[1], 0x10000005u);
  EXPECT_EQ(point_->call(0).args[2], kOut);
  EXPECT_EQ(point_->call(0).args[3], 0x7u);
  // A later item must not write over the base, so it gets a record of its own that is then blended
  // in.
  EXPECT_NE(point_->call(1).args[2], kOut);
  // 3 -> 3 + (2 - 3) x 0.5 = 2.5 -> 2.5 + (1 - 2.5) x 1 = 1.
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>(8, 1.0f)));
  EXPECT_EQ(ld32(kOut + 32), 0xE3u);  // the first answer's extent stays
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(PointQueriesTest, ChannelPointEmptyTailsAndSilentItems) {
  // Both values mean an empty list: links point 4 bytes into an item, so a tail of 4 would be an
  // item at address 0.
  for (uint32_t tail : {0u, 4u}) {
    put_words(channel(0), {tail, tail});
    // A leftover value in eax, so that the 0 expected below has to come from the call.
    c.g_eax = 0x99;
    call_this(AnimatedModel_QueryChannelPoint, kModel, channel(0), 1u, kOut, 0u);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(point_->count(), 0u);
  // A silent tail item was handed out itself; the next answer is then the base.
  link(0, {1, 2});
  answers_[2] = 0;
  // Item 1 becomes the base although its weight is 0; no slerp runs, so a base is taken without
  // regard to its weight.
  stf32(kWeights + 4, 0.0f);
  call_this(AnimatedModel_QueryChannelPoint, kModel, channel(0), 1u, kOut, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(point_->call(0).args[2], kOut);
  EXPECT_EQ(point_->call(1).args[2], kOut);
  EXPECT_EQ(slerp_->count(), 0u);
}

TEST_F(PointQueriesTest, BlendedPointLayersChannelsByWeightAndRebases) {
  st8(kModel + AnimatedModel::kSlotsInUse, 3);
  link(0, {1});
  link(1, {2});
  link(2, {3});
  stf32(channel(0) + 12, 0.0005f);  // below the threshold: skipped
  stf32(channel(1) + 12, 0.001f);   // at the threshold: asked
  stf32(channel(2) + 12, 0.5f);
  answers_[2] = 0x22;
  EXPECT_EQ(call_this(AnimatedModel_QueryBlendedPoint, kModel, 0x10000005u, kOut, 0u), 12);
  EXPECT_EQ(c.g_eax, 0x22u);
  EXPECT_EQ(asked_, (std::vector<uint32_t>{2, 3}));
  // Channel 1 is the base with 2, and channel 2 is layered at 0.5: 2 + (3 - 2) x 0.5 = 2.5.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>(4, 2.5f)));
  ASSERT_EQ(rebase_->count(), 1u);
  EXPECT_EQ(rebase_->call(0).ecx, kOut);
  EXPECT_EQ(build_->call(0).ecx, kModel);
  // The matrix built from the model has to be the same one that is applied to the record.
  EXPECT_EQ(rebase_->call(0).args[0], build_->call(0).args[0]);
  // Flags bit 2: the model's own frame.
  call_this(AnimatedModel_QueryBlendedPoint, kModel, 0x10000005u, kOut, 4u);
  // The count is still that of the first call, so this one did not rebase.
  EXPECT_EQ(rebase_->count(), 1u);
  // No channels: 0, nothing asked.
  st8(kModel + AnimatedModel::kSlotsInUse, 0);
  asked_.clear();
  call_this(AnimatedModel_QueryBlendedPoint, kModel, 0x10000005u, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(asked_.empty());
}

TEST_F(PointQueriesTest, CollectRebasesOnlyTheAppendedAttachmentPoints) {
  auto& collect = fake(guest_addr::ModelInstance_AddLinkPoses, "CollectPoints")
                      .pops(12)
                      .does([](GuestContext&, const FakeCall& k) {
                        // Stands for two points being appended: the array's count is at +8 and
                        // goes from 3 to 5.
                        st32(k.args[1] + 8, ld32(k.args[1] + 8) + 2);
                      });
  auto& forward = fake(guest_addr::ItemList_BroadcastSlot11, "ForwardSlot11").pops(12);
  put_words(kArray + 8, {3, kData});
  st32(kModel + AnimatedModel::kInstance, kInstance);
  EXPECT_EQ(call_this(AnimatedModel_OnCollectPoints, kModel, 0x90000001u, kArray, 0x80u), 12);
  EXPECT_EQ(collect.call(0).ecx, kInstance);
  EXPECT_EQ(collect.call(0).args[2], 0x80u);
  ASSERT_EQ(rebase_->count(), 2u);
  // Records are 48 bytes, and the three that were there before stay as they are. Only indexes 3
  // and 4 are rebased, with one matrix built for both.
  EXPECT_EQ(rebase_->call(0).ecx, kData + 3 * 48);
  EXPECT_EQ(rebase_->call(1).ecx, kData + 4 * 48);
  EXPECT_EQ(build_->count(), 1u);
  EXPECT_EQ(forward.call(0).ecx, kModel);
  EXPECT_EQ(forward.call(0).args[0], 0x90000001u);
  // Another class collects nothing; bit 2 keeps the model's frame; bit 8 alone does not forward.
  call_this(AnimatedModel_OnCollectPoints, kModel, 0x0E000001u, kArray, 0x100u);
  // This id differs from the first one only in its top bit, and both are collected.
  call_this(AnimatedModel_OnCollectPoints, kModel, 0x10000001u, kArray, 0x4u);
  EXPECT_EQ(collect.count(), 2u);
  EXPECT_EQ(rebase_->count(), 2u);
  EXPECT_EQ(forward.count(), 1u);
  // Without an instance: nothing.
  st32(kModel + AnimatedModel::kInstance, 0);
  call_this(AnimatedModel_CollectPoints, kModel, 0x10000001u, kArray, 0u);
  EXPECT_EQ(collect.count(), 2u);
}

TEST_F(PointQueriesTest, FindFromTheTableByClassAndRebaseWhenFound) {
  auto& p0e = fake(guest_addr::ModelInstance_GetElementPoseByKey, "FindPoint0E").pops(12).returns(0x5);
  auto& p10 = fake(guest_addr::ModelInstance_GetLinkPose, "FindPoint10").pops(16).returns(0x7);
  st32(kModel + AnimatedModel::kInstance, kInstance);
  EXPECT_EQ(call_this(AnimatedModel_FindTablePoint, kModel, 0x0E000001u, kOut, 0x20u, 0xEEu), 16);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(p0e.call(0).args[2], 0x20u);
  call_this(AnimatedModel_FindTablePoint, kModel, 0x90000001u, kOut, 0x20u, 0xEEu);
  EXPECT_EQ(c.g_eax, 7u);
  // The last two arguments reach this lookup in swapped order, while the 0x0E lookup gets 0x20 in
  // third place.
  EXPECT_EQ(p10.call(0).args[2], 0xEEu);
  EXPECT_EQ(p10.call(0).args[3], 0x20u);
  EXPECT_EQ(rebase_->count(), 2u);
  // Neither lookup takes class 0x05, so the answer is 0 and nothing is rebased.
  call_this(AnimatedModel_FindTablePoint, kModel, 0x05000001u, kOut, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // A lookup that finds nothing leaves no record to rebase, so the count stays at 2.
  p10.returns(0);
  call_this(AnimatedModel_FindTablePoint, kModel, 0x10000001u, kOut, 0u, 0u);
  EXPECT_EQ(rebase_->count(), 2u);
  auto& matrix = fake(guest_addr::ModelInstance_GetPointPose, "FindMatrixPoint").pops(12).returns(3);
  // This query hands the id on without choosing by class, so 0x05 is found here; flag 4 again
  // keeps the model's frame.
  EXPECT_EQ(call_this(AnimatedModel_FindMatrixPoint, kModel, 0x05000001u, kOut, 4u), 12);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(matrix.call(0).args[0], 0x05000001u);
  EXPECT_EQ(rebase_->count(), 2u);
  st32(kModel + AnimatedModel::kInstance, 0);
  call_this(AnimatedModel_FindMatrixPoint, kModel, 0x05000001u, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PointQueriesTest, OnQueryPointAsksChannelsOrTableThenTheChildren) {
  auto& children = fake(guest_addr::ItemList_SendUntilHandled, "SendUntilHandled").pops(16).returns(0x9);
  // No instance, bit 7: the children are asked.
  EXPECT_EQ(call_this(AnimatedModel_OnQueryPoint, kModel, 0x10000001u, kOut, 0x80u, 0xEEu), 16);
  EXPECT_EQ(c.g_eax, 9u);
  EXPECT_EQ(children.call(0).ecx, kModel);
  EXPECT_EQ(children.call(0).args[3], 0xEEu);
  // Bit 4: answered from the channels (no instance needed); the children are not asked.
  st8(kModel + AnimatedModel::kSlotsInUse, 1);
  link(0, {1});
  stf32(channel(0) + 12, 1.0f);
  // 0x90 sets bit 4 and bit 7 together: the children would be allowed, but the channel has already
  // answered.
  call_this(AnimatedModel_OnQueryPoint, kModel, 0x10000001u, kOut, 0x90u, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(children.count(), 1u);
  // Bit 8 without bit 7: no forwarding.
  call_this(AnimatedModel_OnQueryPoint, kModel, 0x10000001u, kOut, 0x100u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(children.count(), 1u);
}

}  // namespace point_queries_test
