/*
 * Runs CharacterA_TryLedgeGrab with the scene probes, segment queries and character calls replaced
 * by fakes. The fixture sets up a grab that succeeds; the rejection tests spoil an input and check
 * where the attempt stops. Probe fractions come from a queue in the order of the casts: forward,
 * flatness, then the two clearance probes. The fakes copy the vectors they are given, so start
 * points and directions can be compared afterwards. The queue, the recorded casts and guest memory
 * carry over between runs inside one test.
 */
#include <bit>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_1/ledge_grab.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace ledge_grab_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
namespace LG = CharacterALedge;
namespace CA = CharacterAState;
namespace SC = CharacterAScene;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

// Holds copies of a probe's two vectors, since the guest locals behind the pointers are gone once
// cast() returns.
struct Cast {
  Floats start, delta;
};

class LedgeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // This control word rounds x87 results to float precision; one test also runs at 0x037F.
    c.g_fpu_cw = 0x007F;
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_30E270, 1.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_31BE38, 2.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    // The values do not follow the names: FloatHundredth is 0.25 and FloatThree is 0.5 here, and
    // the expected numbers below rest on them.
    stf32(guest_data::FloatHundredth, 0.25f);
    stf64(guest_data::Double_31BE30, 1.0);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::FloatThree, 0.5f);
    st32(kChar + CA::kSceneObject, kScene);
    // Both routes to a position lead to the same scene object, so the ground check and the probes
    // see the same y of 10.
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    put_floats(kScene + SC::kPosition, {0, 10, 0, 1});
    put_floats(kChar + LG::kGroundA, {5, 5, 5});
    st32(kChar + CA::kBehaviourState, 9);
    // missing_point_ starts at 0, which matches neither id, so both lookups succeed.
    points_ = &fake(guest_addr::Character_GetModelPointById, "Point").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = missing_point_ == k.args[0] ? 0 : 1; });
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, i == 2 ? -1.0f : 0.0f);
      g.g_eax = k.args[0];
    });
    // Leaves the next fraction on the x87 stack, where cast() pops it. An empty queue answers 1.0,
    // which passes a clearance check: 2 x 1.0 is above 0.5.
    fake(guest_addr::Character_FindScenePointForPosition, "Cast").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          casts_.push_back({floats_at(k.args[0], 4), floats_at(k.args[1], 4)});
          double t = fractions_.empty() ? 1.0 : fractions_.front();
          if (!fractions_.empty()) fractions_.pop_front();
          g.fpush(t);
        });
    // Sets the record up as a miss with limit 1. QueryPkg may then turn it into a hit, and
    // QueryObj leaves it as it is.
    set_ = &fake(guest_addr::Segment_Set, "SegSet").pops(24).does([this](GuestContext&, const FakeCall& k) {
      hit_part_before_ = ld32(k.ecx + SegmentQuery::kHitPart);
      seg_start_ = floats_at(k.args[0], 4);
      seg_delta_ = floats_at(k.args[1], 4);
      stf32(k.ecx + SegmentQuery::kLimit, 1.0f);
      st8(k.ecx + SegmentQuery::kResult, 0);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "QueryPkg").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          if (!hit_) return;
          st8(k.args[0] + SegmentQuery::kResult, 1);
          stf32(k.args[0] + SegmentQuery::kLimit, hit_t_);
        });
    fake(guest_addr::AssetManager_SegmentQueryObjects, "QueryObj").pops(4);
    surface_ = &fake(guest_addr::EntryRef_GetU16At6, "Surface").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = surface_flags_; });
    fake(guest_addr::Character_GetLinkSide, "LinkSide").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = link_side_; });
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  // The function pops no stack bytes, and its answer is the low byte of EAX.
  bool run() {
    EXPECT_EQ(call_this(CharacterA_TryLedgeGrab, kChar), 0);
    return (c.g_eax & 0xFF) != 0;
  }

  std::deque<double> fractions_{0.5, 0.5, 0.5, 0.5};
  bool hit_ = true;
  float hit_t_ = 0.5f;
  // hit_part_before_ starts at 1, so the later check for 0 proves that the field was cleared
  // before Segment_Set.
  uint32_t surface_flags_ = 0, link_side_ = 0, missing_point_ = 0, hit_part_before_ = 1;
  std::vector<Cast> casts_;
  Floats seg_start_, seg_delta_;
  FakeGuestFunction *points_, *set_, *surface_, *anim_, *state_;
};

TEST_F(LedgeTest, GrabTakenWithTheHangData) {
  EXPECT_TRUE(run());
  // Surface appears twice because flags of 0 pass the 0x02 test and are fetched again for the 0x80
  // test.
  EXPECT_EQ(call_log(), (Log{"Point", "Heading", "Cast", "SegSet", "QueryPkg", "QueryObj", "Surface", "Surface", "Cast",
                             "Point", "Cast", "Cast", "Anim", "SetState"}));
  EXPECT_EQ(points_->call(0).args[0], 0x1000000Au);
  EXPECT_EQ(points_->call(0).args[1], 0x14u);
  EXPECT_EQ(points_->call(1).args[0], 0x10000009u);
  // Forward probe from 1 - 0.5 above P along 2 x the heading.
  EXPECT_EQ(casts_[0].start, (Floats{0, 10.5f, 0, 1}));
  EXPECT_EQ(casts_[0].delta, (Floats{0, 0, -2, 0}));
  // Ledge-top segment from P + 2.5 h, 2 up, straight down by 2.
  EXPECT_EQ(hit_part_before_, 0u);
  EXPECT_EQ(seg_start_, (Floats{0, 12, -2.5f, 1}));
  EXPECT_EQ(seg_delta_, (Floats{0, -2, 0, 0}));
  EXPECT_EQ(surface_->call(0).ecx, surface_->call(1).ecx);
  // Flatness probe beside the first along the side vector (-1, 0, 0).
  EXPECT_EQ(casts_[1].start, (Floats{-0.25f, 10.75f, 0, 1}));
  EXPECT_EQ(ldf32(kChar + LG::kHangYaw), 0.0f);
  // Wall at 1.0; ledge 1.0 above P.y: G = (0, 11 - 0.77, -1 + 1, 1).
  Floats g{0.0f, 11.0f - 0.77f, 0.0f, 1.0f};
  EXPECT_EQ(floats_at(kChar + LG::kHangPoint, 4), g);
  EXPECT_EQ(floats_at(kChar + LG::kHangOffset, 4), (Floats{0.0f, g[1] - 10.0f, 0.0f, 0.0f}));
  // Clearance probes 0.25 above the top, one side vector to each side.
  EXPECT_EQ(casts_[2].start, (Floats{-1, 11.25f, 0, 1}));
  EXPECT_EQ(casts_[3].start, (Floats{1, 11.25f, 0, 1}));
  EXPECT_EQ(casts_[2].delta, (Floats{0, 0, -2, 0}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000049u);
  EXPECT_EQ(state_->call(0).args[0], 12u);
  EXPECT_EQ(state_->call(0).args[1], 0u);
}

// The sums inside one step stay at x87 precision: P + 2h + 0.5h before the segment start is
// stored, the side vector N before it offsets the flatness probe, and the wall point L before
// the hang point's sums. The expected bits come from the steps evaluated apart (each x87 result
// rounded once, to a double at 0x037F and to a float at 0x007F, the stored vectors to floats);
// at 0x037F the rounded intermediates would give 0xBFD9999A, 0xBE0F5C28 and 0x3ED0E560.
TEST_F(LedgeTest, HangDataAtBothPrecisions) {
  // Replaces the fixture's heading with a slanted one of unit length, 0.28 and 0.96, whose
  // products are not exact in binary and so depend on the rounding.
  fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0.28f, 0.0f, -0.96f, 0.0f});
    g.g_eax = k.args[0];
  });
  const struct {
    uint32_t cw;
    uint32_t start_z, flat_x, hang_x;
  } cases[] = {{0x037F, 0xBFD99999u, 0xBE0F5C29u, 0x3ED0E561u}, {0x007F, 0xBFD9999Au, 0xBE0F5C28u, 0x3ED0E560u}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    casts_.clear();
    // Refilled for each pass because a full run takes all four. Equal fractions make dd 0, so no
    // yaw correction enters the expected bits.
    fractions_.assign(4, static_cast<double>(0.55f));
    put_floats(kScene + SC::kPosition, {0.1f, 10.3f, 0.7f, 1.0f});
    EXPECT_TRUE(run());
    EXPECT_EQ(seg_start_, (Floats{0.8f, 12.3f, std::bit_cast<float>(k.start_z), 1.0f}));
    ASSERT_GE(casts_.size(), 2u);
    EXPECT_EQ(std::bit_cast<uint32_t>(casts_[1].start[0]), k.flat_x);
    EXPECT_EQ(ld32(kChar + LG::kHangPoint), k.hang_x);
    EXPECT_EQ(floats_at(kChar + LG::kHangPoint + 4, 3),
              (Floats{std::bit_cast<float>(0x41287AE2u), std::bit_cast<float>(0x3F24DD2Fu), 1.0f}));
  }
}

TEST_F(LedgeTest, TooLowAboveAnyGroundHeight) {
  for (uint32_t field : {LG::kGroundA, LG::kGroundB, LG::kGroundC}) {
    clear_calls();
    // The other two heights go back to 5, so one field at a time is at fault: 10 - 8.5 = 1.5 is
    // under the minimum of 2, and the attempt ends before any guest call.
    put_floats(kChar + LG::kGroundA, {5, 5, 5});
    stf32(kChar + field, 8.5f);
    EXPECT_FALSE(run());
    EXPECT_TRUE(call_log().empty());
  }
  // Exactly the minimum height passes.
  put_floats(kChar + LG::kGroundA, {8, 8, 8});
  EXPECT_TRUE(run());
}

TEST_F(LedgeTest, MissingModelPoints) {
  missing_point_ = 0x1000000A;
  EXPECT_FALSE(run());
  EXPECT_EQ(call_log(), (Log{"Point"}));
  clear_calls();
  // This lookup comes later, after the segment query and the flatness probe, so Point is again the
  // last call.
  missing_point_ = 0x10000009;
  EXPECT_FALSE(run());
  EXPECT_EQ(call_log().back(), "Point");
  EXPECT_EQ(anim_->count(), 0u);
}

TEST_F(LedgeTest, WallDistanceBounds) {
  struct Case {
    double t1;
    bool ok;
  };
  // Distances are 2 x t1: 0.5 and 1.5 are the inclusive limits, 0.4 and 1.6 fall outside. The
  // flatness fraction repeats t1, so dd stays 0.
  const Case cases[] = {{0.25, true}, {0.75, true}, {0.2, false}, {0.8, false}};
  for (const Case& k : cases) {
    clear_calls();
    casts_.clear();
    fractions_ = {k.t1, k.t1, 0.5, 0.5};
    EXPECT_EQ(run(), k.ok) << k.t1;
    if (!k.ok) {
      EXPECT_EQ(casts_.size(), 1u);
    }
  }
}

TEST_F(LedgeTest, SurfaceFlags) {
  surface_flags_ = 0x02;
  EXPECT_FALSE(run());
  EXPECT_EQ(call_log().back(), "Surface");
  clear_calls();
  surface_flags_ = 0x80;
  link_side_ = 0;
  EXPECT_FALSE(run());
  EXPECT_EQ(call_log().back(), "LinkSide");
  clear_calls();
  // The two runs before took one fraction each, so this one uses the remaining 0.5s for the
  // forward and flatness probes and the default 1.0 for both clearance probes.
  link_side_ = 2;
  EXPECT_TRUE(run());
  // No hit: no surface questions, and the start fraction puts the ledge outside the window.
  clear_calls();
  fractions_ = {0.5, 0.5, 0.5, 0.5};
  hit_ = false;
  EXPECT_FALSE(run());
  EXPECT_EQ(surface_->count(), 0u);
  EXPECT_EQ(call_log().back(), "QueryObj");
}

TEST_F(LedgeTest, HeightWindow) {
  hit_t_ = 0.875f;  // 2 - 1.75 = 0.25: below 0.9 - 0.5
  EXPECT_FALSE(run());
  // The window check follows the surface questions and comes before the flatness probe, so no
  // second Cast is logged.
  EXPECT_EQ(call_log().back(), "Surface");
  clear_calls();
  hit_t_ = 0.25f;   // 1.5: above 0.5 + 0.9
  EXPECT_FALSE(run());
  clear_calls();
  // As floats, 2 - 2 x 0.3 and 0.5 + 0.9 are the same number, so this case covers the inclusive
  // upper bound.
  hit_t_ = 0.3f;    // 1.4: inside
  EXPECT_TRUE(run());
}

TEST_F(LedgeTest, CrookedWallAndYawCorrection) {
  fractions_ = {0.5, 0.6875, 0.5, 0.5};  // dd = 1.375 - 1 = 0.375 > 0.25
  EXPECT_FALSE(run());
  EXPECT_EQ(call_log().back(), "Cast");
  clear_calls();
  fractions_ = {0.5, 0.5625, 0.5, 0.5};  // dd = 0.125
  EXPECT_TRUE(run());
  // A second probe that reaches farther gives a positive dd, and its angle is taken off the scene
  // yaw of 0.
  EXPECT_EQ(ldf32(kChar + LG::kHangYaw), -static_cast<float>(std::atan2(0.125, 1.0)));
}

TEST_F(LedgeTest, QuietStateAndBlockedClearance) {
  st32(kChar + CA::kBehaviourState, 11);
  EXPECT_TRUE(run());
  EXPECT_EQ(anim_->count(), 0u);
  EXPECT_EQ(state_->count(), 0u);
  EXPECT_EQ(ldf32(kChar + LG::kHangPoint + Vec4::kY), 11.0f - 0.77f);
  // A blocked clearance probe answers false after the hang data was written.
  clear_calls();
  st32(kChar + CA::kBehaviourState, 9);
  // Zeroed so that the height checked below must come from the rejected run.
  put_floats(kChar + LG::kHangPoint, {0, 0, 0, 0});
  // The second clearance probe reaches 2 x 0.2 = 0.4, under the 0.5 required.
  fractions_ = {0.5, 0.5, 0.5, 0.2};
  EXPECT_FALSE(run());
  EXPECT_EQ(ldf32(kChar + LG::kHangPoint + Vec4::kY), 11.0f - 0.77f);
  EXPECT_EQ(anim_->count(), 0u);
  // Here the first clearance probe fails at 2 x 0.24 = 0.48, so no fourth fraction is needed.
  fractions_ = {0.5, 0.5, 0.24};
  EXPECT_FALSE(run());
}

}  // namespace ledge_grab_test
