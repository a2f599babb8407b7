#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_2.h"

namespace fading_ring_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharacter = 0x520000, kCharVtable = 0x521000, kCharScene = 0x522000;

class FadingRingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 50);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    stf32(guest_data::BaseOverFrameRate, 0.5f);  // dt
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTenth, 0.5f);      // growth rate
    stf32(guest_data::FloatFour, 4.0f);       // fading from
    stf32(guest_data::Float_2F7754, 3.0f);    // end of life while holding
    stf32(guest_data::Float_2F0AA4, 1.0f);    // fade rate
    stf32(guest_data::FloatThreeTenths, 2.0f);  // spread rate
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_2F776C, 3.0f);    // height limit
    stf32(guest_data::Float_2F7658, 0.5f);    // inner band factor
    stf32(guest_data::Float_2F765C, 1.5f);    // outer band factor
    stf32(guest_data::Float_2F7768, 0.5f);    // ring fade rate
  }
};

TEST_F(FadingRingTest, FadingObjectSetUpAttachesItsModel) {
  fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x530000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0x540000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(FadingObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.call(0).args[0], 0x0100008Eu);
  EXPECT_EQ(create.call(0).args[0], 0x530000u);
  EXPECT_EQ(create.call(0).args[1], 0x04000298u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], 0x540000u);
  EXPECT_EQ(ld8(kScene + 100), 0x02u);
  EXPECT_EQ(floats_at(kScene + 76, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(floats_at(kObject + 1020, 6), (std::vector<float>{0, 1, 0, 0, 0, 1}));
  create.returns(0);
  EXPECT_EQ(call_this(FadingObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  find.returns(0);
  EXPECT_EQ(call_this(FadingObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

struct FadeCase {
  float growth_before;
  uint32_t result;
  float scale;       // -1: not written
  float opacity;     // after
};

TEST_F(FadingRingTest, FadingObjectPhases) {
  // g += 0.5 x 0.5 = 0.25 per update; position += velocity x 0.25.
  const FadeCase cases[] = {
      {0.5f, 2, 0.75f, 1.0f},
      {0.75f, 2, 1.0f, 1.0f},    // exactly G1: still grows
      {2.5f, 2, -1.0f, 1.0f},    // holding
      {2.75f, 0xFFFFFFFFu, -1.0f, 1.0f},  // exactly G3 while holding: ends
      {3.75f, 2, -1.0f, 0.5f},   // exactly G2: fades (1.0 - 1.0 x 0.5)
  };
  for (const auto& k : cases) {
    stf32(kObject + 1036, k.growth_before);
    stf32(kObject + 1040, 1.0f);
    put_floats(kObject + 1020, {0.0f, 2.0f, 4.0f, 0.0f});
    put_floats(kScene + 200, {1.0f, 1.0f, 1.0f, 1.0f});
    put_floats(kScene + 232, {-1.0f, -1.0f, -1.0f, -1.0f});
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(FadingObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, k.result) << k.growth_before;
    EXPECT_EQ(ldf32(kScene + 232), k.scale) << k.growth_before;
    EXPECT_EQ(ldf32(kObject + 1040), k.opacity) << k.growth_before;
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 1.5f, 2.0f, 1.0f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
  // The opacity stops at 0.
  stf32(kObject + 1036, 5.0f);
  stf32(kObject + 1040, 0.25f);
  EXPECT_EQ(call_this(FadingObject_Update, kObject), 0);
  EXPECT_EQ(ld32(kObject + 1040), 0u);
  EXPECT_EQ(ldf32(kScene + 88), 0.0f);
  EXPECT_EQ(ldf32(kScene + 76), 1.0f);
}

// The growth, the drift and the fade bit for bit, with dt = 1/60: each rate x dt, and the drift's
// 0.5 x dt and velocity x that, stay on the x87 stack into the sum that is stored. Growth
// 0.000984, position (-0.008096, -0.008651, 0.000883), velocity (-0.787635, 0.695706, -0.169415),
// then opacity 0.019955 with the fade rate 0.3936. Worked out with exact fractions, each step
// rounded to 53 or 24 bits and the stores to float.
TEST_F(FadingRingTest, FadingObjectStepsBitExact) {
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::Float_2F0AA4, 0.3936f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> grown;  // growth, then position x, y, z
    uint32_t opacity;
  };
  const Case cases[] = {
      {0x037F, {0x3B2DB6CFu, 0xBC702EEDu, 0xBB3B00F3u, 0xBA0A9E9Du}, 0x3C5B76B3u},
      {0x007F, {0x3B2DB6D0u, 0xBC702EEEu, 0xBB3B00F2u, 0xBA0A9E9Cu}, 0x3C5B76B4u},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kObject + 1020, {-0.787635f, 0.695706f, -0.169415f, 0.0f});
    put_floats(kScene + 200, {-0.008096f, -0.008651f, 0.000883f, 1.0f});
    stf32(kObject + 1036, 0.000984f);
    EXPECT_EQ(call_this(FadingObject_Update, kObject), 0);
    std::vector<uint32_t> got{bits(ldf32(kObject + 1036))};
    for (float f : floats_at(kScene + 200, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.grown) << k.cw;
    stf32(kObject + 1036, 5.0f);
    stf32(kObject + 1040, 0.019955f);
    EXPECT_EQ(call_this(FadingObject_Update, kObject), 0);
    EXPECT_EQ(bits(ldf32(kObject + 1040)), k.opacity) << k.cw;
  }
}

TEST_F(FadingRingTest, RingSetUpWritesItsKeysAndAsksSlot41) {
  fake(0x5F0000, "slot37").pops(8);
  st32(kVtable + 4 * 37, 0x5F0000);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x530000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0x540000);
  fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& invoke = fake(guest_addr::InvokeVirtual164, "Invoke164").returns(7);
  guest_fill32(kObject + 1164, 0xEEEEEEEEu, 6);
  EXPECT_EQ(call_this(ExpandingRing_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(invoke.call(0).ecx, kObject);
  EXPECT_EQ(find.call(0).args[0], 0x0100008Eu);
  EXPECT_EQ(create.call(0).args[1], 0x020000DBu);
  EXPECT_EQ(ldf32(kObject + 1196), 10.0f);
  EXPECT_EQ(ldf32(kObject + 1164), 1.0f);
  EXPECT_EQ(floats_at(kObject + 1168, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kScene + 100), 0x06u);
  EXPECT_EQ(floats_at(kScene + 76, 4), (std::vector<float>{1.2f, 1.2f, 1.2f, 1.0f}));
  find.returns(0);
  EXPECT_EQ(call_this(ExpandingRing_SetUpShared, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

class RingUpdateTest : public FadingRingTest {
 protected:
  FakeGuestFunction *hit_ = nullptr, *flags_ = nullptr, *two_ = nullptr, *group_ = nullptr;
  std::vector<uint32_t> hit_args_;
  float arg_f(int i) {
    float f;
    std::memcpy(&f, &hit_args_[static_cast<size_t>(i)], 4);
    return f;
  }
  void SetUp() override {
    FadingRingTest::SetUp();
    guest_fill32(kCharVtable, 0, 130);
    st32(kCharVtable + 4 * 122, 0x5F0010);
    put_object(kCharacter, kCharVtable);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kVtable + 4 * 32, 0x5F0020);
    fake(0x5F0020, "value").returns(0x99);
    hit_ = &fake(0x5F0010, "hit").pops(56).does([this](GuestContext&, const FakeCall& k) {
      hit_args_.clear();
      for (uint32_t i = 0; i < 14; ++i) hit_args_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    two_ = &fake(guest_addr::ReturnTwo, "ReturnTwo").returns(2);
    group_ = &fake(guest_addr::ListenerRegistry_NotifyGroup, "Group").pops(8);
    put_floats(kScene + 200, {10.0f, 0.0f, 10.0f, 1.0f});
    put_floats(kObject + 1164, {1.0f, 1.0f, 0.0f, 1.0f, 0.0f});  // bright, scale x 1, z 1
    stf32(kObject + 1196, 10.0f);
  }
  uint32_t update(float cx, float cy, float cz) {
    put_floats(kCharScene + 200, {cx, cy, cz, 1.0f});
    EXPECT_EQ(call_this(ExpandingRing_Update, kObject), 0);
    return c.g_eax;
  }
};

TEST_F(RingUpdateTest, SpreadsAndHitsOnceInsideTheBand) {
  // Scale 1 + 2 x 0.5 = 2: the band is (1, 3); the character is 2 away in x.
  EXPECT_EQ(update(12.0f, 1.0f, 10.0f), 2u);
  EXPECT_EQ(floats_at(kObject + 1168, 4), (std::vector<float>{2.0f, 1.0f, 2.0f, 0.0f}));
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{2.0f, 1.0f, 2.0f, 0.0f}));
  ASSERT_EQ(hit_->count(), 1u);
  const FakeCall& h = hit_->call(0);
  EXPECT_EQ(h.ecx, kCharacter);
  std::vector<uint32_t> head(h.args, h.args + 3);
  EXPECT_EQ(head, (std::vector<uint32_t>{32, 0, 1}));
  EXPECT_EQ(h.arg_f32(3), 12.0f);
  EXPECT_EQ(h.arg_f32(7), 2.0f);  // d.x
  ASSERT_EQ(hit_args_.size(), 14u);
  EXPECT_EQ(arg_f(8), 1.0f);    // d.y
  EXPECT_EQ(arg_f(9), 0.0f);    // d.z
  EXPECT_EQ(arg_f(10), 0.0f);   // d.w
  EXPECT_EQ(arg_f(11), 10.0f);  // the force
  EXPECT_EQ(hit_args_[12], 0x99u);
  EXPECT_EQ(hit_args_[13], 0u);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  EXPECT_EQ(group_->call(0).args[0], kObject);
  EXPECT_EQ(two_->count(), 1u);
  // Once hit, never again.
  update(14.0f, 1.0f, 10.0f);
  EXPECT_EQ(hit_->count(), 1u);
}

TEST_F(RingUpdateTest, NoHitOnTheBandEdgesAboveTheLimitOrWhenUntouchable) {
  // Scale becomes 2: band edges 1 and 3.
  update(13.0f, 0.0f, 10.0f);  // exactly on the outer edge
  EXPECT_EQ(hit_->count(), 0u);
  put_floats(kObject + 1168, {1.0f, 1.0f, 1.0f, 0.0f});
  update(12.0f, 3.0f, 10.0f);  // at the height limit
  EXPECT_EQ(hit_->count(), 0u);
  put_floats(kObject + 1168, {1.0f, 1.0f, 1.0f, 0.0f});
  flags_->returns(0x100);
  update(12.0f, 0.0f, 10.0f);
  EXPECT_EQ(hit_->count(), 0u);
  EXPECT_EQ(ld32(kObject + 956), 0u);  // can still hit later
  st32(guest_data::ActiveCharacter, 0);
  flags_->clear();
  put_floats(kObject + 1168, {1.0f, 1.0f, 1.0f, 0.0f});
  EXPECT_EQ(update(12.0f, 0.0f, 10.0f), 2u);
  EXPECT_EQ(flags_->count(), 0u);
}

TEST_F(RingUpdateTest, FadesPastTheLimitAndEnds) {
  put_floats(kObject + 1164, {0.5f, 9.0f, 1.0f, 9.0f, 0.0f});
  put_floats(kScene + 232, {7.0f, 7.0f, 7.0f, 7.0f});
  EXPECT_EQ(update(0.0f, 50.0f, 0.0f), 2u);  // 9 + 1 = 10: at the limit, no fade
  EXPECT_EQ(ldf32(kObject + 1164), 0.5f);
  EXPECT_EQ(update(0.0f, 50.0f, 0.0f), 2u);  // 11: fades by 0.25
  EXPECT_EQ(ldf32(kObject + 1164), 0.25f);
  EXPECT_EQ(floats_at(kScene + 76, 4), (std::vector<float>{1.2f, 1.2f, 1.2f, 0.25f}));
  EXPECT_EQ(ldf32(kScene + 232), 11.0f);
  stf32(kObject + 1164, 0.1f);
  EXPECT_EQ(update(0.0f, 50.0f, 0.0f), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 1164), 0u);
  EXPECT_EQ(ldf32(kScene + 232), 11.0f);  // last frame's scale kept
}

// The spread and the fade bit for bit, with dt = 1/60: spread rate x dt stays on the x87 stack for
// both sums, fade rate x dt for the difference. Scale (0.001841, 0.003568), spread rate 0.185298,
// brightness 0.44124 and fade rate 1.018323, worked out with exact fractions, each step rounded
// to 53 or 24 bits and the stores to float.
TEST_F(RingUpdateTest, SpreadAndFadeBitExact) {
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  stf32(guest_data::FloatThreeTenths, 0.185298f);
  stf32(guest_data::Float_2F7768, 1.018323f);
  stf32(kObject + 1196, 0.001f);  // the limit: fading at once
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // scale x, scale z, brightness
  };
  const Case cases[] = {
      {0x037F, {0x3BA185F7u, 0x3BDA1D17u, 0x3ED939A7u}},
      {0x007F, {0x3BA185F8u, 0x3BDA1D18u, 0x3ED939A6u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kObject + 1164, {0.44124f, 0.001841f, 1.0f, 0.003568f, 0.0f});
    EXPECT_EQ(update(0.0f, 50.0f, 0.0f), 2u);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kObject + 1168)), bits(ldf32(kObject + 1176)),
                                     bits(ldf32(kObject + 1164))}),
              k.out)
        << k.cw;
  }
}

}  // namespace fading_ring_test
