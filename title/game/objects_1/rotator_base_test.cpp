/*
 * Runs the rotator base functions against guest memory laid out by hand, with the functions they
 * call replaced by recording fakes. A shared fixture supplies the vtable and the numeric
 * constants; a derived one adds a sound queue and the three sound fakes. A typical test writes
 * object fields, notes the length of the call log, makes the call and then compares the new log
 * entries, the recorded arguments and the bytes left in memory. Field offsets are written as plain
 * numbers, so a change of layout shows up as a failure here.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/platform.h"

namespace rotator_base_test {

// The blocks lie 0x1000 bytes apart, which leaves room for the largest object offset used here,
// 1032, without reaching the next block.
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kNode = 0x533000;
// Stands for a function address: it is put in the vtable and registered as a fake, so nothing
// needs to be stored there.
constexpr uint32_t kSlot41 = 0x560000;

class RotatorBaseTest : public GuestTest {
 protected:
  // Must run before any call, because the functions read their thresholds and limits from guest
  // memory. The vtable has 42 entries so that index 41 exists, and the others stay 0.
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> slots(42, 0);
    slots[41] = kSlot41;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    st32(kObj, kVtable);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::Float_2F4CD0, 30.0f);
  }
  // Returns the names logged from `mark` on. Take the mark just before the call under test, so
  // that earlier entries do not count.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
};

TEST_F(RotatorBaseTest, DestructorStopsTheLoopWithoutForceThenRunsTheBase) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  // A recognisable first word, so that a vtable store by the destructor would show.
  st32(kObj, 0x1234);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RotatorBase_Destruct, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Stop", "Base"}));
  EXPECT_EQ(stop.calls()[0].ecx, kObj + 1032);
  EXPECT_EQ(stop.calls()[0].args[0], 0u);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj), 0x1234u);  // no vtable of its own
}

TEST_F(RotatorBaseTest, SetupWithoutNodeOnlySetsTheMask) {
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // No call to this fake is expected; it is registered so that one would appear in the log by
  // name.
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  st32(kObj + 4, kScene);
  st32(kObj + 16, 0);
  // The flag word and the sound byte start with values other than the defaults, so the checks
  // below prove that they were written.
  st32(kObj + 1024, 7);
  st8(kObj + 1028, 1);
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RotatorBase_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Mask"}));
  EXPECT_EQ(mask.calls()[0].ecx, kScene);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  EXPECT_EQ(ld32(kObj + 1024), 0x44000000u);
  EXPECT_EQ(ld8(kObj + 1028), 0u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

// A node without a scene object skips both the model branch and the group mask, yet the default
// flag word is still stored and the result is still 2.
TEST_F(RotatorBaseTest, SetupWithoutSceneCallsNothing) {
  st32(kObj + 4, 0);
  st32(kObj + 16, kNode);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RotatorBase_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(since(mark).empty());
  EXPECT_EQ(ld32(kObj + 1024), 0x44000000u);
}

// With q = 0 and only a second angle b, F = E(0, -b, 0) undoes E(0, b, 0): the matrix handed to
// the Euler conversion is the identity, and the scene keeps b as its second angle.
TEST_F(RotatorBaseTest, SetupReexpressesThePlacementRotation) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(kSlot41, "S41");
  std::vector<float> seen;
  // The matrix is a local of the function under test, so it is copied during the call. The fake
  // answers 1, 2, 3, 4 to make each converted angle traceable.
  auto& euler = fake(guest_addr::RotationToEuler, "Euler").pops(8).does(
      [&](GuestContext&, const FakeCall& k) {
        seen = floats_at(k.ecx, 16);
        put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
      });
  stf64(guest_data::Double_2F8958, 0.0);
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  put_floats(kNode + 132, {0.0f, 0.5f, 0.0f});
  st8(kScene + 126, 1);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RotatorBase_Setup, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Model", "Euler", "S41", "Mask"}));
  EXPECT_EQ(model.calls()[0].ecx, kScene);
  EXPECT_EQ(model.calls()[0].args[0], kNode);
  // Compares just the low byte of the order argument.
  EXPECT_EQ(euler.calls()[0].args[1] & 0xFF, 2u);
  ASSERT_EQ(seen.size(), 16u);
  // In a flat 4 x 4 matrix the diagonal is at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(seen[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6) << i;
  // The second value is the placement's 0.5, not the 2.0 that the fake conversion wrote.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.0f, 0.5f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// E(a, b, c) itself, seen through an F that is the identity (q = 0, b = 0 keeps F = I).
TEST_F(RotatorBaseTest, SetupBuildsTheRotationMatrixOfTheThreeAngles) {
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(kSlot41, "S41");
  std::vector<float> seen;
  // This fake leaves the output vector unwritten, which is enough because the test looks at the
  // matrix and not at the stored angles.
  fake(guest_addr::RotationToEuler, "Euler").pops(8).does(
      [&](GuestContext&, const FakeCall& k) { seen = floats_at(k.ecx, 16); });
  stf64(guest_data::Double_2F8958, 0.0);
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  // Both angles are exact in float, so the reference sines and cosines start from the same values
  // as the guest code.
  const double a = 0.25f, cc = 1.0f;
  put_floats(kNode + 132, {0.25f, 0.0f, 1.0f});
  call_this(RotatorBase_Setup, kObj);
  // b = 0: rows (cc, sc ca, sa sc), (-sc, cc ca, sa cc), (0, -sa, ca).
  const double sa = std::sin(a), ca = std::cos(a), sc = std::sin(cc), ccos = std::cos(cc);
  const double want[16] = {ccos, sc * ca, sa * sc, 0, -sc, ccos * ca, sa * ccos, 0,
                           0,    -sa,     ca,      0, 0,   0,         0,         1};
  ASSERT_EQ(seen.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(seen[i], want[i], 1e-6) << i;
}

TEST_F(RotatorBaseTest, ResetClearsTheFeedbackFields) {
  constexpr uint32_t kState = 0x538000;
  st32(guest_data::GameStateInGameScreen, kState);
  st8(kState + 580, 1);
  st8(kState + 581, 1);
  // A neighbouring byte with a marker value: it must survive, which shows that the two flags are
  // cleared as single bytes.
  st8(kState + 582, 9);
  st32(kState + 612, 5);
  // The level is preset as a float and checked as a word, since 0.0f has all bits clear.
  stf32(kState + 572, 2.5f);
  EXPECT_EQ(call_this(RotatorBase_ResetGameStateObject, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kState + 580), 0u);
  EXPECT_EQ(ld8(kState + 581), 0u);
  EXPECT_EQ(ld8(kState + 582), 9u);
  EXPECT_EQ(ld32(kState + 612), 0u);
  EXPECT_EQ(ld32(kState + 572), 0u);
}

// Adds a non-null sound queue, without which the update returns at once, and fakes for stop, start
// and level. The start fake copies the vector behind its third argument while that local still
// exists.
class RotatorSoundTest : public RotatorBaseTest {
 protected:
  void SetUp() override {
    RotatorBaseTest::SetUp();
    st32(guest_data::SoundQueueObject, 0x5000);
    st32(kObj + 4, kScene);
    stop_ = &fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    start_ = &fake(guest_addr::SoundQueue_StartOnList, "Start").pops(20).does(
        [this](GuestContext&, const FakeCall& k) { zero_ = floats_at(k.args[2], 4); });
    level_ = &fake(guest_addr::SoundList_SetValueAll, "Level").pops(4);
  }
  FakeGuestFunction *stop_, *start_, *level_;
  std::vector<float> zero_;
};

TEST_F(RotatorSoundTest, SoundOffChangesNothing) {
  st32(guest_data::SoundQueueObject, 0);
  // The value 0.0 would count as slow and clear this byte, so its survival proves that the queue
  // test comes first.
  st8(kObj + 1028, 1);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RotatorBase_UpdateLoopSound, kObj, 0.0f, 0.012f), 8);
  EXPECT_TRUE(since(mark).empty());
  EXPECT_EQ(ld8(kObj + 1028), 1u);
}

TEST_F(RotatorSoundTest, SlowSpeedStopsTheLoopWithForce) {
  st8(kObj + 1028, 1);
  size_t mark = call_log().size();
  // The magnitude 0.0005 is below 0.001, so a slow reverse turn stops the loop as well.
  EXPECT_EQ(call_this(RotatorBase_UpdateLoopSound, kObj, -0.0005f, 0.012f), 8);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Stop"}));
  EXPECT_EQ(stop_->calls()[0].ecx, kObj + 1032);
  EXPECT_EQ(stop_->calls()[0].args[0], 1u);
  EXPECT_EQ(ld8(kObj + 1028), 0u);
}

TEST_F(RotatorSoundTest, TheLoopStartsOnceAndTheLevelIsSetEachTime) {
  st8(kObj + 1028, 0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RotatorBase_UpdateLoopSound, kObj, 0.006f, 0.012f), 8);
  // The first call set the sound-on byte, so this one skips the start and sends the level alone.
  EXPECT_EQ(call_this(RotatorBase_UpdateLoopSound, kObj, 0.006f, 0.012f), 8);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Start", "Level", "Level"}));
  const FakeCall& s = start_->calls()[0];
  EXPECT_EQ(s.ecx, kObj + 1032);
  EXPECT_EQ(s.args[0], 0x1AF00532u);
  EXPECT_EQ(s.args[1], kScene + 200);
  EXPECT_EQ(zero_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(s.args[3], 0u);
  EXPECT_EQ(s.args[4], 0u);
  EXPECT_EQ(ld8(kObj + 1028), 1u);
  EXPECT_EQ(level_->calls()[0].ecx, kObj + 1032);
  EXPECT_EQ(level_->calls()[0].args[0], 50u);  // 0.006 x (100 / 0.012)
}

// level = value x (100 / scale) is formed on the x87 stack and stored as a float before it is
// truncated: 0.0145 and 0.025 give 57.999996185302734 at 0x037F (level 57) and exactly 58.0 at
// 0x007F (level 58). Worked out with exact fractions, one rounding per step.
TEST_F(RotatorSoundTest, LevelAtBothPrecisions) {
  // With the byte already set, the loop is not started and just the level call remains.
  st8(kObj + 1028, 1);
  struct Case {
    uint32_t cw, level;
  };
  for (Case k : {Case{0x037F, 57u}, Case{0x007F, 58u}}) {
    c.g_fpu_cw = k.cw;
    // Drops the calls of the previous case, so that exactly one is expected for each control word.
    level_->clear();
    call_this(RotatorBase_UpdateLoopSound, kObj, 0.0145f, 0.025f);
    ASSERT_EQ(level_->calls().size(), 1u);
    EXPECT_EQ(level_->calls()[0].args[0], k.level) << std::hex << k.cw;
  }
}

TEST_F(RotatorSoundTest, LevelIsClampedAndFloored) {
  st8(kObj + 1028, 1);
  struct Case {
    float value, scale;
    uint32_t level;
  } cases[] = {
      {0.5f, 0.012f, 100},    // far above the ceiling: 100
      {0.003f, 0.012f, 30},   // 25, not above the floor constant: 30
      {0.0048f, 0.012f, 40},  // 40 truncated
      {-0.5f, 0.012f, 30},    // negative: the default 30
      {std::numeric_limits<float>::quiet_NaN(), 0.012f, 30},
  };
  for (const Case& k : cases) {
    call_this(RotatorBase_UpdateLoopSound, kObj, k.value, k.scale);
    EXPECT_EQ(level_->calls().back().args[0], k.level) << k.value;
  }
}

TEST_F(RotatorSoundTest, AValueEqualToZeroThatPassesGivesTheZeroLevel) {
  // With the threshold at 0, |0| < 0 is false and a zero value gets past the stop. The level would
  // then default to 30, but the separate zero test gives 0, whatever the scale.
  stf32(guest_data::FloatThousandth, 0.0f);
  st8(kObj + 1028, 1);
  call_this(RotatorBase_UpdateLoopSound, kObj, 0.0f, 123.0f);
  EXPECT_EQ(level_->calls().back().args[0], 0u);
  EXPECT_TRUE(stop_->calls().empty());
}

}  // namespace rotator_base_test
