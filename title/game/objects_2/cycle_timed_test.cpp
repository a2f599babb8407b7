/*
 * Runs the cycling platform's update one frame at a time against faked engine calls and checks the
 * fade, phase, timer, item and scene flags left in guest memory. The fixture lays out an object,
 * its scene and its model item, and run() puts the object in a chosen phase with a known timer
 * before each frame. The tick fake decides whether that timer is still running, so no test has to
 * let time pass. Scene and item memory carries over between frames within a test.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/cycle_timed.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace cycle_timed_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kCharacter = 0x530000;

class CycleTimedTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offsets are plain numbers here, not the header's constants, so a constant changed by mistake
    // makes these tests fail.
    st32(kSelf + 4, kScene);
    // The scene's attachment entry points four bytes into the item, and the expectations on kItem
    // hold only if the lookup takes those four off again.
    st32(kScene + 316, kItem + 4);
    st32(guest_data::ActiveCharacter, kCharacter);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F0AA0, 2.0f);          // fade rate
    stf32(guest_data::BaseOverFrameRate, 0.125f);   // fade step 0.25 per frame
    // Unlike the stale 1.0 that run() puts in the timer, so a restarted countdown can be told from
    // an untouched one.
    stf32(guest_data::GameClock, 9.0f);
    put_floats(kSelf + 1184, {3.0f, 4.0f, 5.0f});   // absent, present, set-off
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "SlotA");
    fake(guest_addr::Object_ClearModelSlotB, "SlotB");
    fake(guest_addr::Object_UpdateMotionRecordLoad, "Scale");
    fake(guest_addr::TimedObject_MoveAndCarry, "Move");
    mask = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // Nonzero means still running. Tests that need the phase to end switch this to 0.
    tick = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    on = &fake(guest_addr::Object_IsInLinkList, "OnIt").pops(4).returns(0);
  }
  // Seeds the timer with {0.5, 1.0}; finding that pair afterwards proves that no phase change
  // restarted it. The call log is cleared so that call(0) belongs to this frame, and the expected
  // 0 is the number of stack bytes popped.
  void run(uint32_t phase, float fade) {
    st32(kSelf + 1200, phase);
    stf32(kSelf + 1196, fade);
    put_floats(kSelf + 1176, {0.5f, 1.0f});
    clear_calls();
    EXPECT_EQ(call_this(CycleTimedObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  std::vector<float> timer() { return floats_at(kSelf + 1176, 2); }
  FakeGuestFunction *mask, *tick, *on;
};

TEST_F(CycleTimedTest, PresentFadesUpAndKeepsRunningWhileTheTimerRuns) {
  // Starts with every bit set, so a cleared bit shows and the untouched ones are proved kept.
  st8(kItem + 100, 0xFF);
  run(0, 0.5f);
  EXPECT_EQ(ldf32(kSelf + 1196), 0.75f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "SlotA", "SlotB", "Scale", "Move", "Mask", "Tick"}));
  EXPECT_EQ(mask->call(0).ecx, kScene);
  EXPECT_EQ(mask->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask->call(0).args[1], 3u);
  EXPECT_EQ(tick->call(0).ecx, kSelf + 1176);
  EXPECT_EQ(ld32(kSelf + 1200), 0u);
  EXPECT_EQ(ld8(kItem + 100), 0xFFu & ~0x04u);  // bit 2 cleared, bit 1 set (fade below one)
  // Three scale factors followed by the item's fade.
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.75f}));
  // Reaching one clamps and clears bit 1.
  run(0, 0.9f);
  // 0.9 plus the 0.25 step passes one. The bits are compared because the set-off check needs
  // exactly this pattern.
  EXPECT_EQ(ld32(kSelf + 1196), 0x3F800000u);
  EXPECT_EQ(ld8(kItem + 100) & 0x06, 0);
}

TEST_F(CycleTimedTest, PresentPhaseEndsAbsentOrSetOff) {
  // phase and timer are the expected results. A timer of {3, 9} means the absent time was loaded,
  // {5, 9} the set-off time, and {0.5, 1} that nothing was restarted.
  struct Case { float fade, present; uint8_t options; uint8_t on_it; uint32_t phase; std::vector<float> timer; };
  const Case cases[] = {
      {1.0f, 4.0f, 0, 1, 2, {3.0f, 9.0f}},   // present time over: absent
      {1.0f, 0.0f, 0, 1, 0, {0.5f, 1.0f}},   // present until set off, option clear
      {1.0f, 4.0f, 1, 1, 1, {5.0f, 9.0f}},   // both true: set off wins
      {1.0f, 0.0f, 1, 1, 1, {5.0f, 9.0f}},
      {1.0f, 0.0f, 1, 0, 0, {0.5f, 1.0f}},   // character not on it
      {0.5f, 0.0f, 1, 1, 0, {0.5f, 1.0f}},   // fade 0.75 after the step: not exactly one
      {0.5f, 4.0f, 1, 1, 2, {3.0f, 9.0f}},
  };
  // The countdown is over in every row, so only the present time, option, character and fade
  // decide the outcome.
  tick->returns(0);
  for (const Case& k : cases) {
    stf32(kSelf + 1188, k.present);
    st8(kSelf + 1204, k.options);
    on->returns(k.on_it);
    on->clear();
    run(0, k.fade);
    EXPECT_EQ(ld32(kSelf + 1200), k.phase) << k.fade << " " << k.present << " " << int(k.options);
    EXPECT_EQ(timer(), k.timer);
    // The option bit alone decides whether the character is looked up; the rows with too low a
    // fade still make the call.
    EXPECT_EQ(on->count(), k.options ? 1u : 0u);
    if (k.options) {
      EXPECT_EQ(on->call(0).ecx, kSelf);
      EXPECT_EQ(on->call(0).args[0], kCharacter);
    }
  }
}

TEST_F(CycleTimedTest, SetOffHidesTheItemThenGoesAbsent) {
  st8(kScene + 16, 0xFF);
  st8(kItem + 100, 0);
  run(1, 0.5f);  // timer running
  EXPECT_EQ(ldf32(kSelf + 1196), 0.5f);  // fade not advanced
  EXPECT_EQ(ld32(kSelf + 1200), 1u);
  // 0x04 comes from the set-off phase and 0x02 from the closing block, as the fade is below one.
  EXPECT_EQ(ld8(kItem + 100), 0x06u);
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.5f}));  // the end sets 1.0
  EXPECT_EQ(ld8(kScene + 16), 0xFFu);
  tick->returns(0);
  run(1, 1.0f);
  EXPECT_EQ(ld32(kSelf + 1200), 2u);
  EXPECT_EQ(timer(), (std::vector<float>{3.0f, 9.0f}));
  // Only bit 0 of the scene flags goes, and only once the timer has ended.
  EXPECT_EQ(ld8(kScene + 16), 0xFEu);
  // With the fade at one the closing block leaves the scale alone, so the phase's own 10.0
  // survives.
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{10.0f, 10.0f, 10.0f, 1.0f}));
  EXPECT_EQ(ld8(kItem + 100), 0x04u);  // fade one: bit 1 cleared
}

TEST_F(CycleTimedTest, AbsentFadesDownAndComesBack) {
  st8(kScene + 16, 0);
  st8(kScene + 126, 1);
  run(2, 0.6f);
  // 0.6 less 0.25. Neither 0.6 nor 0.35 is exact in binary, hence the tolerant comparison.
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1196), 0.35f);
  EXPECT_EQ(mask->call(0).args[1], 0u);
  EXPECT_EQ(floats_at(kItem + 76, 3), (std::vector<float>{10.0f, 10.0f, 10.0f}));
  EXPECT_EQ(ld32(kSelf + 1200), 2u);
  tick->returns(0);
  run(2, 0.2f);
  EXPECT_EQ(ld32(kSelf + 1196), 0u);  // clamped to zero
  EXPECT_EQ(ld32(kSelf + 1200), 0u);
  EXPECT_EQ(timer(), (std::vector<float>{4.0f, 9.0f}));
  EXPECT_EQ(ld8(kScene + 16), 1u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // The phase is already present when the closing block runs, so the scale is back to one in the
  // frame where the fade reaches zero.
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
  // Without an absent time the platform never comes back.
  stf32(kSelf + 1184, 0.0f);
  // The tick fake still reports the end, so the zero absent time is what holds the phase.
  run(2, 0.2f);
  EXPECT_EQ(ld32(kSelf + 1200), 2u);
}

TEST_F(CycleTimedTest, OtherPhasesOnlyRunTheEnd) {
  st16(kItem + 100, 0x0100);
  // 7 matches no phase: no mask is set, no timer is ticked and the fade stays put, but the item is
  // still updated from it.
  run(7, 0.25f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "SlotA", "SlotB", "Scale", "Move"}));
  EXPECT_EQ(ld16(kItem + 100), 0x0102u);
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.25f}));
}

TEST_F(CycleTimedTest, WithoutAModelItemNothingIsWrittenNearZero) {
  // An empty attachment entry makes the item lookup give 0.
  st32(kScene + 316, 0);
  guest_fill(0, 0, 0x200);
  run(1, 0.5f);
  run(0, 0.5f);
  // The cleared range covers the offsets 76 to 100 that writes through a null item would hit. Both
  // frames have a fade below one, so the closing block is covered too.
  for (uint32_t a = 0; a < 0x200; a += 4) EXPECT_EQ(ld32(a), 0u) << a;
}

}  // namespace cycle_timed_test
