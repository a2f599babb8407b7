#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace play_entry_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;
using engine_testing::kEngine;

constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kDef = 0x740000;
constexpr uint32_t kEntry = kDef + SoundDef::kEntries;
constexpr uint32_t kSamples = 0x750000;
constexpr uint32_t kCue = 0x760000;
constexpr uint32_t kGroup = 2;
constexpr uint32_t kLayerK = 3;
const uint32_t kVoice = engine_testing::voice(5);
const uint32_t kChild = engine_testing::voice(9);
const uint32_t kLayer = kVoice + SoundVoice::kLayers + kLayerK * SoundLayer::kSize;

class PlayEntryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({});
    for (uint32_t n = 0; n < engine_testing::kSlots; ++n)
      st32(engine_testing::kVtable + 4 * n, kSlotFakes + 16 * n);
    stf32(d::FloatHundredth, 0.01f);
    stf32(d::FloatHundred, 100.0f);
    stf32(d::FloatOne, 1.0f);
    // The generator's next draws of -1024..1024 are 1024, 1022 and 1017.
    put_words(d::SoundRandomState, {0, 0x08000000});
    st16(d::SoundPitchTable + SoundPitch::kCentre, 1000);

    st32(kVoice + SoundVoice::kDef, kDef);
    st32(kVoice + SoundVoice::kSoundId, 0x1234);
    st32(engine_testing::group(kGroup) + SoundGroup::kSamples, kSamples);
    sample(1, 44100, 300);
    entry(1, 0, 0, 50, 0, 0, 0);
    st8(kDef + SoundDef::kPlayFlags, 0xFD);  // -3

    log_ = &slot(e::kSlotLog, "Log", 0);
    root_ = &slot(e::kSlotSquareRoot, "SquareRoot", 4).does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::sqrt(static_cast<double>(k.arg_f32(0))));
    });
    params_ = &slot(e::kSlotSetPlatformVoiceParams, "SetParams", 4);
    create_ = &fake(a::SoundVoiceEngine_CreateCue, "CreateCue").pops(24).returns(kCue);
    build_ = &fake(a::SoundVoice_BuildElementParams, "BuildParams").pops(12);
    play_ = &fake(a::SoundCue_Play, "CuePlay").pops(4);
    alloc_ = &fake(a::SoundCue_Alloc, "CueAlloc").returns(kCue);
    busy_ = &fake(a::Stream_CountBusyChannels, "BusyStreams").returns(0);
    start_ = &fake(a::SoundVoiceEngine_StartSound, "StartSound").pops(32).does(
        [this](GuestContext& g, const FakeCall&) {
          child_start_seen_ = ld32(kEngine + e::kChildStart);
          st32(kEngine + e::kLastStarted, kChild);
          g.g_eax = start_result_;
        });
  }
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, name).pops(pops);
  }
  void sample(uint32_t index, uint32_t rate, uint32_t length) {
    const uint32_t r = kSamples + index * SoundSampleRecord::kSize;
    st32(r + SoundSampleRecord::kRate, rate);
    st32(r + SoundSampleRecord::kPlayLength, length);
  }
  void entry(int16_t index, int8_t pitch, uint8_t pitch_spread, int8_t level, int8_t level_spread,
             int8_t pan, int8_t pan_spread) {
    st16(kEntry + SoundEntry::kSampleIndex, static_cast<uint16_t>(index));
    st8(kEntry + SoundEntry::kPitch, static_cast<uint8_t>(pitch));
    st8(kEntry + SoundEntry::kPitchSpread, pitch_spread);
    st8(kEntry + SoundEntry::kLevel, static_cast<uint8_t>(level));
    st8(kEntry + SoundEntry::kLevelSpread, static_cast<uint8_t>(level_spread));
    st8(kEntry + SoundEntry::kPan, static_cast<uint8_t>(pan));
    st8(kEntry + SoundEntry::kPanSpread, static_cast<uint8_t>(pan_spread));
  }
  void mode(uint8_t m) { st8(kDef + SoundDef::kKind, m); }
  uint32_t play() {
    EXPECT_EQ(call_this(SoundVoiceEngine_PlayEntry, kEngine, kEntry, kGroup, kVoice, kLayerK), 16);
    return c.g_eax;
  }
  void put_vec(uint32_t at, float x, float y, float z) {
    stf32(at + SoundVector3::kX, x);
    stf32(at + SoundVector3::kY, y);
    stf32(at + SoundVector3::kZ, z);
  }
  std::vector<float> vec(uint32_t at) {
    return {ldf32(at + SoundVector3::kX), ldf32(at + SoundVector3::kY),
            ldf32(at + SoundVector3::kZ)};
  }

  FakeGuestFunction *log_, *root_, *params_, *create_, *build_, *play_, *alloc_, *busy_, *start_;
  uint32_t start_result_ = 0;
  uint32_t child_start_seen_ = 0;
};

TEST_F(PlayEntryTest, ASampleEntryDrawsPitchLevelAndPanAndStartsItsCue) {
  entry(1, 10, 200, 50, 40, -20, -60);
  st16(d::SoundPitchTable + SoundPitch::kCentre + 2 * 220, 1500);
  mode(2);
  EXPECT_EQ(play(), 1u);
  // Pitch 20 + (200 x 1024) >> 10 = 220: 44,100 Hz x 1.5 = 66,150 Hz; play time 44,100 x 300 /
  // 66,150 = 200. Level 50 + (40 x 1022) >> 10 = 89. Pan -20 + (-60 x 1017) >> 10 = -20 - 60.
  EXPECT_EQ(ld32(kLayer + SoundLayer::kCue), kCue);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kRate), 66150u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kPlayLength), 200u);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kLevel), 89u);
  EXPECT_EQ(lds32(kLayer + SoundLayer::kPan), -80);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kStreamed), 0u);
  EXPECT_EQ(ld32(d::SoundRandomState), 0x40000000u) << "exactly three steps";

  const FakeCall& cc = create_->call(0);
  EXPECT_EQ(cc.ecx, kEngine + e::kCues);
  EXPECT_EQ(std::vector<uint32_t>(cc.args, cc.args + 6),
            (std::vector<uint32_t>{kSamples, 1, 1, 0, 0, 2}));
  ASSERT_EQ(build_->count(), 1u);
  const uint32_t block = build_->call(0).args[0];
  EXPECT_EQ(build_->call(0).args[1], kVoice);
  EXPECT_EQ(build_->call(0).args[2], kLayerK);
  EXPECT_EQ(params_->call(0).args[0], block) << "the same block goes to the platform side";
  ASSERT_EQ(play_->count(), 1u);
  EXPECT_EQ(play_->call(0).ecx, kCue);
  EXPECT_EQ(play_->call(0).args[0], 0xFFFFFFFDu);
  EXPECT_EQ(root_->count(), 0u) << "mode 2 with one listener is not placed";
  EXPECT_EQ(log_->count(), 0u);
}

struct ClampCase {
  int8_t pitch, level, pan;
  int32_t table_index, level_out, pan_out;
};

TEST_F(PlayEntryTest, PitchLevelAndPanAreClamped) {
  const ClampCase cases[] = {
      {127, 120, 127, 240, 100, 100},
      {-128, -5, -128, -240, 0, -100},
      {0, 100, 0, 0, 100, 0},
  };
  for (const ClampCase& k : cases) {
    SetUp();
    entry(1, k.pitch, 0, k.level, 0, k.pan, 0);
    st16(d::SoundPitchTable + SoundPitch::kCentre + static_cast<uint32_t>(2 * k.table_index),
         2000);
    EXPECT_EQ(play(), 1u);
    EXPECT_EQ(ld32(kLayer + SoundLayer::kRate), 88200u) << int(k.pitch);
    EXPECT_EQ(ld32(kVoice + SoundVoice::kPlayLength), 150u);
    EXPECT_EQ(lds32(kLayer + SoundLayer::kLevel), k.level_out);
    EXPECT_EQ(lds32(kLayer + SoundLayer::kPan), k.pan_out);
    EXPECT_EQ(ld32(d::SoundRandomState), 0x40000000u) << "the draws are made without a spread";
  }
}

TEST_F(PlayEntryTest, AStreamedEntryPlaysAt22050Hz) {
  entry(-1, 0, 0, 70, 0, 0, 0);
  mode(0);
  EXPECT_EQ(play(), 1u);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kRate), 22050u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kPlayLength), 1000u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kStreamed), 1u);
  EXPECT_EQ(create_->call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(create_->call(0).args[2], 0u) << "mode 0 is not positional";
}

TEST_F(PlayEntryTest, AZeroPitchedRateDoesNotDivide) {
  sample(1, 0, 300);
  EXPECT_EQ(play(), 1u);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kRate), 0u);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kPlayLength), 0u);
}

struct DistanceCase {
  int32_t min, max;
  uint32_t level;
};

TEST_F(PlayEntryTest, DistanceLevelIsLinearBetweenMinAndMax) {
  // One listener at (300, 0, 400) and the voice at the origin: distance 5 x 100 = 500.
  const DistanceCase cases[] = {
      {100, 1000, 55},  // (900 - 400) x 100 / 900 = 55.5
      {100, 500, 0},    // at max: 0 by the formula
      {600, 1000, 100}, // below min
      {100, 400, 0},    // beyond max
      {500, 500, 100},  // no range
  };
  for (const DistanceCase& k : cases) {
    SetUp();
    mode(1);
    st32(kEngine + e::kListenerCount, 1);
    put_vec(kEngine + e::kListenerPositions, 300, 0, 400);
    put_vec(kEngine + e::kListenerPosition, 7, 8, 9);
    put_vec(kVoice + SoundVoice::kPosition, 0, 0, 0);
    st32(kVoice + SoundVoice::kMinDistance, static_cast<uint32_t>(k.min));
    st32(kVoice + SoundVoice::kMaxDistance, static_cast<uint32_t>(k.max));
    EXPECT_EQ(play(), 1u);
    EXPECT_EQ(ld32(kVoice + SoundVoice::kDistanceGain), k.level) << k.min << ".." << k.max;
    EXPECT_FLOAT_EQ(root_->call(0).arg_f32(0), 25.0f);
    EXPECT_EQ(vec(kVoice + SoundVoice::kSourcePosition), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(create_->call(0).args[4], 1u) << "mode 1";
  }
}

// ((max - min) - (dist - min)) x K / (max - min) stays on the x87 stack until its truncation.
// Between 3 and 1000, with the root 0x1.276fd33333333p+2 the stored distance is 461.62003f
// (0x43E6CF5D); worked out with exact fractions the quotient is 53.99999... from the double steps
// (54 with the numerator's difference stored as a float) and 54 from the 24-bit steps.
TEST_F(PlayEntryTest, DistanceLevelAtEachPrecision) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0x037F, 53}, {0x007F, 54}};
  for (const auto& [cw, level] : cases) {
    mode(1);
    st32(kEngine + e::kListenerCount, 1);
    st32(kVoice + SoundVoice::kMinDistance, 3);
    st32(kVoice + SoundVoice::kMaxDistance, 1000);
    root_->does([](GuestContext& g, const FakeCall&) { g.fpush(0x1.276fd33333333p+2); });
    c.g_fpu_cw = cw;
    EXPECT_EQ(play(), 1u);
    EXPECT_EQ(ld32(kVoice + SoundVoice::kDistanceGain), level) << std::hex << cw;
  }
}

TEST_F(PlayEntryTest, TheNearestOfSeveralListenersIsUsed) {
  mode(0);
  st32(kEngine + e::kListenerCount, 3);
  put_vec(kEngine + e::kListenerPositions, 300, 0, 400);
  put_vec(kEngine + e::kListenerPositions + 12, 0, 600, 800);
  put_vec(kEngine + e::kListenerPositions + 24, 0, 0, 200);
  st32(kVoice + SoundVoice::kMinDistance, 0);
  st32(kVoice + SoundVoice::kMaxDistance, 1000);
  EXPECT_EQ(play(), 1u);
  EXPECT_FLOAT_EQ(root_->call(0).arg_f32(0), 4.0f);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kDistanceGain), 80u);
}

TEST_F(PlayEntryTest, RandomOffsetsOfModesThreeAndFive) {
  for (uint8_t m : {3, 5}) {
    SetUp();
    mode(m);
    st32(kEngine + e::kListenerCount, 1);
    put_vec(kEngine + e::kListenerPosition, 10, 20, 30);
    st32(kVoice + SoundVoice::kMaxDistance, 1000000);
    EXPECT_EQ(play(), 1u);
    // Draws four to six of the generator: (43008, 47103, 32767) modulo 20, less 10.
    EXPECT_EQ(vec(kVoice + SoundVoice::kRandomOffset), (std::vector<float>{-2, -7, -3}));
    EXPECT_EQ(vec(kVoice + SoundVoice::kSourcePosition), (std::vector<float>{8, 13, 27}));
    EXPECT_EQ(ld32(kVoice + SoundVoice::kDistanceGain), 100u);
    EXPECT_EQ(root_->count(), m == 5 ? 0u : 1u) << "mode 5 has no distance level";
  }
}

TEST_F(PlayEntryTest, AKeptAliveVoiceGetsItsCueButDoesNotPlay) {
  st32(kVoice + SoundVoice::kKeepAlive, 1);
  EXPECT_EQ(play(), 1u);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kCue), kCue);
  EXPECT_EQ(params_->count(), 1u);
  EXPECT_EQ(play_->count(), 0u);
}

TEST_F(PlayEntryTest, NoCueLeavesTheLayerEmpty) {
  create_->returns(0);
  st32(kLayer + SoundLayer::kCue, 0x999);
  EXPECT_EQ(play(), 0u);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kCue), 0u);
  EXPECT_EQ(build_->count(), 0u);
  EXPECT_EQ(ld32(d::SoundRandomState), 0u) << "no draw";
  EXPECT_EQ(log_->count(), 0u);

  // With the diagnostics, a streamed entry notes the busy streams and the failure.
  st32(kEngine + e::kDiagStartLog, 1);
  entry(-2, 0, 0, 0, 0, 0, 0);
  busy_->returns(5);
  EXPECT_EQ(play(), 0u);
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogStreamsBusyFive);
  EXPECT_EQ(log_->call(0).args[2], 0x1234u);
  EXPECT_EQ(log_->call(1).args[1], d::TextLogStreamCueFailed);
  EXPECT_EQ(log_->call(1).args[2], 0x1AF01234u);
  st32(kVoice + SoundVoice::kKeepAlive, 1);
  busy_->returns(4);
  EXPECT_EQ(play(), 0u);
  EXPECT_EQ(log_->call(2).args[1], d::TextLogKeptStreamsBusy);
  EXPECT_EQ(log_->call(3).args[1], d::TextLogKeptStreamCueFailed);
}

TEST_F(PlayEntryTest, AReferenceEntryStartsANestedVoice) {
  st16(kDef + SoundDef::kFlags, SoundDef::kFlagReferences);
  entry(0x123, 0, 0, 0, 0, 0, 0);
  put_words(kVoice + SoundVoice::kLevel, {80, 7, 900, 50});  // level, pitch, max, min
  st32(kVoice + SoundVoice::kFollowsMaster, 1);
  st32(kChild + SoundVoice::kPlayLength, 4321);
  EXPECT_EQ(play(), 1u);
  EXPECT_EQ(child_start_seen_, 1u);
  EXPECT_EQ(ld32(kEngine + e::kChildStart), 0u);
  const FakeCall& s = start_->call(0);
  EXPECT_EQ(s.ecx, kEngine);
  EXPECT_EQ(std::vector<uint32_t>(s.args, s.args + 8),
            (std::vector<uint32_t>{0xF00123, kVoice + SoundVoice::kSourcePosition,
                                   kVoice + SoundVoice::kSecondVector, 0, 80, 50, 900, 7}));
  const uint32_t h = 0u - kChild;
  EXPECT_EQ(ld32(kChild + SoundVoice::kParent), kVoice);
  EXPECT_EQ(ld32(kChild + SoundVoice::kOwnerHandle), h);
  EXPECT_EQ(alloc_->call(0).ecx, kEngine + e::kCues);
  EXPECT_EQ(ld32(kCue + SoundCue::kNested), 1u);
  EXPECT_EQ(ld32(kCue + SoundCue::kHandle), h);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kCue), kCue);
  EXPECT_EQ(ld32(kVoice + SoundVoice::kPlayLength), 4321u);
  EXPECT_EQ(ld32(kChild + SoundVoice::kFollowsMaster), 1u);
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(ld32(d::SoundRandomState), 0u) << "no draw";

  // A negative sound number keeps its sign bits.
  entry(-5, 0, 0, 0, 0, 0, 0);
  play();
  EXPECT_EQ(start_->call(1).args[0], 0xFFFFFFFBu);

  // No free cue: the child is asked to stop.
  alloc_->returns(0);
  EXPECT_EQ(play(), 0u);
  EXPECT_EQ(ld32(kChild + SoundVoice::kStopRequest), 1u);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kCue), 0u);

  // Not started.
  alloc_->returns(kCue);
  st32(kLayer + SoundLayer::kCue, 0x999);
  start_result_ = 3;
  EXPECT_EQ(play(), 0u);
  EXPECT_EQ(ld32(kLayer + SoundLayer::kCue), 0u);
  EXPECT_EQ(alloc_->count(), 3u);
}

}  // namespace play_entry_test
