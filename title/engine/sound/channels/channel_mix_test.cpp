/*
 * Runs the mix routine on a channel laid out in guest memory and checks the gain, the cosines and
 * the six output gains it leaves there. The fixture writes the instance pointers, the float
 * constants and a mode table, and fakes the three panners, so a panner's output is whatever a test
 * makes the fake write. A test describes the channel with non_positional() or positional(), calls
 * mix() and reads the fields back. Two tests repeat one input under two x87 control words and
 * compare bits; the last two cover the update and the output mode getter.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace channel_mix_test {

namespace a = guest_addr;
namespace d = guest_data;

// Guest addresses of the four objects. The manager, engine and mixer are found through the
// instance pointers SetUp writes, the channel through ecx.
constexpr uint32_t kManager = 0x600000;
constexpr uint32_t kEngine = 0x510000;
constexpr uint32_t kMixer = 0x512000;
constexpr uint32_t kChannel = 0x620000;

// Case bodies of the mix routine, as its mode table names them: single, stereo, surround, none.
constexpr uint32_t kBodySingle = a::SoundChannel_ComputeMix + 0x100;
// The addresses ascend in the order of the panner ranks 0, 1, 2, with the body that calls no
// panner last. The mode table lists stereo first, so ranking by order of appearance would pick the
// wrong panner.
constexpr uint32_t kBodyStereo = a::SoundChannel_ComputeMix + 0x120;
constexpr uint32_t kBodySurround = a::SoundChannel_ComputeMix + 0x140;
constexpr uint32_t kBodyNone = a::SoundChannel_ComputeMix + 0x160;

class ChannelMixTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(d::SoundVoiceEngineInstance, kEngine);
    st32(d::SoundChannelManagerInstance, kManager);
    st32(d::SoundMixerInstance, kMixer);
    st32(kMixer + SoundMixer::kOutputRate, 44100);
    put_floats(d::FloatOne, {1.0f});
    put_floats(d::FloatZero, {0.0f});
    put_floats(d::FloatMinusOne, {-1.0f});
    put_floats(d::FloatHundredth, {0.01f});
    // Indexed by output mode 0 to 5. Modes 2 and 4 share the surround body and modes 3 and 5 the
    // empty one, so several modes must lead to one rank.
    put_words(d::SoundChannel_ComputeMix_JumpTable,
              {kBodyStereo, kBodySingle, kBodySurround, kBodyNone, kBodySurround, kBodyNone});
    put_floats(kManager + SoundChannelManager::kListenerPosition, {0, 0, 0});
    put_floats(kManager + SoundChannelManager::kListenerFront, {0, 1, 0});
    put_floats(kManager + SoundChannelManager::kListenerSide, {1, 0, 0});
    st32(kEngine + SoundVoiceEngine::kOutputMode, 1);  // the single panner
    single_ = &fake(a::SoundChannel_PanSingle, "PanSingle");
    stereo_ = &fake(a::SoundChannel_PanStereo, "PanStereo");
    surround_ = &fake(a::SoundChannel_PanSurround, "PanSurround");
    // Non-zero filler: a gain the mix fails to clear shows up as a scaled 7 instead of 0.
    put_floats(kChannel + SoundChannel::kGains, {7, 7, 7, 7, 7, 7});
  }
  void non_positional(float level) {
    st8(kChannel + SoundChannel::kPositional, 0);
    put_floats(kChannel + SoundChannel::kLevel, {level});
  }
  // The five floats run on from kPosition, so this relies on the minimum and maximum distance
  // directly following the position. Level 100 makes the truncated percentage read directly as the
  // attenuation times 100.
  void positional(float x, float y, float z, float min = 10.0f, float max = 30.0f) {
    st8(kChannel + SoundChannel::kPositional, 1);
    put_floats(kChannel + SoundChannel::kLevel, {100.0f});
    put_floats(kChannel + SoundChannel::kPosition, {x, y, z, min, max});
  }
  // The 0 checked here is not the routine's eax; the output mode test gets 0 from the same helper
  // while eax holds 4.
  void mix() { EXPECT_EQ(call_this(SoundChannel_ComputeMix, kChannel), 0); }
  float gain() const { return ldf32(kChannel + SoundChannel::kGain); }
  // The five speaker outputs in order, then the send gain last.
  std::vector<float> gains() const { return floats_at(kChannel + SoundChannel::kGains, 6); }
  FakeGuestFunction* single_ = nullptr;
  FakeGuestFunction* stereo_ = nullptr;
  FakeGuestFunction* surround_ = nullptr;
};

TEST_F(ChannelMixTest, LevelBecomesATruncatedClampedPercentage) {
  struct Case {
    float level;
    float want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 50.9 truncates to 50 and 0.5 to 0. NaN and 3e9 both convert to 0x80000000, which is negative
  // and clamps to 0, so a huge level ends silent where 150 ends at full scale.
  const Case cases[] = {
      {150.0f, 1.0f}, {100.0f, 1.0f}, {50.0f, 0.5f}, {50.9f, 0.5f},
      {-3.0f, 0.0f},  {0.5f, 0.0f},   {nan, 0.0f},   {3e9f, 0.0f},
  };
  for (const Case& k : cases) {
    non_positional(k.level);
    mix();
    EXPECT_EQ(gain(), k.want) << k.level;
  }
  non_positional(99.9f);
  mix();
  EXPECT_NEAR(gain(), 0.99f, 1e-6f) << "99.9 counts as 99";
}

TEST_F(ChannelMixTest, TheOutputModeTablePicksThePanner) {
  // 6 and 0xFFFFFFFF lie above the last mode, 5, in an unsigned compare, so the table is not read
  // and no panner runs.
  std::vector<std::pair<uint32_t, std::string>> cases = {
      {0, "PanStereo"}, {1, "PanSingle"}, {2, "PanSurround"}, {3, ""}, {4, "PanSurround"},
      {5, ""},          {6, ""},          {0xFFFFFFFF, ""},
  };
  for (const auto& [mode, want] : cases) {
    clear_calls();
    st32(kEngine + SoundVoiceEngine::kOutputMode, mode);
    // The level must not be zero: a gain of 0 skips the mode lookup altogether.
    non_positional(100.0f);
    mix();
    std::vector<std::string> log;
    if (!want.empty()) log.push_back(want);
    EXPECT_EQ(call_log(), log) << "mode " << mode;
  }
}

TEST_F(ChannelMixTest, GainsAreScaledAndClampedAndTheSendFollowsItsLevel) {
  single_->does([this](GuestContext&, const FakeCall& k) {
    // These writes land after the mix has cleared the gains and before it scales them. With a gain
    // of 0.5, 3.0 becomes 1.5 and clamps to 1, -0.5 becomes -0.25 and clamps to 0, and the send
    // level 0.75 becomes 0.375.
    put_floats(k.ecx + SoundChannel::kGainOut0, {3.0f, -0.5f, 0.5f, 1.0f, 0.25f});
  });
  put_floats(kChannel + SoundChannel::kSendLevel, {0.75f});
  non_positional(50.0f);
  mix();
  EXPECT_EQ(gains(), (std::vector<float>{1.0f, 0.0f, 0.25f, 0.5f, 0.125f, 0.375f}));

  put_floats(kChannel + SoundChannel::kSendLevel, {0.0f});
  // With no panner and no send, anything but zeros would be left over from the first mix.
  st32(kEngine + SoundVoiceEngine::kOutputMode, 3);  // no panner
  mix();
  EXPECT_EQ(gains(), (std::vector<float>{0, 0, 0, 0, 0, 0}));
}

TEST_F(ChannelMixTest, ASilentChannelRunsNoPannerAndHasNoGains) {
  // A send level above zero still gives no send gain, because the level is copied in the same
  // branch that needs a non-zero gain.
  put_floats(kChannel + SoundChannel::kSendLevel, {0.75f});
  non_positional(0.0f);
  mix();
  EXPECT_EQ(gains(), (std::vector<float>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(single_->count(), 0u);
}

TEST_F(ChannelMixTest, DistanceAttenuatesQuadraticallyBetweenMinimumAndMaximum) {
  struct Case {
    float y, want;
  };
  const Case cases[] = {
      {0.0f, 1.0f},   {5.0f, 1.0f},  {10.0f, 1.0f},  // inside the minimum distance: full
      {20.0f, 0.25f},                                // halfway: (1/2)^2, level 100 -> 25
      {25.0f, 0.06f},                                // (1/4)^2 = 0.0625 -> 6
      {30.0f, 0.0f},  {40.0f, 0.0f},                 // at and past the maximum
  };
  for (const Case& k : cases) {
    positional(0.0f, -k.y, 0.0f);
    mix();
    EXPECT_EQ(gain(), k.want) << k.y;
  }
  // At exactly the maximum the compare d < max fails, the attenuation stays 0, and the send is
  // silenced with the outputs.
  positional(0.0f, 30.0f, 0.0f);
  put_floats(kChannel + SoundChannel::kSendLevel, {0.75f});
  mix();
  EXPECT_EQ(gains(), (std::vector<float>{0, 0, 0, 0, 0, 0}));
}

TEST_F(ChannelMixTest, DirectionGivesSideAndFrontCosinesAgainstNormalisedAxes) {
  put_floats(kManager + SoundChannelManager::kListenerPosition, {1, 1, 1});
  put_floats(kManager + SoundChannelManager::kListenerSide, {2, 0, 0});  // normalised on a copy
  struct Case {
    float x, y, z, side, front;
  };
  // For the third case the offset from the listener is (3, -4, 0) with length 5, hence 0.6 to the
  // side and -0.8 to the front.
  const Case cases[] = {
      {1, 6, 1, 0, 1},    // straight ahead
      {-4, 1, 1, -1, 0},  // to the left
      {4, -3, 1, 0.6f, -0.8f},
      {1, 1, 1, 0, 0},  // at the listener: no direction
  };
  for (const Case& k : cases) {
    positional(k.x, k.y, k.z, 100.0f, 200.0f);
    mix();
    EXPECT_NEAR(ldf32(kChannel + SoundChannel::kSideCosine), k.side, 1e-6f);
    EXPECT_NEAR(ldf32(kChannel + SoundChannel::kFrontCosine), k.front, 1e-6f);
  }
  // The manager's axis must keep its length of 2: the next channel's mix reads it again.
  EXPECT_EQ(floats_at(kManager + SoundChannelManager::kListenerSide, 3),
            (std::vector<float>{2, 0, 0}));
}

// The normalisations and both dot products follow the precision control; each cosine is stored
// as a float. Listener (1.5, -2.25, 0.75), source (11.72, -16.24, -7.86), side (-1.64, 1.24,
// 0.77), front (-1.83, 1.93, 1.86), worked out with exact fractions: both cosines come out one
// float apart at 0x037F and 0x007F.
// The distance, the attenuation and level x attenuation stay on the x87 stack until the
// truncation: a source at (-6.22, -4.49, -12.36) between 3.3 and 41.7, worked out with exact
// fractions, gives 50.0000025 (a gain of 50 x 0.01) with double steps and 49.999996 (49 x
// 0.01, the product rounded to 24 bits) with 24-bit steps.
TEST_F(ChannelMixTest, AttenuationTruncatesAtEachPrecision) {
  struct Case {
    uint32_t cw, gain;
  };
  // As floats these are 0.5 and about 0.49: a tiny rounding difference just around 50 turns into a
  // whole percent once truncated.
  const Case cases[] = {{0x037F, 0x3F000000}, {0x007F, 0x3EFAE147}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    positional(-6.22f, -4.49f, -12.36f, 3.3f, 41.7f);
    mix();
    EXPECT_EQ(ld32(kChannel + SoundChannel::kGain), k.gain) << k.cw;
  }
}

TEST_F(ChannelMixTest, CosinesBitForBitAtEachPrecision) {
  put_floats(kManager + SoundChannelManager::kListenerPosition, {1.5f, -2.25f, 0.75f});
  put_floats(kManager + SoundChannelManager::kListenerSide, {-1.64f, 1.24f, 0.77f});
  put_floats(kManager + SoundChannelManager::kListenerFront, {-1.83f, 1.93f, 1.86f});
  struct Case {
    uint32_t cw, side, front;
  };
  // Roughly -0.959 and -0.983. The two words move the cosines by one float in opposite directions,
  // which the 1e-6 tolerance used above would not notice.
  const Case cases[] = {{0x037F, 0xBF75875F, 0xBF7BA069}, {0x007F, 0xBF758760, 0xBF7BA068}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    positional(11.72f, -16.24f, -7.86f, 100.0f, 200.0f);
    mix();
    EXPECT_EQ(ld32(kChannel + SoundChannel::kSideCosine), k.side) << k.cw;
    EXPECT_EQ(ld32(kChannel + SoundChannel::kFrontCosine), k.front) << k.cw;
  }
}

TEST_F(ChannelMixTest, ANonPositionalChannelKeepsTheOwnersPan) {
  // Sets both cosines, which lie side by side. The non-positional branch writes the gain alone, so
  // a pan set beforehand must reach the panner unchanged.
  put_floats(kChannel + SoundChannel::kSideCosine, {0.25f, -0.5f});
  non_positional(100.0f);
  mix();
  EXPECT_EQ(floats_at(kChannel + SoundChannel::kSideCosine, 2), (std::vector<float>{0.25f, -0.5f}));
}

TEST_F(ChannelMixTest, UpdateMixesThenSetsTheStep) {
  struct Case {
    uint32_t rate, playback, step;
  };
  // The expected steps equal 1024 x playback / 44100, so 22050 gives 512. Halving the data rate in
  // the last case leaves the step as it was.
  const Case cases[] = {{22050, 22050, 512}, {44100, 44100, 1024}, {11025, 22050, 512}};
  for (const Case& k : cases) {
    non_positional(50.0f);
    put_words(kChannel + SoundChannel::kSampleRate, {k.rate, k.playback});
    EXPECT_EQ(call_this(SoundChannel_Update, kChannel), 0);
    EXPECT_EQ(ld32(kChannel + SoundChannel::kStep), k.step);
    // Shows that the update ran the mix too, not just the step.
    EXPECT_EQ(gain(), 0.5f);
  }
}

TEST_F(ChannelMixTest, OutputModeIsTheEnginesWord) {
  st32(kEngine + SoundVoiceEngine::kOutputMode, 4);
  EXPECT_EQ(call_this(SoundVoiceEngine_GetOutputMode, kEngine), 0);
  EXPECT_EQ(c.g_eax, 4u);
}

}  // namespace channel_mix_test
