#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"

namespace tipping_platform_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kRecord = 0x530000;

class TippingPlatformTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 7.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatMinusHalfPi, -1.5707964f);
    stf32(guest_data::Float_2FF598, 2.0f);
    stf32(guest_data::Float_2FF594, 0.5f);
    uint32_t u = guest_addr::TippingPlatformObject_Update;
    put_words(guest_data::TippingPlatformObject_Update_JumpTable, {u + 0x4A, u + 0x1CB, u + 0x19F, u + 0x22E});
    st32(kObj + 4, kScene);
    st32(kScene + 328, kRecord);
    // The constructor's defaults.
    put_floats(kObj + 1180, {0.65f, 2.0f, 1.0f, 0.2f, 0.01f});
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "ClearA");
    fake(guest_addr::Object_ClearModelSlotB, "ClearB");
    fake(guest_addr::TimedObject_MoveAndCarry, "MoveAndCarry");
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound").returns(1);
  }
  void load(float value) { fake(guest_addr::Object_SumChainedFloat564, "SumLoad").returns_st0(value); }
  FakeGuestFunction& timer(bool run_out) {
    return fake(guest_addr::CountdownTimer_Update, "Timer").does(
        [run_out](GuestContext& g, const FakeCall&) { g.set_al(run_out ? 1 : 0); });
  }
  std::vector<uint32_t> sounds() const {
    std::vector<uint32_t> ids;
    for (const auto& k : sound_->calls()) ids.push_back(k.args[0]);
    return ids;
  }
  uint32_t update() {
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(TippingPlatformObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    return ld16(kObj + 1176);
  }
  float tilt() const { return ldf32(kScene + 216); }
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(TippingPlatformTest, ConstructStoresTheDefaults) {
  for (uint32_t off = 1176; off < 1212; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  auto& base = fake(guest_addr::TimedObject_Construct, "TimedObject_Construct");
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  clear_calls();
  call_std(TippingPlatformObject_CreateStub);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1212u);
  EXPECT_TRUE(base.calls().empty());
  alloc.returns(kObj);
  call_std(TippingPlatformObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::TippingPlatformObject_vtable);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(ld16(kObj + 1200), 0u);
  EXPECT_EQ(floats_at(kObj + 1180, 5), (std::vector<float>{0.65f, 2.0f, 1.0f, 0.2f, 0.01f}));
  EXPECT_EQ(floats_at(kObj + 1204, 2), (std::vector<float>{0.0f, 7.0f}));
}

TEST_F(TippingPlatformTest, LoadParametersReplaceOnlyNonZeroFloats) {
  st32(kObj + 16, kNode);
  st32(kNode + 36, 0x55);
  put_floats(kNode + 52, {3.0f, 0.0f, -0.5f, -0.0f, 9.0f});  // -0.0 equals zero: kept
  EXPECT_EQ(call_this(TippingPlatformObject_LoadParameters, kObj), 0);
  EXPECT_EQ(ld32(kObj + 952), 0x55u);
  EXPECT_EQ(floats_at(kObj + 1180, 5), (std::vector<float>{0.65f, 9.0f, 3.0f, -0.5f, 0.01f}));
  st32(kNode + 56, 0x7FC00000u);  // a NaN counts as unequal
  call_this(TippingPlatformObject_LoadParameters, kObj);
  EXPECT_EQ(ld32(kObj + 1180), 0x7FC00000u);
  st32(kObj + 16, 0);
  st32(kObj + 952, 1);
  call_this(TippingPlatformObject_LoadParameters, kObj);
  EXPECT_EQ(ld32(kObj + 952), 1u);
}

TEST_F(TippingPlatformTest, WithoutModelRecordOnlyTheSnapshotRuns) {
  st32(kScene + 328, 0);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB"}));
}

TEST_F(TippingPlatformTest, LoadWobblesAndTipsWhenTheHoldRunsOut) {
  load(1.0f);
  fake(guest_addr::CountdownTimer_UpdateB, "Remaining").returns_st0(0.4);
  auto& t = timer(false);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "SumLoad", "Sound", "Remaining",
                                                  "Timer", "MoveAndCarry"}));
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF0054Au}));
  EXPECT_EQ(sound_->call(0).args[1], kScene);
  // |sin((0.65 - 0.4) x 2)| x 0.5
  EXPECT_NEAR(tilt(), 0.23971277f, 1e-6f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(t.call(0).ecx, kObj + 1204);
  EXPECT_EQ(ld16(kObj + 1200), 1u);
  update();  // the load sound plays once per arrival
  EXPECT_EQ(sounds().size(), 1u);
  timer(true);
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF0054Au, 0x1AF0054Bu}));
}

TEST_F(TippingPlatformTest, WobbleKeepsItsAngleOnTheStack) {
  // (+1180 - remaining) x K598 stays on the x87 stack into FSIN, and the sine's magnitude x K594 is
  // the stored tilt. The angle lies below pi/4. Expected bits from a separate model with exact
  // fractions, each x87 step rounded to 53 or 24 bits, the sine from the C library.
  stf32(guest_data::Float_2FF598, 0x1.726278p+0f);
  stf32(guest_data::Float_2FF594, 0x1.6e405p-2f);
  stf32(kObj + 1180, 0x1.670c1ap-1f);
  load(1.0f);
  fake(guest_addr::CountdownTimer_UpdateB, "Remaining").returns_st0(0.4);
  timer(false);
  struct Case {
    uint16_t cw;
    uint32_t tilt;
  };
  for (const Case& k : {Case{0x037F, 0x3e1aa1d6}, Case{0x007F, 0x3e1aa1d5}}) {
    c.g_fpu_cw = k.cw;
    update();
    EXPECT_EQ(bits(tilt()), k.tilt) << std::hex << k.cw;
  }
}

TEST_F(TippingPlatformTest, TippingComparesTheUnstoredTiltWithTheFloor) {
  // -1.25 - step lies 2^-25 below the floor -pi/2: below it with 53-bit steps (the floor is taken and
  // the platform rests), rounded onto it with 24-bit ones (the platform keeps tipping). The tilt
  // stored is the floor either way.
  struct Case {
    uint16_t cw;
    uint32_t state;
  };
  for (const Case& k : {Case{0x037F, 2}, Case{0x007F, 1}}) {
    c.g_fpu_cw = k.cw;
    st16(kObj + 1176, 1);
    stf32(kObj + 1192, 0x1.487edap-2f);
    stf32(kScene + 216, -1.25f);
    EXPECT_EQ(update(), k.state) << std::hex << k.cw;
    EXPECT_EQ(bits(tilt()), bits(-1.5707964f)) << std::hex << k.cw;
  }
}

TEST_F(TippingPlatformTest, WithoutLoadOnlyANegativeTiltLevelsOut) {
  load(0.5f);
  stf32(kScene + 216, 0.3f);
  update();
  EXPECT_FLOAT_EQ(tilt(), 0.3f);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(floats_at(kObj + 1204, 2), (std::vector<float>{0.65f, 7.0f}));
  stf32(kScene + 216, -0.015f);
  update();
  EXPECT_FLOAT_EQ(tilt(), -0.005f);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF0054Cu}));
  update();  // above zero: becomes 0, no second level-out sound
  EXPECT_EQ(bits(tilt()), bits(0.0f));
  EXPECT_EQ(sounds().size(), 1u);
  EXPECT_EQ(ld16(kObj + 1200), 2u);
}

TEST_F(TippingPlatformTest, TipsRestsAndReturnsStepByStep) {
  st16(kObj + 1176, 1);
  st16(kObj + 1200, 3);
  stf32(kScene + 216, -1.3f);
  EXPECT_EQ(update(), 1u);
  EXPECT_FLOAT_EQ(tilt(), -1.5f);
  EXPECT_EQ(ld16(kObj + 1200), 0u);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(bits(tilt()), bits(-1.5707964f));
  EXPECT_EQ(floats_at(kObj + 1204, 2), (std::vector<float>{2.0f, 7.0f}));
  auto& t = timer(false);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(t.calls().size(), 1u);
  timer(true);
  EXPECT_EQ(update(), 3u);
  EXPECT_EQ(bits(tilt()), bits(-1.5707964f));
  stf32(kScene + 216, -0.015f);
  EXPECT_EQ(update(), 3u);
  EXPECT_FLOAT_EQ(tilt(), -0.005f);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(bits(tilt()), bits(0.0f));
  EXPECT_EQ(floats_at(kObj + 1204, 2), (std::vector<float>{0.65f, 7.0f}));
}

TEST_F(TippingPlatformTest, StateAboveThreeResetsAndOnlyRunsTheSharedUpdate) {
  st16(kObj + 1176, 4);
  stf32(kScene + 216, -0.5f);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "ClearA", "ClearB", "MoveAndCarry"}));
  EXPECT_FLOAT_EQ(tilt(), -0.5f);
}

}  // namespace tipping_platform_test
