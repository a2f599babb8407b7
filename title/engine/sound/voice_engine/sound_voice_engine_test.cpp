/*
 * Runs the engine's base constructor and destructors, the voice record clear and the fader reset
 * on guest memory filled with a marker byte, so that a word they wrote can be told from one they
 * left alone. The fixture first stores the float constants and the engine instance pointer. The
 * construction tests then call construct() and read back fields, the voice free list, cues, groups
 * and listener vectors. The remaining tests skip construct() and prepare just the words they
 * depend on.
 */
#include "title/engine/sound/voice_engine/sound_voice_engine.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"

namespace sound_voice_engine_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;

constexpr uint32_t kEngine = 0x600000;
// Four 0xEE filler bytes read as one word; a field that still holds this after construct() was not
// written.
constexpr uint32_t kStale = 0xEEEEEEEE;

// Applies no range check: the pool has 60 records, so the last valid index is 59.
uint32_t voice(uint32_t i) { return kEngine + e::kVoices + i * SoundVoice::kSize; }

class VoiceEngineTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // These values must be in memory before the constructor runs, because the listener test
    // expects to find them copied; 10, 20 and 30 differ so that swapped axes would show.
    put_floats(d::FloatOne, {1.0f});
    put_floats(d::Float_2F0D9C, {2.0f});
    put_floats(d::ListenerDefaultX, {10.0f});
    put_floats(d::ListenerDefaultY, {20.0f});
    put_floats(d::ListenerDefaultZ, {30.0f});
    // SoundFader_Reset is passed just a fader address, yet its result follows the master fader at
    // kEngine; this global is the link the fixture sets between the two.
    st32(d::SoundVoiceEngineInstance, kEngine);
  }
  void construct() {
    // The extra 16 bytes keep the marker past the end of the engine, where the kSize entry of the
    // field table looks for an overrun.
    guest_fill(kEngine, 0xEE, e::kSize + 16);
    // call_this gives the number of argument bytes the callee pops: 0 here, against 32 for the
    // eight arguments of StartSound.
    EXPECT_EQ(call_this(SoundVoiceEngineBase_ctor, kEngine), 0);
    EXPECT_EQ(c.g_eax, kEngine);
  }
};

TEST_F(VoiceEngineTest, ConstructionSetsTheLevelsAndClearsTheState) {
  construct();
  struct Field {
    uint32_t off, value;
  };
  const Field fields[] = {
      {e::kVtable, d::SoundVoiceEngineBase_vtable},
      {e::kFile1Loaded, 0},
      {e::kLoaderHandle, 0},
      {e::kFile1HasEntries, 0},
      {e::kImmediateMode, 0},
      {e::kFadeRequest, 0},
      {e::kFadeRequestNext, 0},
      {e::kLastUpdateClock, 0},
      {e::kFrameTime, 0},
      {e::kGlobalHold, 0},
      {e::kWord472, 0},
      {e::kOutputMode, 1},
      {e::kStartLoadMeter, 0},
      {e::kMusicClassLevel, 60},
      {e::kExemptStreamed, 0},
      {e::kDuckHoldMs, 1},
      {e::kDuckTarget, 100},
      {e::kDuckStart, 0},
      {e::kMasterLevel, 100},
      {e::kSecondaryLevel, 100},
      {e::kDuckOwner, 0},
      {e::kDuckOwnerFlag, 0},
      {e::kOtherClassLevel, 100},
      {e::kMasterTarget, 0},
      {e::kHalving, 0},
      {e::kBankRingWrite, 0},
      {e::kBankRingRead, 0},
      {e::kBankStep, 0},
      {e::kPendingUnloads, 0},
      {e::kListenerCount, 1},
      {e::kChildStart, 0},
      {e::kAllLevelsFull, 0},
      {e::kForce2D, 0},
      {e::kKeepAliveNext, 0},
      {e::kLastVoicePass, 0xFFFFFFFF},
      {e::kVoicePassReset, 1},
      {e::kVoicePassElapsed, 0},
      {e::kVoicePassCount, 0},
      {e::kLoaderState, 0},
      {e::kFile2Header, 0},
      {e::kActiveHead, 0},
      {e::kFreeHead, voice(0)},
      // Left as allocated.
      {e::kFile1Data, kStale},
      {e::kFile2Name, kStale},
      {e::kListenerXAxis, kStale},
      {e::kListenerXAxis + 8, kStale},
      {e::kLastStarted, kStale},
      {e::kStartedIds, kStale},
      {e::kStartedCount, kStale},
      {e::kBankRing, kStale},
      {e::kFile1Name, kStale},
      {e::kFile1Header, kStale},
      {e::kWord69952, kStale},
      {e::kSize, kStale},
  };
  for (const Field& f : fields) EXPECT_EQ(ld32(kEngine + f.off), f.value) << "offset " << f.off;
  // Covers two fader records in a row, starting at the master fader.
  for (uint32_t off = 0; off < 2 * SoundFader::kSize; off += 4)
    EXPECT_EQ(ld32(kEngine + e::kMasterFader + off), 0u);
  for (uint32_t i = 0; i < 105; ++i) EXPECT_EQ(ld32(kEngine + e::kGroupKeys + 4 * i), 0u);
  for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(ld32(kEngine + e::kVoiceWords + 4 * i), 0u);
  for (uint32_t i = 0; i < 174; ++i) EXPECT_EQ(ld32(kEngine + e::kStatus + 4 * i), 0u);
}

TEST_F(VoiceEngineTest, ConstructionLinksEveryVoiceIntoTheFreeList) {
  construct();
  uint32_t v = ld32(kEngine + e::kFreeHead);
  uint32_t previous = 0;
  uint32_t n = 0;
  // The bound of 61 ends the walk on a circular or overlong list, and n then fails the comparison
  // with 60.
  while (v != 0 && n < 61) {
    EXPECT_EQ(v, voice(n));
    EXPECT_EQ(ld32(v + SoundVoice::kPrevious), previous);
    for (uint32_t off = SoundVoice::kParent; off < SoundVoice::kSize; off += 4)
      ASSERT_EQ(ld32(v + off), 0u) << "voice " << n << " offset " << off;
    previous = v;
    v = ld32(v + SoundVoice::kNext);
    ++n;
  }
  EXPECT_EQ(n, 60u);
  // The literal pins the layout: voice() uses the same constants as the engine, so it would shift
  // along with a wrong one.
  EXPECT_EQ(previous, kEngine + 55268) << "the 60th record ends the list";
}

TEST_F(VoiceEngineTest, ConstructionClearsCueFlagsAndGroupsButNotTheirLastWords) {
  construct();
  for (uint32_t i = 0; i < 100; ++i) {
    uint32_t cue = kEngine + e::kCues + i * SoundCue::kSize;
    EXPECT_EQ(ld32(cue + SoundCue::kInUse), 0u);
    // The constructor resets the in-use flag but leaves the handle stale, so a handle means
    // nothing while the flag is 0.
    EXPECT_EQ(ld32(cue + SoundCue::kHandle), kStale);
  }
  for (uint32_t i = 0; i < 105; ++i) {
    uint32_t g = kEngine + e::kGroups + i * SoundGroup::kSize;
    for (uint32_t off = 0; off < SoundGroup::kReload; off += 4) ASSERT_EQ(ld32(g + off), 0u);
    EXPECT_EQ(ld32(g + SoundGroup::kReload), kStale);
  }
}

TEST_F(VoiceEngineTest, ConstructionPlacesTheListener) {
  construct();
  EXPECT_EQ(floats_at(kEngine + e::kListenerRows, 9),
            (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerPositions, 12), std::vector<float>(12, 0.0f));
  EXPECT_EQ(floats_at(kEngine + e::kListenerPosition, 3), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(floats_at(kEngine + e::kListenerVelocity, 3), (std::vector<float>{0, 0, 0}));
  // Six floats are read in one go: the Y axis (0, 2, 0) and the three floats after it (0, 0, 2).
  // The X axis is left unwritten, as the field table shows.
  EXPECT_EQ(floats_at(kEngine + e::kListenerYAxis, 6), (std::vector<float>{0, 2, 0, 0, 0, 2}));
}

TEST_F(VoiceEngineTest, DestructorsRestoreTheBaseTableAndFreeOnRequest) {
  st32(kEngine, d::SoundVoiceEngine_vtable);
  EXPECT_EQ(call_this(SoundVoiceEngineBase_dtor, kEngine), 0);
  EXPECT_EQ(ld32(kEngine), d::SoundVoiceEngineBase_vtable);
  expect_deleting_dtor(
      SoundVoiceEngineBase_DeletingDtor, a::MemFree,
      [] {
        // The plain destructor above has already swapped the table, so the derived one is put back
        // before the deleting form runs.
        st32(kEngine, d::SoundVoiceEngine_vtable);
        return kEngine;
      },
      [](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), d::SoundVoiceEngineBase_vtable); });
}

TEST_F(VoiceEngineTest, VoiceClearClearsExactlyOneRecord) {
  // Three records are filled so that the last byte before the middle one and the first byte after
  // it can prove the clear stayed inside.
  guest_fill(voice(0), 0x77, 3 * SoundVoice::kSize);
  EXPECT_EQ(call_this(SoundVoice_Clear, voice(1)), 0);
  EXPECT_EQ(ld8(voice(1) - 1), 0x77u);
  for (uint32_t off = 0; off < SoundVoice::kSize; off += 4) ASSERT_EQ(ld32(voice(1) + off), 0u);
  EXPECT_EQ(ld8(voice(2)), 0x77u);
}

TEST_F(VoiceEngineTest, FaderResetIdlesAndEnablesFadeOutOnlyWhileTheMasterFadesOut) {
  constexpr uint32_t kFader = 0x700000;
  // Of the four master states tried, -1 alone turns the fade-out flag on; 0, 1 and 2 leave it 0.
  for (int32_t master : {-1, 0, 1, 2}) {
    st32(kEngine + e::kMasterFader + SoundFader::kState, static_cast<uint32_t>(master));
    // The fill must reach beyond SoundFader::kSize, since the last check reads the byte just after
    // the record.
    guest_fill(kFader, 0xEE, 20);
    EXPECT_EQ(call_this(SoundFader_Reset, kFader), 0);
    EXPECT_EQ(ld32(kFader + SoundFader::kState), 0u);
    EXPECT_EQ(ld32(kFader + SoundFader::kLevel), 0u);
    EXPECT_EQ(ld32(kFader + SoundFader::kRate), 0u);
    EXPECT_EQ(ld8(kFader + SoundFader::kAllVoices), 1u);
    EXPECT_EQ(ld8(kFader + SoundFader::kMusicStreams), 0u);
    EXPECT_EQ(ld8(kFader + SoundFader::kGroup), 0u);
    EXPECT_EQ(ld8(kFader + SoundFader::kFadeOutEnable), master == -1 ? 1u : 0u) << master;
    EXPECT_EQ(ld8(kFader + SoundFader::kSize), 0xEEu);
  }
}

}  // namespace sound_voice_engine_test
