/*
 * Checks the extender's setup, its update in each phase and the approach that starts a cycle, with
 * engine calls replaced by fakes and guest memory laid out at fixed addresses. The tests set the
 * phase and extension directly, so each stage is entered without playing the earlier ones. Results
 * are read from the object's fields and from the call log, whose order matters: a contact must be
 * reported before the character is told, and placement comes last. The approach tests cover the
 * edge of the trigger radius, including how it depends on FPU precision.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace extender_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVtable = 0x540000;
constexpr uint32_t kCredited = 0x550000;
constexpr uint32_t kPos = 0x560000;
constexpr uint32_t kStrikeSlot = 0x600000;
constexpr uint32_t kCharSlot = 0x610000;

class ExtenderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 12.5f);
    st32(kObj, kVtable);
    put_vtable(kVtable, {});
    // Byte 128 is slot 32 of the object's vtable, and byte 484 below is slot 121 of the
    // character's.
    st32(kVtable + 128, kStrikeSlot);
    st32(kChar, kCharVtable);
    put_vtable(kCharVtable, {});
    st32(kCharVtable + 484, kCharSlot);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kObj + 4, kScene);
    // From +1020 on: the extend step, the retract step, the full extension, the hold time, the
    // pause time and the trigger radius.
    put_floats(kObj + 1020, {1.5f, 0.5f, 9.0f, 0.2f, 1.0f, 1.5f});
  }
  FakeGuestFunction& place_ = fake(guest_addr::PlaceAlongLocalY, "Place").pops(4);
  FakeGuestFunction& sound_ = fake(guest_addr::Sound_StartAtObject, "Sound");
  FakeGuestFunction& touch_ = fake(guest_addr::Object_TouchesActiveCharacter, "Broadcast")
                                  .does([](GuestContext& g, const FakeCall& call) {
                                    // The record is prepared before the broadcast.
                                    EXPECT_EQ(ld32(call.args[1] + 56), 0xFFFFFFFFu);
                                    // Both words are checked inside the fake because the record is
                                    // a local of the update and no longer exists once that
                                    // returns.
                                    EXPECT_EQ(ld32(call.args[1] + 68), 0u);
                                    // No contact unless a test gives this fake another answer.
                                    g.set_al(0);
                                  });
  FakeGuestFunction& strike_ = fake(kStrikeSlot, "StrikeWord").returns(0x5151);
  // Takes six 4-byte arguments off the stack, matching the six that the update passes.
  FakeGuestFunction& tell_ = fake(kCharSlot, "Character").pops(24);

  // Takes the place of any earlier timer fake, so a test can switch from running to run out
  // between two updates.
  FakeGuestFunction& timer(bool run_out) {
    return fake(guest_addr::CountdownTimer_Update, "Timer")
        .does([run_out](GuestContext& g, const FakeCall&) { g.set_al(run_out ? 1 : 0); });
  }
  // Forces the phase and extension, runs one update and leaves only that update's calls in the
  // log. In every phase the update has to return 2 and finish by placing the object with the
  // extension it has just stored, compared here as a raw word.
  void update(uint32_t phase, float extension) {
    st32(kObj + 1044, phase);
    stf32(kObj + 1048, extension);
    clear_calls();
    EXPECT_EQ(call_this(ExtenderObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(place_.calls().back().ecx, kObj);
    EXPECT_EQ(place_.calls().back().args[0], ld32(kObj + 1048));
  }
};

TEST_F(ExtenderTest, SetupStoresANegativeFullExtensionPositiveAndMarksIt) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  for (float full : {-4.0f, 4.0f}) {
    // Setup looks at the sign only after loading, so the fake puts the value in place just as the
    // loader would.
    fake(guest_addr::ExtenderObject_LoadParameters, "Load")
        .does([full](GuestContext&, const FakeCall&) { stf32(kObj + 1028, full); });
    st32(kObj + 956, 0);
    // A phase other than waiting, to show that setup resets it.
    st32(kObj + 1044, 3);
    clear_calls();
    EXPECT_EQ(call_this(ExtenderObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "Attach", "SetGroupMask", "Load"}));
    EXPECT_EQ(ldf32(kObj + 1028), 4.0f);
    // The mark is written only for a negative value; otherwise the zero stored above remains.
    EXPECT_EQ(ld32(kObj + 956), full < 0 ? 1u : 0u);
    EXPECT_EQ(ld32(kObj + 1044), 0u);
  }
  EXPECT_EQ(attach.call(0).args[0], 0x020000DDu);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  // Without a scene object, setup fails before making any call.
  st32(kObj + 4, 0);
  clear_calls();
  call_this(ExtenderObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ExtenderTest, ExtendingStepsBroadcastsAndHoldsAtFullExtension) {
  // 3.0 + 1.5 = 4.5 is short of 9, so the phase stays and no sound is started.
  update(1, 3.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Broadcast", "Place"}));
  EXPECT_EQ(ldf32(kObj + 1048), 4.5f);
  EXPECT_EQ(ld32(kObj + 1044), 1u);
  EXPECT_EQ(touch_.call(0).args[0], kScene);
  update(1, 8.0f);  // 9.5 clamps to 9 and the hold starts; the broadcast still runs
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "Broadcast", "Place"}));
  EXPECT_EQ(ldf32(kObj + 1048), 9.0f);
  EXPECT_EQ(ld32(kObj + 1044), 2u);
  // The timer gets the hold time and the current game clock as its starting point.
  EXPECT_EQ(floats_at(kObj + 1052, 2), (std::vector<float>{0.2f, 12.5f}));
  EXPECT_EQ(sound_.call(0).args[0], 0x1AF00169u);
  EXPECT_EQ(sound_.call(0).args[1], kScene);
}

TEST_F(ExtenderTest, AReportedContactIsPassedToTheActiveCharacter) {
  // Replaces the default answer, and with it the checks on the record.
  touch_.does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  update(1, 0.0f);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Broadcast", "StrikeWord", "Character", "Place"}));
  EXPECT_EQ(strike_.call(0).ecx, kObj);
  const FakeCall& told = tell_.call(0);
  EXPECT_EQ(told.ecx, kChar);
  EXPECT_EQ(told.args[0], 32u);
  EXPECT_EQ(told.args[1], 1u);
  EXPECT_EQ(told.args[2], 1u);
  // The character receives the very record that the contact test was given, not a second one.
  EXPECT_EQ(told.args[3], touch_.call(0).args[1]);
  EXPECT_EQ(told.args[4], 0x5151u);
  EXPECT_EQ(told.args[5], 1u);
}

TEST_F(ExtenderTest, TheEndOfTheHoldCreditsTheTriggeringObject) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kCredited);
  // While the hold runs, the stored ID must stay and no search may be made.
  timer(false);
  st32(kObj + 1060, 0x77);
  update(2, 9.0f);
  EXPECT_EQ(ld32(kObj + 1044), 2u);
  EXPECT_TRUE(find.calls().empty());
  timer(true);
  // Starts at 4, so that 5 shows an increment and not a plain store.
  st32(kCredited + 1036, 4);
  // The helper puts the phase back to holding on each call, which lets the end of the hold be
  // played again below.
  update(2, 9.0f);
  EXPECT_EQ(ld32(kObj + 1044), 3u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x77u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kCredited + 1036), 5u);
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  // The object is gone: nothing credited, the ID still cleared.
  find.returns(0);
  st32(kObj + 1060, 0x78);
  update(2, 9.0f);
  EXPECT_EQ(ld32(kCredited + 1036), 5u);
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  // No triggering object: no search.
  update(2, 9.0f);
  // The update before has cleared the ID, so the search is skipped.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Place"}));
}

TEST_F(ExtenderTest, RetractingReachesZeroAndStartsThePause) {
  update(3, 1.0f);
  EXPECT_EQ(ldf32(kObj + 1048), 0.5f);
  EXPECT_EQ(ld32(kObj + 1044), 3u);
  // 0.25 - 0.5 falls below zero: the extension is set to exactly 0 and the pause starts in the
  // same update.
  update(3, 0.25f);
  EXPECT_EQ(ldf32(kObj + 1048), 0.0f);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  // Hold and pause share one timer; this time it is loaded with the pause time of 1.0.
  EXPECT_EQ(floats_at(kObj + 1052, 2), (std::vector<float>{1.0f, 12.5f}));
  // The update leaves the timer alone while waiting; the approach is what checks whether the pause
  // is over.
  update(0, 0.0f);  // waiting: only the placement
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Place"}));
  // An unknown phase matches no branch, so the object is placed with its extension unchanged.
  update(7, 2.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Place"}));
}

TEST_F(ExtenderTest, ApproachTriggersStrictlyInsideTheRadiusAfterThePause) {
  put_floats(kScene + 200, {10.0f, 0.0f, 20.0f, 1.0f});
  struct Case {
    uint32_t phase;
    bool run_out;
    float x, y, z;
    bool trigger;
  } cases[] = {
      {0, true, 11.0f, 50.0f, 20.5f, true},   // 1.25 < 2.25; the height does not count
      {0, true, 11.5f, 0.0f, 20.0f, false},   // exactly on the radius
      {0, true, 8.0f, 0.0f, 20.0f, false},    // outside
      {0, false, 10.0f, 0.0f, 20.0f, false},  // still pausing
      {1, true, 10.0f, 0.0f, 20.0f, false},   // busy
      {2, true, 10.0f, 0.0f, 20.0f, false},  {3, true, 10.0f, 0.0f, 20.0f, false},
  };
  for (const Case& k : cases) {
    auto& t = timer(k.run_out);
    put_floats(kPos, {k.x, k.y, k.z, 1.0f});
    st32(kObj + 1044, k.phase);
    // An older ID, which must survive every approach that does not trigger.
    st32(kObj + 1060, 0x11);
    // The two arguments are removed on every path, including when the extender is busy.
    EXPECT_EQ(call_this(ExtenderObject_Approach, kObj, kPos, 0x99u), 8);
    EXPECT_EQ(ld32(kObj + 1044), k.trigger ? 1u : k.phase) << k.x;
    EXPECT_EQ(ld32(kObj + 1060), k.trigger ? 0x99u : 0x11u) << k.x;
    // The timer is consulted only while waiting. Registering the fake anew for each case starts
    // its call list afresh, which this count relies on.
    EXPECT_EQ(t.calls().size(), k.phase == 0 ? 1u : 0u);
    if (k.phase == 0) {
      EXPECT_EQ(t.call(0).ecx, kObj + 1052);
    }
  }
}

// The squared distance is compared unrounded with the squared radius 1: the offsets (0.28, 0.96)
// (floats) are just inside at 53 bits (it extends) and exactly on the radius at 24 bits (it does
// not). Worked out with exact fractions.
TEST_F(ExtenderTest, ApproachSeesTheUnroundedDistance) {
  // In decimals 0.28 and 0.96 square to 0.0784 and 0.9216, exactly 1 together. As floats they are
  // slightly off, so precision decides the outcome.
  put_floats(kScene + 200, {0.28f, 0.0f, 0.96f, 1.0f});
  // The square of 1 is exact at both precisions, so only the distance side can differ.
  stf32(kObj + 1040, 1.0f);
  struct Case {
    uint16_t cw;
    uint32_t phase;
  } cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    timer(true);
    // At the origin the subtractions return the scene coordinates unchanged and add no rounding of
    // their own.
    put_floats(kPos, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(kObj + 1044, 0);
    EXPECT_EQ(call_this(ExtenderObject_Approach, kObj, kPos, 0x99u), 8);
    EXPECT_EQ(ld32(kObj + 1044), k.phase) << k.cw;
  }
}

}  // namespace extender_test
