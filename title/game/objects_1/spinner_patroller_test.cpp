/*
 * Checks two kinds of object, a spinner that cycles through timed modes with a looping sound, and
 * a patroller that moves its scene object along a path by means of a follower. A shared fixture
 * lays out the object, its scene object, its placement node and a follower whose item and asset
 * give the path's point count. Two derived fixtures add the sound fakes and the path fakes. The
 * tests set fields by raw offset, run one method and then compare fields, recorded arguments and
 * the order of the calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace spinner_patroller_test {

constexpr uint32_t kObj = 0x530000, kScene = 0x532000, kNode = 0x533000;
constexpr uint32_t kF = 0x534000, kFVtable = 0x535000, kDelete = 0x560000;
constexpr uint32_t kItem = 0x536000, kAsset = 0x537000;

class SpinnerPatrollerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    stf32(guest_data::GameClock, 6.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    put_vtable(kFVtable, {kDelete});
    st32(kF, kFVtable);
    st32(kF + 4, kItem);
    st32(kItem + 8, kAsset);
    // The follower reaches this count through its item and asset. With 6 points the last index is
    // 5, the start point expected below for backward travel.
    st32(kAsset + 72, 6);
  }
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
};

TEST_F(SpinnerPatrollerTest, SetModeStartsThePhaseTimers) {
  // These are the durations the modes draw on: mode 1 loads 3 into the timer at +1020, mode 2
  // loads 4, and the timer at +1028 gets 5.
  put_floats(kObj + 1048, {3.0f, 4.0f, 5.0f});
  guest_fill32(kObj + 1020, 0xA5A5A5A5u, 4);
  // Both bytes start at 1 so that the clearing done by the mode change can be seen.
  st8(kObj + 1068, 1);
  st8(kObj + 1076, 1);
  EXPECT_EQ(call_this(CycleSpinner_SetMode, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + 1036), 1u);
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{3.0f, 6.0f}));
  EXPECT_EQ(floats_at(kObj + 1028, 2), (std::vector<float>{5.0f, 6.0f}));
  EXPECT_EQ(ld8(kObj + 1068), 0u);
  EXPECT_EQ(ld8(kObj + 1076), 0u);
  call_this(CycleSpinner_SetMode, kObj, 2u);
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{4.0f, 6.0f}));
  EXPECT_EQ(ldf32(kObj + 1028), 5.0f);
  // The clock moves on so that a restarted timer would be stamped 9. Mode 3 is stored but leaves
  // the timer at +1020 as it was, still 4 and 6.
  stf32(guest_data::GameClock, 9.0f);
  call_this(CycleSpinner_SetMode, kObj, 3u);
  EXPECT_EQ(ld32(kObj + 1036), 3u);
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{4.0f, 6.0f}));
}

TEST_F(SpinnerPatrollerTest, ActivateMarksAndStarts) {
  put_floats(kObj + 1048, {3.0f, 4.0f, 5.0f});
  st32(kObj + 1060, 0x1F);
  st32(kObj + 1064, 1);
  EXPECT_EQ(call_this(CycleSpinner_Activate, kObj, 2u, 0u), 8);
  // Activation sets bit 0x4000 here and clears bit 0x4 of the word at +1060, so 0x1F becomes 0x1B;
  // the neighbouring bits stay.
  EXPECT_EQ(ld32(kObj + 1064), 0x4001u);
  EXPECT_EQ(ld32(kObj + 1060), 0x1Bu);
  EXPECT_EQ(ld32(kObj + 1036), 2u);
  EXPECT_EQ(ldf32(kObj + 1020), 4.0f);
  fake(guest_addr::GetBitStream, "Stream").returns(0x53C000);
  auto& bitsf = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  // Dropping the earlier calls leaves just those of the serialiser in the log compared below.
  clear_calls();
  EXPECT_EQ(call_this(CycleSpinner_SerializeState, kObj), 0);
  // The mask is the same bit that activation set, passed along with the address of the word that
  // holds it.
  EXPECT_EQ(bitsf.calls()[0].args[0], 0x4000u);
  EXPECT_EQ(bitsf.calls()[0].args[1], kObj + 1064);
  // The serialise call runs on the stream the getter answered, after it.
  EXPECT_EQ(bitsf.calls()[0].ecx, 0x53C000u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stream", "Bits"}));
}

class SpinnerSoundTest : public SpinnerPatrollerTest {
 protected:
  void SetUp() override {
    SpinnerPatrollerTest::SetUp();
    // UpdateSound needs a non-zero queue and a clear bit 0x10 in the word at +1060, so this set-up
    // lets the sound run; the last sound test takes each condition away in turn.
    st32(guest_data::SoundQueueObject, 0x5000);
    st32(kObj + 1060, 0);
    st32(kObj + 1080, 0x1AF00600u);
    // This is the level that corresponds to a sound value of 100; the level at +1040 is scaled
    // against it.
    stf32(kObj + 1044, 4.0f);
    stop_ = &fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    active_ = &fake(guest_addr::SoundList_IsIdActive, "Active").pops(4).returns(0);
    // The position-like vector is copied while the call runs, so the check does not depend on its
    // storage lasting any longer.
    start_ = &fake(guest_addr::SoundQueue_StartOnList2, "Start").pops(28).does(
        [this](GuestContext&, const FakeCall& k) { zero_ = floats_at(k.args[2], 4); });
    send_ = &fake(guest_addr::SoundList_SendCmd30, "Send").pops(8);
    value_ = &fake(guest_addr::SoundList_SetValueAll, "Value").pops(4);
  }
  FakeGuestFunction *stop_, *active_, *start_, *send_, *value_;
  std::vector<float> zero_;
};

TEST_F(SpinnerSoundTest, RestartsAStoppedLoopAndSetsTheValue) {
  stf32(kObj + 1040, 1.0f);
  // With byte +1077 clear, the method asks whether the loop is active. The answer is no, so it
  // stops the list and starts the sound again before updating it.
  st8(kObj + 1077, 0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(CycleSpinner_UpdateSound, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Active", "Stop", "Start", "Send", "Value"}));
  EXPECT_EQ(active_->calls()[0].args[0], 0x1AF00600u);
  EXPECT_EQ(stop_->calls()[0].args[0], 1u);
  const FakeCall& s = start_->calls()[0];
  EXPECT_EQ(s.ecx, kObj + 1084);
  EXPECT_EQ(s.args[0], 0x1AF00600u);
  EXPECT_EQ(s.args[1], kScene + 200);
  EXPECT_EQ(zero_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(s.args[3], 0u);
  EXPECT_EQ(s.args[4], 0u);
  EXPECT_EQ(s.args[5], 100u);
  EXPECT_EQ(s.args[6], 0u);
  EXPECT_EQ(send_->calls()[0].args[0], kScene + 200);
  EXPECT_EQ(value_->calls()[0].args[0], 25u);  // 1 x (100 / 4)
}

TEST_F(SpinnerSoundTest, HeldOrPlayingLoopIsOnlyUpdated) {
  stf32(kObj + 1040, 2.0f);
  // A set byte +1077 skips the question altogether, so the log has no Active entry even though the
  // fake would answer no.
  st8(kObj + 1077, 1);
  size_t mark = call_log().size();
  call_this(CycleSpinner_UpdateSound, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Send", "Value"}));
  // The level 2 out of 4 scales to 2 x (100 / 4) = 50.
  EXPECT_EQ(value_->calls()[0].args[0], 50u);
  st8(kObj + 1077, 0);
  // Now the question is asked, but an active loop needs no restart.
  active_->returns(1);
  mark = call_log().size();
  call_this(CycleSpinner_UpdateSound, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Active", "Send", "Value"}));
}

TEST_F(SpinnerSoundTest, ZeroLevelStopsNegativeLevelGivesZero) {
  stf32(kObj + 1040, 0.0f);
  st8(kObj + 1077, 1);
  size_t mark = call_log().size();
  call_this(CycleSpinner_UpdateSound, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Stop"}));
  EXPECT_EQ(stop_->calls()[0].args[0], 1u);
  // Stopping also clears the byte, so a later non-zero level asks about the loop again.
  EXPECT_EQ(ld8(kObj + 1077), 0u);
  // A negative level is not treated as silence: the loop goes on, the scaled -25 is held at 0, and
  // byte +1077 stays set.
  stf32(kObj + 1040, -1.0f);
  st8(kObj + 1077, 1);
  call_this(CycleSpinner_UpdateSound, kObj);
  EXPECT_EQ(value_->calls().back().args[0], 0u);
  EXPECT_EQ(ld8(kObj + 1077), 1u);
  // No sound flag or no queue: the list is never touched.
  st32(kObj + 1060, 0x10);
  mark = call_log().size();
  call_this(CycleSpinner_UpdateSound, kObj);
  st32(kObj + 1060, 0);
  st32(guest_data::SoundQueueObject, 0);
  // A zero level would stop the list if a queue existed, so the empty log shows that the missing
  // queue is decisive.
  stf32(kObj + 1040, 0.0f);
  call_this(CycleSpinner_UpdateSound, kObj);
  EXPECT_TRUE(since(mark).empty());
}

class PatrollerTest : public SpinnerPatrollerTest {
 protected:
  void SetUp() override {
    SpinnerPatrollerTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kF);
    fake(guest_addr::PathFollowerTimed_Construct, "Ctor");
    // A result of 1 means that the path was accepted; a test below changes it to 0 to make the
    // set-up fail.
    init_ = &fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
    set_ = &fake(guest_addr::PathFollower_SetPoint, "Set").pops(4);
    pos_ = &fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
    st16(kF + 56, 0);
    // Byte +59 is the follower's direction, 1 for forwards and 255, which is -1 as a signed byte,
    // for backwards.
    st8(kF + 59, 1);
  }
  FakeGuestFunction *alloc_, *init_, *set_, *pos_;
};

TEST_F(PatrollerTest, EnsureStartsInTheSavedDirection) {
  st32(kObj + 1028, 0);
  // The saved direction is backwards while the new follower runs forwards, so it has to be placed
  // at the last point and reversed.
  st8(kObj + 1032, 255);
  EXPECT_EQ(call_this(PathPatroller_EnsurePathFollower, kObj, 0x0B000002u, 4u), 8);
  EXPECT_EQ(c.g_eax, kF);
  EXPECT_EQ(init_->calls()[0].args[0], 0x0B000002u);
  EXPECT_EQ(init_->calls()[0].args[1], 4u);
  EXPECT_EQ(set_->calls()[0].args[0], 5u);
  EXPECT_EQ(ld8(kF + 59), 255u);
  // Reversing also changes this half-word, from 0 to 4, together with the direction byte.
  EXPECT_EQ(ld16(kF + 56), 4u);
  EXPECT_EQ(ld8(kObj + 1032), 255u);
  EXPECT_EQ(pos_->calls()[0].ecx, kScene);
  EXPECT_EQ(pos_->calls()[0].args[0], kF + 8);
  // Forwards: point 0.
  st32(kObj + 1028, 0);
  st8(kObj + 1032, 1);
  // The constructor fake writes nothing, so the direction left at 255 by the first half must be
  // reset by hand.
  st8(kF + 59, 1);
  call_this(PathPatroller_EnsurePathFollower, kObj, 0x0B000002u, 4u);
  EXPECT_EQ(set_->calls()[1].args[0], 0u);
}

TEST_F(PatrollerTest, EnsureRefusesAndKeeps) {
  st32(kObj + 1028, 0x777);
  // The refused ID gives 0 although a follower is already stored, so the ID is checked before the
  // stored pointer is returned.
  call_this(PathPatroller_EnsurePathFollower, kObj, 0xFFFFFFFFu, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(PathPatroller_EnsurePathFollower, kObj, 0x0B000002u, 0u);
  EXPECT_EQ(c.g_eax, 0x777u);
  st32(kObj + 1028, 0);
  // Without a scene object there is nothing to move, and the method gives up before it allocates.
  st32(kObj + 4, 0);
  call_this(PathPatroller_EnsurePathFollower, kObj, 0x0B000002u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(alloc_->calls().empty());
  st32(kObj + 4, kScene);
  auto& del = fake(kDelete, "Del").pops(4);
  // A follower whose initialisation fails must be deleted again, and the caller gets 0.
  init_->returns(0);
  call_this(PathPatroller_EnsurePathFollower, kObj, 0x0B000002u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(del.calls().size(), 1u);
}

TEST_F(PatrollerTest, StepTurnsBackOrRestarts) {
  auto& adv = fake(guest_addr::PathFollower_Advance, "Adv").pops(8);
  auto& end = fake(guest_addr::PathFollower_AtEnd, "End").returns(1);
  st32(kObj + 1028, kF);
  stf32(kObj + 1024, 0.5f);
  st32(kAsset + 16, 1u << 29);
  put_floats(kF + 8, {1, 2, 3, 4});
  // Restart, running backwards: to the last point, still backwards.
  st32(kNode + 36, 0);
  st8(kF + 59, 255);
  st16(kF + 56, 4);
  EXPECT_EQ(call_this(PathPatroller_StepPath, kObj), 0);
  EXPECT_EQ(adv.calls()[0].args[0], bits(0.5f));
  EXPECT_EQ(adv.calls()[0].args[1], 1u);
  EXPECT_EQ(set_->calls()[0].args[0], 5u);
  EXPECT_EQ(ld8(kF + 59), 255u);
  EXPECT_EQ(ld8(kObj + 1032), 255u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  // Turn back: reversed, +1032 keeps the direction before the step.
  st32(kNode + 36, 1);
  st8(kF + 59, 1);
  st16(kF + 56, 0);
  call_this(PathPatroller_StepPath, kObj);
  EXPECT_EQ(ld8(kF + 59), 255u);
  EXPECT_EQ(ld16(kF + 56), 4u);
  EXPECT_EQ(ld8(kObj + 1032), 1u);
  // The count is still one, from the restart: turning back reverses in place without setting a
  // point.
  EXPECT_EQ(set_->calls().size(), 1u);
  // Not at the end: only the position.
  end.returns(0);
  call_this(PathPatroller_StepPath, kObj);
  EXPECT_EQ(ld8(kF + 59), 255u);
}

TEST_F(PatrollerTest, ReverseTwiceRestoresAndSaveFixesAZero) {
  st32(kObj + 1028, kF);
  st8(kF + 59, 1);
  st16(kF + 56, 0x11);
  EXPECT_EQ(call_this(PathPatroller_Reverse, kObj, 0u, 0u), 8);
  EXPECT_EQ(ld8(kObj + 1032), 255u);
  // Only bit 0x4 differs between 0x11 and 0x15, so a second reversal restores the first value.
  // Unlike a turn at the path's end, Reverse saves the new direction in +1032.
  EXPECT_EQ(ld16(kF + 56), 0x15u);
  call_this(PathPatroller_Reverse, kObj, 0u, 0u);
  EXPECT_EQ(ld8(kF + 59), 1u);
  EXPECT_EQ(ld16(kF + 56), 0x11u);
  EXPECT_EQ(ld8(kObj + 1032), 1u);
  fake(guest_addr::GetBitStream, "Stream").returns(0x53C000);
  // The fake stores 0 as if the stream had supplied it. Zero is neither direction, and the method
  // must replace it with 1, forwards.
  auto& b8 = fake(guest_addr::BitStream_Serialize8, "B8").pops(4).does(
      [](GuestContext&, const FakeCall& k) { st8(k.args[0], 0); });
  EXPECT_EQ(call_this(PathPatroller_SerializeState, kObj), 0);
  EXPECT_EQ(b8.calls()[0].args[0], kObj + 1032);
  EXPECT_EQ(ld8(kObj + 1032), 1u);
}

}  // namespace spinner_patroller_test
