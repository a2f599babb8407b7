/*
 * Checks the set-ups, the bobbing update, the spinning update and the message handler on one
 * hand-built object in guest memory. The fixture gives the object a table whose slot 37 is a fake,
 * so each set-up can be seen to finish with that call. The tests write node words, phases or
 * factors, call the function and compare the fields and the call log. The engine's constants are
 * guest data too, so a test has to store the ones its function reads.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace bob_spin_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kPairs = 0x541000;

// Only what the set-ups share is faked here: slot 37 and the model attachment. Fakes needed by a
// single function are made in its test, before the first call.
class BobSpinTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kVtable + 4 * 37, 0x600000);
    slot37_ = &fake(0x600000, "Slot37").pops(8);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  }
  FakeGuestFunction *slot37_ = nullptr, *attach_ = nullptr;
};

// Three runs in turn: no scene object, a node word of 0, and a node word of -6. The first must
// return -1 with an empty call log.
TEST_F(BobSpinTest, TimedPairSetup) {
  auto& save = fake(guest_addr::Object_SaveModelTransform, "SaveTransform");
  EXPECT_EQ(call_this(TimedPairObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  stf32(kObj + 1180, 4.0f);
  // Zero means the node has no value to give, so the 4.0 already in the field has to survive.
  st32(kNode + 52, 0);
  call_this(TimedPairObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1180), 4.0f);
  EXPECT_EQ(attach_->call(0).args[0], 0x0200000Eu);
  EXPECT_EQ(attach_->call(0).args[4], 1u);
  EXPECT_EQ(save.call(0).ecx, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "SaveTransform", "Slot37"}));
  // A negative amplitude is non-zero as bits and is taken over like a positive one.
  stf32(kNode + 52, -6.0f);
  call_this(TimedPairObject_Setup, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1180), -6.0f);
}

TEST_F(BobSpinTest, TimedPairUpdateWrapsThePhaseOnceAndBobs) {
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  auto& snap = fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  auto& move = fake(guest_addr::TimedObject_MoveAndCarry, "MoveAndCarry");
  stf32(kObj + 1180, 4.0f);
  stf32(kObj + 1176, 0.5f);
  EXPECT_EQ(call_this(TimedPairObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Amplitude 4 gives a half of 2, so the expected offset is (sin 0.5 + 1) x 2.
  EXPECT_NEAR(ldf32(kObj + 1100), (std::sin(0.5) + 1.0) * 2.0, 1e-6);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "MoveAndCarry"}));
  EXPECT_EQ(snap.call(0).ecx, kObj);
  EXPECT_EQ(move.call(0).ecx, kObj);
  stf32(kObj + 1176, 15.0f);  // more than two turns: one turn off per update
  call_this(TimedPairObject_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1176), 15.0f - 6.2831855f);
  call_this(TimedPairObject_Update, kObj);
  // The second update takes off the second turn, leaving about 2.43. The tolerance allows for a
  // float rounding at each of the two stores.
  EXPECT_NEAR(ldf32(kObj + 1176), 15.0f - 2 * 6.2831855f, 1e-5);
}

TEST_F(BobSpinTest, SetupStoreNodeWordHasNoSceneTest) {
  st32(kObj + 16, kNode);
  stf32(kNode + 52, 0.5f);
  // The object has no scene pointer, yet the set-up succeeds. The 4 is the count of argument bytes
  // removed from the stack.
  EXPECT_EQ(call_this(SetupStoreNodeWord1020, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 0.5f);
  EXPECT_EQ(slot37_->calls().size(), 1u);
}

// The first call has no scene object and must return -1. The log checked at the end holds the
// second call's entries alone, which shows that the first one reached none of the fakes.
TEST_F(BobSpinTest, RateSetup) {
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  call_this(RateObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  stf32(kNode + 52, 0.03f);
  call_this(RateObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).args[0], 0x020000DAu);
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 0.03f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Mask", "Slot37"}));
}

TEST_F(BobSpinTest, SpinUpdateTurnsOnlyWithAPositiveFactor) {
  // With the threshold set to 0, a factor of 2 turns the object, while 0 and -1 do not.
  stf32(guest_data::FloatThreeTenths, 0.0f);
  stf64(guest_data::DoubleTwoPi, 6.283185307179586);
  st32(kObj + 4, kScene);
  struct Case {
    float rate, factor, angle, want;
  } cases[] = {{0.5f, 2.0f, 1.0f, 2.0f},
               {0.5f, 0.0f, 1.0f, 1.0f},
               {0.5f, -1.0f, 1.0f, 1.0f},
               {-0.5f, 2.0f, 0.5f, -0.5f},
               {0.5f, 2.0f, 6.0f, static_cast<float>(7.0 - 6.283185307179586)}};
  // The cases cover a plain step, the two refused factors, a negative result that keeps its sign,
  // and a sum of 7.0 that wraps past one turn.
  for (const Case& k : cases) {
    stf32(kObj + 1020, k.rate);
    stf32(kObj + 1024, k.factor);
    stf32(kScene + 224, k.angle);
    // Set to 1 before each run, so the check below proves that the update clears it even when the
    // angle stays put.
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(RateObject_SpinUpdate, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_NEAR(ldf32(kScene + 224), k.want, 1e-6);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

TEST_F(BobSpinTest, ReceiveTakesTheFactorFromTheRecord) {
  st32(kRecord + 24, kPairs);
  // The value lies at +4 of the block the record points to at +24, and is compared as bits because
  // the handler copies it unconverted.
  st32(kPairs + 4, 0x40400000u);
  EXPECT_EQ(call_this(RateObject_Receive, kObj, 7u, kRecord), 8);
  EXPECT_EQ(ld32(kObj + 1024), 0x40400000u);
  // A marker value: the null record in the next call must leave it untouched, while the 8 argument
  // bytes are still the handler's to remove.
  st32(kObj + 1024, 5);
  call_this(RateObject_Receive, kObj, 7u, 0u);
  EXPECT_EQ(ld32(kObj + 1024), 5u);
}

}  // namespace bob_spin_test
