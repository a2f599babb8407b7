/*
 * Runs the voice pass over an engine laid out in guest memory, with the functions and virtual
 * slots it calls replaced by fakes that record their arguments. Each test links voices into the
 * active list, sets the fields it cares about, runs one or more passes and checks both the guest
 * fields and the recorded calls. The fakes create no cues, so a test places them on layers itself
 * and lists the ended ones in finished_cues_. Links made by hand must come after activate, which
 * rewrites those of the voices it is given.
 */
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace voice_pass_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;
using engine_testing::kEngine;
using engine_testing::voice;

constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kDef = 0x740000;
constexpr uint32_t kCues = 0x760000;  // cue i at kCues + 16 i

uint32_t layer(uint32_t v, uint32_t k) { return v + SoundVoice::kLayers + k * SoundLayer::kSize; }
uint32_t cue(uint32_t i) { return kCues + i * SoundCue::kSize; }

class VoicePassTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({});
    // Points slot n of the engine's table at its own address, so a virtual call through slot 3
    // lands on 0x4D0030 and reaches the fake registered there.
    for (uint32_t n = 0; n < engine_testing::kSlots; ++n)
      st32(engine_testing::kVtable + 4 * n, kSlotFakes + 16 * n);
    // Every pass takes 30 off the play time and the running entry countdowns unless a test stores
    // another value.
    st32(kEngine + e::kVoicePassElapsed, 30);
    finished_cues_.clear();
    repeat_next_.clear();
    log_ = &fake(kSlotFakes + 16 * e::kSlotLog, "Log");
    // The pops values are the argument bytes the callee removes, four per word: PlayEntry's four
    // arguments make 16 and BuildElementParams' three make 12. StreamChannel_IsFinished is called
    // cdecl and pops none.
    update_ = &fake(kSlotFakes + 16 * e::kSlotUpdatePlatformVoiceParams, "UpdateParams").pops(4);
    playing_ = &fake(kSlotFakes + 16 * e::kSlotIsPlatformVoicePlaying, "IsPlaying").pops(4)
                    .returns(1);
    // With no root by default, the voices keep their own position, level and fade flag.
    root_ = &fake(a::SoundVoice_FindRoot, "FindRoot").returns(0);
    finished_ = &fake(a::SoundCue_IsFinished, "IsFinished").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          g.g_eax = k.ecx == 0 || finished_cues_.count(k.ecx) != 0 ? 1 : 0;  // no cue: ended
        });
    release_ = &fake(a::SoundCue_Release, "Release");
    // The next-voice variable lives in the pass's guest local, so its content is read during the
    // call; afterwards the address would no longer hold it.
    repeat_ = &fake(a::SoundVoice_StepRepeat, "StepRepeat").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { repeat_next_.push_back(ld32(k.args[0])); });
    play_ = &fake(a::SoundVoiceEngine_PlayEntry, "PlayEntry").pops(16).returns(1);
    range_ = &fake(a::SoundRandom_Range, "Range").pops(4).returns(250);
    gain_ = &fake(a::SoundVoice_UpdateDistanceGain, "DistanceGain").pops(4);
    build_ = &fake(a::SoundVoice_BuildElementParams, "BuildParams").pops(12).does(
        [](GuestContext&, const FakeCall& k) {
          // Only the handle is filled in, taken from the layer's cue, because it is the one field
          // the pass itself reads back.
          const uint32_t cue_of = ld32(layer(k.args[1], k.args[2]) + SoundLayer::kCue);
          st32(k.args[0] + SoundElementParams::kHandle, ld32(cue_of + SoundCue::kHandle));
        });
    stream_done_ = &fake(a::StreamChannel_IsFinished, "StreamFinished").returns(0);
  }
  // The active list, in order.
  void activate(const std::vector<uint32_t>& voices) {
    st32(kEngine + e::kActiveHead, voices.empty() ? 0 : voices[0]);
    for (size_t i = 0; i < voices.size(); ++i) {
      st32(voices[i] + SoundVoice::kNext, i + 1 < voices.size() ? voices[i + 1] : 0);
      st32(voices[i] + SoundVoice::kPrevious, i > 0 ? voices[i - 1] : 0);
      // All the voices share one definition, so flags written to kDef apply to each voice in the
      // list.
      st32(voices[i] + SoundVoice::kDef, kDef);
    }
  }
  // Adding i to the base gives each cue its own handle, 0x9003 for cue 3, so a recorded handle
  // tells which cue was asked about.
  void give_cue(uint32_t v, uint32_t k, uint32_t i, uint32_t handle = 0x9000) {
    st32(layer(v, k) + SoundLayer::kCue, cue(i));
    st32(cue(i) + SoundCue::kHandle, handle + i);
  }
  void pass() { EXPECT_EQ(call_this(SoundVoiceEngine_UpdateVoices, kEngine), 0); }

  FakeGuestFunction *log_, *update_, *playing_, *root_, *finished_, *release_, *repeat_, *play_,
      *range_, *gain_, *build_, *stream_done_;
  std::set<uint32_t> finished_cues_;
  std::vector<uint32_t> repeat_next_;
};

TEST_F(VoicePassTest, CountdownsFadeOutAndKeepAlive) {
  const uint32_t v = voice(0);
  activate({v});
  st32(v + SoundVoice::kDone, 1);  // no entries
  st32(v + SoundVoice::kPlayLength, 100);
  st32(v + SoundVoice::kFadeOut, 1);
  st32(v + SoundVoice::kSecondLevel, 12);
  st32(v + SoundVoice::kKeepAlive, 2);
  st32(v + SoundVoice::kKeepAliveReload, 9);
  st32(v + SoundVoice::kSoundId, 0x42);
  st32(kEngine + e::kDiagStartLog, 1);
  // 12 - 5 is 7, then 2, then -3, which is clamped to 0 and requests the stop.
  const int32_t levels[] = {7, 2, 0};
  for (int i = 0; i < 3; ++i) {
    pass();
    EXPECT_EQ(lds32(v + SoundVoice::kSecondLevel), levels[i]) << i;
    // The stop seen after the second pass comes from the keep-alive, as the fade level is still 2
    // by then.
    EXPECT_EQ(ld32(v + SoundVoice::kStopRequest), i == 0 ? 0u : 1u) << i;
  }
  // Three passes of 30 are taken off 100; neither the stop request nor kDone halts the play time.
  EXPECT_EQ(lds32(v + SoundVoice::kPlayLength), 10);
  EXPECT_EQ(ld32(v + SoundVoice::kPassCount), 3u);
  EXPECT_EQ(ld32(v + SoundVoice::kOrder), 3u);
  EXPECT_EQ(ld32(v + SoundVoice::kKeepAlive), 0u) << "2, 1, 0: stopped in the second pass";
  // The third pass finds the keep-alive at 0 and leaves it alone, so the expiry is logged once.
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogKeepAliveExpired);
  EXPECT_EQ(log_->call(0).args[2], 0x1AF00042u);
  EXPECT_EQ(log_->call(0).args[3], 9u);
  EXPECT_EQ(gain_->count(), 3u);
  EXPECT_EQ(gain_->call(0).ecx, v);
  EXPECT_EQ(gain_->call(0).args[0], 0u);

  st32(v + SoundVoice::kKeepAlive, 5);
  st32(kEngine + e::kKeepAliveHold, 1);
  pass();
  EXPECT_EQ(ld32(v + SoundVoice::kKeepAlive), 5u) << "held";
}

TEST_F(VoicePassTest, ANestedVoiceFollowsItsRoot) {
  const uint32_t v = voice(1), r = voice(2);
  activate({v});
  st32(v + SoundVoice::kDone, 1);
  // Fills 48 bytes from kPosition with distinct words, so a copy from the wrong offset would show.
  // The second vector starts 36 bytes in, hence the 0x1024 expected below.
  for (uint32_t i = 0; i < 48; i += 4) st32(r + SoundVoice::kPosition + i, 0x1000 + i);
  // Each field holds its own offset as its value, so two swapped fields would be noticed.
  for (uint32_t f : {SoundVoice::kFadeOut, SoundVoice::kLevel, SoundVoice::kPitchOffset,
                     SoundVoice::kMaxDistance, SoundVoice::kMinDistance})
    st32(r + f, f);
  root_->returns(r);
  pass();
  EXPECT_EQ(root_->call(0).ecx, v);
  for (uint32_t i = 0; i < 12; i += 4) {
    EXPECT_EQ(ld32(v + SoundVoice::kPosition + i), 0x1000 + i);
    EXPECT_EQ(ld32(v + SoundVoice::kSecondVector + i), 0x1024 + i);
    // The effective position is the voice's own (copied from the root) again.
    EXPECT_EQ(ld32(v + SoundVoice::kSourcePosition + i), 0x1000 + i);
  }
  EXPECT_EQ(ld32(v + SoundVoice::kRandomOffset), 0u) << "the offsets are not followed";
  for (uint32_t f : {SoundVoice::kLevel, SoundVoice::kPitchOffset, SoundVoice::kMaxDistance,
                     SoundVoice::kMinDistance})
    EXPECT_EQ(ld32(v + f), f);
  EXPECT_EQ(ld32(v + SoundVoice::kSecondLevel), 0u) << "+844 copied, then the fade runs";
  // The copied fade flag takes effect in the same pass: the level goes from 0 to -5, is clamped to
  // 0 and the stop is requested.
  EXPECT_EQ(ld32(v + SoundVoice::kStopRequest), 1u);
}

TEST_F(VoicePassTest, ASingleEntryEndsAndStepsItsRepeat) {
  const uint32_t v = voice(0), w = voice(1);
  activate({v, w});
  // Marked done so that w never reaches its entries and any StepRepeat call recorded here belongs
  // to v.
  st32(w + SoundVoice::kDone, 1);
  give_cue(v, 0, 0);
  pass();
  EXPECT_EQ(release_->count(), 0u) << "still sounding";
  finished_cues_.insert(cue(0));
  pass();
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, cue(0));
  EXPECT_EQ(ld32(layer(v, 0) + SoundLayer::kCue), 0u);
  ASSERT_EQ(repeat_->count(), 1u);
  EXPECT_EQ(repeat_->call(0).ecx, v);
  EXPECT_EQ(repeat_next_[0], w) << "handed the pass's next-voice variable";
  EXPECT_EQ(finished_->call(0).args[0], v);
}

TEST_F(VoicePassTest, AStepRepeatCanChangeTheNextVoice) {
  const uint32_t v = voice(0), w = voice(1);
  activate({v, w});
  st32(w + SoundVoice::kDone, 1);
  give_cue(v, 0, 0);
  finished_cues_.insert(cue(0));
  // The repeat re-launches v and hands it back as the next voice: v is passed again.
  fake(a::SoundVoice_StepRepeat, "StepRepeat").pops(4).does([&](GuestContext&, const FakeCall& k) {
    if (ld32(k.args[0]) == w) st32(k.args[0], v);
    // Keeps v out of its entries on the second visit. Otherwise its empty layer would count as
    // ended, the fake would find w as the next voice again, and the walk would return to v without
    // end.
    st32(v + SoundVoice::kDone, 1);
  });
  pass();
  // v is visited twice and w once within a single pass, which the order counters show.
  EXPECT_EQ(ld32(v + SoundVoice::kOrder), 2u);
  EXPECT_EQ(ld32(w + SoundVoice::kOrder), 1u);
}

// play_time is what remains after the pass has taken its 30 off. goes_on means the pass moves
// beyond the current entry and releases its layer, not that a new entry starts already.
struct SequenceCase {
  bool finished;
  int32_t play_time, interval;
  uint8_t flag_byte;
  bool goes_on;
};

TEST_F(VoicePassTest, ASequenceStartsItsNextEntry) {
  const SequenceCase cases[] = {
      {true, 500, 40, 0, true},      // the current entry ended
      {false, 500, 40, 0, false},    // still sounding, positive interval
      {false, 20, -60, 0, true},     // 20 - 30 - 60 < 0: overlaps the end
      {false, 20, -60, 0x04, false}, // no overlap allowed
      {false, 100, -60, 0, false},   // 70 - 60 >= 0
  };
  for (const SequenceCase& k : cases) {
    // Starts each case afresh, so the call counts checked below belong to that case alone.
    SetUp();
    const uint32_t v = voice(0);
    activate({v});
    st16(kDef + SoundDef::kFlags, 0x0008);
    st8(kDef + SoundDef::kFlagByte, k.flag_byte);
    // The 30 added here is taken off again before the entries are looked at, so the overlap check
    // sees play_time itself: 20 - 60 is -40 and goes on, 100 - 60 is 40 and does not.
    st32(v + SoundVoice::kPlayLength, static_cast<uint32_t>(k.play_time + 30));
    st32(v + SoundVoice::kCountdowns, static_cast<uint32_t>(k.interval));
    st32(v + SoundVoice::kSequenceLeft, 3);
    st32(v + SoundVoice::kGroup, 7);
    put_words(v + SoundVoice::kEntries, {0xE0, 0xE1, 0xE2});
    give_cue(v, 0, 0);
    if (k.finished) finished_cues_.insert(cue(0));
    pass();
    EXPECT_EQ(release_->count(), k.goes_on ? 1u : 0u) << k.play_time << " " << k.interval;
    if (!k.goes_on) continue;
    // The gap after this pass: 40 leaves 10, so only the countdown moves, while -60 becomes -90
    // and an entry starts.
    const int32_t after = k.interval - 30;
    if (after < 1) {
      // With 3 entries left the one at index 2, 0xE2, is played first, and the drawn 250 replaces
      // the -90.
      ASSERT_EQ(play_->count(), 1u);
      EXPECT_EQ(std::vector<uint32_t>(play_->call(0).args, play_->call(0).args + 4),
                (std::vector<uint32_t>{0xE2, 7, v, 0}));
      EXPECT_EQ(ld32(v + SoundVoice::kSequenceLeft), 2u);
      EXPECT_EQ(range_->call(0).args[0], kDef);
      EXPECT_EQ(ld32(v + SoundVoice::kCountdowns), 250u);
    } else {
      EXPECT_EQ(play_->count(), 0u);
      EXPECT_EQ(lds32(v + SoundVoice::kCountdowns), after);
    }
  }
}

// kSequenceLeft is not set here, so the ended layer leads straight to the repeat without running a
// gap.
TEST_F(VoicePassTest, TheLastEntryOfASequenceStepsTheRepeat) {
  const uint32_t v = voice(0);
  activate({v});
  st16(kDef + SoundDef::kFlags, 0x0008);
  give_cue(v, 0, 0);
  finished_cues_.insert(cue(0));
  pass();
  EXPECT_EQ(repeat_->count(), 1u);
  EXPECT_EQ(play_->count(), 0u);
}

TEST_F(VoicePassTest, AllEntriesStartOnTheirDelaysAndEndTogether) {
  const uint32_t v = voice(0);
  activate({v});
  // Both bits are needed: the pass looks at 0x0080 only when 0x0008 is set.
  st16(kDef + SoundDef::kFlags, 0x0088);
  st16(kDef + SoundDef::kEntryCount, 3);
  st32(v + SoundVoice::kGroup, 4);
  // After 30 elapsed these stand at -30, 0 and 70; an entry is due below 1, so a countdown of
  // exactly 0 counts.
  put_words(v + SoundVoice::kCountdowns, {0, 30, 100});
  put_words(v + SoundVoice::kEntries, {0xE0, 0xE1, 0xE2});
  pass();
  ASSERT_EQ(play_->count(), 2u) << "delays 0 and 30 are due";
  EXPECT_EQ(std::vector<uint32_t>(play_->call(1).args, play_->call(1).args + 4),
            (std::vector<uint32_t>{0xE1, 4, v, 1}));
  EXPECT_EQ(ld32(v + SoundVoice::kEntries), 0u);
  EXPECT_EQ(lds32(v + SoundVoice::kCountdowns + 8), 70);
  EXPECT_EQ(repeat_->count(), 0u);
  // The first two entries get cues that have already ended. With 70 elapsed the third countdown
  // falls from 70 to 0, so that entry starts in the pass that releases the other two layers.
  give_cue(v, 0, 0);
  give_cue(v, 1, 1);
  finished_cues_ = {cue(0), cue(1)};
  st32(kEngine + e::kVoicePassElapsed, 70);
  pass();
  EXPECT_EQ(play_->count(), 3u);
  EXPECT_EQ(release_->count(), 2u);
  EXPECT_EQ(repeat_->count(), 0u) << "the third entry just started";
  give_cue(v, 2, 2);
  pass();
  EXPECT_EQ(repeat_->count(), 0u) << "its layer still sounds";
  finished_cues_.insert(cue(2));
  pass();
  EXPECT_EQ(repeat_->count(), 1u);
}

TEST_F(VoicePassTest, AnEmptyAllEntriesSoundIsDoneAtOnce) {
  const uint32_t v = voice(0);
  activate({v});
  st16(kDef + SoundDef::kFlags, 0x0088);
  // No entry clears the done flag, so the repeat is stepped in the first pass.
  st16(kDef + SoundDef::kEntryCount, 0);
  pass();
  EXPECT_EQ(repeat_->count(), 1u);
}

TEST_F(VoicePassTest, EveryLayerIsHandedToThePlatformUnlessItHasNoHandle) {
  const uint32_t v = voice(0);
  activate({v});
  st32(v + SoundVoice::kDone, 1);
  give_cue(v, 2, 2);
  give_cue(v, 5, 5);
  // Parameters are still built for this layer, because the handle is known only afterwards; just
  // the platform call is left out. That gives three builds and two updates.
  st32(cue(5) + SoundCue::kHandle, 0xFFFFFFFF);
  give_cue(v, 19, 19);
  pass();
  ASSERT_EQ(build_->count(), 3u);
  EXPECT_EQ(build_->call(0).args[2], 2u);
  EXPECT_EQ(build_->call(2).args[2], 19u);
  ASSERT_EQ(update_->count(), 2u);
  EXPECT_EQ(update_->call(0).args[0], build_->call(0).args[0]);
}

TEST_F(VoicePassTest, APausedVoiceIsFreedOnceItsLayersEnded) {
  const uint32_t p = voice(3), q = voice(4), child = voice(6);
  activate({q, p});
  for (uint32_t v : {p, q}) st32(v + SoundVoice::kPaused, 1);
  st32(kEngine + e::kFreeHead, voice(10));
  // p: a platform cue that ended, a stream that ended and a nested cue whose child is gone.
  give_cue(p, 0, 0);
  // Zero from the platform means the voice no longer plays, the opposite sense to the stream check
  // below.
  playing_->returns(0);
  give_cue(p, 1, 1);
  st32(cue(1) + SoundCue::kStream, 1);
  stream_done_->returns(1);
  give_cue(p, 2, 2);
  st32(cue(2) + SoundCue::kNested, 1);
  // q: a nested cue whose child still plays.
  give_cue(q, 0, 3);
  st32(cue(3) + SoundCue::kNested, 1);
  // The search for a nested cue's child matches this handle and needs a non-zero parent. Nothing
  // carries the handle of p's nested cue, so that one counts as ended.
  st32(child + SoundVoice::kOwnerHandle, ld32(cue(3) + SoundCue::kHandle));
  st32(child + SoundVoice::kParent, q);
  // Puts the child between q and p, giving q, child, p, since the search only sees voices on the
  // active list.
  st32(q + SoundVoice::kNext, child);
  st32(child + SoundVoice::kPrevious, q);
  st32(child + SoundVoice::kNext, p);
  st32(child + SoundVoice::kDef, kDef);
  st32(child + SoundVoice::kDone, 1);
  st32(p + SoundVoice::kPrevious, child);
  st32(p + SoundVoice::kPlayLength, 77);
  pass();
  EXPECT_EQ(ld32(p + SoundVoice::kPlayLength), 77u) << "a paused voice does not run down";
  EXPECT_EQ(release_->count(), 3u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ld32(layer(p, k) + SoundLayer::kCue), 0u);
  EXPECT_EQ(playing_->call(0).args[0], ld32(cue(0) + SoundCue::kHandle));
  EXPECT_EQ(stream_done_->call(0).args[0], ld32(cue(1) + SoundCue::kHandle));
  EXPECT_EQ(ld32(kEngine + e::kFreeHead), p);
  EXPECT_EQ(ld32(p + SoundVoice::kNext), voice(10));
  EXPECT_EQ(ld32(p + SoundVoice::kPrevious), 0u);
  EXPECT_EQ(ld32(child + SoundVoice::kNext), 0u) << "p was the last";
  EXPECT_EQ(ld32(kEngine + e::kActiveHead), q);
  EXPECT_EQ(ld32(layer(q, 0) + SoundLayer::kCue), cue(3)) << "q's child still plays";
  EXPECT_EQ(build_->count(), 1u) << "q's layer is handed over, p's are gone";
  EXPECT_EQ(gain_->count(), 2u) << "q and its child";

  // q's keep-alive holds its layers; once the child is gone q is freed from the head.
  st32(q + SoundVoice::kKeepAlive, 1);
  // Without a parent the child no longer matches, though it stays active, so only the keep-alive
  // holds q now.
  st32(child + SoundVoice::kParent, 0);
  pass();
  EXPECT_EQ(ld32(kEngine + e::kActiveHead), q);
  st32(q + SoundVoice::kKeepAlive, 0);
  pass();
  EXPECT_EQ(ld32(kEngine + e::kActiveHead), child);
  EXPECT_EQ(ld32(child + SoundVoice::kPrevious), 0u);
  EXPECT_EQ(ld32(kEngine + e::kFreeHead), q);
  // The voice freed last comes first: the free list now runs q, p, voice(10).
  EXPECT_EQ(ld32(q + SoundVoice::kNext), p);
}

}  // namespace voice_pass_test
