/*
 * Runs the timed riser's step, setup, update and delete functions on simulated guest memory, with
 * fakes standing in for the engine calls and logging their order and arguments. The fixture lays
 * out one object, its scene and the game screen at fixed addresses. An update test writes a state,
 * a pending message and a height, runs one update, then checks the object's words, the screen's
 * countdown bytes and the call log. The state word holds 1 raised, 2 lowered, 8 stopped, 16
 * raising or 32 lowering, and the height at 1060 moves between the bottom at 1024 and the top at
 * 1028.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_screen_objects_1.h"

namespace timed_riser_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kScreen = 0x530000;
constexpr uint32_t kVtable = 0x540000;
// The sound list is embedded in the object, so its address is what the list calls must receive as
// their this pointer.
constexpr uint32_t kList = kObj + 1072;
// Two distinct ids let a test tell the sound started on the list when motion begins from the one
// played on arrival.
constexpr uint32_t kMoving = 0x77;
constexpr uint32_t kArrived = 0x88;

class TimedRiserTest : public GuestTest {
 protected:
  // With rates of 0.5 up and 0.25 down and a frame factor of 2, one update raises the height by 1
  // and lowers it by 0.5, within a range of 0 to 5. The expected heights below rest on these
  // numbers.
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kScreen);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 2.0f);
    st32(kObj + 4, kScene);
    st32(kObj + 1048, kMoving);
    st32(kObj + 1052, kArrived);
    stf32(kObj + 1024, 0.0f);
    stf32(kObj + 1028, 5.0f);
    stf32(kObj + 1032, 0.5f);
    stf32(kObj + 1036, 0.25f);
    stf32(kObj + 1040, 60.0f);
    // The time left on the screen's countdown. It stays above zero so that no countdown ends
    // unless a test clears it.
    stf32(kScreen + 568, 10.0f);
  }
  // Answering 1 makes the code stop the old sound first, so StopList shows up in the logs; a test
  // that returns 0 must not see it.
  FakeGuestFunction& active_ = fake(guest_addr::SoundList_IsAnyActive, "IsAnyActive").returns(1);
  FakeGuestFunction& stop_ = fake(guest_addr::Sound_StopList, "StopList");
  // The pops value is the number of argument bytes the callee removes from the stack, here two
  // words. Sound_StartAtObject has none because its caller cleans up.
  FakeGuestFunction& start_list_ =
      fake(guest_addr::Sound_StartOnListAtObject, "StartOnList").pops(8);
  FakeGuestFunction& start_ = fake(guest_addr::Sound_StartAtObject, "StartAtObject");
  FakeGuestFunction& arm_ = fake(guest_addr::ScreenObject_SetScaledFloat568B, "Arm").pops(4);
  FakeGuestFunction& select_ = fake(guest_addr::ScreenGroup_SelectElement, "Select").pops(4);
  FakeGuestFunction& place_ = fake(guest_addr::TimedRiserObject_PlaceAtOffset, "Place");

  // Runs one update from a given state, message and height. The log is cleared just before the
  // call, so it holds this update's calls alone, and the expected 0 says that no argument bytes
  // were popped.
  void update(uint32_t state, uint32_t message, float height) {
    st32(kObj + 956, state);
    st32(kObj + 1044, message);
    stf32(kObj + 1060, height);
    clear_calls();
    EXPECT_EQ(call_this(TimedRiserObject_Update, kObj), 0);
  }
};

TEST_F(TimedRiserTest, RampsStepByRateTimesFrameFactorAndClampAtTheEnd) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    GuestFn fn;
    float height, want;
    uint32_t al;
  } cases[] = {
      {TimedRiserObject_RaiseStep, 1.0f, 2.0f, 0},   // 1 + 0.5 * 2
      {TimedRiserObject_RaiseStep, 4.5f, 5.0f, 1},   // 5.5 clamps to 5
      {TimedRiserObject_RaiseStep, 4.0f, 5.0f, 1},   // exactly 5
      {TimedRiserObject_RaiseStep, 7.0f, 5.0f, 1},   // above the top snaps down
      {TimedRiserObject_LowerStep, 3.0f, 2.5f, 0},   // 3 - 0.25 * 2
      {TimedRiserObject_LowerStep, 0.25f, 0.0f, 1},  // -0.25 clamps to 0
      {TimedRiserObject_LowerStep, -1.0f, 0.0f, 1},  // below the bottom snaps up
  };
  for (const Case& k : cases) {
    stf32(kObj + 1060, k.height);
    // The low byte starts at 0 under a filled upper part, so an expected 1 in AL has to come from
    // the step itself.
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 1060), k.want) << k.height;
    EXPECT_EQ(c.al(), k.al) << k.height;
  }
  // A NaN compares false with both ends, so neither clamp may catch it: it stays in the height and
  // the step reports no arrival.
  for (GuestFn fn : {TimedRiserObject_RaiseStep, TimedRiserObject_LowerStep}) {
    stf32(kObj + 1060, nan);
    call_this(fn, kObj);
    EXPECT_TRUE(std::isnan(ldf32(kObj + 1060)));
    EXPECT_EQ(c.al(), 0u);
  }
  stf32(kObj + 1032, 0.0f);  // a zero rate never arrives
  stf32(kObj + 1060, 1.0f);
  call_this(TimedRiserObject_RaiseStep, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 1.0f);
}

// The step rate x frame factor stays on the x87 stack into the sum, and rounds with the x87's wide
// exponent. Worked out apart: from 0.74 by 1.37 x 0.501 the kept product gives 0x3FB6934B up and
// 0x3D5BAB28 down at 53 bits, where the rounded product gives 0x3FB6934A and 0x3D5BAB30; from 0 by
// 0x10AC6759 x 0x2E19D48F the product is a float denormal, 0x0019E63A through the 24-bit step at
// 0x007F against 0x0019E63B rounded once.
TEST_F(TimedRiserTest, StepKeepsItsProductForTheSum) {
  // Inputs and results are float bit patterns, since the cases differ in the last bits and a
  // decimal comparison would blur them. The control word sets the x87 precision for the step.
  const struct {
    uint16_t cw;
    uint32_t height, rate, factor, up, down;
  } cases[] = {
      {0x037F, 0x3F3D70A4, 0x3FAF5C29, 0x3F004189, 0x3FB6934B, 0x3D5BAB28},
      {0x007F, 0x3F3D70A4, 0x3FAF5C29, 0x3F004189, 0x3FB6934A, 0x3D5BAB30},
      {0x007F, 0, 0x10AC6759, 0x2E19D48F, 0x0019E63A, 0x8019E63A},
      {0x037F, 0, 0x10AC6759, 0x2E19D48F, 0x0019E63B, 0x8019E63B},
  };
  // The bottom is moved below zero because the last two cases lower from 0 to a tiny negative
  // number, which a bottom of 0 would clamp away.
  stf32(kObj + 1024, -1.0f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(guest_data::BaseOverFrameRate, k.factor);
    st32(kObj + 1032, k.rate);
    st32(kObj + 1036, k.rate);
    st32(kObj + 1060, k.height);
    call_this(TimedRiserObject_RaiseStep, kObj);
    EXPECT_EQ(ld32(kObj + 1060), k.up) << std::hex << k.cw << " " << k.height;
    // The raise has overwritten the height, so it is put back before the same product is tried
    // downwards.
    st32(kObj + 1060, k.height);
    call_this(TimedRiserObject_LowerStep, kObj);
    EXPECT_EQ(ld32(kObj + 1060), k.down) << std::hex << k.cw << " " << k.height;
  }
}

TEST_F(TimedRiserTest, SetupReadsNonZeroWordsAndPlacesTheObject) {
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  fake(guest_addr::Object_SaveModelTransform, "SaveModelTransform");
  fake(guest_addr::GameObject_SnapshotTransform, "SnapshotTransform");
  auto& slot = fake(0x600000, "Slot37").pops(8);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "AttachModel").pops(20);
  put_vtable(kVtable, {});
  // Slot 37 of the table lies at byte 37 * 4 = 148. Setup reaches this function through the
  // object's own table, so the object needs a vtable pointer here.
  st32(kVtable + 148, 0x600000);
  st32(kObj, kVtable);
  st32(kObj + 16, kNode);
  // A preset that setup must replace: 1020 is expected to end as the 10.0 from the node. In the
  // same check 1036 goes from 0.25 to 0.5, while 1040 keeps its 60.0.
  stf32(kObj + 1020, 5.0f);
  put_words(kNode + 36,
            {0x4321, 0, 0, 0, 0x41200000u, 0, 0x3F000000u, 0});  // +52 = 10.0, +60 = 0.5
  EXPECT_EQ(call_this(TimedRiserObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The whole sequence is compared, so an extra, missing or reordered call fails. Placing the
  // object comes last.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"SetGroupMask", "SaveModelTransform", "SnapshotTransform",
                                      "Slot37", "AttachModel", "Place"}));
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(slot.call(0).args[0], 0u);
  EXPECT_EQ(slot.call(0).args[1], 0u);
  EXPECT_EQ(attach.call(0).ecx, kObj);
  EXPECT_EQ(attach.call(0).args[0], 0x02000062u);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(ld32(kObj + 952), 0x4321u);
  EXPECT_EQ(floats_at(kObj + 1020, 6), (std::vector<float>{10.0f, 0.0f, 10.0f, 0.5f, 0.5f, 60.0f}));
  EXPECT_EQ(place_.call(0).ecx, kObj);

  // Without a scene object setup gives up with -1 before it makes a single call.
  st32(kObj + 4, 0);
  clear_calls();
  call_this(TimedRiserObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TimedRiserTest, MessageEightStartsTheRaiseInTheSameUpdate) {
  // Lowered, stopped and lowering all accept the message. From 0 the height is already 1.0 after
  // this update, which shows that the new state is acted on at once and not one update later.
  for (uint32_t state : {2u, 8u, 32u}) {
    update(state, 8, 0.0f);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(),
              (std::vector<std::string>{"IsAnyActive", "StopList", "StartOnList", "Place"}));
    EXPECT_EQ(start_list_.calls().back().ecx, kList);
    EXPECT_EQ(start_list_.calls().back().args[0], kMoving);
    EXPECT_EQ(start_list_.calls().back().args[1], kScene);
    EXPECT_EQ(ld32(kObj + 956), 16u);
    EXPECT_EQ(ldf32(kObj + 1060), 1.0f);
    // The message is consumed, so the next update does not start the raise again.
    EXPECT_EQ(ld32(kObj + 1044), 0u);
  }
  // Raised or raising: the message starts nothing; a raise under way just goes on.
  update(1, 8, 5.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Place"}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  // The raise goes on from 2 to 2 + 0.5 * 2 = 3 with no sound restarted.
  update(16, 8, 2.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Place"}));
  EXPECT_EQ(ld32(kObj + 956), 16u);
  EXPECT_EQ(ldf32(kObj + 1060), 3.0f);
}

TEST_F(TimedRiserTest, ReachingTheTopPlaysTheArrivalSound) {
  // No moving sound is active, so only the query is logged and StopList is skipped. The step from
  // 4.5 reaches 5.5, clamps to 5 and turns state 16 into 1.
  active_.returns(0);
  update(16, 0, 4.5f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsAnyActive", "StartAtObject", "Place"}));
  EXPECT_EQ(start_.call(0).args[0], kArrived);
  EXPECT_EQ(start_.call(0).args[1], kScene);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ldf32(kObj + 1060), 5.0f);
}

TEST_F(TimedRiserTest, MessageSixteenStartsTheCountdownWithoutMoving) {
  update(2, 16, 0.0f);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Arm", "Select", "Place"}));
  EXPECT_EQ(arm_.call(0).ecx, kScreen);
  // The float argument travels as a raw stack word, hence the comparison of bits. It is the
  // duration from 1040.
  EXPECT_EQ(arm_.call(0).args[0], bits(60.0f));
  EXPECT_EQ(select_.call(0).ecx, kScreen);
  EXPECT_EQ(select_.call(0).args[0], 5u);
  // The object's own byte at 1080 records that it has a countdown running; the screen bytes at 582
  // and 586 are set along with it.
  EXPECT_EQ(ld8(kObj + 1080), 1u);
  EXPECT_EQ(ld8(kScreen + 582), 1u);
  EXPECT_EQ(ld8(kScreen + 586), 1u);
  // The countdown runs beside the motion state, so the object stays lowered.
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // The countdown ends while lowered: nothing moves and the running byte stays.
  stf32(kScreen + 568, 0.0f);
  update(2, 0, 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Place"}));
  EXPECT_EQ(ld8(kObj + 1080), 1u);
}

TEST_F(TimedRiserTest, CountdownEndLowersARaisedObject) {
  st8(kObj + 1080, 1);
  st8(kScreen + 586, 1);
  st8(kScreen + 582, 1);
  update(1, 0, 5.0f);
  EXPECT_EQ(ld32(kObj + 956), 1u);  // the countdown still runs
  // Negative zero equals zero as a float although its word is 0x80000000, so the end of the
  // countdown must be found with a float comparison, not a test for a zero word.
  stf32(kScreen + 568, -0.0f);
  update(1, 0, 5.0f);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"IsAnyActive", "StopList", "StartOnList", "Place"}));
  EXPECT_EQ(start_list_.call(0).args[0], kMoving);
  EXPECT_EQ(ld8(kObj + 1080), 0u);
  EXPECT_EQ(ld8(kScreen + 586), 0u);
  // Of the two screen bytes only 586 is cleared when the countdown runs out; 582 stays set, unlike
  // after a stop or a delete.
  EXPECT_EQ(ld8(kScreen + 582), 1u);
  EXPECT_EQ(ld32(kObj + 956), 32u);
  EXPECT_EQ(ldf32(kObj + 1060), 4.5f);  // 5 - 0.25 * 2 in the same update
  // 0.25 - 0.25 * 2 = -0.25 clamps to 0, so state 32 ends in 2 and the arrival sound is asked for
  // again.
  update(32, 0, 0.25f);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ldf32(kObj + 1060), 0.0f);
  EXPECT_EQ(start_.calls().back().args[0], kArrived);
}

TEST_F(TimedRiserTest, AnOtherMessageStopsTheObjectAndKeepsTheMessage) {
  st8(kScreen + 586, 1);
  st8(kScreen + 582, 1);
  // Any interrupted motion would do; here a raise at 2.0 is halted. The update leaves with -1
  // before placing the object, keeps the height and the message, and clears both screen bytes.
  update(16, 5, 2.0f);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(ld32(kObj + 1044), 5u);
  EXPECT_EQ(ld8(kScreen + 586), 0u);
  EXPECT_EQ(ld8(kScreen + 582), 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 2.0f);
}

TEST_F(TimedRiserTest, DeleteStopsTheSoundsAndHidesARunningCountdown) {
  // Both values are needed: the screen's bytes may be cleared only when this object's countdown is
  // running.
  for (bool running : {false, true}) {
    auto& list_stop = fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4);
    auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
    // Rebuilds the object for the helper. The vtable word is zeroed so that finding the riser's
    // table later proves that the destructor stored it.
    auto place = [&] {
      st32(kObj, 0);
      st8(kObj + 1080, running ? 1 : 0);
      st8(kScreen + 586, 1);
      st8(kScreen + 582, 1);
      return kObj;
    };
    expect_deleting_dtor(
        TimedRiserObject_Delete, guest_addr::MemFree, place, [&](uint32_t self, uint32_t) {
          EXPECT_EQ(ld32(self), guest_data::TimedRiserObject_vtable);
          EXPECT_EQ(ld8(kScreen + 586), running ? 0u : 1u);
          EXPECT_EQ(ld8(kScreen + 582), running ? 0u : 1u);
          std::vector<std::string> log = call_log();
          // Only the first four entries are compared, and the size is asserted first so that the
          // iterators stay inside the log.
          ASSERT_GE(log.size(), 4u);
          EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
                    (std::vector<std::string>{"IsAnyActive", "StopList", "SoundList_Stop",
                                              "GameObject_Destruct"}));
          EXPECT_EQ(list_stop.calls().back().ecx, kList);
          EXPECT_EQ(list_stop.calls().back().args[0], 0u);
          EXPECT_EQ(base.calls().back().ecx, self);
        });
  }
}

}  // namespace timed_riser_test
