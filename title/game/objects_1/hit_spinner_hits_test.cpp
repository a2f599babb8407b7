/*
 * Runs the hit handler and the loop sound update against guest memory laid out by hand, with the
 * functions they call replaced by fakes that record their arguments. The first fixture prepares
 * the object, the hitter and the character for hits; the second builds on it and adds the sound
 * queue and the sound calls. Tests write fields by numeric offset, call one function and then
 * check the changed fields and the order of calls. The timer fake decides whether the timer counts
 * as running, so no test depends on real ticking.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_character_f_states.h"

namespace hit_spinner_hits_test {

// Guest addresses spaced so that the offsets used on one block do not reach the next.
constexpr uint32_t kObj = 0x530000, kScene = 0x532000, kNode = 0x533000;
constexpr uint32_t kOther = 0x534000, kCharScene = 0x535000;

// Sets up a spinner that accepts the hitter kinds used here, with a hit period of 3 and a timer
// that reads as run down unless a test says otherwise.
class HitSpinnerHitsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offsets 4 and 16 hold the scene object and the placement record. Plain numbers are used, so
    // a shifted layout constant makes these tests fail.
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    stf32(guest_data::FloatZero, 0.0f);
    // The two facing bounds: the least heading difference accepted, then the greatest direction
    // difference accepted.
    stf32(guest_data::Float_2F8E90, 0.5f);
    stf32(guest_data::Float_2F776C, 1.0f);
    stf32(guest_data::GameClock, 20.0f);
    st32(kObj + 1068, 0xFF);
    stf32(kObj + 1056, 3.0f);
    diff_ = &fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall& k) {
      // Plain difference of the two angles, as the folding leaves small ones.
      g.fpush(static_cast<double>(k.arg_f32(0)) - static_cast<double>(k.arg_f32(1)));
      seen_.push_back({k.arg_f32(0), k.arg_f32(1)});
    });
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
  }
  // Names of the calls logged after the mark, so that earlier entries do not count.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
  // Writes the hitter's kind word, runs the handler and returns the bytes it popped, 4 for its
  // single argument.
  int hit(uint32_t kind) {
    st32(kOther + 64, kind);
    return call_this(HitSpinner_OnHit, kObj, kOther);
  }
  FakeGuestFunction *diff_, *tick_, *flag_, *sound_;
  // Both angles of each difference call. The handler's second call passes the direction, so it
  // appears as the second member of that pair.
  std::vector<std::pair<float, float>> seen_;
};

TEST_F(HitSpinnerHitsTest, AHitterOutsideTheMaskChangesNothing) {
  // 0x10 and 0x08 share no bit, so the handler must leave before its first call, and the target
  // speed of 7 must survive.
  st32(kObj + 1068, 0x10);
  stf32(kObj + 1084, 7.0f);
  size_t mark = call_log().size();
  EXPECT_EQ(hit(0x08), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(since(mark).empty());
  EXPECT_EQ(ldf32(kObj + 1084), 7.0f);
}

TEST_F(HitSpinnerHitsTest, ScoringHitsWithZeroConfiguredSpeed) {
  // Zero configured speed makes the hit start the timer: the period 3 goes into the remaining time
  // and the clock 20 into its stamp.
  stf32(kObj + 1052, 0.0f);
  // Bit 0 of the placement flags asks for the state bit, so the state goes from 2 to 2 | 1 = 3,
  // with the other bit kept.
  st8(kNode + 36, 0x01);
  st32(kObj + 1092, 0x2);
  EXPECT_EQ(hit(0x08), 4);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(flag_->calls().size(), 1u);
  EXPECT_EQ(flag_->calls()[0].ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->calls()[0].args[0], 0x4400016Eu);
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF00545u);
  EXPECT_EQ(sound_->calls()[0].args[1], kScene);
  EXPECT_EQ(tick_->calls()[0].ecx, kObj + 1060);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{3.0f, 20.0f}));
  EXPECT_EQ(ld32(kObj + 1092), 3u);
  // A second hit within the period: the timer runs, no score, but restarted.
  tick_->returns(1);
  stf32(guest_data::GameClock, 21.0f);
  hit(0x80);
  EXPECT_EQ(flag_->calls().size(), 1u);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{3.0f, 21.0f}));
  // A non-scoring kind never scores.
  tick_->returns(0);
  hit(0x01);
  EXPECT_EQ(flag_->calls().size(), 1u);
}

TEST_F(HitSpinnerHitsTest, NonZeroConfiguredSpeedLeavesTheTimer) {
  // The target takes the configured 2.0 while both timer words stay as they were. The flag is
  // still set once, because scoring depends on the hitter kind and the timer, not on the speed.
  stf32(kObj + 1052, 2.0f);
  put_floats(kObj + 1060, {0.0f, 5.0f});
  hit(0x08);
  EXPECT_EQ(ldf32(kObj + 1084), 2.0f);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{0.0f, 5.0f}));
  EXPECT_EQ(flag_->calls().size(), 1u);
}

TEST_F(HitSpinnerHitsTest, FacingKindNeedsTheCharacterTurnedAndInFront) {
  stf32(kObj + 1052, 1.0f);
  // Object at the origin facing 0; character at z = -2 (so dir = atan2(0, 2) = 0).
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kCharScene + 200, {0.0f, 0.0f, -2.0f, 0.0f});
  stf32(kScene + 220, 0.0f);
  stf32(kCharScene + 220, 0.25f);  // |a1| = 0.25 < 0.5: ignored
  size_t mark = call_log().size();
  hit(0x02);
  // Both differences are worked out before either is judged, so a refused hit logs two calls. The
  // missing timer tick shows that the handler went no further.
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Diff", "Diff"}));
  EXPECT_EQ(seen_[1].second, 0.0f);
  stf32(kCharScene + 220, 2.0f);  // turned: accepted
  hit(0x02);
  EXPECT_EQ(ldf32(kObj + 1084), 1.0f);
  // Beside the object: dir = atan2(2, 0) = pi/2 > 1: ignored.
  stf32(kObj + 1084, 0.0f);
  // The heading difference is still 2.0 from the step before, so the direction alone causes this
  // refusal.
  put_floats(kCharScene + 200, {-2.0f, 0.0f, 0.0f, 0.0f});
  hit(0x02);
  EXPECT_NEAR(seen_.back().second, 1.5707964f, 1e-6);
  EXPECT_EQ(ldf32(kObj + 1084), 0.0f);
}

// Adds a present sound queue, a valid loop sound id and fakes for the sound calls.
class HitSpinnerSoundTest : public HitSpinnerHitsTest {
 protected:
  void SetUp() override {
    HitSpinnerHitsTest::SetUp();
    // The code tests this pointer against zero and does not follow it, so a non-zero number is
    // enough.
    st32(guest_data::SoundQueueObject, 0x5000);
    st32(kObj + 1120, 0x1AF00600u);
    stf32(guest_data::FloatThousandth, 0.001f);
    // With a frame factor of 1, the timer-driven level moves by 10 a call.
    stf32(guest_data::FloatTenth, 10.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stop_ = &fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    // Seven stack arguments of 4 bytes make the 28; the list itself arrives in ECX.
    start_ = &fake(guest_addr::SoundQueue_StartOnList2, "Start").pops(28);
    send_ = &fake(guest_addr::SoundList_SendCmd30, "Send").pops(8);
    value_ = &fake(guest_addr::SoundList_SetValueAll, "Value").pops(4);
  }
  FakeGuestFunction *stop_, *start_, *send_, *value_;
};

TEST_F(HitSpinnerSoundTest, NoSoundIdOrQueueTouchesNothing) {
  stf32(kObj + 1132, 5.0f);
  // The id that stands for no sound. Each half of the early exit is tried alone: first this id
  // with a queue, then a valid id without one.
  st32(kObj + 1120, 0x1AF00001u);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(HitSpinner_UpdateLoopSound, kObj), 0);
  st32(kObj + 1120, 0x1AF00600u);
  st32(guest_data::SoundQueueObject, 0);
  call_this(HitSpinner_UpdateLoopSound, kObj);
  EXPECT_TRUE(since(mark).empty());
  EXPECT_EQ(ldf32(kObj + 1132), 5.0f);
}

TEST_F(HitSpinnerSoundTest, ProportionalLevelAndStopWhenSlow) {
  // Speed 1 of 4 gives a level of 1 x (100 / 4) = 25, sent on as the integer 25.
  stf32(kObj + 1052, 4.0f);
  stf32(kObj + 1048, 1.0f);
  st8(kObj + 1116, 0);
  size_t mark = call_log().size();
  call_this(HitSpinner_UpdateLoopSound, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Start", "Send", "Value"}));
  EXPECT_EQ(start_->calls()[0].args[0], 0x1AF00600u);
  EXPECT_EQ(start_->calls()[0].args[1], kScene + 200);
  EXPECT_EQ(start_->calls()[0].args[5], 100u);
  EXPECT_EQ(ld8(kObj + 1116), 1u);
  EXPECT_EQ(ldf32(kObj + 1132), 25.0f);
  EXPECT_EQ(value_->calls()[0].args[0], 25u);
  // Speed -1 works out at -25 and is stored as 0. The sound was marked started by the first call,
  // so it is not started again.
  stf32(kObj + 1048, -1.0f);
  call_this(HitSpinner_UpdateLoopSound, kObj);
  EXPECT_EQ(ldf32(kObj + 1132), 0.0f);
  EXPECT_EQ(start_->calls().size(), 1u);
  // Under the limit of 0.001, so the sound is stopped, its flag cleared, and no level is sent.
  stf32(kObj + 1048, 0.0005f);
  mark = call_log().size();
  call_this(HitSpinner_UpdateLoopSound, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Stop"}));
  EXPECT_EQ(stop_->calls()[0].args[0], 1u);
  EXPECT_EQ(ld8(kObj + 1116), 0u);
}

TEST_F(HitSpinnerSoundTest, TimerDrivenLevelRampsAndClamps) {
  stf32(kObj + 1052, 0.0f);
  stf32(kObj + 1048, 0.0f);  // slow, but the timer mode does not stop
  st8(kObj + 1116, 1);
  // 95 + 10 passes the bound and becomes 100. Once the timer has run out, 15 - 10 gives 5 and 5 -
  // 10 becomes 0.
  stf32(kObj + 1132, 95.0f);
  tick_->returns(1);
  call_this(HitSpinner_UpdateLoopSound, kObj);
  EXPECT_EQ(ldf32(kObj + 1132), 100.0f);
  EXPECT_TRUE(stop_->calls().empty());
  EXPECT_EQ(tick_->calls()[0].ecx, kObj + 1060);
  tick_->returns(0);
  stf32(kObj + 1132, 15.0f);
  call_this(HitSpinner_UpdateLoopSound, kObj);
  EXPECT_EQ(ldf32(kObj + 1132), 5.0f);
  EXPECT_EQ(value_->calls().back().args[0], 5u);
  call_this(HitSpinner_UpdateLoopSound, kObj);
  EXPECT_EQ(ldf32(kObj + 1132), 0.0f);
}

// The lowered level is compared with zero before it is stored: 2^-149 less a step of 5 x 2^-151 is
// -2^-151, below zero, so the level becomes +0.0; stored first, it would be -0.0, not below zero,
// and stay -0.0. The same at both control words (the x87 keeps the exponent at 24 bits too).
TEST_F(HitSpinnerSoundTest, TheLoweredLevelIsComparedBeforeItIsStored) {
  stf32(kObj + 1052, 0.0f);
  stf32(kObj + 1048, 0.0f);
  st8(kObj + 1116, 1);
  // The product of these two is the step of 5 x 2^-151. The level 2^-149, the smallest positive
  // float, equals 4 x 2^-151, which leaves the difference of -2^-151.
  stf32(guest_data::FloatTenth, 0x5p-76f);
  stf32(guest_data::BaseOverFrameRate, 0x1p-75f);
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    stf32(kObj + 1132, 0x1p-149f);
    call_this(HitSpinner_UpdateLoopSound, kObj);
    // Compared as bits, since -0.0 and +0.0 are equal as floats and the wrong order would go
    // unnoticed.
    EXPECT_EQ(ld32(kObj + 1132), 0u) << std::hex << cw;
  }
}

}  // namespace hit_spinner_hits_test
