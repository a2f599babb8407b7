/*
 * Drives the probe-float handler through entry, step and an unused phase, with its engine calls
 * replaced by fakes. The fixture lays out a character, its scene object and motion record, and
 * gives the constants simple values so that forces can be worked out by hand. Tests set the probe
 * fields, call run, then compare the call log, the recorded state changes and the guest memory
 * left behind. Memory persists between runs within a test, and several tests rely on that.
 */
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace probe_float_state_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot133 = 0x521000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class ProbeFloatTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    st32(kVtable + 4 * 133, kSlot133);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    // These values set the bands: below 0.25 the motion test is asked, above 0.5 force is
    // possible, and between 0.5 and 2 a marker may be placed as well.
    stf32(guest_data::Float_2F7758, 0.25f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_2F0AA0, 4.0f);
    stf32(kChar + CA::kSpeedScale, 0.5f);
    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      // An answer no test has set reads as 0 from the map, so the motion test and slot 133 say no
      // by default.
      std::string n = name;
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Motion", guest_addr::Character_TestMotionCondition, 4);
    answer("Slot133", kSlot133, 4);
    fakes_["Anim"] = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    fakes_["Speed"] = &fake(guest_addr::SqrtScaledSpeed, "Speed").pops(4);
    // No pops here, unlike the other fakes: the marker routine is called as cdecl, so the caller
    // removes the arguments.
    fakes_["Marker"] = &fake(guest_addr::CharacterA_SpawnMarkerAtActiveCharacter, "Marker");
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          // Only y is written, since it is the only component the force reads.
          stf32(k.args[0] + Vec4::kY, 3.0f);
          g.g_eax = k.args[0];
        });
    fakes_["Accum"] = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    // Each entry holds the state, the fixed zero and the param, in argument order.
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back({k.args[0], k.args[1], k.args[2]}); });
  }
  void run(uint32_t phase, uint32_t param = 0) {
    clear_calls();
    // The recorded states are the fixture's own list, so they are emptied here along with the call
    // log; each check then sees one run only.
    states_.clear();
    EXPECT_EQ(call_this(CharacterA_ProbeFloatStateHandler, kChar, phase, param), 8);
  }
  void expect_marker(const FakeCall& k) {
    EXPECT_EQ(k.arg_f32(0), 0.0f);
    EXPECT_EQ(k.arg_f32(1), ldf32(kChar + S3::kProbeOffset));
    EXPECT_EQ(k.arg_f32(2), 0.0f);
    EXPECT_EQ(k.arg_f32(3), 0.0f);
    // The expected addresses are written as plain offsets, so a wrong value in the named field
    // constants would be caught.
    EXPECT_EQ((Words(k.args + 4, k.args + 8)), (Words{kChar + 1792, kChar + 1796, kChar + 1800, kChar + 1804}));
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<std::string, uint32_t> answers_;
  std::vector<Words> states_;
};

TEST_F(ProbeFloatTest, EntryWithParamZeroStartsSpeedAndMarker) {
  stf32(kChar + S3::kProbeOffset, 1.25f);
  // Starting from 7 shows that entry clears the whole word and not just the marker bit.
  st32(kChar + S3::kStateWord, 7);
  run(1, 0);
  EXPECT_EQ(call_log(), (Log{"Anim", "Speed", "Marker"}));
  EXPECT_EQ(fakes_["Anim"]->call(0).args[0], 0x09000094u);
  EXPECT_EQ(fakes_["Speed"]->call(0).ecx, kModel);
  EXPECT_EQ(fakes_["Speed"]->call(0).arg_f32(0), 1.5f);
  expect_marker(fakes_["Marker"]->call(0));
  EXPECT_EQ(ld32(kChar + S3::kStateWord), 0u);
  st32(kChar + S3::kStateWord, 7);
  // With a param other than 0, entry requests the animation and clears the word but starts neither
  // speed nor marker.
  run(1, 1);
  EXPECT_EQ(call_log(), (Log{"Anim"}));
  EXPECT_EQ(ld32(kChar + S3::kStateWord), 0u);
}

TEST_F(ProbeFloatTest, EntryGoesToState36OnTheSurfaceBit) {
  // 0x2000 is bit 13. Entry then changes state at once, without requesting the animation.
  st32(kChar + CA::kInputFlags, 0x2000);
  run(1);
  EXPECT_EQ(call_log(), (Log{"SetState"}));
  EXPECT_EQ(states_, (std::vector<Words>{{36, 0, 0}}));
  // The input bit is still set from the first run; the progress bit overrides it, so entry goes
  // ahead as usual.
  st32(guest_data::ProgressDerivedBits, 0x2000);
  run(1, 1);
  EXPECT_EQ(call_log(), (Log{"Anim"}));
}

// The timer is refreshed even without a hit, while the tail motion keeps its values.
TEST_F(ProbeFloatTest, StepWithoutProbeHit) {
  put_floats(kChar + CA::kTailMotion, {1, 2, 3});
  run(0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kChar + CA::kFlagBitTimer), 60.0f);
  EXPECT_EQ(floats_at(kChar + CA::kTailMotion, 3), (std::vector<float>{1, 2, 3}));
}

TEST_F(ProbeFloatTest, StepForceAndMiddleBandMarker) {
  st8(kChar + S3::kProbeHit, 1);
  stf32(kChar + S3::kProbeOffset, 1.0f);
  stf32(kModel + MR::kVerticalSpeed, -1.0f);
  // The 4 in the fourth component must survive, as only the first three are cleared.
  put_floats(kChar + CA::kTailMotion, {1, 2, 3, 4});
  run(0);
  EXPECT_EQ(call_log(), (Log{"Offset", "Marker", "Accum"}));
  expect_marker(fakes_["Marker"]->call(0));
  EXPECT_EQ(ld32(kChar + S3::kStateWord), 1u);
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
  EXPECT_EQ(floats_at(kChar + CA::kTailMotion, 4), (std::vector<float>{0, 0, 0, 4}));
  // y = (3 x 0.5) x 0.5 + (1 - 0.5) x 4
  const FakeCall& a = fakes_["Accum"]->call(0);
  EXPECT_EQ(a.arg_f32(0), 0.0f);
  EXPECT_EQ(a.arg_f32(1), 2.75f);
  EXPECT_EQ(a.arg_f32(2), 0.0f);
  // Placed once per stay.
  stf32(kModel + MR::kVerticalSpeed, -1.0f);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Offset", "Accum"}));
}

TEST_F(ProbeFloatTest, TheForceIsRoundedOnlyAtTheEnd) {
  // y = (L.y x s) x k1 + (offset - k2) x k3 on the x87 stack and rounded once, to the argument;
  // rounding L.y x s, the first term or the second term changes it at 53 bits. Expected bits from
  // a python model of the steps (fractions).
  fakes_["Offset"]->does([](GuestContext& g, const FakeCall& k) {
    // This height makes the two terms nearly cancel, about -0.253 + 0.270 = 0.017, so small
    // rounding differences show up in the result.
    stf32(k.args[0] + Vec4::kY, -0x1.3f2d8ap+0f);
    g.g_eax = k.args[0];
  });
  stf32(kChar + CA::kSpeedScale, 0x1.330762p-1f);
  stf32(guest_data::Float_30E270, 0x1.5a875ap-2f);
  stf32(guest_data::Float_2F0AA0, 0x1.b06b96p-1f);
  struct Case {
    uint32_t cw, y;
  };
  // Under 0x007F each intermediate is rounded to single precision, so the two control words give
  // different last bits.
  for (Case k : {Case{0x037F, 0x3C8A430Bu}, Case{0x007F, 0x3C8A4310u}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    st8(kChar + S3::kProbeHit, 1);
    stf32(kChar + S3::kProbeOffset, 0x1.a39d2cp-1f);
    // Set again in each pass, because the handler zeroes the speed whenever it adds the force.
    stf32(kModel + MR::kVerticalSpeed, -1.0f);
    run(0);
    ASSERT_EQ(fakes_["Accum"]->count(), 1u);
    EXPECT_EQ(fakes_["Accum"]->call(0).args[1], k.y);
  }
}

TEST_F(ProbeFloatTest, ForceBands) {
  struct Case {
    float offset, speed;
    bool force, marker;
  } cases[] = {
      {0.5f, -1, false, false},  // equal to the low constant: nothing
      {2.0f, -1, true, false},   // at the band's top: force, no marker
      {1.9f, -1, true, true},
      {1.0f, 0, false, false},   // the model value not below 0
      {kNaN, -1, false, false},
  };
  for (const Case& k : cases) {
    st8(kChar + S3::kProbeHit, 1);
    stf32(kChar + S3::kProbeOffset, k.offset);
    stf32(kModel + MR::kVerticalSpeed, k.speed);
    // Without this reset, the bit left by an earlier case would suppress the marker in the next
    // one.
    st32(kChar + S3::kStateWord, 0);
    run(0);
    EXPECT_EQ(fakes_["Accum"]->count(), k.force ? 1u : 0u) << k.offset;
    EXPECT_EQ(fakes_["Marker"]->count(), k.marker ? 1u : 0u) << k.offset;
    // The speed is zeroed only together with the force; otherwise it keeps the value given.
    EXPECT_EQ(ldf32(kModel + MR::kVerticalSpeed), k.force ? 0.0f : k.speed) << k.offset;
  }
}

TEST_F(ProbeFloatTest, LowProbeAndMotionTestLeaveForState16) {
  st8(kChar + S3::kProbeHit, 1);
  // 0.2 lies under the 0.25 limit, so the motion test decides.
  stf32(kChar + S3::kProbeOffset, 0.2f);
  answers_["Motion"] = 1;
  put_floats(kChar + CA::kTailMotion, {1, 2, 3});
  run(0);
  EXPECT_EQ(call_log(), (Log{"Offset", "Motion", "SetState"}));
  EXPECT_EQ(states_, (std::vector<Words>{{16, 0, 0}}));
  EXPECT_EQ(fakes_["Motion"]->call(0).args[0], 0u);
  // The tail motion is still 1 because the exit comes before the clearing. With the motion test
  // answering 0, the step goes on and clears it, but 0.2 is too low for any force.
  EXPECT_EQ(ldf32(kChar + CA::kTailMotion), 1.0f);
  answers_["Motion"] = 0;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Offset", "Motion"}));
  EXPECT_EQ(ldf32(kChar + CA::kTailMotion), 0.0f);
}

TEST_F(ProbeFloatTest, AnimationEndPicksTheNextState) {
  // No probe hit is set, so only the timer and the event check at the end of the step take part.
  st32(kChar + CA::kEventBits, 1);
  answers_["Slot133"] = 1;
  run(0);
  EXPECT_EQ(states_, (std::vector<Words>{{54, 0, 0}}));
  EXPECT_EQ(fakes_["Slot133"]->call(0).args[0], 0u);
  answers_["Slot133"] = 0;
  stf32(kChar + CA::kForwardSpeed, 3.0f);
  run(0);
  EXPECT_EQ(states_, (std::vector<Words>{{48, 0, 4}}));
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.0f);
  // The event bit is still set, yet phase 2 makes no call at all.
  run(2);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace probe_float_state_test
