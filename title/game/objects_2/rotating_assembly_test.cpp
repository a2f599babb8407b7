/*
 * Checks the smaller routines that prepare the state RotatingAssembly_Update later acts on: setup,
 * messages, the rate and yaw target setters, and the stopping of sounds and release of effects.
 * Each test writes fields of one hand-made object by offset, calls a routine, and reads the fields
 * back. Most routines just record values: a message changes the request or the mode, and the
 * setters fill in rates, target and direction, so no turning happens here. The value returned by
 * call_this is compared with the bytes of arguments the routine pops, 4 for one argument and 8 for
 * two.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace rotating_assembly_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kFn = 0x600000;

class RotatingAssemblyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kNode);
    // Slot 37 of the table points at an address of its own, where the setup test installs a fake
    // for the virtual call.
    st32(kVtable + 4 * 37, kFn + 37);
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    stf32(guest_data::FloatZero, 0.0f);
  }
};

TEST_F(RotatingAssemblyTest, SetupLeavesItOffAndStill) {
  // The fill covers + 1020 up to the object's end at + 1152, so a field that setup fails to write
  // shows up as 0xCDCDCDCD instead of passing as 0.
  guest_fill(kSelf + 1020, 0xCD, 132);
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& slot37 = fake(kFn + 37, "Slot37").pops(8);
  EXPECT_EQ(call_this(RotatingAssembly_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Requested 1 against recorded 0 is a difference on purpose of the state machine: the first
  // update sees a change to off and runs the switch-off path once.
  EXPECT_EQ(ld32(kSelf + 1028), 1u);
  EXPECT_EQ(ld32(kSelf + 1024), 0u);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(ld8(kSelf + 1080), 1u);
  // These twelve words are the rates, the target and the running total.
  for (uint32_t at = 1032; at <= 1076; at += 4) EXPECT_EQ(ld32(kSelf + at), 0u) << at;
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kSelf + 1084 + 4 * i), ld32(kScene + 216 + 4 * i));
  // Four sound lists of two words each, followed by the five effect words.
  for (uint32_t at = 1100; at <= 1148; at += 4) EXPECT_EQ(ld32(kSelf + at), 0u) << at;
  EXPECT_EQ(model.call(0).ecx, kScene);
  EXPECT_EQ(model.call(0).args[0], kNode);
  EXPECT_EQ(slot37.call(0).args[0], 0u);
  EXPECT_EQ(slot37.call(0).args[1], 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Slot37"}));
  // Without a resource node no model is made.
  st32(kSelf + 16, 0);
  model.clear();
  EXPECT_EQ(call_this(RotatingAssembly_Setup, kSelf), 0);
  EXPECT_EQ(model.count(), 0u);
}

TEST_F(RotatingAssemblyTest, StopsOnlyTheActiveSoundLists) {
  const uint32_t active[4] = {1, 0, 1, 0};
  auto& any = fake(guest_addr::SoundList_IsAnyActive, "Any").does([&](GuestContext& g, const FakeCall& call) {
    // Turns the list's address back into its index: + 1116 gives (1116 - 1100) / 8 = 2, which is
    // active.
    g.g_eax = active[(call.ecx - kSelf - 1100) / 8];
  });
  auto& stop = fake(guest_addr::Sound_StopList, "Stop");
  EXPECT_EQ(call_this(RotatingAssembly_StopAllSounds, kSelf), 0);
  ASSERT_EQ(any.count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(any.call(i).ecx, kSelf + 1100 + 8 * i);
  ASSERT_EQ(stop.count(), 2u);
  EXPECT_EQ(stop.call(0).ecx, kSelf + 1100);
  EXPECT_EQ(stop.call(1).ecx, kSelf + 1116);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Any", "Stop", "Any", "Any", "Stop", "Any"}));
}

// Releasing adds bit 0x20 to the effect's word at + 552, keeps the 0x1 already there, and clears
// the slot. The second call then finds five empty slots, which it must pass over like the two that
// were empty from the start.
TEST_F(RotatingAssemblyTest, ReleasesEachEffectOnce) {
  const uint32_t effects[5] = {0x530000, 0, 0x540000, 0, 0x550000};
  for (uint32_t i = 0; i < 5; ++i) {
    st32(kSelf + 1132 + 4 * i, effects[i]);
    if (effects[i]) st32(effects[i] + 552, 0x1);
  }
  EXPECT_EQ(call_this(RotatingAssembly_ReleaseEffects, kSelf), 0);
  EXPECT_EQ(call_this(RotatingAssembly_ReleaseEffects, kSelf), 0);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ld32(kSelf + 1132 + 4 * i), 0u);
    if (effects[i]) {
      EXPECT_EQ(ld32(effects[i] + 552), 0x21u);
    }
  }
}

// Messages 0 and 1 store themselves as the requested state, leaving the action to the next update.
// Message 2 sets the mode to turning and clears the running total, so it counts from the start of
// this turn. Message 3 changes none of these fields, and neither does the parameter 9.
TEST_F(RotatingAssemblyTest, Messages) {
  struct Case { uint32_t message; uint32_t requested, mode; bool cleared; };
  for (const Case& k : {Case{0, 0, 7, false}, Case{1, 1, 7, false}, Case{2, 5, 1, true}, Case{3, 5, 7, false}}) {
    st32(kSelf + 1028, 5);
    st32(kSelf + 1020, 7);
    put_floats(kSelf + 1064, {1, 2, 3, 4});
    EXPECT_EQ(call_this(RotatingAssembly_OnMessage, kSelf, k.message, 9u), 8);
    EXPECT_EQ(ld32(kSelf + 1028), k.requested) << k.message;
    EXPECT_EQ(ld32(kSelf + 1020), k.mode) << k.message;
    EXPECT_EQ(ldf32(kSelf + 1064), k.cleared ? 0.0f : 1.0f);
    EXPECT_EQ(ldf32(kSelf + 1076), k.cleared ? 0.0f : 4.0f);
  }
}

// Passes the bits of 1.5. They land in the yaw rate and come back in EAX, and zeroing the other
// three leaves a turn about one axis.
TEST_F(RotatingAssemblyTest, SetRateClearsTheOthers) {
  put_floats(kSelf + 1032, {1, 2, 3, 4});
  EXPECT_EQ(call_this(RotatingAssembly_SetRate1036, kSelf, 0x3FC00000u), 4);
  EXPECT_EQ(c.g_eax, 0x3FC00000u);
  EXPECT_EQ(ldf32(kSelf + 1032), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1036), 1.5f);
  EXPECT_EQ(ldf32(kSelf + 1040), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1044), 0.0f);
}

// The target is the scene's present orientation with delta added to yaw: 0.2 + 0.5 gives 0.7, and
// 0.2 - 0.5 gives -0.3, which is stored unwrapped. Direction is 1 for a delta of zero or more,
// negative zero included.
TEST_F(RotatingAssemblyTest, YawTargetAndDirection) {
  struct Case { float delta; float yaw; uint8_t up; };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& k : {Case{0.5f, 0.7f, 1}, Case{-0.5f, -0.3f, 0}, Case{0.0f, 0.2f, 1}, Case{-0.0f, 0.2f, 1}}) {
    // A start value of 7 makes both possible results, 0 and 1, visible as writes.
    st8(kSelf + 1080, 7);
    EXPECT_EQ(call_this(RotatingAssembly_SetYawTarget, kSelf, k.delta), 4);
    EXPECT_EQ(ldf32(kSelf + 1048), 0.1f);
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1052), k.yaw);
    EXPECT_EQ(ldf32(kSelf + 1056), 0.3f);
    EXPECT_EQ(ldf32(kSelf + 1060), 0.4f);
    EXPECT_EQ(ld8(kSelf + 1080), k.up) << k.delta;
  }
  // A NaN delta fails the comparison with zero and so counts as downward.
  EXPECT_EQ(call_this(RotatingAssembly_SetYawTarget, kSelf, nan), 4);
  EXPECT_EQ(ld8(kSelf + 1080), 0u);
}

}  // namespace rotating_assembly_test
