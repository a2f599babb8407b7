/*
 * Drives CharacterA_UpdateSurfaceProbe and CharacterA_TestAction1PressGated against guest memory,
 * with the engine calls replaced by recording fakes. The probe tests follow an upward cast that
 * looks for a surface, then a second cast that runs down from near the height found. The fakes
 * write the cast limit, the hit byte and the attribute word into the query record, so the member
 * variables of the fixture steer which path the probe takes. Since fakes and guest memory live as
 * long as one test, run() empties the recorded vectors before each further call.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace surface_probe_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace SQ = SegmentQuery;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

// Holds the character, its scene object and the scripted answers of the two casts. A test changes
// hit_, attributes_ or a limit before run(), because the fakes read these members only when they
// are called.
class SurfaceProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
    // The expected results follow the numbers stored here, not the names: the first start is
    // lifted by 0.5, the up cast is 20 long, the depth taken off the height is 1 and the down cast
    // is 10 long.
    stf32(guest_data::FloatHundredth, 0.5f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::FloatThousandth, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    st32(kChar + CA::kBehaviourState, 1);
    uint32_t e = guest_addr::CharacterA_UpdateSurfaceProbe;
    put_words(guest_data::CharacterA_UpdateSurfaceProbe_JumpTable, {e + 0x5C, e + 0x66});
    // The index table starts at state 25, so its 29 bytes cover states 25 to 53. Index 0 picks the
    // first label, which clears the surface bits, and index 1 the second, which keeps them.
    for (uint32_t s = 0; s <= 28; ++s) st8(guest_data::CharacterA_UpdateSurfaceProbe_CaseIndex + s, 0);
    st8(guest_data::CharacterA_UpdateSurfaceProbe_CaseIndex + 30 - 25, 1);  // state 30 keeps the bits
    fakes_["True"] = &fake(guest_addr::ReturnTrueForArg, "True").pops(4).returns(1);
    fakes_["Set"] = &fake(guest_addr::Segment_Set, "Set").pops(24).does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.ecx, record_ = k.ecx);
      starts_.push_back(floats_at(k.args[0], 4));
      deltas_.push_back(floats_at(k.args[1], 4));
      hit_part_at_set_.push_back(ld32(k.ecx + SQ::kHitPart));
      // Package overwrites this preset later in the same cast, so a height computed from 1.0 would
      // show that the limit was read too early.
      stf32(k.ecx + SQ::kLimit, 1.0f);  // preset
    });
    fakes_["Package"] = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          // The call count tells the casts apart: the first is the up cast and takes limit_up_ and
          // hit_, the second is the down cast and reports no hit. The probe flag can therefore
          // only come from the first.
          size_t n = fakes_["Package"]->count();
          stf32(k.args[0] + SQ::kLimit, n == 1 ? limit_up_ : limit_down_);
          st8(k.args[0] + SQ::kResult, n == 1 ? hit_ : 0);
        });
    fakes_["Objects"] = &fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
    fakes_["Attr"] = &fake(guest_addr::EntryRef_GetU16At6, "Attr").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, record_ + SQ::kHitPartRef);
      // The upper half is filled with 0xABCD so that a test of the full register, not just its low
      // 16 bits, would go wrong.
      g.g_eax = 0xABCD0000u | attributes_;
    });
  }
  void run() {
    clear_calls();
    starts_.clear();
    deltas_.clear();
    hit_part_at_set_.clear();
    EXPECT_EQ(call_this(CharacterA_UpdateSurfaceProbe, kChar), 0);
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::vector<Floats> starts_, deltas_;
  std::vector<uint32_t> hit_part_at_set_;
  uint32_t record_ = 0;
  uint8_t hit_ = 1;
  uint16_t attributes_ = 0x10;
  float limit_up_ = 0.25f;
  float limit_down_ = 0.5f;
};

TEST_F(SurfaceProbeTest, MeasuresAStandingSurface) {
  st8(kChar + S3::kProbeHit, 0);
  run();
  EXPECT_EQ(call_log(), (Log{"True", "True", "True", "Set", "Package", "Objects", "Attr", "Attr", "Attr", "Set",
                             "Package"}));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(fakes_["True"]->call(i).args[0], i);
  EXPECT_EQ(fakes_["Package"]->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(fakes_["Package"]->call(0).args[1], 0u);
  EXPECT_EQ(fakes_["Objects"]->call(0).args[0], record_);
  EXPECT_EQ(starts_[0], (Floats{1, 2.5f, 3, 4}));
  // The delta carries the whole cast length on Y and leaves W at 0, while the start keeps the W of
  // the position.
  EXPECT_EQ(deltas_[0], (Floats{0, 20, 0, 0}));
  EXPECT_EQ(hit_part_at_set_[0], 0u);
  // h = 0.25 x 20 = 5; the second cast starts at 2.5 + (5 - 1) and runs down 10.
  EXPECT_EQ(ldf32(kChar + S3::kProbeOffset), 5.0f);
  EXPECT_EQ(starts_[1], (Floats{1, 6.5f, 3, 4}));
  EXPECT_EQ(deltas_[1], (Floats{0, -10, 0, 0}));
  EXPECT_EQ(ldf32(kChar + S3::kProbeMeasure), 5.0f);  // 0.5 x 10, whether or not it hit
  EXPECT_EQ(ld8(kChar + S3::kProbeHit), 1);
}

// h is stored (it lives across the attribute calls); h less the depth stays on the x87 stack
// for the sum with the stored start height. Expected bits from a model of the steps with exact
// fractions, each rounded to 53 or 24 bits as the control word says and every stored value to
// f32.
TEST_F(SurfaceProbeTest, SecondStartKeepsTheDepthBelowTheSurface) {
  stf32(guest_data::FloatHundredth, 0x1.f0a2fep-8f);
  stf32(guest_data::FloatThousandth, 0x1.5c88p-10f);
  put_floats(kScene + CS::kPosition, {1, 0x1.335e84p+0f, 3, 4});
  limit_up_ = 0x1.3d2f5ap-2f;
  // The two wanted heights are neighbouring floats, one last-place step apart, so the test fails
  // if the subtraction is rounded to the wrong precision or stored as a float on the way.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.d9b93p+2f}, {0x007F, 0x1.d9b932p+2f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    run();
    ASSERT_EQ(starts_.size(), 2u);
    EXPECT_EQ(bits(starts_[1][1]), bits(want));
  }
}

TEST_F(SurfaceProbeTest, NoQualifyingSurface) {
  // The first case misses outright. The second hits, but 0x2F has bits 0 to 3 and 5 without bit 4
  // (0x10), so the surface does not qualify although other attribute bits are set.
  for (auto [hit, attr] : {std::pair{uint8_t{0}, uint16_t{0x10}}, {uint8_t{1}, uint16_t{0x2F}}}) {
    hit_ = hit;
    attributes_ = attr;
    st8(kChar + S3::kProbeHit, 1);
    stf32(kChar + S3::kProbeOffset, 7.0f);
    stf32(kChar + S3::kProbeMeasure, 8.0f);
    st32(kChar + CA::kInputFlags, 0x3001);
    run();
    EXPECT_EQ(ld8(kChar + S3::kProbeHit), 0);
    // Only the flag is reset on a miss. Offset and measure keep their old values, so readers have
    // to check the flag before they take the measure as current.
    EXPECT_EQ(ldf32(kChar + S3::kProbeOffset), 7.0f);
    EXPECT_EQ(ldf32(kChar + S3::kProbeMeasure), 8.0f);
    EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x1u);  // cleared for state 1
    EXPECT_EQ(fakes_["Set"]->count(), 1u);
  }
}

TEST_F(SurfaceProbeTest, AttributeBitsAndTheStateTable) {
  // With bit 0x10 present, attribute 0x20 sets input flag 0x1000 and attribute 0x02 sets 0x2000.
  // Clearing comes first and the new bits are added after it, so state 30 with 0x1000 already set
  // ends at 0x3000.
  struct Case {
    uint32_t state, flags;
    uint16_t attr;
    uint32_t after;
  } cases[] = {
      {1, 0x3000, 0x10, 0x0},        // below 25: cleared
      {54, 0x3000, 0x10, 0x0},       // above 53: cleared
      {30, 0x3000, 0x10, 0x3000},    // kept by the table
      {31, 0x3000, 0x10, 0x0},
      {31, 0x0, 0x30, 0x1000},
      {31, 0x0, 0x12, 0x2000},
      {30, 0x1000, 0x12, 0x3000},
  };
  for (const Case& k : cases) {
    st32(kChar + CA::kBehaviourState, k.state);
    st32(kChar + CA::kInputFlags, k.flags);
    attributes_ = k.attr;
    run();
    EXPECT_EQ(ld32(kChar + CA::kInputFlags), k.after) << k.state << " " << k.attr;
  }
}

TEST_F(SurfaceProbeTest, Action1Gate) {
  auto& pressed = fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4);
  // Surface bit 0x1000 blocks the question altogether unless progress bit 0x2000 is set; asked
  // says whether the press test may be reached at all.
  struct Case {
    uint32_t flags, progress, pressed;
    uint8_t want;
    bool asked;
  } cases[] = {
      {0x1000, 0, 1, 0, false},
      {0x1000, 0x2000, 1, 1, true},
      {0x0, 0, 1, 1, true},
      {0x0, 0, 0x100, 0, true},  // only AL counts
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kChar + CA::kInputFlags, k.flags);
    st32(guest_data::ProgressDerivedBits, k.progress);
    pressed.returns(k.pressed);
    // The 4 is the number of argument bytes the routine pops. It must hold on the refused path
    // too, where the inner press test is not called.
    EXPECT_EQ(call_this(CharacterA_TestAction1PressGated, kChar, 0u), 4);
    EXPECT_EQ(c.al(), k.want);
    EXPECT_EQ(pressed.count(), k.asked ? 1u : 0u);
    if (k.asked) {
      EXPECT_EQ(pressed.call(0).args[0], 1u);
    }
  }
}

}  // namespace surface_probe_test
