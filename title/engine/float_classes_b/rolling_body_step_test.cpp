#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace rolling_body_step_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kOwner = 0x501000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kResolveFn = 0x120000;
constexpr uint32_t kGatherFn = 0x120010;
constexpr uint32_t kManager = 0x502000;
constexpr uint32_t kShape = 0x503000;
constexpr uint32_t kPackage = 0x504000;
constexpr uint32_t kRoot = 0x505000;
constexpr uint32_t kEntries = 0x506000;
constexpr uint32_t kEntryObject = 0x507000;

using V = std::vector<float>;

class RollingStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::BaseOverFrameRate, 2.5f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::Float_33AB64, 0.125f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0001f);
    st32(guest_data::ActiveAssetManager, kManager);
    st32(kBody, kVtable);
    put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kResolveFn});
    put_vtable(kEntryObject + 0x100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kGatherFn});
    st32(kEntryObject, kEntryObject + 0x100);
    st32(kBody + 4, kOwner);
    put_floats(kBody + 88, {0, 5, 0, 0});
    put_floats(kBody + 152, {0.5f, 0, 0, 0});  // steering acceleration
    put_floats(kBody + 168, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});  // orientation, spin, steering spin
    put_floats(kBody + 228, {1.0f, -4.0f});  // radius, gravity
    stf32(kBody + 284, 1.0f);
    stf32(kBody + 336, 1.0f);  // step rate
    fake(guest_addr::ContactQuery_Init, "Init").does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx + 4, 0);
      st32(k.ecx + 16, 0);
      g.g_eax = 0;
    });
    bounds_ = &fake(guest_addr::ContactQuery_ComputeBounds, "Bounds").pops(8);
    package_ = &fake(guest_addr::AssetManager_VolumeQueryPackage, "Package").pops(4).does([this](GuestContext&, const FakeCall& k) {
      st32(k.args[0] + 4, candidates_);
    });
    objects_ = &fake(guest_addr::AssetManager_VolumeQueryObjects, "Objects").pops(8);
    process_ = &fake(guest_addr::ContactQuery_ProcessInstances, "Process").does([this](GuestContext&, const FakeCall& k) {
      tested_.push_back(floats_at(k.ecx + 252 + 48, 4));
      if (process_->count() == hit_at_) st32(k.ecx + 16, 1);
    });
    resolve_ = &fake(kResolveFn, "Resolve").pops(4).does([this](GuestContext&, const FakeCall& k) {
      resolved_at_.push_back(floats_at(kBody + 88, 4));
      query_ = k.args[0];
      transform_ = floats_at(k.args[0] + 252, 16);
      shape_ptr_ = ld32(k.args[0] + 244);
      shape_count_ = ld8(k.args[0] + 324);
      centre_ = floats_at(k.args[0] + 24, 5);
    });
  }
  int step() { return call_this(RollingBody_Step, kBody); }
  uint32_t candidates_ = 0;
  uint32_t hit_at_ = 0;
  uint32_t query_ = 0, shape_ptr_ = 0, shape_count_ = 0;
  std::vector<V> tested_, resolved_at_;
  V transform_, centre_;
  FakeGuestFunction* bounds_ = nullptr;
  FakeGuestFunction* package_ = nullptr;
  FakeGuestFunction* objects_ = nullptr;
  FakeGuestFunction* process_ = nullptr;
  FakeGuestFunction* resolve_ = nullptr;
};

TEST_F(RollingStepTest, FallingBodyOverThreeCalls) {
  // Call 1: the accumulator reaches 2.5, two sub-steps run and 0.5 is left.
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(resolve_->count(), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "Bounds", "Package", "Objects", "Process", "Resolve", "Init",
                                                  "Bounds", "Package", "Objects", "Process", "Resolve"}));
  EXPECT_EQ(bounds_->call(0).args[0], query_ + 252);
  EXPECT_EQ(bounds_->call(0).args[1], 4u);
  EXPECT_EQ(package_->call(0).ecx, kManager);
  EXPECT_EQ(objects_->call(0).args[1], kOwner);
  EXPECT_EQ(transform_, (V{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1}));
  EXPECT_EQ(shape_ptr_, kBody + 268);
  EXPECT_EQ(shape_count_, 1u);
  EXPECT_EQ(ldf32(kBody + 332), 0.5f);
  // Sub-step 1 adds no acceleration (0 yet) and no steering (+345 starts at 0); sub-step 2 adds
  // gravity x 0.125 and the steering acceleration.
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{0.5f, -0.5f, 0, 0}));
  EXPECT_EQ(floats_at(kBody + 72, 4), (V{0, -0.5f, 0, 0}));
  EXPECT_EQ(floats_at(kBody + 88, 4), (V{0.5f, 4.5f, 0, 0}));
  // Display: the position before the last move + 0.5 x (v - a).
  EXPECT_EQ(floats_at(kBody + 104, 4), (V{0.25f, 5, 0, 0}));
  EXPECT_EQ(floats_at(kOwner + 200, 4), (V{0.25f, 5, 0, 0}));
  EXPECT_EQ(floats_at(kOwner + 216, 4), (V{0, 0, 0, 1}));
  EXPECT_EQ(ld8(kBody + 345), 1u);
  // Call 2: 0.5 + 2.5 = 3: three more sub-steps, the speed now sends them down the swept path
  // (|v| = 0.71 over radius x 0.5: n = 1), with no candidates around.
  clear_calls();
  st8(kOwner + 126, 1);
  step();
  EXPECT_EQ(resolve_->count(), 3u);
  EXPECT_EQ(bounds_->count(), 0u);
  EXPECT_EQ(process_->count(), 0u);
  EXPECT_EQ(ldf32(kBody + 332), 1.0f - 1.0f);
  EXPECT_EQ(ld8(kOwner + 126), 0u);
  V v = floats_at(kBody + 120, 4);
  EXPECT_EQ(v[0], 2.0f);
  EXPECT_EQ(v[1], -2.0f);
  EXPECT_EQ(floats_at(kBody + 88, 4), (V{0.5f + 1 + 1.5f + 2, 4.5f - 1 - 1.5f - 2, 0, 0}));
}

TEST_F(RollingStepTest, SweptTestStopsAtTheFirstTouchingPosition) {
  put_floats(kBody + 120, {2, 0, 0, 0});  // n = 2 / 0.5 = 4: N = 5 positions
  stf32(kBody + 332, -1.5f);               // one sub-step this call
  st8(kBody + 345, 0);
  candidates_ = 1;
  hit_at_ = 3;
  step();
  // Tested: position - (1 - k / 5) x v for k = 1, 2, 3.
  ASSERT_EQ(tested_.size(), 3u);
  EXPECT_EQ(tested_[0], (V{-1.6f, 5, 0, 1}));
  EXPECT_EQ(tested_[1], (V{-1.2f, 5, 0, 1}));
  EXPECT_FLOAT_EQ(tested_[2][0], -0.8f);
  ASSERT_EQ(resolved_at_.size(), 1u);
  EXPECT_FLOAT_EQ(resolved_at_[0][0], -0.8f);  // moved back before the resolution
  // Sphere over the path: centre 0.5 x (start + position), radius 0.5 x |0.8 v| + 1.
  EXPECT_FLOAT_EQ(centre_[0], -0.8f);
  EXPECT_EQ(centre_[1], 5.0f);
  EXPECT_FLOAT_EQ(centre_[4], 1.8f);
  // No candidates: nothing tested, nothing moved back.
  clear_calls();
  tested_.clear();
  resolved_at_.clear();
  candidates_ = 0;
  put_floats(kBody + 88, {0, 5, 0, 0});
  put_floats(kBody + 120, {2, 0, 0, 0});
  stf32(kBody + 332, -1.5f);
  step();
  EXPECT_TRUE(tested_.empty());
  EXPECT_EQ(resolved_at_[0], (V{0, 5, 0, 0}));
}

TEST_F(RollingStepTest, ShapeObjectGathersThroughItsPackageEntry) {
  st32(kBody + 68, kShape);
  st32(kShape + 28, kPackage);
  st32(kShape + 32, 0x0E000042);
  for (uint32_t i = 0; i < 16; ++i) stf32(kShape + 136 + 4 * i, static_cast<float>(i));
  st32(kPackage + 36, kRoot);
  st32(kRoot + 100 + 4, kEntries - (kRoot + 104));
  st32(kEntries + 20 + 12, kEntryObject);
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(1);
  auto& gather = fake(kGatherFn, "Gather").pops(16).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0] + 44), kShape);
    EXPECT_EQ(ld32(k.args[0] + 48), 0u);
    EXPECT_EQ(ldf32(k.args[0] + 52 + 60), 15.0f);
  });
  stf32(kBody + 332, -1.5f);
  step();
  EXPECT_EQ(package_->count(), 0u);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).args[0], 0x0E000042u);
  EXPECT_EQ(find.call(0).args[1], kRoot + 100);
  EXPECT_EQ(find.call(0).args[2], 20u);
  ASSERT_EQ(gather.count(), 1u);
  EXPECT_EQ(gather.call(0).ecx, kEntryObject);
  EXPECT_EQ(gather.call(0).args[1], 0u);
  EXPECT_EQ(gather.call(0).args[2], 1u);
  EXPECT_EQ(gather.call(0).args[3], 0u);
  // An ID that does not resolve gathers nothing; the step goes on.
  clear_calls();
  fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0xFFFFFFFFu);
  stf32(kBody + 332, -1.5f);
  step();
  EXPECT_EQ(gather.count(), 0u);
  EXPECT_EQ(resolve_->count(), 1u);
}

TEST_F(RollingStepTest, SpinTurnsTheOrientation) {
  float s = std::sqrt(0.5f);
  put_floats(kBody + 200, {0, 0, s, s});  // a quarter turn about z per sub-step
  stf32(kBody + 332, -1.5f);
  step();
  V q = floats_at(kBody + 184, 4);
  EXPECT_FLOAT_EQ(q[2], s);
  EXPECT_FLOAT_EQ(q[3], s);
  stf32(kBody + 332, -1.5f);
  step();
  // Spin: two quarter turns = a half turn; orientation: a quarter then a half turn.
  q = floats_at(kBody + 184, 4);
  EXPECT_NEAR(q[2], 1.0f, 1e-6f);
  EXPECT_NEAR(q[3], 0.0f, 1e-6f);
  V o = floats_at(kBody + 168, 4);
  EXPECT_FLOAT_EQ(o[2], s);
  EXPECT_FLOAT_EQ(o[3], -s);
  EXPECT_EQ(floats_at(kOwner + 216, 4), o);
}

TEST_F(RollingStepTest, FlagsAndHeldAcceleration) {
  // Rate 0: no sub-step; the display position still moves by the accumulator's remainder.
  stf32(kBody + 336, 0.0f);
  stf32(kBody + 332, 0.5f);
  put_floats(kBody + 120, {1, 0, 0, 0});
  step();
  EXPECT_EQ(resolve_->count(), 0u);
  EXPECT_EQ(floats_at(kOwner + 200, 4), (V{0.5f, 5, 0, 0}));
  // Flag 1 keeps the owner; flag 4 adds displacement and third accumulator at the start.
  put_floats(kOwner + 200, {9, 9, 9, 9});
  put_floats(kBody + 12, {1, 0, 0, 0});
  put_floats(kBody + 44, {0, 0, 2, 0});
  st8(kBody + 340, 0x5);
  stf32(kBody + 332, 0.0f);
  step();
  EXPECT_EQ(floats_at(kBody + 88, 4), (V{1, 5, 2, 0}));
  EXPECT_EQ(floats_at(kBody + 12, 4), (V{1, 0, 0, 0}));  // not cleared here
  EXPECT_EQ(floats_at(kOwner + 200, 4), (V{9, 9, 9, 9}));
  // A held acceleration is not applied but still reset to gravity.
  st8(kBody + 340, 0);
  stf32(kBody + 336, 1.0f);
  stf32(kBody + 332, -1.5f);
  st16(kBody + 8, 1);
  put_floats(kBody + 72, {5, 5, 5, 5});
  put_floats(kBody + 120, {0, 0, 0, 0});
  st8(kBody + 345, 0);
  step();
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(kBody + 72, 4), (V{0, -0.5f, 0, 0}));
}

}  // namespace rolling_body_step_test
