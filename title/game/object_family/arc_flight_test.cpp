#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_family/family_flight_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace arc_flight_test {

using namespace family_flight_test;

constexpr uint32_t kProbe = 0x620000;

class ArcProbeTest : public GuestTest {
 protected:
  std::vector<float> hits_;  // the hit fraction each query reports, in order; 1.0 after them
  size_t query_ = 0;
  std::vector<std::vector<float>> segments_;
  std::vector<std::vector<uint32_t>> segment_words_;  // the same, as bit patterns
  FakeGuestFunction* point_at_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    stf32(guest_data::Float_31905C, 1.0f);
    // P(t) = P0 + V t (no acceleration in these cases; w + t x 0).
    point_at_ = &fake(guest_addr::Trajectory_PositionAt, "PointAt").pops(8).does([](GuestContext& g, const FakeCall& k) {
      float t = k.arg_f32(1);
      for (uint32_t i = 0; i < 4; ++i)
        stf32(k.args[0] + 4 * i, ldf32(k.ecx + 4 + 4 * i) + ldf32(k.ecx + 20 + 4 * i) * t);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Segment_Set, "Set").pops(24).does([&](GuestContext&, const FakeCall& k) {
      std::vector<float> seg = floats_at(k.args[0], 4);
      auto d = floats_at(k.args[1], 4);
      seg.insert(seg.end(), d.begin(), d.end());
      segments_.push_back(seg);
      std::vector<uint32_t> words = words_at(k.args[0], 4);
      std::vector<uint32_t> dw = words_at(k.args[1], 4);
      words.insert(words.end(), dw.begin(), dw.end());
      segment_words_.push_back(words);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does([&](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + SegmentQuery::kLimit, query_ < hits_.size() ? hits_[query_] : 1.0f);
      ++query_;
    });
    put_floats(kProbe + 4, {0, 0, 0, 0});
    put_floats(kProbe + 20, {1, 0, 0, 0});
    put_floats(kProbe + 40, {0, 6});
    st32(kProbe + 48, 6);
  }
  // The hit triangle's three corners (x, y, z, w each).
  void put_triangle(std::vector<float> corners) {
    fake(guest_addr::EntryRef_GetTriangle, "Triangle").pops(8).does([corners](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 12; ++i) stf32(k.args[0] + 4 * i, corners[i]);
      g.set_al(1);
    });
  }
  uint32_t step(int32_t most) {
    EXPECT_EQ(call_this(ArcProbe_Step, kProbe, static_cast<uint32_t>(most)), 4);
    return c.g_eax;
  }
};

TEST_F(ArcProbeTest, ClearArcCompletesOverThreeCalls) {
  EXPECT_EQ(step(2), 0u);
  EXPECT_EQ(step(2), 0u);
  EXPECT_EQ(ld32(kProbe), 4u);
  EXPECT_EQ(step(2), 1u);
  EXPECT_EQ(ld32(kProbe), 6u);
  EXPECT_EQ(ld32(kProbe + 52), 4u);
  EXPECT_EQ(ldf32(kProbe + 56), 12.0f);  // 6 x 2
  EXPECT_EQ(floats_at(kProbe + 60, 4), (std::vector<float>{7, 0, 0, 0}));
  ASSERT_EQ(segments_.size(), 6u);
  EXPECT_EQ(segments_[3], (std::vector<float>{3, 0, 0, 0, 1, 0, 0, 0}));
  size_t n = call_log().size();
  EXPECT_EQ(step(2), 1u);
  EXPECT_EQ(call_log().size(), n);
}

TEST_F(ArcProbeTest, HitRecordsPointTimeAndNormal) {
  st32(kProbe + 52, 0x13);
  hits_ = {1.0f, 0.5f};
  put_triangle({0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
  EXPECT_EQ(step(4), 1u);
  EXPECT_EQ(ld32(kProbe), 1u);  // the hit segment is not counted
  EXPECT_EQ(ld32(kProbe + 52), 0x1Fu);
  EXPECT_EQ(floats_at(kProbe + 60, 4), (std::vector<float>{1.5f, 0, 0, 0}));
  EXPECT_EQ(ldf32(kProbe + 56), 3.0f);  // 2 x 1.5 / 1
  EXPECT_EQ(floats_at(kProbe + 76, 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(step(4), 1u);
  EXPECT_EQ(query_, 2u);
}

// dt = (t1 - t0) / N stays on the x87 stack and each segment's parameter t0 + k dt rounds only as
// PointAt's f32 argument; the segment's direction is stored, f D rounds before A + f D is stored;
// the horizontal distance, the speed and the normal's steps are kept until their stores. Expected
// bits from a model of the steps with exact fractions, each x87 step rounded to 53 or 24 bits as
// the control word says, each store and argument to f32, and the fake's P(t) in f32.
TEST_F(ArcProbeTest, SegmentsImpactTimeAndNormalKeepTheirStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> params, segment, impact_and_time, normal;
  };
  const Case cases[] = {
      {0x037F, {0x3DCCCCCDu, 0x3EBBBBBCu, 0x3F222222u},
       {0x3F46D3A0u, 0x3FB70A3Eu, 0x3D8F5C28u, 0x3F977778u, 0x3EB17E48u, 0x3E75C290u, 0x3F0F5C28u, 0x3E088880u},
       {0x3F51DF86u, 0x3FBADD21u, 0x3E0F0EA4u, 0x3F99974Bu, 0x3F4CBA58u},
       {0x3E2782D4u, 0xBE4C2772u, 0x3F77572Bu, 0x00000000u}},
      {0x007F, {0x3DCCCCCDu, 0x3EBBBBBCu, 0x3F222223u},
       {0x3F46D3A0u, 0x3FB70A3Eu, 0x3D8F5C28u, 0x3F977778u, 0x3EB17E50u, 0x3E75C290u, 0x3F0F5C2Au, 0x3E088888u},
       {0x3F51DF86u, 0x3FBADD21u, 0x3E0F0EA6u, 0x3F99974Cu, 0x3F4CBA59u},
       {0x3E2782D4u, 0xBE4C2772u, 0x3F77572Cu, 0x00000000u}},
  };
  put_triangle({0x1.99999ap-4f, 0x1.99999ap-3f, 0x1.333334p-2f, 1, 0x1.4cccccp+0f, 0x1.666666p-1f, 0x1.99999ap-3f, 1,
                0x1.99999ap-2f, 0x1.e66666p+0f, 0x1.333334p-1f, 1});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kProbe, {0, 0x1.333334p-2f, 0x1.19999ap+0f, -0x1.666666p-1f, 1, 0x1.4cccccp+0f, 0x1.ccccccp-1f,
                        0x1.0cccccp+1f, 0.5f, 0, 0x1.99999ap-4f, 0x1.b33334p+0f});  // t0 0.1, t1 1.7
    st32(kProbe, 0);
    st32(kProbe + 48, 6);
    st32(kProbe + 52, 0x13);
    hits_ = {1.0f, 0x1.fdd656p-4f};
    query_ = 0;
    segment_words_.clear();
    point_at_->clear();
    EXPECT_EQ(step(4), 1u);
    ASSERT_EQ(point_at_->calls().size(), 3u);
    std::vector<uint32_t> params;
    for (const FakeCall& call : point_at_->calls()) params.push_back(call.args[1]);
    EXPECT_EQ(params, k.params);
    ASSERT_EQ(segment_words_.size(), 2u);
    EXPECT_EQ(segment_words_[1], k.segment);
    EXPECT_EQ(words_at(kProbe + 60, 4), std::vector<uint32_t>(k.impact_and_time.begin(), k.impact_and_time.begin() + 4));
    EXPECT_EQ(ld32(kProbe + 56), k.impact_and_time[4]);
    EXPECT_EQ(words_at(kProbe + 76, 4), k.normal);
  }
}

TEST_F(ArcProbeTest, HitWithoutExtrasAndDegenerateNormal) {
  hits_ = {0.25f};
  put_floats(kProbe + 56, {9});
  EXPECT_EQ(step(2), 1u);
  EXPECT_EQ(ldf32(kProbe + 56), 9.0f);
  EXPECT_EQ(ld32(kProbe + 52), 0xCu);
  st32(kProbe + 52, 0x10);
  st32(kProbe, 0);
  query_ = 0;
  fake(guest_addr::EntryRef_GetTriangle, "Triangle").pops(8).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 12; ++i) stf32(k.args[0] + 4 * i, 0.0f);
  });
  EXPECT_EQ(step(2), 1u);
  EXPECT_EQ(floats_at(kProbe + 76, 4), (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(ArcProbeTest, EmptyRangeIsFinishedWithoutAMark) {
  put_floats(kProbe + 40, {6, 6});
  EXPECT_EQ(step(2), 1u);
  EXPECT_EQ(ld32(kProbe + 52), 0u);
  EXPECT_TRUE(call_log().empty());
}

class ArcFlightTest : public FlightTest {
 protected:
  FakeGuestFunction* probe_step_ = nullptr;
  void SetUp() override {
    FlightTest::SetUp();
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::Float_309D9C, 100.0f);
    stf32(guest_data::Float_2F4CD0, 10.0f);
    stf32(guest_data::Float_319074, 2.0f);
    stf32(guest_data::Float_2F0AA4, 2.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::Float_319070, 0.5f);
    fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
    probe_step_ = &fake(guest_addr::ArcProbe_Step, "ProbeStep").pops(4).returns(0);
    stf32(kObject + 1040, 0.0f);
    stf32(kObject + 1044, 5.0f);
  }
  static constexpr uint32_t kTarget = 0x6F9000, kTargetScene = 0x6FA000;
  std::vector<uint32_t> init_words_;  // the thirteen stack words of the probe's start
  FakeGuestFunction& fake_probe_init() {
    return fake(guest_addr::Trajectory_Set, "Init").pops(52).does([&](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 13; ++i) init_words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
  }
  // A held target (serial ID 0x42) whose scene object stands at the point.
  FakeGuestFunction& hold_target(std::initializer_list<float> at) {
    st32(kTarget + 4, kTargetScene);
    put_floats(kTargetScene + 200, at);
    st32(kObject + 1540, 0x42);
    return fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  }
};

TEST_F(ArcFlightTest, FirstStepStartsTheProbe) {
  auto& init = fake_probe_init();
  st32(kObject + 1036, 2);
  st32(kObject + 1052, 9);
  stf32(kRecord + 124, 2.0f);  // V.y = 4
  stf32(kRecord + 128, 0.5f);
  put_floats(kRecord + 232, {1, 0, 3, 0});
  EXPECT_EQ(run(FamilyObject_StepArcFlight), 2u);
  EXPECT_EQ(init.call(0).ecx, kObject + 1316);
  // t = (8 / 0.5) x 0.5 + 20 = 28; a = 0.5 x 2.
  EXPECT_EQ(init_words_, (std::vector<uint32_t>{bits(1), bits(2), bits(3), bits(1), bits(1), bits(4), bits(3), bits(0), bits(1.0f),
                                          0u, bits(28.0f), 6u, 0x13u}));
  EXPECT_EQ(ld32(kObject + 1052), 0u);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  EXPECT_EQ(floats_at(kRecord + 76, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(probe_step_->call(0).args[0], 2u);
  EXPECT_EQ(ld32(kObject + 1544), 1u);
  EXPECT_EQ(ldf32(kScene + 224), 0.75f);  // 0 + 0.25 x 2 + 0.25
  EXPECT_EQ(ldf32(kObject + 1040), 1.0f);  // 0.5 x 2
  stf32(kRecord + 128, 0.01f);  // 800 x 0.5 + 20: capped
  st32(kObject + 1036, 1);
  init_words_.clear();
  EXPECT_EQ(run(FamilyObject_StepArcFlight), 2u);
  EXPECT_EQ(init_words_[10], bits(150.0f));
}

TEST_F(ArcFlightTest, FinishedProbeSetsTheTimeLimit) {
  probe_step_->returns(1);
  stf32(kObject + 1316 + 56, 0.5f);
  EXPECT_EQ(run(FamilyObject_StepArcFlight), kFallbackAnswer);  // 1.0 flown > 0.5
  EXPECT_EQ(ldf32(kObject + 1044), 0.5f);
  st8(kObject + 1368, 4);
  stf32(kObject + 1044, 7.0f);
  EXPECT_EQ(run(FamilyObject_StepArcFlight), 2u);
  EXPECT_EQ(probe_step_->calls().size(), 1u);
}

TEST_F(ArcFlightTest, ContactStrikesAroundAndFallsBack) {
  contact_->returns(1);
  EXPECT_EQ(run(FamilyObject_StepArcFlight), kFallbackAnswer);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 0.25f);
  EXPECT_EQ(strike_->call(0).args[0], 2u);
  EXPECT_EQ(strike_->call(0).arg_f32(1), 0.5f);
}

TEST_F(ArcFlightTest, HeldTargetStretchesTheModel) {
  auto& find = hold_target({1, 2, 5, 1});  // 2 ahead
  put_floats(kScene + 232, {1, 1, 1, 0});
  EXPECT_EQ(run(FamilyObject_StepArcFlight), 2u);
  EXPECT_EQ(find.call(0).args[0], 0x42u);
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{3, 3, 1}));  // +2 each; 2 x 0.5
  EXPECT_EQ(arcsin_->calls().size(), 2u);  // along the motion, then toward the target
  put_floats(kTargetScene + 200, {1, 2, 9, 1});  // beyond the reach of 3
  EXPECT_EQ(run(FamilyObject_StepArcFlight), 2u);
  EXPECT_EQ(ld32(kObject + 1540), 0u);
  EXPECT_EQ(ld32(kObject + 1544), 3u);
  EXPECT_EQ(ldf32(kScene + 240), 1.5f);  // the reach x 0.5
  st32(kObject + 1540, 0x43);
  find.returns(0);
  size_t faces = arcsin_->calls().size();
  EXPECT_EQ(run(FamilyObject_StepArcFlight), 2u);
  EXPECT_EQ(arcsin_->calls().size(), faces);  // let go: no facing at all
}

// The start's flight time ((V.y + V.y) / R+128) x 0.5 + 20, the spin (a0 + r x the jitter) + the
// step, the flown time's frame time x T and the target's distance √(D.y² + D.z² + D.x²) x the
// stretch keep their steps on the x87 stack until their stores. Expected bits from a model of the
// steps with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says and
// each store and argument to f32 (V.y = 2.75 x 1.5 is a float).
TEST_F(ArcFlightTest, StartSpinTimeAndStretchKeepTheirStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    uint32_t start_time, spin, flown, stretch;
  };
  const Case cases[] = {
      {0x037F, 0x41BBF753u, 0xBE653A46u, 0x3E27FCB9u, 0x3FA33345u},
      {0x007F, 0x41BBF752u, 0xBE653A47u, 0x3E27FCBAu, 0x3FA33346u},
  };
  fake_probe_init();
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.bfe4fd1f24e8dp-1);
  hold_target({-0x1.796bbcp-5f, 0x1.158b6ap-1f, 0x1.57f7b8p+1f, 1});
  stf32(guest_data::Float_2F0A98, 1.5f);
  stf32(guest_data::BaseOverFrameRate, 0x1.5dcc64p-5f);
  stf32(guest_data::Float_2F0AA4, 0x1.051eb8p-1f);
  stf32(guest_data::Float_315CB4, 0x1.1eb852p-3f);
  stf32(guest_data::Float_319070, 0.7f);
  stf32(kRecord + 124, 2.75f);
  stf32(kRecord + 128, 0x1.2e147ap+0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    init_words_.clear();
    st32(kObject + 1036, 2);
    stf32(kObject + 1040, 0x1.99999ap-4f);
    stf32(kScene + 224, -0x1.9eb852p-1f);
    EXPECT_EQ(run(FamilyObject_StepArcFlight), 2u);
    ASSERT_EQ(init_words_.size(), 13u);
    EXPECT_EQ(init_words_[10], k.start_time);
    EXPECT_EQ(ld32(kScene + 224), k.spin);
    EXPECT_EQ(ld32(kObject + 1040), k.flown);
    EXPECT_EQ(ld32(kScene + 240), k.stretch);
  }
}

}  // namespace arc_flight_test
