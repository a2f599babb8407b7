#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"

namespace group_methods_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kSlot33 = 0x550000;

class GroupMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 33, kSlot33);
    st32(kObj + 4, kScene);
    st32(kScene + 316, kItem + 4);
  }
};

TEST_F(GroupMethodsTest, ConstantAnswersAndTheMessageStore) {
  stf32(guest_data::FloatZero, -0.0f);
  EXPECT_EQ(call_this(WorldEntityGroup_GetZero, kObj, 7u), 4);
  EXPECT_EQ(bits(static_cast<float>(c.fpop())), bits(-0.0f));
  EXPECT_EQ(call_this(WorldEntityGroup_Return2, kObj, 7u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  st32(kRecord + 12, 0x16000005);
  put_words(kObj + 588, {0x16000001, 5});
  EXPECT_EQ(call_this(GameObject_StoreMessageId, kObj, kRecord, 9u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000005u);
  EXPECT_EQ(ld32(kObj + 592), 0u);
}

TEST_F(GroupMethodsTest, FadeStepLowersTowardTheTargetOnly) {
  stf32(guest_data::Float_2F7768, 2.0f);
  stf32(guest_data::BaseOverFrameRate, 0.125f);
  const float cases[][3] = {
      // value, target, after
      {1.0f, 0.5f, 0.75f}, {0.6f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.5f, 0.2f}};
  for (auto& k : cases) {
    put_floats(kObj + 612, {k[0], k[1]});
    put_floats(kItem + 76, {9.0f, 9.0f, 9.0f, 9.0f});
    EXPECT_EQ(call_this(WorldEntityGroup_FadeStep, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 612), k[2]);
    if (k[0] > k[1]) {
      EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{k[2], k[2], k[2], 0.0f}));
    } else {
      EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
    }
  }
  // No model item: only the value moves; no scene object: nothing.
  st32(kScene + 316, 0);
  put_floats(kObj + 612, {1.0f, 0.0f});
  call_this(WorldEntityGroup_FadeStep, kObj);
  EXPECT_EQ(ldf32(kObj + 612), 0.75f);
  st32(kObj + 4, 0);
  call_this(WorldEntityGroup_FadeStep, kObj);
  EXPECT_EQ(ldf32(kObj + 612), 0.75f);
}

// The product of the rate and the frame time stays on the x87 stack; the difference is stored.
// Expected bits from a model with exact fractions, each x87 step rounded to 53 or 24 bits as the
// control word says and the store rounded to f32.
TEST_F(GroupMethodsTest, FadeStepSubtractsTheKeptProduct) {
  stf32(guest_data::Float_2F7768, 0x1.7e9b3ap+1f);
  stf32(guest_data::BaseOverFrameRate, 0x1.d8082ap-6f);
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.82fbd2p-2f}, {0x007F, 0x1.82fbd0p-2f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kObj + 612, {0x1.db2b1ep-2f, 0.0f});
    call_this(WorldEntityGroup_FadeStep, kObj);
    EXPECT_EQ(bits(ldf32(kObj + 612)), bits(want));
    EXPECT_EQ(bits(ldf32(kItem + 76)), bits(want));
  }
}

TEST_F(GroupMethodsTest, TurnModelToTargetLerpsTheItemYaw) {
  float qx = 0.0f, qz = 0.0f;
  fake(kSlot33, "Point").pops(4).does([&](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {qx, 5.0f, qz, 1.0f});
  });
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.375);
  put_floats(kScene + 200, {1.0f, 0.0f, 1.0f, 0.0f});
  put_floats(kItem + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  st8(kItem + 126, 1);
  // The point lies toward -z of the object: the heading from the point to the object is 0.
  qx = 1.0f;
  qz = -2.0f;
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(call_this(WorldEntityGroup_TurnModelToTarget, kObj, bits(0.5f)), 4);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(lerp.calls()[0].args[0], bits(0.2f));
  EXPECT_EQ(lerp.calls()[0].args[1], bits(-0.0f));  // atan2(-0, +2)
  EXPECT_EQ(lerp.calls()[0].args[2], bits(0.5f));
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{0.1f, 0.375f, 0.3f, 0.4f}));
  EXPECT_EQ(ld8(kItem + 126), 0u);
  // Toward +x: the heading points back along -x.
  qx = 4.0f;
  qz = 1.0f;
  call_this(WorldEntityGroup_TurnModelToTarget, kObj, bits(0.5f));
  EXPECT_NEAR(c.fpop(), -std::acos(0.0), 1e-6);
  // Within the distance limit: the zero constant, the model left alone.
  qx = 1.5f;
  qz = 1.5f;
  clear_calls();
  call_this(WorldEntityGroup_TurnModelToTarget, kObj, bits(0.5f));
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_TRUE(lerp.calls().empty());
  // No model item: still the heading.
  st32(kScene + 316, 0);
  qx = 1.0f;
  qz = 4.0f;
  call_this(WorldEntityGroup_TurnModelToTarget, kObj, bits(0.5f));
  EXPECT_NEAR(c.fpop(), -std::acos(-1.0), 1e-6);  // atan2(-0, -3)
  EXPECT_TRUE(lerp.calls().empty());
}

// dx and dz stay on the x87 stack and the heading is FPATAN's unrounded result, answered in ST0
// and handed to AngleLerp as a float. Expected values from a model with exact fractions, each
// difference rounded to 53 or 24 bits as the control word says, the angle from the C library's
// atan2.
TEST_F(GroupMethodsTest, TurnHeadingUsesTheKeptDifferences) {
  fake(kSlot33, "Point").pops(4).does([&](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {-0x1.7d90ecp+3f, 5.0f, -0x1.c23a8ep+4f, 1.0f});
  });
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.375);
  put_floats(kScene + 200, {0x1.18b994p+1f, 0.0f, -0x1.4edbf4p-3f, 0.0f});
  struct Case {
    uint16_t cw;
    double heading;
    float passed;
  };
  for (const Case& k : {Case{0x037F, 0x1.de8d3d315e8fdp-2, 0x1.de8d3ep-2f},
                        Case{0x007F, 0x1.de8d3c5e0f0bcp-2, 0x1.de8d3cp-2f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    lerp.clear();
    call_this(WorldEntityGroup_TurnModelToTarget, kObj, bits(0.5f));
    EXPECT_EQ(c.fpop(), k.heading);
    ASSERT_EQ(lerp.calls().size(), 1u);
    EXPECT_EQ(lerp.calls()[0].args[1], bits(k.passed));
  }
}

TEST_F(GroupMethodsTest, PointQueryCopiesTheAnsweredRecord) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  auto& copy = fake(guest_addr::AttachPointRecord_Copy, "Copy").pops(4);
  c.g_eax = 0xABCDEF00u;
  EXPECT_EQ(call_this(WorldEntityGroup_QueryPoint10000005, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query.calls()[0].ecx, kScene);
  EXPECT_EQ(query.calls()[0].args[0], 0x10000005u);
  EXPECT_EQ(query.calls()[0].args[2], 0u);
  EXPECT_EQ(query.calls()[0].args[3], 0u);
  EXPECT_EQ(copy.calls()[0].ecx, kRecord);
  EXPECT_EQ(copy.calls()[0].args[0], query.calls()[0].args[1]);
  query.returns(0);
  call_this(WorldEntityGroup_QueryPoint10000005, kObj, kRecord);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(copy.calls().size(), 1u);
  st32(kObj + 4, 0);
  call_this(WorldEntityGroup_QueryPoint10000005, kObj, kRecord);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(query.calls().size(), 2u);
}

}  // namespace group_methods_test
