// Pose layers and their list.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/pose_layers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace pose_layers_test {

// Runs the pose layer functions against guest memory laid out by hand, then checks the raw words,
// the bytes popped and the calls that reached the fakes. The fixture stores the float constants
// the code loads from guest memory and can link a list of layers whose deleting destructor is
// faked, so trimming and deleting leave a record. Floats are compared exactly or as bit patterns,
// which makes the order and precision of the arithmetic part of what is tested.
constexpr uint32_t kLayer = 0x510000;
constexpr uint32_t kList = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlotDelete = 0x600010;

// The 0x100 spacing leaves room for a 64-byte layer, so neighbours never overlap.
uint32_t layer(uint32_t k) { return 0x540000 + 0x100 * k; }

class PoseLayersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    // Four {x, y} points. The ends (0, 0) and (1, 1) must be set here because the eased weight
    // rewrites only the two middle points; the nines are placeholders that it overwrites from the
    // layer's curve bytes.
    put_floats(guest_data::EaseCurvePoints, {0, 0, 9, 9, 9, 9, 1, 1});
  }
  // Layers 0 .. n-1 linked from the head, each with its weight and flags; the real List_Remove
  // unlinks them and a fake deleting destructor records them.
  FakeGuestFunction& make_list(const std::vector<std::pair<float, uint32_t>>& layers) {
    // remove_and_delete calls virtual slot 1, so the fake has to be the second entry.
    put_vtable(kVtable, {0x600000, kSlotDelete});
    uint32_t n = static_cast<uint32_t>(layers.size());
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t l = layer(k);
      put_object(l, kVtable);
      // Links hold the address of the node at +4 of a layer, not of the layer itself, and 0 ends
      // the chain in both directions.
      st32(l + 4, k > 0 ? layer(k - 1) + 4 : 0);
      st32(l + 8, k + 1 < n ? layer(k + 1) + 4 : 0);
      // Trimming reads the weight through this pointer, so it must be set even though the weight
      // sits in the layer itself.
      st32(l + PoseLayer::kWeightPtr, l + PoseLayer::kWeight);
      stf32(l + PoseLayer::kWeight, layers[k].first);
      st32(l + PoseLayer::kFlags, layers[k].second);
    }
    st32(kList + PoseLayerList::kHead, n > 0 ? layer(0) + 4 : 0);
    st32(kList + PoseLayerList::kTail, n > 0 ? layer(n - 1) + 4 : 0);
    return fake(kSlotDelete, "Delete").pops(4);
  }
  // Walks the next links from the head; next is at +4 of a node, and the layer starts 4 bytes
  // before its node.
  std::vector<uint32_t> remaining() {
    std::vector<uint32_t> v;
    for (uint32_t node = ld32(kList); node != 0; node = ld32(node + 4)) v.push_back(node - 4);
    return v;
  }
};

TEST_F(PoseLayersTest, ListConstructor) {
  for (uint32_t i = 0; i < 32; i += 4) st32(kList + i, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(PoseLayerList_ctor, kList), 0);
  EXPECT_EQ(c.g_eax, kList);
  // The third word packs four bytes, lowest first: flags 0, byte 9 0, maximum 1, then the
  // untouched 0xEE fill.
  const uint32_t want[8] = {0, 0, 0xEE010000u, 0x3F800000u, ~0u, ~0u, ~0u, ~0u};  // +11 unwritten
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kList + 4 * i), want[i]) << i;
}

TEST_F(PoseLayersTest, CreatorsAndConstructor) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kLayer);
  // 36 words cover 144 bytes, the largest of the three layer sizes, so a field left unwritten
  // still shows the fill.
  for (uint32_t i = 0; i < 36; ++i) st32(kLayer + 4 * i, 0xEEEEEEEEu);
  call_std(PoseLayer_Create);
  EXPECT_EQ(c.g_eax, kLayer);
  EXPECT_EQ(alloc.call(0).args[0], 64u);
  EXPECT_EQ(ld32(kLayer), guest_data::PoseLayer_vtable);
  EXPECT_EQ(ld32(kLayer + 20), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kLayer + 24), 0u);
  EXPECT_EQ(ld32(kLayer + 32), 0u);
  EXPECT_EQ(ld32(kLayer + 48), kLayer + 52);
  EXPECT_EQ(ld32(kLayer + 56), kLayer + 60);
  EXPECT_EQ(ld32(kLayer + 16), 0xEEEEEEEEu) << "the minimal start leaves the key";
  // Runs on the block the creator just filled; the constructor repeats the minimal start and adds
  // the key, owner, curve, weight and rate.
  EXPECT_EQ(call_this(PoseLayer_ctor, kLayer, 0x1234u), 4);
  EXPECT_EQ(ld32(kLayer + 16), 0x1234u);
  EXPECT_EQ(ld32(kLayer + 12), 0u);
  EXPECT_EQ(ld32(kLayer + 36), 0u);
  EXPECT_EQ(floats_at(kLayer + 40, 2), (std::vector<float>{0, 1}));
  EXPECT_EQ(ldf32(kLayer + 52), 1.0f);
  EXPECT_EQ(ldf32(kLayer + 60), 0.0f);
  EXPECT_EQ(ld32(kLayer + 48), kLayer + 52);
  call_std(ClipPoseLayer_Create);
  EXPECT_EQ(alloc.call(1).args[0], 128u);
  EXPECT_EQ(ld32(kLayer), guest_data::BlendTrack_vtable);
  EXPECT_EQ(ld32(kLayer + 72), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kLayer + 96), kLayer + 100);
  EXPECT_EQ(ld32(kLayer + 120), 0u);
  EXPECT_EQ(ld32(kLayer + 124), 0u);
  call_std(ClipNodePoseLayer_Create);
  EXPECT_EQ(alloc.call(2).args[0], 144u);
  EXPECT_EQ(ld32(kLayer), guest_data::SequencedTrack_vtable);
  // On a failed allocation the creator must return 0 without writing any of the layer's fields.
  alloc.returns(0);
  call_std(ClipNodePoseLayer_Create);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PoseLayersTest, DeletingDestructors) {
  auto& free = fake(guest_addr::MemFree, "MemFree");
  auto& clip = fake(guest_addr::BlendTrack_dtor, "ClipPoseLayer_dtor");
  auto& node = fake(guest_addr::SequencedTrack_dtor, "ClipNodePoseLayer_dtor");
  EXPECT_EQ(call_this(PoseLayer_Delete, kLayer, 1u), 4);
  EXPECT_EQ(c.g_eax, kLayer);
  EXPECT_EQ(ld32(kLayer), guest_data::PoseLayer_vtable);
  EXPECT_EQ(free.call(0).args[0], kLayer);
  // Flag 0 runs the destructor but keeps the memory. With the two deletes that pass 1, that makes
  // the two frees counted below.
  call_this(ClipPoseLayer_Delete, kLayer, 0u);
  call_this(ClipNodePoseLayer_Delete, kLayer, 1u);
  EXPECT_EQ(clip.call(0).ecx, kLayer);
  EXPECT_EQ(node.call(0).ecx, kLayer);
  EXPECT_EQ(free.count(), 2u);
  call_this(PoseLayer_GetTypeDescriptor, kLayer);
  EXPECT_EQ(c.g_eax, guest_data::PoseLayer_TypeDescriptor);
  call_this(ClipPoseLayer_GetTypeDescriptor, kLayer);
  EXPECT_EQ(c.g_eax, guest_data::ClipPoseLayer_TypeDescriptor);
  call_this(ClipNodePoseLayer_GetTypeDescriptor, kLayer);
  EXPECT_EQ(c.g_eax, guest_data::ClipNodePoseLayer_TypeDescriptor);
}

TEST_F(PoseLayersTest, Accessors) {
  call_this(PoseLayer_SetValue40, kLayer, 0.25f);
  call_this(PoseLayer_SetValue44, kLayer, 0.5f);
  EXPECT_EQ(floats_at(kLayer + 40, 2), (std::vector<float>{0.25f, 0.5f}));
  call_this(PoseLayer_GetValue40, kLayer);
  EXPECT_EQ(c.fpop(), 0.25);
  EXPECT_EQ(call_this(PoseLayer_SetEaseCurve, kLayer, 0x04030201u), 4);
  EXPECT_EQ(c.g_eax, 0x04030201u);
  EXPECT_EQ(ld32(kLayer + 36), 0x04030201u);
  // These three ignore their arguments but must still pop all four, 16 bytes, or the caller's
  // stack would be off.
  EXPECT_EQ(call_this(PoseLayer_AnswerFalse, kLayer, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_this(PoseLayer_AnswerEight, kLayer, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.al(), 8u);
  EXPECT_EQ(call_this(PoseLayer_ReturnZero, kLayer, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PoseLayersTest, WeightSteps) {
  // Pointing outside the layer shows that the step follows the pointers instead of using the
  // fields at +52 and +60.
  st32(kLayer + PoseLayer::kWeightPtr, 0x550000);  // redirected weight and rate
  st32(kLayer + PoseLayer::kRatePtr, 0x550004);
  struct Case {
    float weight, rate, step, weight_after, rate_after;
  };
  // The second case reaches 0.875 + 0.25 = 1.125 and the third 0.25 - 0.5 = -0.25, so both clamp
  // and clear the rate. The comparisons are strict: a weight landing exactly on ONE keeps its rate
  // until the next step goes past it.
  const Case cases[] = {
      {0.5f, 0.25f, 1.0f, 0.75f, 0.25f},
      {0.875f, 0.25f, 1.0f, 1.0f, 0.0f},  // past ONE: ONE, stopped
      {0.25f, -0.5f, 1.0f, 0.0f, 0.0f},   // below 0: 0, stopped
      {0.5f, 0.0f, 100.0f, 0.5f, 0.0f},   // no rate: nothing
  };
  for (const auto& k : cases) {
    put_floats(0x550000, {k.weight, k.rate});
    EXPECT_EQ(call_this(PoseLayer_StepWeight, kLayer, k.step), 4);
    EXPECT_EQ(floats_at(0x550000, 2), (std::vector<float>{k.weight_after, k.rate_after}))
        << k.weight;
  }
  st32(kLayer + PoseLayer::kRatePtr, kLayer + PoseLayer::kRate);
  call_this(PoseLayer_SetFadeFrames, kLayer, 0u);
  EXPECT_EQ(ldf32(kLayer + PoseLayer::kRate), 1.0f);
  call_this(PoseLayer_SetFadeFrames, kLayer, 4u);
  EXPECT_EQ(ldf32(kLayer + PoseLayer::kRate), 0.25f);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  // Read as signed, this count would give a negative rate and fade the wrong way.
  call_this(PoseLayer_SetFadeFrames, kLayer, 0x80000000u);  // unsigned
  EXPECT_EQ(ldf32(kLayer + PoseLayer::kRate), 1.0f / 2147483648.0f);
}

// The frame count is read as unsigned and kept on the x87 stack for the quotient: 2^24 + 1 gives
// 0x337FFFFF at both words (a float count 0x33800000); 0x80000081 arrives as 2^31 + 256 at
// 0x007F (0x2FFFFFFE) and stays exact at 0x037F (0x2FFFFFFF). Worked out with exact fractions.
TEST_F(PoseLayersTest, FadeFramesKeepTheUnsignedCount) {
  st32(kLayer + PoseLayer::kRatePtr, kLayer + PoseLayer::kRate);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  struct Case {
    uint32_t frames;
    uint16_t cw;
    uint32_t rate;
  };
  const Case cases[] = {{0x01000001u, 0x037F, 0x337FFFFFu},
                        {0x01000001u, 0x007F, 0x337FFFFFu},
                        {0x80000081u, 0x037F, 0x2FFFFFFFu},
                        {0x80000081u, 0x007F, 0x2FFFFFFEu}};
  for (const Case& k : cases) {
    // 0x037F selects 64-bit x87 precision and 0x007F 24-bit. Floats near 2^31 are 256 apart, so at
    // 24 bits the extra 129 of 0x80000081 rounds up to 256.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PoseLayer_SetFadeFrames, kLayer, k.frames), 4);
    EXPECT_EQ(ld32(kLayer + PoseLayer::kRate), k.rate) << std::hex << k.frames << " cw " << k.cw;
  }
}

// Curve bytes (20, 10, 80, 90) x 0.01: points (0, 0), (0.2, 0.1), (0.8, 0.9), (1, 1).
TEST_F(PoseLayersTest, EasedWeight) {
  st32(kLayer + PoseLayer::kWeightPtr, kLayer + PoseLayer::kWeight);
  // The lowest byte comes first: 0x14, 0x0A, 0x50, 0x5A are x and y of the second point, then of
  // the third.
  st32(kLayer + PoseLayer::kEaseCurve, 0x5A500A14u);
  struct Case {
    uint32_t weight, eased;
  };
  // Weight 0.1 is halfway (t = 0.5) along the first segment, where the exact result is 0; the
  // expected 2^-28 is rounding residue, so reordering the float operations can break this case.
  // Weight 0.5 is halfway along the middle segment and gives 0.5 plus one bit. Weight 0.95 has t =
  // 0.75 in the last and gives about 0.99844. Weights 0 and 1 bypass the curve.
  const Case cases[] = {{0x3DCCCCCDu, 0x31800000u},
                        {0x3F000000u, 0x3F000001u},
                        {0x3F733333u, 0x3F7F9998u},
                        {0x00000000u, 0x00000000u},
                        {0x3F800000u, 0x3F800000u}};
  for (const auto& k : cases) {
    st32(kLayer + PoseLayer::kWeight, k.weight);
    EXPECT_EQ(call_this(PoseLayer_GetEasedWeight, kLayer), 0);
    EXPECT_EQ(static_cast<float>(c.fpop()),
              [](uint32_t b) {
                float f;
                std::memcpy(&f, &b, 4);
                return f;
              }(k.eased))
        << std::hex << k.weight;
  }
  // The second point's x is 20 times the float 0.01, one bit below the float nearest 0.2; offset
  // 20 is the third point's y.
  EXPECT_EQ(ld32(guest_data::EaseCurvePoints + 8), 0x3E4CCCCCu);
  EXPECT_EQ(ld32(guest_data::EaseCurvePoints + 20), 0x3F666666u);
  // No curve: the weight itself.
  st32(kLayer + PoseLayer::kEaseCurve, 0);
  st32(kLayer + PoseLayer::kWeight, 0x3DCCCCCDu);
  call_this(PoseLayer_GetEasedWeight, kLayer);
  EXPECT_EQ(static_cast<float>(c.fpop()), 0.1f);
}

TEST_F(PoseLayersTest, SplineWithFewPointsIsZero) {
  // The sevens prove that the zeros are written, not left over.
  put_floats(0x560000, {7, 7});
  EXPECT_EQ(call_std(EaseSpline2D, 0x560000u, guest_data::EaseCurvePoints, 3u, 0u, 0.5f), 0);
  EXPECT_EQ(floats_at(0x560000, 2), (std::vector<float>{0, 0}));
}

// Maximum 2: the finished head goes, the next two stay, the rest go; a full-weight layer hides
// everything under it.
TEST_F(PoseLayersTest, Trim) {
  // The finished head is deleted without counting towards the maximum. Layers 1 and 2 bring the
  // count to 2, so layer 3 finds the limit reached and goes too.
  auto& deleted = make_list({{0.5f, PoseLayer::kFinished}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}});
  st8(kList + PoseLayerList::kMaxLayers, 2);
  st8(kList + PoseLayerList::kFlags, 0);
  call_this(PoseLayerList_Trim, kList);  // trim off: nothing
  EXPECT_EQ(deleted.count(), 0u);
  st8(kList + PoseLayerList::kFlags, 1);
  call_this(PoseLayerList_Trim, kList);
  EXPECT_EQ(remaining(), (std::vector<uint32_t>{layer(1), layer(2)}));
  ASSERT_EQ(deleted.count(), 2u);
  EXPECT_EQ(deleted.call(0).ecx, layer(0));
  EXPECT_EQ(deleted.call(1).ecx, layer(3));
  auto& deleted2 = make_list({{0.5f, 0}, {1.0f, 0}, {0.5f, 0}});
  // A maximum of 5 exceeds the three layers, so only the full weight of layer 1 can cause the
  // removal; that layer itself stays.
  st8(kList + PoseLayerList::kMaxLayers, 5);
  call_this(PoseLayerList_TrimNow, kList);
  EXPECT_EQ(remaining(), (std::vector<uint32_t>{layer(0), layer(1)}));
  EXPECT_EQ(deleted2.call(0).ecx, layer(2));
}

TEST_F(PoseLayersTest, DeleteAllFromAnItem) {
  auto& deleted = make_list({{0, 0}, {0, 0}, {0, 0}});
  EXPECT_EQ(call_this(ItemList_DeleteAll, kList, layer(1)), 4);
  EXPECT_EQ(remaining(), std::vector<uint32_t>{layer(0)});
  EXPECT_EQ(deleted.count(), 2u);
  // With 0 the walk starts at the head, now layer 0, making the third delete; its argument 1 is
  // the flag that asks for the memory to be freed.
  call_this(ItemList_DeleteAll, kList, 0u);
  EXPECT_TRUE(remaining().empty());
  EXPECT_EQ(deleted.call(2).args[0], 1u);
}

}  // namespace pose_layers_test
