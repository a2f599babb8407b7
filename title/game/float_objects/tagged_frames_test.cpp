/*
 * Poses a model through a faked record list and matrix lookup, then reads the matrices back from
 * guest memory. The fixture links two records to node indices 2 and 5, and the tests vary the list
 * head or an index to reach the empty and skipped cases.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace tagged_frames_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kModel = 0x510000;
constexpr uint32_t kRecs = 0x520000;     // record i at +72 i
constexpr uint32_t kMatrices = 0x530000; // node index j at +64 j
constexpr uint32_t kNode = 0x540000;

class TaggedFramesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    find_ = &fake(guest_addr::Object_FindRecord72, "Find").pops(8).returns(kRecs);
    fake(guest_addr::Object_GetMatrixRecord, "Matrix").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // Index 7 plays the node without a matrix.
      g.g_eax = k.args[0] == 7 ? 0 : kMatrices + 64 * k.args[0];
    });
    // Two records: node indices 2 and 5.
    st16(kRecs + 8, 2);
    st32(kRecs + 16, kRecs + 72);
    st16(kRecs + 72 + 8, 5);
    st32(kRecs + 72 + 16, 0);
    // Element e of frame n holds 10 n + e + 1, so a copied value tells its source; the third frame
    // has no record to use it.
    for (uint32_t n = 0; n < 3; ++n)
      for (uint32_t e = 0; e < 16; ++e) stf32(kOwner + 1604 + 64 * n + 4 * e, static_cast<float>(10 * n + e + 1));
  }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(TaggedFramesTest, FramesGoToTheTaggedNodesWithDepthFlattened) {
  EXPECT_EQ(call_this(FrameOwner_PoseTaggedNodes, kOwner, kModel), 4);
  EXPECT_EQ(find_->calls()[0].ecx, kModel);
  EXPECT_EQ(find_->calls()[0].args[0], 0x0E000009u);
  EXPECT_EQ(find_->calls()[0].args[1], 0u);
  for (uint32_t n = 0; n < 2; ++n) {
    uint32_t m = kMatrices + 64 * (n == 0 ? 2 : 5);
    std::vector<float> got = floats_at(m, 16);
    for (uint32_t e = 0; e < 16; ++e) {
      float frame = static_cast<float>(10 * n + e + 1);
      // The scale multiplies from the left, so it shrinks the whole of row 2: 9, 10, 11, 12 of
      // frame 0 become 0.9, 1.0, 1.1, 1.2.
      if (e / 4 == 2) {
        EXPECT_FLOAT_EQ(got[e], 0.1f * frame);
      } else {
        EXPECT_EQ(got[e], frame);
      }
    }
  }
}

TEST_F(TaggedFramesTest, NoRecordNoWriteAndNodeWithoutMatrixSkipped) {
  find_->returns(0);
  call_this(FrameOwner_PoseTaggedNodes, kOwner, kModel);
  EXPECT_EQ(floats_at(kMatrices + 128, 1)[0], 0.0f);
  find_->returns(kRecs);
  st16(kRecs + 8, 7);  // no matrix: nothing at guest 0
  call_this(FrameOwner_PoseTaggedNodes, kOwner, kModel);
  EXPECT_EQ(ld32(0), 0u);
  // The skipped node still uses up frame 0, so the second record receives frame 1, which starts
  // with 11.
  EXPECT_EQ(floats_at(kMatrices + 64 * 5, 1)[0], 11.0f);
}

TEST_F(TaggedFramesTest, NodeHookForwardsItsModelAndOwner) {
  st32(kNode + 20, kModel);
  st32(kNode + 24, kOwner);
  EXPECT_EQ(call_this(ModelNode_PoseFromOwner, kNode), 0);
  EXPECT_EQ(find_->calls()[0].ecx, kModel);
  EXPECT_EQ(floats_at(kMatrices + 128, 1)[0], 1.0f);
}

}  // namespace tagged_frames_test
