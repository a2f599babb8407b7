/*
 * Runs the guest routines for sound cues, voice layers, voice groups and random ranges against an
 * engine laid out by hand in guest memory. The fixture points the engine's table at fakes, so
 * virtual calls land in a call log and return what the test picks. Tests write cue, voice and
 * engine fields directly, make the guest call, then check the popped bytes, eax, the changed
 * fields and the logged order. A cue is a nested voice, a stream or a platform voice, and several
 * tests set up one of each to tell their paths apart.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace sound_cues_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;

constexpr uint32_t kEngine = 0x600000;
constexpr uint32_t kEngineTable = 0x620000;
constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kDef = 0x700000;
constexpr uint32_t kSamples = 0x710000;

// Cues and voices are arrays inside the engine's own memory, so these helpers give guest addresses
// and not host pointers.
uint32_t cue(uint32_t i) { return kEngine + e::kCues + i * SoundCue::kSize; }
uint32_t voice(uint32_t i) { return kEngine + e::kVoices + i * SoundVoice::kSize; }
// Takes the voice's address, not its index as the two helpers above do.
uint32_t layer(uint32_t v, uint32_t k) { return v + SoundVoice::kLayers + k * SoundLayer::kSize; }

class SoundCuesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Calls on a cue or a voice pass no engine, so this global has to lead to the one built here.
    st32(d::SoundVoiceEngineInstance, kEngine);
    put_object(kEngine, kEngineTable);
    // Gives each slot its own address, 16 bytes apart: slot 3 answers at 0x4D0030. A fake put at
    // that address then catches the virtual call.
    for (uint32_t slot = 0; slot < 48; ++slot)
      st32(kEngineTable + 4 * slot, kSlotFakes + 16 * slot);
    // The last number is the bytes of stack arguments the callee pops, four for each argument, so
    // Create takes two.
    slot(e::kSlotCreatePlatformVoice, "Create", 8).returns(0x77);
    // The pointer is kept so that a test can change the answer halfway through. By default a
    // platform voice plays and, further down, a stream has not finished.
    playing_ = &slot(e::kSlotIsPlatformVoicePlaying, "IsPlaying", 4).returns(1);
    slot(e::kSlotPlayPlatformVoice, "Play", 8);
    slot(e::kSlotStopPlatformVoice, "Stop", 4);
    slot(e::kSlotPausePlatformVoice, "Pause", 4);
    slot(e::kSlotResumePlatformVoice, "Resume", 4);
    slot(e::kSlotSetPlatformVoiceLevel, "SetLevel", 8);
    slot(e::kSlotFreePlatformVoice, "Free", 4);
    slot(e::kSlotGetTime, "GetTime", 0).returns(5000);
    // Log pops nothing although its calls carry arguments, so the caller has to clear them.
    slot(e::kSlotLog, "Log", 0);
    fake(a::EmptyFunction, "Empty");
    fake(a::Stream_OpenGate, "OpenGate");
    fake(a::Stream_IsActive, "StreamActive").returns(1);
    fake(a::Stream_GetVoice, "StreamVoice").returns(0x640000);
    fake(a::SoundChannel_SetLevelDirect, "ChannelLevel");
    fake(a::Stream_GetChannel, "StreamChannel").returns(0x650000);
    fake(a::Stream_PauseVoice, "StreamPause");
    fake(a::Stream_ResumeVoice, "StreamResume");
    fake(a::Stream_Stop, "StreamStop");
    fake(a::Stream_Release, "StreamRelease");
    finished_ = &fake(a::StreamChannel_IsFinished, "StreamFinished").returns(0);
  }
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, name).pops(pops);
  }
  // The words are in use, nested, stream and handle. With both kind words zero the cue is a
  // platform voice.
  void set_cue(uint32_t i, uint32_t nested, uint32_t stream, uint32_t handle) {
    put_words(cue(i), {1, nested, stream, handle});
  }
  // Builds the engine's active list in the given order and ends it with a zero link. A voice that
  // is left out keeps its own fields and is merely no longer reached from the head.
  void link(const std::vector<uint32_t>& vs) {
    st32(kEngine + e::kActiveHead, vs.empty() ? 0 : vs[0]);
    for (size_t i = 0; i < vs.size(); ++i)
      st32(vs[i] + SoundVoice::kNext, i + 1 < vs.size() ? vs[i + 1] : 0);
  }
  FakeGuestFunction* playing_ = nullptr;
  FakeGuestFunction* finished_ = nullptr;
};

TEST_F(SoundCuesTest, AllocTakesTheFirstFreeCue) {
  st32(cue(0), 1);
  // The stale words show which fields Alloc clears: 5 and 6 become 0, while 7 survives.
  put_words(cue(1), {0, 5, 6, 7});
  EXPECT_EQ(call_this(SoundCue_Alloc, cue(0)), 0);
  EXPECT_EQ(c.g_eax, cue(1));
  EXPECT_EQ(ld32(cue(1) + SoundCue::kInUse), 1u);
  EXPECT_EQ(ld32(cue(1) + SoundCue::kNested), 0u);
  EXPECT_EQ(ld32(cue(1) + SoundCue::kStream), 0u);
  EXPECT_EQ(ld32(cue(1) + SoundCue::kHandle), 7u) << "left for the caller";
  // With all 100 cues in use the search ends with 0 instead of a cue.
  for (uint32_t i = 0; i < 100; ++i) st32(cue(i), 1);
  EXPECT_EQ(call_this(SoundCue_Alloc, cue(0)), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SoundCuesTest, CreateCueForAPlatformVoiceOrAStream) {
  // Six stack arguments make the 24 popped bytes. Sample index 3 takes the platform voice path,
  // and the handle the fake returns, 0x77, goes into the cue.
  EXPECT_EQ(call_this(SoundVoiceEngine_CreateCue, cue(0), kSamples, 3u, 9u, 0u, 0u, 2u), 24);
  EXPECT_EQ(c.g_eax, cue(0));
  EXPECT_EQ(ld32(cue(0) + SoundCue::kHandle), 0x77u);
  EXPECT_EQ(ld32(cue(0) + SoundCue::kStream), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Empty"}));
  auto& create =
      fake(kSlotFakes + 16 * e::kSlotCreatePlatformVoice, "Create").pops(8).returns(0xFFFFFFFF);
  EXPECT_EQ(call_this(SoundVoiceEngine_CreateCue, cue(0), kSamples, 3u, 9u, 0u, 0u, 2u), 24);
  EXPECT_EQ(c.g_eax, 0u);
  // Sample records are 32 bytes, so index 3 is passed as kSamples + 96.
  EXPECT_EQ(create.call(0).args[0], kSamples + 3 * 32);
  EXPECT_EQ(create.call(0).args[1], 2u);
  EXPECT_EQ(ld32(cue(1)), 0u) << "no cue for a failed voice";

  auto& request = fake(a::Stream_Request, "Request").returns(4);
  // Index 0xFFFFFFF0 goes to Stream_Request and is passed on unchanged. The new cue is cue 1,
  // because cue 0 is still held by the first creation and the failed one took none.
  EXPECT_EQ(call_this(SoundVoiceEngine_CreateCue, cue(0), kSamples, 0xFFFFFFF0u, 9u, 0u, 0u, 2u),
            24);
  EXPECT_EQ(c.g_eax, cue(1));
  EXPECT_EQ(request.call(0).args[0], 0xFFFFFFF0u);
  EXPECT_EQ(request.call(0).args[1], 9u);
  EXPECT_EQ(request.call(0).args[2], 0u);
  EXPECT_EQ(ld32(cue(1) + SoundCue::kStream), 1u);
  EXPECT_EQ(ld32(cue(1) + SoundCue::kHandle), 4u);
  request.returns(0xFFFFFFFF);
  EXPECT_EQ(call_this(SoundVoiceEngine_CreateCue, cue(0), kSamples, 0xFFFFFFF0u, 9u, 0u, 0u, 2u),
            24);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SoundCuesTest, PlayAndLevelByKind) {
  set_cue(0, 0, 0, 0x55);
  set_cue(1, 0, 1, 3);
  set_cue(2, 1, 0, 0x99);
  // The nested cue adds nothing to the log: Play acts on the platform voice and the stream alone.
  for (uint32_t i : {0u, 1u, 2u}) EXPECT_EQ(call_this(SoundCue_Play, cue(i), 6u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Play", "OpenGate"}));
  clear_calls();
  EXPECT_EQ(call_this(SoundCue_SetLevel, cue(0), 50u), 4);
  EXPECT_EQ(call_this(SoundCue_SetLevel, cue(1), 50u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsPlaying", "SetLevel", "StreamActive",
                                                  "StreamVoice", "ChannelLevel"}));
  // Faking an address again starts a fresh call count, so call(0) below is the first call after
  // this line.
  auto& level = fake(kSlotFakes + 16 * e::kSlotSetPlatformVoiceLevel, "SetLevel").pops(8);
  auto& channel = fake(a::SoundChannel_SetLevelDirect, "ChannelLevel");
  EXPECT_EQ(call_this(SoundCue_SetLevel, cue(0), 50u), 4);
  EXPECT_EQ(call_this(SoundCue_SetLevel, cue(1), 50u), 4);
  EXPECT_EQ(level.call(0).args[0], 0x55u);
  // The level is squared and scaled back to percent: 50 * 50 / 100 = 25. Both kinds get the same
  // value.
  EXPECT_EQ(level.call(0).args[1], 25u) << "the square law";
  EXPECT_EQ(channel.call(0).args[0], 0x640000u);
  EXPECT_EQ(channel.call(0).args[1], 25u);
  playing_->returns(0);
  EXPECT_EQ(call_this(SoundCue_SetLevel, cue(0), 50u), 4);
  EXPECT_EQ(level.count(), 1u) << "a cue that does not play is left alone";
}

TEST_F(SoundCuesTest, FinishedAndPlayingByKind) {
  uint32_t owner = voice(0);
  uint32_t nested = voice(1);
  // A nested cue finds its voice by parent and owner handle together, so both must match the owner
  // and the cue's 0x99.
  put_words(nested + SoundVoice::kParent, {owner});
  st32(nested + SoundVoice::kOwnerHandle, 0x99);
  set_cue(0, 1, 0, 0x99);
  set_cue(1, 0, 1, 3);
  set_cue(2, 0, 0, 0x55);
  link({owner, nested});
  auto finished = [&](uint32_t cue_addr) {
    EXPECT_EQ(call_this(SoundCue_IsFinished, cue_addr, owner), 4);
    return c.g_eax;
  };
  EXPECT_EQ(finished(0), 1u) << "no cue";
  EXPECT_EQ(finished(cue(0)), 0u) << "the nested voice is active";
  EXPECT_EQ(call_this(SoundCue_IsPlaying, cue(0)), 0);
  // For a nested cue the answer is the address of the voice found, not just 1.
  EXPECT_EQ(c.g_eax, nested);
  EXPECT_EQ(finished(cue(1)), 0u);
  EXPECT_EQ(finished(cue(2)), 0u);
  // The nested voice keeps its parent and handle. Leaving the active list is enough to make its
  // cue count as finished.
  link({owner});
  playing_->returns(0);
  finished_->returns(1);
  EXPECT_EQ(finished(cue(0)), 1u);
  EXPECT_EQ(finished(cue(1)), 1u);
  EXPECT_EQ(finished(cue(2)), 1u);
  // The count is read from the owner passed in, and it overrides a platform voice that has already
  // stopped.
  st32(owner + SoundVoice::kKeepAlive, 3);
  EXPECT_EQ(finished(cue(2)), 0u) << "never while the keep-alive count runs";
  EXPECT_EQ(call_this(SoundCue_IsPlaying, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SoundCuesTest, ReleaseByKindFreesTheCue) {
  uint32_t nested = voice(1);
  put_words(nested + SoundVoice::kParent, {voice(0)});
  st32(nested + SoundVoice::kOwnerHandle, 0x99);
  link({nested});
  set_cue(0, 1, 0, 0x99);
  set_cue(1, 0, 1, 3);
  set_cue(2, 0, 0, 0x55);
  for (uint32_t i : {0u, 1u, 2u}) {
    EXPECT_EQ(call_this(SoundCue_Release, cue(i)), 0);
    EXPECT_EQ(ld32(cue(i)), 0u);
  }
  // A nested voice is only asked to stop, so its cue is freed at once while the voice stays in the
  // list. The log therefore holds one StreamRelease and one Free for three cues.
  EXPECT_EQ(ld32(nested + SoundVoice::kStopRequest), 1u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Empty", "Empty", "StreamRelease", "Empty", "Free"}));
  // A null cue is accepted and ignored.
  EXPECT_EQ(call_this(SoundCue_Release, 0u), 0);
}

TEST_F(SoundCuesTest, StartLayersPlaysThemAndPostsTheDuck) {
  uint32_t v = voice(0);
  st32(v + SoundVoice::kDef, kDef);
  st8(kDef + SoundDef::kPlayFlags, 0xFE);
  st16(kDef + SoundDef::kDuckDuration, 150);
  st8(kDef + SoundDef::kDuckPercent, 30);
  st16(kDef + SoundDef::kFlags, SoundDef::kFlagMusicClass);
  // The three words start at word B, and the value expected in the voice's word A is the one 8
  // bytes further on.
  put_words(kEngine + e::kNewVoiceWordB, {11, 0, 12});
  set_cue(0, 0, 0, 0x55);
  set_cue(1, 1, 0, 0x99);
  // Layers 2 and 7 are filled and those between stay empty, so the walk has to skip zero layers
  // without stopping.
  st32(layer(v, 2), cue(0));
  st32(layer(v, 7), cue(1));
  auto& play = fake(kSlotFakes + 16 * e::kSlotPlayPlatformVoice, "Play").pops(8);
  EXPECT_EQ(call_this(SoundVoice_StartLayers, v), 0);
  ASSERT_EQ(play.count(), 1u) << "the nested layer plays by itself";
  // The flags byte is sign-extended: 0xFE becomes 0xFFFFFFFE.
  EXPECT_EQ(play.call(0).args[1], 0xFFFFFFFEu) << "signed play flags";
  EXPECT_EQ(ld32(v + SoundVoice::kEngineWordB), 11u);
  EXPECT_EQ(ld32(v + SoundVoice::kEngineWordA), 12u);
  EXPECT_EQ(ld32(kEngine + e::kDuckOwnerFlag), 1u);
  EXPECT_EQ(ld32(kEngine + e::kDuckOwner), v);
  EXPECT_EQ(ld32(kEngine + e::kDuckStart), 5000u);
  // The definition's duration is multiplied by ten: 150 gives 1500 ms. The target is what the
  // percentage leaves over: 100 - 30 = 70.
  EXPECT_EQ(ld32(kEngine + e::kDuckHoldMs), 1500u);
  EXPECT_EQ(ld32(kEngine + e::kDuckTarget), 70u);
}

TEST_F(SoundCuesTest, PauseAndResumeOnlyOnce) {
  uint32_t v = voice(0);
  set_cue(0, 0, 0, 0x55);
  set_cue(1, 0, 1, 3);
  st32(layer(v, 0), cue(0));
  st32(layer(v, 1), cue(1));
  EXPECT_EQ(call_this(SoundVoice_Pause, v), 0);
  EXPECT_EQ(ld32(v + SoundVoice::kPaused), 1u);
  // Each layer has its level set before it is paused, and each of the two steps asks again whether
  // the layer plays.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsPlaying", "SetLevel", "IsPlaying", "Pause",
                                                  "StreamActive", "StreamVoice", "ChannelLevel",
                                                  "StreamActive", "StreamChannel", "StreamPause"}));
  clear_calls();
  // The paused flag makes the second call return before any layer is touched.
  EXPECT_EQ(call_this(SoundVoice_Pause, v), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(call_this(SoundVoice_Resume, v), 0);
  EXPECT_EQ(ld32(v + SoundVoice::kPaused), 0u);
  // Resuming sets no level, unlike pausing.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsPlaying", "Resume", "StreamActive",
                                                  "StreamChannel", "StreamResume"}));
  clear_calls();
  EXPECT_EQ(call_this(SoundVoice_Resume, v), 0);
  EXPECT_TRUE(call_log().empty());
  st32(v + SoundVoice::kKeepAlive, 1);
  EXPECT_EQ(call_this(SoundVoice_Pause, v), 0);
  EXPECT_TRUE(call_log().empty()) << "nothing while the keep-alive count runs";
  // The voice is still marked paused although no layer was.
  EXPECT_EQ(ld32(v + SoundVoice::kPaused), 1u);
}

TEST_F(SoundCuesTest, ReleaseStopsEveryLayerAndFreesTheEndedOnes) {
  uint32_t v = voice(0);
  set_cue(0, 0, 0, 0x55);
  set_cue(1, 0, 1, 3);
  st32(layer(v, 4), cue(0));
  st32(layer(v, 9), cue(1));
  put_words(kEngine + e::kDuckHoldMs, {800});
  st32(kEngine + e::kDuckOwner, v);
  // The fakes still report both layers as running, so this first call leaves the cues in place.
  // The voice is marked done and gives up the duck it owned.
  EXPECT_EQ(call_this(SoundVoice_Release, v), 0);
  EXPECT_EQ(ld32(layer(v, 4)), cue(0)) << "the platform voice still plays";
  EXPECT_EQ(ld32(layer(v, 9)), cue(1)) << "the stream has not finished";
  EXPECT_EQ(ld32(v + SoundVoice::kDone), 1u);
  EXPECT_EQ(ld32(kEngine + e::kDuckOwner), 0u);
  EXPECT_EQ(ld32(kEngine + e::kDuckHoldMs), 0u);
  playing_->returns(0);
  finished_->returns(1);
  // A later call collects what has ended since, clearing both the layer's pointer and the cue.
  EXPECT_EQ(call_this(SoundVoice_Release, v), 0);
  EXPECT_EQ(ld32(layer(v, 4)), 0u);
  EXPECT_EQ(ld32(layer(v, 9)), 0u);
  EXPECT_EQ(ld32(cue(0)), 0u);
  EXPECT_EQ(ld32(cue(1)), 0u);
}

TEST_F(SoundCuesTest, StopGroupStopsItsVoicesAndResumesPausedOnes) {
  uint32_t v0 = voice(0), v1 = voice(1), v2 = voice(2);
  st32(v0 + SoundVoice::kGroup, 4);
  st32(v1 + SoundVoice::kGroup, 5);
  st32(v2 + SoundVoice::kGroup, 4);
  // One of the group's two voices starts out paused, to show that stopping also lifts the pause.
  st32(v2 + SoundVoice::kPaused, 1);
  link({v0, v1, v2});
  EXPECT_EQ(call_this(SoundVoiceEngine_StopGroup, kEngine, 4u), 4);
  EXPECT_EQ(ld32(v0 + SoundVoice::kStopRequest), 1u);
  // Group 5 is untouched although its voice sits between the two stopped ones in the list.
  EXPECT_EQ(ld32(v1 + SoundVoice::kStopRequest), 0u);
  EXPECT_EQ(ld32(v2 + SoundVoice::kStopRequest), 1u);
  EXPECT_EQ(ld32(v2 + SoundVoice::kPaused), 0u);
  EXPECT_EQ(ld32(kEngine + e::kGroups + 4 * SoundGroup::kSize + SoundGroup::kStopState), 2u);
}

TEST_F(SoundCuesTest, FindRootFollowsTheParents) {
  // A voice without a parent yields 0 and not itself.
  EXPECT_EQ(call_this(SoundVoice_FindRoot, voice(0)), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Chains voices 14 down to 0, each one the child of the voice before it.
  for (uint32_t i = 1; i < 15; ++i) st32(voice(i) + SoundVoice::kParent, voice(i - 1));
  EXPECT_EQ(call_this(SoundVoice_FindRoot, voice(3)), 0);
  EXPECT_EQ(c.g_eax, voice(0));
  auto& log = fake(kSlotFakes + 16 * e::kSlotLog, "Log");
  EXPECT_EQ(call_this(SoundVoice_FindRoot, voice(14)), 0);
  EXPECT_EQ(c.g_eax, voice(0));
  EXPECT_EQ(log.count(), 2u) << "13 steps: the twelfth and thirteenth are logged";
  EXPECT_EQ(log.call(0).args[1], d::TextTraceRootDepth);
  // Only the return is checked here: a walk without a step limit would never come back.
  st32(voice(0) + SoundVoice::kParent, voice(14));  // a cycle
  EXPECT_EQ(call_this(SoundVoice_FindRoot, voice(3)), 0) << "ends";
}

TEST_F(SoundCuesTest, RandomRangeDrawsBelowTheMaximum) {
  constexpr uint32_t kRange = 0x720000;
  const uint32_t state = d::SoundRandomState;
  // The first word becomes the sum of both, 0x50000 + 0x20000 = 0x70000, and its high half, 7, is
  // the number drawn. The second word then becomes that sum plus its old value, 0x90000.
  put_words(state, {0x00050000, 0x00020000});
  st16(kRange + SoundRange::kMin, 10);
  st16(kRange + SoundRange::kMax, 14);
  EXPECT_EQ(call_std(SoundRandom_Range, kRange), 4);
  EXPECT_EQ(c.g_eax, 13u) << "10 + 7 mod 4";
  EXPECT_EQ(ld32(state), 0x00070000u);
  EXPECT_EQ(ld32(state + 4), 0x00090000u);
  // The sum 0x80010000 is negative as a signed word, so the second word gets 0x80010000 + 0x10000
  // - 1. The high half is still taken unsigned: 32769 % 100 = 69, and -5 + 69 = 64.
  put_words(state, {0x80000000, 0x00010000});
  st16(kRange + SoundRange::kMin, static_cast<uint16_t>(-5));
  st16(kRange + SoundRange::kMax, 95);
  EXPECT_EQ(call_std(SoundRandom_Range, kRange), 4);
  EXPECT_EQ(static_cast<int32_t>(c.g_eax), -5 + 0x8001 % 100);
  EXPECT_EQ(ld32(state + 4), 0x8001FFFFu) << "a negative sum adds one less";
  // Equal bounds return the minimum before the modulus, which would otherwise divide by zero.
  put_words(state, {1, 2});
  st16(kRange + SoundRange::kMin, 5);
  st16(kRange + SoundRange::kMax, 5);
  EXPECT_EQ(call_std(SoundRandom_Range, kRange), 4);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(state), 1u) << "no draw";
  st16(kRange + SoundRange::kMin, 0);
  // A span of one leaves only the minimum, as any number modulo 1 is 0. The maximum itself is
  // never returned.
  st16(kRange + SoundRange::kMax, 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(call_std(SoundRandom_Range, kRange), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

}  // namespace sound_cues_test
