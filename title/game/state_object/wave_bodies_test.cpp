#include <cmath>
#include <deque>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"

namespace wave_bodies_test {

using namespace fake_opponent;

class WaveTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    route(15, 0x13FF);
    route(16, 0x173B);
    constexpr float pi = std::numbers::pi_v<float>;
    stf32(guest_data::FloatTwoPi, 2 * pi);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::SpawnHeightOffset, 0.5f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::FloatQuarterPi, pi / 4);
    stf32(guest_data::FloatThreeQuarterPi, 3 * pi / 4);
    stf32(guest_data::StickSectorLow, -3 * pi / 4);
    stf32(guest_data::StickSectorHigh, -pi / 4);
    stf32(guest_data::Float_2F0790, 3.0f);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kCharScene + 200, {4.0f, 0.0f, 7.0f, 1.0f});
    face_ = &fake(guest_addr::Object_SetModelVector216, "Face").pops(16);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    random_ = &fake(guest_addr::Random_Float, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(draws_.empty() ? 0.0 : draws_.front());
      if (!draws_.empty()) draws_.pop_front();
    });
    spawn_ = &fake(guest_addr::TwentyFiveStateObject_CreateLinked410000CC, "Spawn").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { spawns_.push_back(floats_at(k.args[0], 4)); });
    offset_ = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {m_[0], m_[1], m_[2], 0.0f}); });
    stick_ = &fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          stf32(k.args[0], alpha_);
          stf32(k.args[1], 0.9f);
        });
    fill_durations();
    st32(guest_data::DurationRowSelector, 1);
    stf32(kObj + 2820 + 128 + 108, 2.5f);
    stf32(guest_data::GameClock, 90.0f);
  }
  uint32_t wave(int32_t count) {
    st32(kObj + 1300, static_cast<uint32_t>(count));
    draws_ = {0.25, 0.5};  // theta = pi/2, radius (0.5 + 1) x 10 = 15
    spawns_.clear();
    return run(15);
  }
  // The last wave at one control word with the offset m and the stick angle α; answers the bits
  // of the aimed spawn's x and z.
  std::vector<uint32_t> aimed_bits(uint16_t cw, float mx, float my, float mz, float alpha) {
    c.g_fpu_cw = cw;
    m_[0] = mx;
    m_[1] = my;
    m_[2] = mz;
    alpha_ = alpha;
    EXPECT_EQ(wave(1), 2u);
    if (spawns_.size() != 2) {
      ADD_FAILURE() << "spawns " << spawns_.size();
      return {};
    }
    return {bits(spawns_[1][0]), bits(spawns_[1][2])};
  }
  std::deque<double> draws_;
  std::vector<std::vector<float>> spawns_;
  float m_[3] = {0.0f, 0.0f, 0.0f};
  float alpha_ = 0.0f;
  FakeGuestFunction *face_, *tick_, *random_, *spawn_, *offset_, *stick_;
};

TEST_F(WaveTest, NoWavesLeftEndsInStateEleven) {
  for (int32_t count : {0, -2}) {
    st32(kObj + 588, 0x16000004);
    EXPECT_EQ(wave(count), 2u);
    EXPECT_EQ(ld32(kObj + 956), 11u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(anim_->call(0).args[0], 0x09000101u);
    EXPECT_EQ(anim_->call(0).ret, guest_addr::TailCommonEnd);
    EXPECT_EQ(face_->call(0).arg_f32(1), 0.75f);
    EXPECT_EQ(tick_->count() + spawn_->count(), 0u);
  }
}

TEST_F(WaveTest, RunningTimerOnlyFaces) {
  tick_->returns(1);
  EXPECT_EQ(wave(5), 2u);
  EXPECT_EQ(tick_->call(0).ecx, kObj + 1272);
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1300), 5u);
}

TEST_F(WaveTest, EachExpirySpawnsOnTheRing) {
  EXPECT_EQ(wave(5), 2u);
  EXPECT_EQ(ld32(kObj + 1300), 4u);
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{2.5f, 90.0f}));
  ASSERT_EQ(spawns_.size(), 1u);
  EXPECT_FLOAT_EQ(spawns_[0][0], 16.0f);
  EXPECT_EQ(spawns_[0][1], 2.5f);
  EXPECT_NEAR(spawns_[0][2], 3.0f, 1e-5);
  EXPECT_EQ(spawns_[0][3], 1.0f);
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(random_->count(), 2u);
  EXPECT_EQ(ld32(kObj + 956), 15u);
}

TEST_F(WaveTest, RingPointKeepsTheRadiusAndProductsOnTheX87Stack) {
  // θ = r1 × 2π stored; the radius (r2 + 1) × 10 and radius × sin θ, radius × cos θ are kept for
  // the sums with the position, which are stored. Expected bits from exact fractions, each x87 step
  // rounded to 53 or 24 bits, sine and cosine of the C library (θ below pi/4), the stores to floats.
  st32(kObj + 1300, 5);
  for (auto [cw, x, z] : {std::tuple<uint16_t, uint32_t, uint32_t>{0x037F, 0x41258A3F, 0x4183ECF5},
                          {0x007F, 0x41258A40, 0x4183ECF5}}) {
    c.g_fpu_cw = cw;
    st32(kObj + 1300, 5);
    draws_ = {0x1.8af799b5b7dabp-4, 0x1.484a71ae58ae8p-1};
    spawns_.clear();
    EXPECT_EQ(run(15), 2u);
    ASSERT_EQ(spawns_.size(), 1u);
    EXPECT_EQ(bits(spawns_[0][0]), x) << std::hex << cw;
    EXPECT_EQ(bits(spawns_[0][2]), z) << std::hex << cw;
  }
}

TEST_F(WaveTest, EveryThirdWaveAimsAtTheCharacter) {
  struct Case {
    float mx, my, mz, alpha;
    float x, z;
  };
  constexpr float pi = std::numbers::pi_v<float>;
  const float q = 0.1f * 0.1f + 0.1f * 0.1f;
  const float h = static_cast<float>(std::atan2(3.0, 4.0));
  const float a = h + std::sqrt(q) * 4.0f;
  for (const Case& k : {Case{0.0f, 0.0f, 0.0f, pi / 2, 4.0f, 7.0f},            // no offset: the character
                        Case{0.01f, 0.0f, 0.0f, pi / 2, 4.0f, 7.0f},           // q = 0.0001: not above
                        Case{0.1f, 0.1f, 0.2f, 0.0f, 4.3f, 7.6f},              // along the offset
                        Case{0.1f, 0.1f, 0.2f, pi / 4, 4.3f, 7.6f},            // a sector bound: outside
                        Case{0.1f, 0.1f, 0.2f, pi / 2, 5 * std::sin(a), 5 * std::cos(a)},
                        Case{0.1f, 0.1f, 0.2f, -pi / 2, 5 * std::sin(a), 5 * std::cos(a)}}) {
    m_[0] = k.mx;
    m_[1] = k.my;
    m_[2] = k.mz;
    alpha_ = k.alpha;
    EXPECT_EQ(wave(1), 2u);
    EXPECT_EQ(ld32(kObj + 1300), 0u);
    ASSERT_EQ(spawns_.size(), 2u);
    EXPECT_NEAR(spawns_[1][0], k.x, 1e-4) << k.mx << " " << k.alpha;
    EXPECT_EQ(spawns_[1][1], 2.5f);
    EXPECT_NEAR(spawns_[1][2], k.z, 1e-4) << k.mx << " " << k.alpha;
    EXPECT_EQ(spawns_[1][3], 1.0f);
    EXPECT_EQ(offset_->call(0).ecx, kChar);
  }
  EXPECT_EQ(stick_->call(0).ecx, kChar);
  EXPECT_EQ(wave(4), 2u);  // 3 left: aimed as well
  EXPECT_EQ(spawns_.size(), 2u);
  EXPECT_EQ(wave(3), 2u);  // 2 left: ring only
  EXPECT_EQ(spawns_.size(), 1u);
}

TEST_F(WaveTest, AimAlongTheOffsetKeepsTheProducts) {
  // α outside both sectors: V.x = charPos.x + k × m.x, V.z = charPos.z + k × m.z, the products kept
  // for the sums, which are stored. Expected bits from exact fractions, each x87 step rounded to
  // 53 or 24 bits, the stores to floats.
  stf32(guest_data::Float_2F0790, 0x1.771fep+1f);
  put_floats(kCharScene + 200, {0x1.ca4012p+1f, 0.0f, 0x1.24906ep+3f, 1.0f});
  for (auto [cw, want] : {std::tuple<uint16_t, std::vector<uint32_t>>{0x037F, {0x406A4D90, 0x4113CB2D}},
                          {0x007F, {0x406A4D90, 0x4113CB2C}}}) {
    EXPECT_EQ(aimed_bits(cw, 0x1.c44bdcp-6f, 0.03f, 0x1.08138ap-5f, 0.0f), want) << std::hex << cw;
  }
}

TEST_F(WaveTest, TurnedAimKeepsTheDifferenceAngleAndDistance) {
  // α in a sector: t = charPos - selfPos, h = atan2(t.x, t.z), s = sqrt(m.x² + m.y²),
  // a = h + 4s and d = sqrt(t.x² + t.z²) are all kept; V.x = d sin a and V.z = d cos a are stored.
  // Expected bits from exact fractions, each x87 step (square roots included) rounded to 53 or
  // 24 bits, atan2, sine and cosine of the C library on the kept doubles (a below pi/4), the
  // stores to floats.
  put_floats(kScene + 200, {0x1.0baa1p+0f, 2.0f, 0x1.c7b196p+0f, 1.0f});
  put_floats(kCharScene + 200, {0x1.16a574p+2f, 0.0f, 0x1.97b61cp+3f, 1.0f});
  constexpr float pi = std::numbers::pi_v<float>;
  for (auto [cw, want] : {std::tuple<uint16_t, std::vector<uint32_t>>{0x037F, {0x40AB8841, 0x4121DF15}},
                          {0x007F, {0x40AB8841, 0x4121DF16}}}) {
    EXPECT_EQ(aimed_bits(cw, 0x1.412704p-5f, 0x1.d48f7p-6f, 0.0f, pi / 2), want) << std::hex << cw;
  }
}

class PathTest : public WaveTest {
 protected:
  void SetUp() override {
    WaveTest::SetUp();
    tick_->returns(1);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[1], {2.0f, 9.0f, 6.0f, 1.0f}); });
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
    model_ = &fake(guest_addr::Object_GetModelPosition, "ModelPos").pops(4).does([this](GuestContext&,
                                                                                      const FakeCall& k) {
      put_floats(k.args[0], {10.0f, 1.0f, 20.0f, 1.0f});
    });
    start_ = &fake(guest_addr::LinkedNodeSet_Start, "Start").pops(12).does([this](GuestContext&, const FakeCall& k) {
      start_args_ = {floats_at(k.args[0], 4), floats_at(k.args[1], 4), floats_at(k.args[2], 4)};
    });
    ensure_ = &fake(guest_addr::TwentyFiveStateObject_EnsureAttachedObject, "Ensure");
    release_ = &fake(guest_addr::ReleaseHeldObject, "ReleaseHeld");
    stf32(kTarget + 1168, 2.0f);
    st32(kObj + 2788, 0x77);
    st32(kObj + 1028, 1);
    st32(kObj + 1032, 2);
  }
  uint32_t path() {
    draws_ = {0.25};
    return run(16);
  }
  static constexpr uint32_t kTarget = 0x6B0000;
  std::vector<std::vector<float>> start_args_;
  FakeGuestFunction *query_, *find_, *model_, *start_, *ensure_, *release_;
};

TEST_F(PathTest, LaunchesTowardsARandomPointAboutTheTarget) {
  EXPECT_EQ(path(), 2u);
  EXPECT_EQ(query_->call(0).args[0], 0x1000003Bu);
  EXPECT_EQ(query_->call(0).args[2], 0u);
  EXPECT_EQ(find_->call(0).args[0], 0x77u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(model_->call(0).ecx, kTarget);
  EXPECT_EQ(start_->call(0).ecx, kObj + 1304);
  ASSERT_EQ(start_args_.size(), 3u);
  EXPECT_EQ(start_args_[0], (std::vector<float>{2.0f, 9.0f, 6.0f, 1.0f}));
  EXPECT_FLOAT_EQ(start_args_[1][0], 12.0f);
  EXPECT_EQ(start_args_[1][1], 1.0f);
  EXPECT_NEAR(start_args_[1][2], 20.0f, 1e-5);
  EXPECT_FLOAT_EQ(start_args_[2][0], 10.0f);
  EXPECT_EQ(start_args_[2][1], 2.0f);  // 1 - 9 + 10
  EXPECT_NEAR(start_args_[2][2], 14.0f, 1e-5);
  EXPECT_EQ(start_args_[2][3], 0.0f);
  EXPECT_EQ(ldf32(kObj + 1472), 0.8f);
  EXPECT_EQ(ensure_->call(0).args[0], 0x01000087u);
  EXPECT_EQ(ensure_->call(0).args[1], 0x0400024Au);
  EXPECT_EQ(ensure_->call(0).args[2], 0x777u);
  EXPECT_EQ(ensure_->call(0).args[3], 0x1000003Bu);
  EXPECT_EQ(ensure_->call(0).args[4], kObj + 2776);
  EXPECT_EQ(ld32(kObj + 956), 16u);
}

TEST_F(PathTest, TargetPointAndDirectionKeepTheirStepsOnTheX87Stack) {
  // θ = r × 2π stored; p + ρ sin θ and p + ρ cos θ keep their products, and the direction's
  // height (p.y - n.y) + 10 its difference. Expected bits from exact fractions, each x87 step
  // rounded to 53 or 24 bits, sine and cosine of the C library (θ below pi/4), the stores to
  // floats.
  stf32(kTarget + 1168, 0x1.c6bfecp+1f);
  model_->does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {0x1.2ea424p+3f, 0x1.182e9ap+1f, 0x1.81adep+4f, 1.0f});
  });
  struct Case {
    uint16_t cw;
    uint32_t x, z, dy;
  };
  for (const Case& k : {Case{0x037F, 0x413E31C9, 0x41D59383, 0x404C174D}, Case{0x007F, 0x413E31CA, 0x41D59382, 0x404C174C}}) {
    c.g_fpu_cw = k.cw;
    draws_ = {0x1.eaeae74f2994ap-4};
    EXPECT_EQ(run(16), 2u);
    ASSERT_EQ(start_args_.size(), 3u);
    EXPECT_EQ(bits(start_args_[1][0]), k.x) << std::hex << k.cw;
    EXPECT_EQ(bits(start_args_[1][2]), k.z) << std::hex << k.cw;
    EXPECT_EQ(bits(start_args_[2][1]), k.dy) << std::hex << k.cw;
  }
}

TEST_F(PathTest, NoTargetNoPointOrNoObjectSkipsTheLaunch) {
  query_->returns(0);
  EXPECT_EQ(path(), 2u);
  EXPECT_EQ(find_->count() + start_->count(), 0u);
  query_->returns(1);
  find_->returns(0);
  EXPECT_EQ(path(), 2u);
  EXPECT_EQ(start_->count() + ensure_->count(), 0u);
  st32(kObj + 2788, 0xFFFFFFFFu);
  EXPECT_EQ(path(), 2u);
  EXPECT_EQ(query_->count(), 0u);
}

TEST_F(PathTest, ExpiryReleasesTheHeldObjectAndRecovers) {
  tick_->returns(0);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(path(), 2u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld8(kObj + 1294), 1u);
  EXPECT_EQ(ld32(kObj + 2788), 0xFFFFFFFFu);
  EXPECT_EQ(release_->call(0).args[0], kObj + 2776);
  EXPECT_EQ(ld32(kObj + 956), 13u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090001D5u);
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(1, 1, 2, 0), 90.0f}));
  EXPECT_EQ(query_->count(), 0u);
}

}  // namespace wave_bodies_test
