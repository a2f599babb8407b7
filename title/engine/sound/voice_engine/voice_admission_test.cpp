/*
 * Runs the guest routines for levels, distances, admission and layer parameters on a small
 * hand-built engine in guest memory. SetUp makes every factor neutral except the music class
 * level, so an ordinary voice at base 100 comes out at 100 and a test sees just the factor it
 * changes. Tests fill definitions with def_set, create voices with make_voice, join them with link
 * where the active list matters, then call a routine and check EAX, the stop requests and the
 * words written. The square root is a fake that does real arithmetic, so expected distances can be
 * worked out by hand.
 */
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace voice_admission_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;

// Addresses are chosen so that the engine, its function table, the definitions, the cues and the
// parameter block do not overlap.
constexpr uint32_t kEngine = 0x600000;
constexpr uint32_t kEngineTable = 0x620000;
constexpr uint32_t kSquareRoot = 0x120000;
constexpr uint32_t kLog = 0x120100;
constexpr uint32_t kDefs = 0x700000;  // 64 bytes apart
constexpr uint32_t kCues = 0x710000;  // 16 bytes apart
constexpr uint32_t kParams = 0x720000;
// The value at which a fader leaves the level unchanged. Fractions such as kFull / 2 scale the
// result directly.
constexpr int32_t kFull = 10000000;

uint32_t voice(uint32_t i) { return kEngine + e::kVoices + i * SoundVoice::kSize; }
uint32_t def(uint32_t i) { return kDefs + 64 * i; }
uint32_t layer(uint32_t v, uint32_t k) { return v + SoundVoice::kLayers + k * SoundLayer::kSize; }

class VoiceAdmissionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(d::SoundVoiceEngineInstance, kEngine);
    put_object(kEngine, kEngineTable);
    // Slots are 4 bytes wide, and the engine calls through this table, so the fakes have to be
    // entered here as well as registered.
    st32(kEngineTable + 4 * e::kSlotSquareRoot, kSquareRoot);
    st32(kEngineTable + 4 * e::kSlotLog, kLog);
    // Like the routine it replaces, the fake removes its one argument and leaves the result on the
    // x87 stack. A fake that pushed nothing would upset the caller's stack.
    root_ = &fake(kSquareRoot, "SquareRoot").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::sqrt(static_cast<double>(k.arg_f32(0))));
    });
    log_ = &fake(kLog, "Log");
    put_floats(d::FloatHundredth, {0.01f});
    put_floats(d::FloatHundred, {100.0f});
    put_floats(d::FloatTenth, {0.1f});
    put_floats(d::FloatOne, {1.0f});
    put_words(kEngine + e::kMasterLevel, {100});
    st32(kEngine + e::kOtherClassLevel, 100);
    // The music level is kept apart from 100 so that a test shows which class factor was used.
    st32(kEngine + e::kMusicClassLevel, 60);
    st32(kEngine + e::kMasterFader + SoundFader::kLevel, kFull);
    st8(kEngine + e::kMasterFader + SoundFader::kAllVoices, 1);
    st32(kEngine + e::kMusicFader + SoundFader::kLevel, kFull);
    st32(kEngine + e::kListenerCount, 1);
    // Groups 0 to 3 get a full fader. A voice placed in a higher group needs its fader set by the
    // test, or the last step brings the level to 0.
    for (uint32_t g = 0; g < 4; ++g)
      st32(kEngine + e::kGroups + g * SoundGroup::kSize + SoundGroup::kFader + SoundFader::kLevel,
           kFull);
  }
  // A voice at index i playing sound id with definition j, level 100, distance gain 100.
  uint32_t make_voice(uint32_t i, uint32_t id, uint32_t j) {
    // Stop requests, layers, order and distances are not touched, so a test that builds the same
    // voice again has to clear what an earlier pass left behind.
    uint32_t v = voice(i);
    st32(v + SoundVoice::kSoundId, id);
    st32(v + SoundVoice::kDef, def(j));
    put_words(v + SoundVoice::kLevel, {100});
    st32(v + SoundVoice::kSecondLevel, 100);
    st32(v + SoundVoice::kDistanceGain, 100);
    return v;
  }
  // Links the voices into the active list in the order given.
  void link(const std::vector<uint32_t>& vs) {
    // Both directions are written, with 0 at either end; an empty list gives a zero head.
    st32(kEngine + e::kActiveHead, vs.empty() ? 0 : vs[0]);
    for (size_t i = 0; i < vs.size(); ++i) {
      st32(vs[i] + SoundVoice::kNext, i + 1 < vs.size() ? vs[i + 1] : 0);
      st32(vs[i] + SoundVoice::kPrevious, i > 0 ? vs[i - 1] : 0);
    }
  }
  void def_set(uint32_t j, uint8_t kind, int8_t limit, int8_t priority, int8_t duck, int8_t level,
               uint16_t category, uint16_t flags) {
    // The category word carries the limit in its upper bits, so callers pass both in one value.
    uint32_t p = def(j);
    st8(p + SoundDef::kKind, kind);
    st8(p + SoundDef::kInstanceLimit, static_cast<uint8_t>(limit));
    st8(p + SoundDef::kPriority, static_cast<uint8_t>(priority));
    st8(p + SoundDef::kDuckPercent, static_cast<uint8_t>(duck));
    st8(p + SoundDef::kLevelPercent, static_cast<uint8_t>(level));
    st16(p + SoundDef::kCategory, category);
    st16(p + SoundDef::kFlags, flags);
  }
  int32_t level(uint32_t v, int32_t base) {
    // The call reports the stack bytes popped: 4 for the one argument. Checking it here covers
    // each use of the helper.
    EXPECT_EQ(call_this(SoundVoice_ComputeLevel, v, static_cast<uint32_t>(base)), 4);
    return static_cast<int32_t>(c.g_eax);
  }
  uint32_t admit(uint32_t v) {
    EXPECT_EQ(call_this(SoundVoice_Admit, v), 0);
    return c.g_eax;
  }
  bool stopped(uint32_t v) const { return ld32(v + SoundVoice::kStopRequest) != 0; }
  FakeGuestFunction* root_ = nullptr;
  FakeGuestFunction* log_ = nullptr;
};

TEST_F(VoiceAdmissionTest, LevelChainWithTheSquareLaw) {
  // The duck value 1 keeps the master's reduction of non-ducking sounds out of these results.
  def_set(0, 0, 0, 0, 1, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  EXPECT_EQ(level(v, 100), 100);
  EXPECT_EQ(level(v, 50), 25) << "50 after the factors, squared";
  st32(kEngine + e::kOtherClassLevel, 50);
  EXPECT_EQ(level(v, 100), 25);
  st32(kEngine + e::kOtherClassLevel, 100);
  st32(v + SoundVoice::kDistanceGain, 50);
  EXPECT_EQ(level(v, 100), 25);
  st32(v + SoundVoice::kDistanceGain, 100);
  // 80 % of 100 is 80, and 80 x 80 / 100 = 64.
  st8(def(0) + SoundDef::kLevelPercent, 80);
  EXPECT_EQ(level(v, 100), 64);
  st8(def(0) + SoundDef::kLevelPercent, 100);
  st32(kEngine + e::kAllLevelsFull, 1);
  // Both the voice level and the base are 0 here, so a result of 100 can only come from the early
  // exit.
  st32(v + SoundVoice::kLevel, 0);
  EXPECT_EQ(level(v, 0), 100) << "the full-level switch";
}

TEST_F(VoiceAdmissionTest, AMasterLevelReducesOnlySoundsThatDoNotDuck) {
  // The reduction is (100 - 70) / 3 = 10, leaving 90, and the square gives 8100 / 100 = 81. With a
  // nonzero duck value the step is skipped and 100 remains.
  st32(kEngine + e::kMasterLevel, 70);
  def_set(0, 0, 0, 0, 0, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  EXPECT_EQ(level(v, 100), 81) << "90 % before the square law";
  st8(def(0) + SoundDef::kDuckPercent, 20);
  EXPECT_EQ(level(v, 100), 100);
}

TEST_F(VoiceAdmissionTest, HalvingFadersAndGroupLevel) {
  def_set(0, 0, 0, 0, 1, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  // Halving comes before the square law, so it costs three quarters of the level: 100 becomes 50,
  // then 25.
  st32(kEngine + e::kHalving, 1);
  EXPECT_EQ(level(v, 100), 25);
  st16(def(0) + SoundDef::kFlags, SoundDef::kFlagNotHalved);
  EXPECT_EQ(level(v, 100), 100);
  // The fader comes after the square, so half a fader gives 50 and not 25.
  st32(kEngine + e::kMasterFader + SoundFader::kLevel, kFull / 2);
  EXPECT_EQ(level(v, 100), 50);
  // With the all-voices byte cleared the same half fader is ignored until the voice itself follows
  // the master.
  st8(kEngine + e::kMasterFader + SoundFader::kAllVoices, 0);
  EXPECT_EQ(level(v, 100), 100) << "the master fader applies to every voice or to followers";
  st32(v + SoundVoice::kFollowsMaster, 1);
  EXPECT_EQ(level(v, 100), 50);
  st32(v + SoundVoice::kGroup, 2);
  // The follower's 50 from the master fader is multiplied by the quarter fader of group 2: 12.5,
  // truncated to 12.
  st32(kEngine + e::kGroups + 2 * SoundGroup::kSize + SoundGroup::kFader + SoundFader::kLevel,
       kFull / 4);
  EXPECT_EQ(level(v, 100), 12) << "50 x 1/4, toward zero";
}

TEST_F(VoiceAdmissionTest, MusicClassAndExemptLevels) {
  def_set(0, 0, 0, 0, 1, 100, 0, SoundDef::kFlagMusicClass);
  uint32_t v = make_voice(0, 1, 0);
  EXPECT_EQ(level(v, 100), 36) << "the music factor 60, squared";
  st32(kEngine + e::kMusicFader + SoundFader::kLevel, kFull / 2);
  EXPECT_EQ(level(v, 100), 18);
  // Writing the whole flag word also removes the music class, so neither the class level nor a
  // fader applies. The silent master fader would show up as 0 if it were used.
  st16(def(0) + SoundDef::kFlags, SoundDef::kFlagNoLevelFactors);
  st32(kEngine + e::kMasterFader + SoundFader::kLevel, 0);
  EXPECT_EQ(level(v, 100), 100) << "no factors and no fader";
  EXPECT_EQ(ld32(kEngine + e::kExemptStreamed), 0u);
  // The streamed word does not change the level; it only makes the call record the exemption in
  // the engine.
  st32(v + SoundVoice::kStreamed, 1);
  EXPECT_EQ(level(v, 100), 100);
  EXPECT_EQ(ld32(kEngine + e::kExemptStreamed), 1u);
}

TEST_F(VoiceAdmissionTest, CountLayersCountsTheOtherLiveVoicesLayers) {
  def_set(0, 0, 0, 0, 0, 100, 0, 0);
  def_set(1, 0, 0, 0, 0, 100, 0, 0);
  st8(def(1) + SoundDef::kFlagByte, SoundDef::kByteLayersNotCounted);
  uint32_t v0 = make_voice(0, 1, 0), v1 = make_voice(1, 1, 0), v2 = make_voice(2, 1, 1),
           v3 = make_voice(3, 1, 0);
  // Every voice gets layers 0 and 19, so a count that stopped early would come out short. Voice 1
  // has a third layer at 5, which makes its total differ from the others.
  for (uint32_t v : {v0, v1, v2, v3}) {
    st32(layer(v, 0), kCues);
    st32(layer(v, 19), kCues);
  }
  st32(layer(v1, 5), kCues);
  st32(v3 + SoundVoice::kStopRequest, 1);
  link({v0, v1, v2, v3});
  EXPECT_EQ(call_this(SoundVoiceEngine_CountLayers, v0), 0);
  EXPECT_EQ(c.g_eax, 3u) << "v1 only: v2's layers do not count, v3 is stopping";
  // With voice 1 left out, the two layers of voice 0 remain.
  EXPECT_EQ(call_this(SoundVoiceEngine_CountLayers, v1), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_this(SoundVoiceEngine_CountLayers, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(VoiceAdmissionTest, ListenerDistanceUsesTheNearestListener) {
  def_set(0, 2, 0, 0, 0, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  // The listeners stand at x = 0 and x = 300, so the second is nearer, 10000 units away. The root
  // is called once, for the nearest distance and not per listener.
  put_floats(v + SoundVoice::kPosition, {10300.0f, 0.0f, 0.0f});
  put_floats(kEngine + e::kListenerPositions, {0, 0, 0, 300, 0, 0});
  st32(kEngine + e::kListenerCount, 2);
  EXPECT_EQ(call_this(SoundVoice_ListenerDistance, v), 0);
  EXPECT_EQ(c.g_eax, 10u) << "sqrt((0.01 x 10000)^2) x 0.1";
  ASSERT_EQ(root_->count(), 1u);
  EXPECT_EQ(root_->call(0).arg_f32(0), 10000.0f);
  // With no listener the squared distance stays 0, and so does the result.
  st32(kEngine + e::kListenerCount, 0);
  EXPECT_EQ(call_this(SoundVoice_ListenerDistance, v), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(VoiceAdmissionTest, DistanceGainBetweenMinimumAndMaximum) {
  def_set(0, 1, 0, 0, 0, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  // The gain is measured from the listener table, which stays at the origin, while this separate
  // position is what ends up in the voice's source position.
  put_floats(kEngine + e::kListenerPosition, {5, 6, 7});
  struct Case {
    float y;
    int32_t min, max, gain;
  };
  // Distance 50 in 10..90 gives 40 x 100 / 80 = 50, and distance 90 gives 0 from the formula
  // itself, not from the test for being beyond the maximum. In 49..49 the voice is too far, so the
  // empty range does not rescue it.
  const Case cases[] = {
      {50, 10, 90, 50}, {90, 10, 90, 0},   {95, 10, 90, 0}, {5, 10, 90, 100},
      {50, 49, 49, 0},  {50, 50, 50, 100},  // a range below 1: full unless beyond the maximum
      {70, 10, 90, 25},
  };
  for (const Case& k : cases) {
    put_floats(v + SoundVoice::kPosition, {0.0f, k.y, 0.0f});
    // The maximum comes first in memory and the minimum right after it.
    put_words(v + SoundVoice::kMaxDistance,
              {static_cast<uint32_t>(k.max), static_cast<uint32_t>(k.min)});
    // The odd value 77 shows that each case writes the gain, even when the answer is 0 or 100.
    st32(v + SoundVoice::kDistanceGain, 77);
    EXPECT_EQ(call_this(SoundVoice_UpdateDistanceGain, v, 0u), 4);
    EXPECT_EQ(lds32(v + SoundVoice::kDistanceGain), k.gain)
        << k.y << " in " << k.min << ".." << k.max;
  }
  EXPECT_EQ(floats_at(v + SoundVoice::kSourcePosition, 3), (std::vector<float>{5, 6, 7}));
}

// (maxD - dist) x 100 / (maxD - minD) stays on the x87 stack until its truncation. Between 3 and
// 1000, worked out with exact fractions: the root 0x1.276fd33333333p+2 gives the stored distance
// 461.62003f (0x43E6CF5D) and the quotient 53.99999... from the double steps, 54 once each step
// is rounded to 24 bits (and 54 at 53 bits with maxD - dist rounded to a float); the root
// 0x1.09c36147ae148p+3 gives 830.51001f (0x444FA0A4) and 16.999999 at 53 bits, 17 at 24 (16 at 24
// bits without the product's rounding).
TEST_F(VoiceAdmissionTest, DistanceGainBitForBitAtEachPrecision) {
  def_set(0, 1, 0, 0, 0, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  // Maximum 1000, then minimum 3.
  put_words(v + SoundVoice::kMaxDistance, {1000, 3});
  struct Case {
    uint32_t cw;
    double root;
    int32_t gain;
  };
  // The two control words differ only in their precision bits: 0x007F asks for 24-bit results,
  // 0x037F for the widest setting. Each root gives a quotient just under a whole number, which one
  // setting rounds up before the truncation and the other does not.
  const Case cases[] = {{0x037F, 0x1.276fd33333333p+2, 53},
                        {0x007F, 0x1.276fd33333333p+2, 54},
                        {0x037F, 0x1.09c36147ae148p+3, 16},
                        {0x007F, 0x1.09c36147ae148p+3, 17}};
  for (const Case& k : cases) {
    // The fake ignores its argument and returns the root given, so the distance is exact to the
    // bit and does not depend on the positions.
    root_->does([&](GuestContext& g, const FakeCall&) { g.fpush(k.root); });
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(SoundVoice_UpdateDistanceGain, v, 0u), 4);
    EXPECT_EQ(lds32(v + SoundVoice::kDistanceGain), k.gain) << std::hex << k.cw << " " << k.root;
  }
}

TEST_F(VoiceAdmissionTest, DistanceGainOnlyWhereTheEngineComputesIt) {
  def_set(0, 2, 0, 0, 0, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  // Kind 2 with one listener and no force leaves the gain at 77 and never asks for a root.
  st32(v + SoundVoice::kDistanceGain, 77);
  EXPECT_EQ(call_this(SoundVoice_UpdateDistanceGain, v, 0u), 4);
  EXPECT_EQ(ld32(v + SoundVoice::kDistanceGain), 77u);
  EXPECT_EQ(root_->count(), 0u);
  // Kind 5: full gain, at the listener plus the offset.
  st8(def(0) + SoundDef::kKind, 5);
  put_floats(kEngine + e::kListenerPosition, {5, 6, 7});
  put_floats(v + SoundVoice::kRandomOffset, {1, 2, 3});
  EXPECT_EQ(call_this(SoundVoice_UpdateDistanceGain, v, 0u), 4);
  EXPECT_EQ(ld32(v + SoundVoice::kDistanceGain), 100u);
  EXPECT_EQ(floats_at(v + SoundVoice::kSourcePosition, 3), (std::vector<float>{6, 8, 10}));
  // Forced for kind 2.
  st8(def(0) + SoundDef::kKind, 2);
  // The voice is 5000 units away and the maximum is 10, so the forced gain is 0, which shows that
  // the distance was really worked out.
  put_words(v + SoundVoice::kMaxDistance, {10, 0});
  put_floats(v + SoundVoice::kPosition, {0.0f, 5000.0f, 0.0f});
  EXPECT_EQ(call_this(SoundVoice_UpdateDistanceGain, v, 1u), 4);
  EXPECT_EQ(ld32(v + SoundVoice::kDistanceGain), 0u);
}

// The listener sits at the origin: a voice at x = 1000 d is at listener distance d
// (0.1 x sqrt((0.01 x)^2)).
class AdmitTest : public VoiceAdmissionTest {};

TEST_F(AdmitTest, DistanceCullingOfKindTwo) {
  struct Case {
    int8_t priority;
    uint16_t flags;
    uint32_t child, distance;
    uint32_t admitted;
  };
  // The maximum is 10, so distance 20 is refused and exactly 10 passes. Each of the other three
  // rows lifts the culling in its own way: priority 100, the flag, or a child start.
  const Case cases[] = {
      {50, 0, 0, 20, 0},  {50, 0, 0, 10, 1},
      {100, 0, 0, 20, 1}, {50, SoundDef::kFlagNoDistanceCull, 0, 20, 1},
      {50, 0, 1, 20, 1},
  };
  for (const Case& k : cases) {
    def_set(0, 2, 0, k.priority, 0, 100, 0, k.flags);
    uint32_t v = make_voice(0, 1, 0);
    // The voice is reused, and a refusal in one case leaves its stop request set for the next.
    st32(v + SoundVoice::kStopRequest, 0);
    st32(v + SoundVoice::kMaxDistance, 10);
    st32(kEngine + e::kChildStart, k.child);
    put_floats(v + SoundVoice::kPosition, {1000.0f * static_cast<float>(k.distance), 0.0f, 0.0f});
    link({v});
    EXPECT_EQ(admit(v), k.admitted) << static_cast<int>(k.priority) << " " << k.distance;
    EXPECT_EQ(stopped(v), k.admitted == 0);
  }
}

TEST_F(AdmitTest, MoreThanTwentyTwoLayersStopTheLowestPriority) {
  def_set(0, 0, 0, 30, 0, 100, 0, 0);
  def_set(1, 0, 0, 10, 0, 100, 0, 0);
  def_set(2, 0, 0, 5, 0, 100, 0, 0);
  def_set(3, 0, 0, 50, 0, 100, 0, SoundDef::kFlagRefuseWhenFull);
  uint32_t v0 = make_voice(0, 1, 0), v1 = make_voice(1, 2, 1), v2 = make_voice(2, 3, 2);
  st32(v2 + SoundVoice::kStreamed, 1);  // streamed voices are not stopped for layers
  // Voice 0 has 20 layers and voice 1 has 3, so the count is 23, one above the limit, and one
  // voice has to go. Voice 2 has the lowest priority of all but is passed over as streamed.
  for (uint32_t k = 0; k < 20; ++k) st32(layer(v0, k), kCues);
  for (uint32_t k = 0; k < 3; ++k) st32(layer(v1, k), kCues);
  uint32_t fresh = make_voice(3, 4, 0);
  link({v0, v1, v2, fresh});
  EXPECT_EQ(admit(fresh), 1u);
  EXPECT_TRUE(stopped(v1)) << "23 layers: one voice, the lowest priority";
  EXPECT_FALSE(stopped(v0));
  EXPECT_FALSE(stopped(v2));
  // Clearing the request brings the count back to 23. With the refusing definition, voice 1 is
  // stopped again and the new voice is turned away too.
  st32(v1 + SoundVoice::kStopRequest, 0);
  st32(fresh + SoundVoice::kDef, def(3));
  EXPECT_EQ(admit(fresh), 0u) << "flag 0x0001 refuses as well";
  EXPECT_TRUE(stopped(v1));
}

TEST_F(AdmitTest, InstanceLimitStopsTheNewestOrRefuses) {
  def_set(0, 0, 2, 0, 0, 100, 0, 0);
  uint32_t old1 = make_voice(0, 7, 0), old2 = make_voice(1, 7, 0), other = make_voice(2, 8, 0);
  // The limit of 2 is already reached by the two older instances. The other sound has the largest
  // order value, 50, but a different id, so it must be ignored.
  st32(old1 + SoundVoice::kOrder, 5);
  st32(old2 + SoundVoice::kOrder, 9);
  st32(other + SoundVoice::kOrder, 50);
  uint32_t fresh = make_voice(3, 7, 0);
  link({old1, old2, other, fresh});
  EXPECT_EQ(admit(fresh), 1u);
  EXPECT_TRUE(stopped(old2)) << "the largest ordering value";
  EXPECT_FALSE(stopped(old1));
  EXPECT_FALSE(stopped(other));
  EXPECT_FALSE(stopped(fresh));

  st32(old2 + SoundVoice::kStopRequest, 0);
  st16(def(0) + SoundDef::kFlags, SoundDef::kFlagRefuseWhenFull);
  EXPECT_EQ(admit(fresh), 0u);
  EXPECT_TRUE(stopped(fresh));
  // A refusal at the instance limit stops nobody else.
  EXPECT_FALSE(stopped(old2));
}

TEST_F(AdmitTest, InstanceLimitByLevelMovesAQuieterInstance) {
  def_set(0, 0, 1, 0, 1, 100, 0, SoundDef::kFlagLimitByLevel);
  uint32_t old = make_voice(0, 7, 0);
  // The old instance comes out at 25 and the new one, whose level is 90, at 81, so the old one is
  // the quieter.
  st32(old + SoundVoice::kLevel, 50);
  uint32_t fresh = make_voice(1, 7, 0);
  put_floats(fresh + SoundVoice::kPosition, {1, 2, 3});
  put_floats(fresh + SoundVoice::kSecondVector, {4, 5, 6});
  // Five consecutive words from the owner handle on: the handle, level 90, a word left at 0,
  // maximum distance 300 and minimum 20. The position is within 20 units of the listener, so the
  // distance gain stays full.
  put_words(fresh + SoundVoice::kOwnerHandle, {0xABC, 90, 0, 300, 20});
  link({old, fresh});
  EXPECT_EQ(admit(fresh), 1u);
  EXPECT_TRUE(stopped(fresh)) << "the new voice is dropped";
  EXPECT_FALSE(stopped(old));
  EXPECT_EQ(floats_at(old + SoundVoice::kPosition, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(floats_at(old + SoundVoice::kSecondVector, 3), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(ld32(old + SoundVoice::kOwnerHandle), 0xABCu);
  EXPECT_EQ(ld32(old + SoundVoice::kLevel), 90u);
  EXPECT_EQ(ld32(old + SoundVoice::kMaxDistance), 300u);
  EXPECT_EQ(ld32(old + SoundVoice::kMinDistance), 20u);

  st32(fresh + SoundVoice::kStopRequest, 0);
  // Both now come out at 100. An equal level is not enough to take over an instance, so the new
  // voice is refused.
  st32(old + SoundVoice::kLevel, 100);
  st32(fresh + SoundVoice::kLevel, 100);
  EXPECT_EQ(admit(fresh), 0u) << "no strictly quieter instance";
}

TEST_F(AdmitTest, CategoryLimits) {
  // The value is 0x1005. The old voice's definition has 0x0005, so the two match only when the
  // limit bits are masked off, and the limit applied is the new voice's.
  constexpr uint16_t kCat = (1 << 12) | 0x05;  // category 5, limit 1
  def_set(0, 0, 0, 0, 0, 100, kCat, 0);
  def_set(1, 0, 0, 0, 0, 100, 0x0005, 0);  // the same category, its own limit 0
  uint32_t old = make_voice(0, 2, 1), fresh = make_voice(1, 3, 0);
  st32(old + SoundVoice::kOrder, 3);
  link({old, fresh});
  EXPECT_EQ(admit(fresh), 1u);
  EXPECT_TRUE(stopped(old)) << "over the category limit: the newest of the category stops";

  // The same situation is run under different flags, so the stop request left by the previous step
  // is cleared each time.
  st32(old + SoundVoice::kStopRequest, 0);
  st16(def(0) + SoundDef::kFlags, SoundDef::kFlagRefuseAtCategory);
  EXPECT_EQ(admit(fresh), 0u);
  EXPECT_FALSE(stopped(old));

  st32(fresh + SoundVoice::kStopRequest, 0);
  st16(def(0) + SoundDef::kFlags, SoundDef::kFlagCategoryStops);
  EXPECT_EQ(admit(fresh), 1u);
  EXPECT_TRUE(stopped(old)) << "stopped while counting, so the limit is not reached";

  st32(old + SoundVoice::kStopRequest, 0);
  st16(def(0) + SoundDef::kFlags, 0);
  // The exclusive byte belongs to the old voice's definition: the voice already playing shuts out
  // the new one, and is not stopped itself.
  st8(def(1) + SoundDef::kFlagByte, SoundDef::kByteCategoryExclusive);
  EXPECT_EQ(admit(fresh), 0u) << "an exclusive voice of the category plays";
  EXPECT_FALSE(stopped(old));
}

TEST_F(VoiceAdmissionTest, ElementParamsOfAPlatformVoiceLayer) {
  def_set(0, 2, 0, 0, 1, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  // The second word marks a nested cue, the third a stream, and the fourth is the handle. With
  // both marks 0 the handle is passed on as it is.
  put_words(kCues, {1, 0, 0, 0x5555});
  // A layer starts with its cue, level, rate and pan. The pan is negative to show that its sign
  // survives.
  put_words(layer(v, 3), {kCues, 100, 22050, static_cast<uint32_t>(-40)});
  put_words(v + SoundVoice::kMaxDistance, {300, 20});
  EXPECT_EQ(call_std(SoundVoice_BuildElementParams, kParams, v, 3u), 12);
  namespace p = SoundElementParams;
  EXPECT_EQ(ld32(kParams + p::kHandle), 0x5555u);
  EXPECT_EQ(ld32(kParams + p::kMinDistance), 20u);
  EXPECT_EQ(ld32(kParams + p::kMaxDistance), 300u);
  EXPECT_EQ(ld32(kParams + p::kLevel), 100u);
  EXPECT_EQ(ld32(kParams + p::kRate), 22050u);
  EXPECT_EQ(ld32(kParams + p::kStreamFlag), 0u);
  EXPECT_EQ(lds32(kParams + p::kPan), -40);
  EXPECT_EQ(ld32(kParams + p::kSourcePosition), v + SoundVoice::kSourcePosition);
  EXPECT_EQ(ld32(kParams + p::kSecondVector), v + SoundVoice::kSecondVector);
  EXPECT_EQ(ld32(kParams + p::kPlatformWords), v + SoundVoice::kPlatformWords);
  EXPECT_EQ(ld32(kParams + p::kKind), 2u);
  // Kind 3 is one of the kinds whose gain the engine computes, so the voice's own 20 and 300 give
  // way to the fixed 50.
  st8(def(0) + SoundDef::kKind, 3);
  EXPECT_EQ(call_std(SoundVoice_BuildElementParams, kParams, v, 3u), 12);
  EXPECT_EQ(ld32(kParams + p::kMinDistance), 50u);
  EXPECT_EQ(ld32(kParams + p::kMaxDistance), 50u);
}

TEST_F(VoiceAdmissionTest, ElementParamsOfNestedAndStreamLayers) {
  def_set(0, 0, 0, 0, 1, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  put_words(kCues, {1, 1, 0, 0x5555});
  put_words(kCues + SoundCue::kSize, {1, 0, 1, 4});
  put_words(layer(v, 0), {kCues, 100, 1000, 0});
  put_words(layer(v, 1), {kCues + SoundCue::kSize, 50, 1000, 0});
  EXPECT_EQ(call_std(SoundVoice_BuildElementParams, kParams, v, 0u), 12);
  // The handle is the first word of the block, so it can be read at kParams directly.
  EXPECT_EQ(ld32(kParams), 0xFFFFFFFFu) << "a nested voice has no platform handle";
  auto& get_voice = fake(a::Stream_GetVoice, "StreamVoice").returns(0x630000);
  // Both stream calls receive the cue's handle 4. The layer level 50 becomes 25 through the square
  // law before the volume of 40 % is applied.
  auto& volume = fake(a::Stream_GetVolume, "StreamVolume").returns(40);
  EXPECT_EQ(call_std(SoundVoice_BuildElementParams, kParams, v, 1u), 12);
  EXPECT_EQ(ld32(kParams), 0x630000u);
  EXPECT_EQ(get_voice.call(0).args[0], 4u);
  EXPECT_EQ(volume.call(0).args[0], 4u);
  EXPECT_EQ(ld32(kParams + SoundElementParams::kStreamFlag), 1u);
  EXPECT_EQ(ld32(kParams + SoundElementParams::kLevel), 10u) << "25 x 40 / 100";
}

TEST_F(VoiceAdmissionTest, PitchOffsetScalesTheRateThroughTheTable) {
  def_set(0, 0, 0, 0, 1, 100, 0, 0);
  uint32_t v = make_voice(0, 1, 0);
  put_words(kCues, {1, 0, 0, 1});
  put_words(layer(v, 0), {kCues, 100, 20000, 0});
  const uint32_t centre = d::SoundPitchTable + SoundPitch::kCentre;
  // The entries at 240 steps either side of the centre are the ends used for large offsets.
  st16(centre + 2 * 240, 4000);
  st16(centre - 2 * 240, 250);
  st16(centre + 2 * 12, 1500);
  st16(centre - 2 * 1, 900);
  struct Case {
    int32_t offset;
    uint32_t rate;
  };
  // 1250 and 1299 both fall on step 12, factor 1500. 99999 is held at step 240 and -30000 at -240.
  // -199 rounds toward zero to step -1, factor 900, and -99 to step 0, which leaves the rate
  // unchanged.
  const Case cases[] = {{1250, 30000},  {1299, 30000}, {24000, 80000}, {99999, 80000},
                        {-30000, 5000}, {-199, 18000}, {-99, 20000}};
  for (const Case& k : cases) {
    // The rate is taken from the layer again on every call, so one case does not build on the
    // result of the previous one.
    st32(v + SoundVoice::kPitchOffset, static_cast<uint32_t>(k.offset));
    st16(centre, 1000);
    EXPECT_EQ(call_std(SoundVoice_BuildElementParams, kParams, v, 0u), 12);
    EXPECT_EQ(ld32(kParams + SoundElementParams::kRate), k.rate) << k.offset;
  }
}

TEST_F(VoiceAdmissionTest, ALayerWithoutACueIsLogged) {
  // The voice's definition is left blank, as the routine returns before reading it when the layer
  // has no cue.
  uint32_t v = make_voice(0, 1, 0);
  // The marker in the first word shows that the block is not written on this path.
  st32(kParams, 0x1234);
  EXPECT_EQ(call_std(SoundVoice_BuildElementParams, kParams, v, 7u), 12);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[0], kEngine);
  EXPECT_EQ(log_->call(0).args[1], d::TextTraceLayerWithoutCue);
  EXPECT_EQ(ld32(kParams), 0x1234u);
}

}  // namespace voice_admission_test
