/*
 * Runs SoundVoice_Launch and SoundVoice_StepRepeat against a voice, a definition and an engine
 * laid out in guest memory, with admission, entry playback, logging and the clock replaced by
 * fakes. Each test writes a definition, launches or steps the voice, then checks the recorded
 * calls and the words left in memory. The random state is seeded the same way before each test,
 * and a separate generator predicts the draws, so its calls must follow the order in which the
 * launch draws.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace voice_launch_test {

namespace a = guest_addr;
namespace e = SoundVoiceEngine;

using engine_testing::kEngine;
using engine_testing::kGetTime;
using engine_testing::kLog;

constexpr uint32_t kDef = 0x530000;
constexpr uint32_t kVoice = 0x540000;
constexpr uint32_t kOut = 0x550000;

// The entry size is written out as 8, so expectations past entry 0 do not follow SoundEntry::kSize
// if it changes.
uint32_t entry(uint32_t i) { return kDef + SoundDef::kEntries + 8 * i; }

class VoiceLaunchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({{e::kSlotLog, kLog}, {e::kSlotGetTime, kGetTime}});
    fake(kGetTime, "GetTime").returns(4321);
    log_ = &fake(kLog, "Log");
    admit_ = &fake(a::SoundVoice_Admit, "Admit").returns(1);
    // Four 4-byte arguments make up the 16 bytes this fake pops. Admission and playback succeed by
    // default, and tests that need a failure override the result.
    play_ = &fake(a::SoundVoiceEngine_PlayEntry, "PlayEntry").pops(16).returns(1);
    st32(kVoice + SoundVoice::kDef, kDef);
    st32(kVoice + SoundVoice::kGroup, 6);
    seed(0x12345678u, 0x9ABCDEF0u);
  }
  void seed(uint32_t s0, uint32_t s1) {
    st32(guest_data::SoundRandomState, s0);
    st32(guest_data::SoundRandomState + 4, s1);
  }
  // The generator worked out apart: S = A + B; A = S; B += S - (S < 0); draw = (S >> 16) mod n.
  struct Gen {
    uint32_t a, b;
    uint32_t draw(uint32_t n) {
      uint32_t s = a + b;
      a = s;
      // Subtracts 1 when the sum's top bit is set. From the fixture's seed the first sum is
      // 0xACF13568, so b becomes 0x47AE1457 and the draw is 0xACF1 = 44273 modulo n.
      b = b + s - ((s >> 31) & 1);
      return (s >> 16) % n;
    }
  };
  // Leaves the ducking fields alone, so a test that wants ducking sets them itself.
  void def(uint16_t flags, int16_t count, int16_t min, int16_t max) {
    st16(kDef + SoundDef::kFlags, flags);
    st16(kDef + SoundDef::kEntryCount, static_cast<uint16_t>(count));
    st16(kDef + SoundDef::kIntervalMin, static_cast<uint16_t>(min));
    st16(kDef + SoundDef::kIntervalMax, static_cast<uint16_t>(max));
  }
  uint32_t launch() {
    // SoundVoice_Launch takes no stack arguments, hence 0 here, against 4 for
    // SoundVoice_StepRepeat with its out pointer.
    EXPECT_EQ(call_this(SoundVoice_Launch, kVoice), 0);
    return c.g_eax;
  }
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* admit_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
};

TEST_F(VoiceLaunchTest, SingleChoiceDrawsOneEntryThenTheInterval) {
  def(0, 5, 100, 300);
  // Stale values go in first, so the zeros checked at the end must come from the launch itself.
  for (uint32_t k = 0; k < 20; ++k) st32(kVoice + SoundVoice::kLayers + 16 * k, 0x99);
  st32(kVoice + SoundVoice::kStopRequest, 1);
  st32(kVoice + SoundVoice::kStreamed, 1);
  Gen g{0x12345678u, 0x9ABCDEF0u};
  // The entry draw comes first: 44273 modulo 5 picks entry 3. The next sum is 0xF49F49BF, and
  // 62623 modulo 200 is 23, for a wait of 123.
  uint32_t k = g.draw(5);
  int32_t wait = 100 + static_cast<int32_t>(g.draw(200));
  EXPECT_EQ(launch(), 1u);
  ASSERT_EQ(play_->count(), 1u);
  EXPECT_EQ(play_->call(0).ecx, kEngine);
  EXPECT_EQ(play_->call(0).args[0], entry(k));
  EXPECT_EQ(play_->call(0).args[1], 6u);
  EXPECT_EQ(play_->call(0).args[2], kVoice);
  EXPECT_EQ(play_->call(0).args[3], 0u);
  EXPECT_EQ(lds32(kVoice + SoundVoice::kCountdowns), wait);
  // Matching both state words shows that exactly these two draws were made.
  EXPECT_EQ(ld32(guest_data::SoundRandomState), g.a);
  EXPECT_EQ(ld32(guest_data::SoundRandomState + 4), g.b);
  for (uint32_t j = 0; j < 20; ++j) EXPECT_EQ(ld32(kVoice + SoundVoice::kLayers + 16 * j), 0u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kStopRequest), 0u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kStreamed), 0u);
  EXPECT_EQ(admit_->count(), 1u);
}

TEST_F(VoiceLaunchTest, NoEntriesOrAnEmptySpanTakeNoDraw) {
  def(0, 0, 250, 250);
  EXPECT_EQ(launch(), 1u);
  // With a count of 0 the index falls back to 0, and playback is still asked for.
  EXPECT_EQ(play_->call(0).args[0], entry(0));
  EXPECT_EQ(lds32(kVoice + SoundVoice::kCountdowns), 250);
  EXPECT_EQ(ld32(guest_data::SoundRandomState), 0x12345678u);
  // n = 1 still draws once.
  def(0, 1, 250, 100);
  // The launch before took no draw, so the state is still the seed. The reversed bounds add no
  // draw either, which leaves the entry choice as the only one.
  launch();
  Gen g{0x12345678u, 0x9ABCDEF0u};
  g.draw(1);
  EXPECT_EQ(ld32(guest_data::SoundRandomState), g.a);
}

TEST_F(VoiceLaunchTest, RefusalAndAFailedFirstEntry) {
  def(0, 2, 0, 0);
  // Refusal has to stop the launch before playback. In the second half admission passes and
  // playback fails, which also has to raise the stop request.
  admit_->returns(0);
  EXPECT_EQ(launch(), 0u);
  EXPECT_EQ(play_->count(), 0u);
  admit_->returns(1);
  play_->returns(0);
  EXPECT_EQ(launch(), 0u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kStopRequest), 1u);
}

TEST_F(VoiceLaunchTest, MeterIsCappedThenRaised) {
  def(0, 1, 0, 0);
  struct Case { int32_t before, after; };
  // 2100 is the fixed point: it is cut to 2000 and raised by 100 again. The last case shows that a
  // value far above the cap comes down in a single launch.
  for (Case k : {Case{0, 100}, Case{2000, 2100}, Case{2100, 2100}, Case{9000, 2100}}) {
    st32(kEngine + e::kStartLoadMeter, static_cast<uint32_t>(k.before));
    launch();
    EXPECT_EQ(lds32(kEngine + e::kStartLoadMeter), k.after) << k.before;
  }
}

TEST_F(VoiceLaunchTest, OrderedSequencePlaysEntryZeroFirst) {
  def(0x0008, 4, 10, 10);
  EXPECT_EQ(launch(), 1u);
  EXPECT_EQ(play_->call(0).args[0], entry(0));
  EXPECT_EQ(ld32(kVoice + SoundVoice::kSequenceLeft), 3u);
  // Slots 0 to 2 hold entries 3, 2 and 1. Entry 0 sat in slot 3 and has already been played.
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(ld32(kVoice + SoundVoice::kEntries + 4 * i), entry(3 - i));
  EXPECT_EQ(lds32(kVoice + SoundVoice::kCountdowns), 10);
}

TEST_F(VoiceLaunchTest, ShuffledSequenceHoldsEveryEntryOnce) {
  def(0x0028, 7, 0, 0);
  Gen g{0x12345678u, 0x9ABCDEF0u};
  // The walk worked out apart.
  std::vector<bool> taken(50, false);
  std::vector<uint32_t> want;
  // The modulus shrinks with the entries left, from 7 to 1. The first draw, 44273 modulo 7, is 5
  // and takes entry 5; the second, 62623 modulo 6, is 1 and takes entry 1.
  for (uint32_t i = 0, rem = 7; i < 7; ++i, --rem) {
    uint32_t r = g.draw(rem), j = 0;
    for (uint32_t t = 0; t < r; ++t) {
      ++j;
      while (taken[j]) ++j;
    }
    while (taken[j]) ++j;
    taken[j] = true;
    want.push_back(entry(j));
  }
  launch();
  std::vector<uint32_t> got;
  for (uint32_t i = 0; i < 7; ++i) got.push_back(ld32(kVoice + SoundVoice::kEntries + 4 * i));
  EXPECT_EQ(got, want);
  // Independent of the predicted order: seven distinct addresses mean that no entry was repeated.
  std::set<uint32_t> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), 7u);
  EXPECT_EQ(play_->call(0).args[0], want[6]);  // the last one drawn plays first
  EXPECT_EQ(ld32(kVoice + SoundVoice::kSequenceLeft), 6u);
}

TEST_F(VoiceLaunchTest, DelayedListPlaysNothingAndSetsEachDelay) {
  // 0x0088 joins the sequence and delayed-list bits; without the first, the second would be
  // ignored.
  def(0x0088, 3, 20, 30);
  Gen g{0x12345678u, 0x9ABCDEF0u};
  EXPECT_EQ(launch(), 1u);
  EXPECT_EQ(play_->count(), 0u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kSequenceLeft), 0u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(kVoice + SoundVoice::kEntries + 4 * i), entry(i));
    // Delays fall between 20 and 29, drawn in entry order. The first two draws, 44273 and 62623,
    // both end in 3, so both delays are 23.
    EXPECT_EQ(lds32(kVoice + SoundVoice::kCountdowns + 4 * i), 20 + static_cast<int32_t>(g.draw(10)));
  }
  EXPECT_EQ(ld32(guest_data::SoundRandomState), g.a);  // no interval draw after the list
}

TEST_F(VoiceLaunchTest, DuckingRequestAndKeptAliveVoices) {
  // Bit 12 is the one that reaches the owner flag; the sequence bits are clear, so a single entry
  // is played.
  def(0x1000, 1, 0, 0);
  st16(kDef + SoundDef::kDuckDuration, 25);
  st8(kDef + SoundDef::kDuckPercent, 30);
  launch();
  EXPECT_EQ(ld32(kEngine + e::kDuckOwnerFlag), 1u);
  EXPECT_EQ(ld32(kEngine + e::kDuckOwner), kVoice);
  EXPECT_EQ(ld32(kEngine + e::kDuckStart), 4321u);
  EXPECT_EQ(ld32(kEngine + e::kDuckHoldMs), 250u);
  EXPECT_EQ(ld32(kEngine + e::kDuckTarget), 70u);

  // Kept alive: no admission, no ducking; the skip is logged in diagnostics mode.
  st32(kEngine + e::kDuckOwner, 0);
  st32(kEngine + e::kDiagStartLog, 1);
  st32(kVoice + SoundVoice::kKeepAlive, 5);
  admit_->clear();
  launch();
  EXPECT_EQ(admit_->count(), 0u);
  EXPECT_EQ(ld32(kEngine + e::kDuckOwner), 0u);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogAdmitSkipped);
}

TEST_F(VoiceLaunchTest, RepeatStep) {
  st32(kEngine + e::kVoicePassElapsed, 30);
  // Not repeating: done.
  def(0, 1, 500, 500);
  // The result is 4 because the function pops its one stack argument.
  EXPECT_EQ(call_this(SoundVoice_StepRepeat, kVoice, kOut), 4);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kDone), 1u);
  // Repeating, countdown left: nothing.
  def(0x0040, 1, 500, 500);
  // One more than the 30 elapsed, the smallest countdown that still waits.
  st32(kVoice + SoundVoice::kCountdowns, 31);
  call_this(SoundVoice_StepRepeat, kVoice, kOut);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kCountdowns), 1u);
  EXPECT_EQ(play_->count(), 0u);
  // Runs out: re-launched, stored; a nested voice raises the child flag meanwhile.
  st32(kVoice + SoundVoice::kParent, 0x777);
  uint32_t flag_seen = 0;
  // Reads the flag from inside the launch, the only time it is raised; once the step returns it is
  // 0 again.
  play_->does([&](GuestContext&, const FakeCall&) { flag_seen = ld32(kEngine + e::kChildStart); });
  // The countdown is still 1 from the step before, so it drops to -29 and the voice launches. The
  // 500 checked below is the full new interval, with nothing taken off for the overshoot.
  call_this(SoundVoice_StepRepeat, kVoice, kOut);
  EXPECT_EQ(play_->count(), 1u);
  EXPECT_EQ(flag_seen, 1u);
  EXPECT_EQ(ld32(kEngine + e::kChildStart), 0u);
  EXPECT_EQ(ld32(kOut), kVoice);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kCountdowns), 500u);
  // +760 at 2 or more: launched but not stored.
  st32(kOut, 0);
  st32(kVoice + SoundVoice::kPassCount, 2);
  // The last launch left 500 here, which would only have counted down. From 0 the step reaches -30
  // and launches, so an untouched out value comes from the pass count.
  st32(kVoice + SoundVoice::kCountdowns, 0);
  call_this(SoundVoice_StepRepeat, kVoice, kOut);
  EXPECT_EQ(play_->count(), 2u);
  EXPECT_EQ(ld32(kOut), 0u);
}

}  // namespace voice_launch_test
