#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace polygon_area_particles_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kCam = 0x520000;
constexpr uint32_t kPool = 0x530000;
constexpr uint32_t kParams = 0x540000;

class PolygonAreaParticlesTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::Float_2FD964, {2.0f});
    put_floats(guest_data::Float_2F3018, {1.0f});
    put_floats(guest_data::FloatColourMax, {255.0f});
    put_floats(guest_data::FloatHundred, {100.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_328888, {30.0f});
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.5f, 0.0f, 0.0f});
    put_floats(kNode + 284, {1.0f, 1.0f, 1.0f, 1.0f});
    put_floats(kNode + 620, {100.0f, 20.0f, 200.0f, 1.0f});
    put_floats(kNode + 828, {2.0f});
    put_floats(kNode + 836, {4.0f});
    put_floats(kNode + 816, {0.0f});
  }
};

TEST_F(PolygonAreaParticlesTest, PopulationLaysOutTheGridAndResetsTheEmitter) {
  auto& spawn = fake(guest_addr::EffectInstance_SpawnParticleAtEntry, "Spawn").pops(8).returns(0);
  st32(kNode + 832, 0);
  EXPECT_EQ(call_this(PolygonAreaNode_PopulateParticles, kNode), 0);
  const float grid[9][2] = {{0, 2}, {2, 2}, {2, 0}, {2, -2}, {0, -2}, {-2, -2}, {-2, 0}, {-2, 2}, {0, 0}};
  for (uint32_t i = 0; i < 9; ++i)
    EXPECT_EQ(floats_at(kNode + 640 + 16 * i, 4), (std::vector<float>{grid[i][0], 0.0f, grid[i][1], 0.0f})) << i;
  EXPECT_EQ(ldf32(kNode + 384), 1.0f);
  EXPECT_EQ(floats_at(kNode + 220, 4), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(floats_at(kNode + 156, 4), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(floats_at(kNode + 204, 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(spawn.count(), 0u);
  // A pool that supplies nothing: no draws.
  st32(kNode + 832, 3);
  call_this(PolygonAreaNode_PopulateParticles, kNode);
  EXPECT_EQ(spawn.count(), 3u);
  EXPECT_EQ(rf_->count(), 0u);
  EXPECT_EQ(floats_at(spawn.calls()[0].args[1], 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(floats_at(spawn.calls()[0].args[0], 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(PolygonAreaParticlesTest, PopulationPlacesAndStepsEachParticle) {
  fake(guest_addr::EffectInstance_SpawnParticleAtEntry, "Spawn").pops(8).returns(kPool);
  st32(kNode + 832, 1);
  put_floats(kPool + 80, {300.0f, -5.0f, 100.7f, 255.0f});
  draws({0.5, 0.25, 0.75, 0.5, 0.25});
  call_this(PolygonAreaNode_PopulateParticles, kNode);
  // t = 20 + 2; yMin = 20 - 10; Y = 22 - 0.5 x 12 = 16; X = 100 + (0.5 - 1); Z = 200 + (1.5 - 1);
  // then the step adds the velocity (2, -0.14, 1, 0).
  EXPECT_EQ(floats_at(kPool + 16, 4), (std::vector<float>{101.5f, 16.0f - 0.14f, 201.5f, 1.0f}));
  EXPECT_EQ(floats_at(kPool + 32, 4), (std::vector<float>{2.0f, -0.14f + 0.5f, 1.0f, 0.0f}));
  EXPECT_EQ(ld32(kPool + 144), 0xFF6400FFu);
  EXPECT_EQ(floats_at(kPool + 80, 4), (std::vector<float>{300.0f, -5.0f, 100.7f, 255.0f}));  // unclamped
  EXPECT_EQ(rf_->count(), 5u);
}

// A placed particle bit for bit: spread 3.41 about (-0.29, 8.16, -0.98), height constants 4.65 and
// 0.79, jitter 2.57 and five draws answered as doubles. The spread's products less the half, the
// span below the top and its share stay on the x87 stack until each coordinate is stored; the
// step then adds the stored velocity. Worked out with exact fractions, each step rounded to 53 or
// 24 bits by the control word, the stores to float.
TEST_F(PolygonAreaParticlesTest, PopulationPlacementBitExact) {
  fake(guest_addr::EffectInstance_SpawnParticleAtEntry, "Spawn").pops(8).returns(kPool);
  st32(kNode + 832, 1);
  put_floats(kNode + 828, {3.41f});
  put_floats(kNode + 836, {2.57f});
  put_floats(kNode + 620, {-0.29f, 8.16f, -0.98f, 1.0f});
  put_floats(guest_data::Float_2FD964, {4.65f});
  put_floats(guest_data::Float_2F3018, {0.79f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> pos;
  };
  const Case cases[] = {{0x037F, {0xBF605203u, 0x4102A2EEu, 0x3FF99FFDu}},
                        {0x007F, {0xBF605202u, 0x4102A2EDu, 0x3FF99FFCu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    draws({0.44518444886787023, 0.296785325223187, 0.8647575420356683, 0.041521666348091624, 0.6561757667367123});
    call_this(PolygonAreaNode_PopulateParticles, kNode);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kPool + 16), ld32(kPool + 20), ld32(kPool + 24)}), k.pos) << k.cw;
  }
}

TEST_F(PolygonAreaParticlesTest, PopulationFloorAndCameraFocus) {
  fake(guest_addr::EffectInstance_SpawnParticleAtEntry, "Spawn").pops(8).returns(kPool);
  st32(kNode + 832, 1);
  put_floats(kNode + 816, {15.0f});  // above Yc - 10: the floor is the bound
  st32(kCam + 988, 1);
  st8(kCam + 593, 1);
  put_floats(kCam + 644, {7.0f, 40.0f, 9.0f, 3.0f});
  draws({1.0, 0.5, 0.5, 0.0, 0.0});
  call_this(PolygonAreaNode_PopulateParticles, kNode);
  // t = 40 + 2; Y = 42 - 1 x (42 - 15) = 15, then the step's -0.14.
  EXPECT_EQ(floats_at(kPool + 16, 4), (std::vector<float>{7.0f, 15.0f - 0.14f, 9.0f, 3.0f}));
}

class AreaUpdateTest : public PolygonAreaParticlesTest {
 protected:
  void SetUp() override {
    PolygonAreaParticlesTest::SetUp();
    put_floats(kCam + 644, {0.0f, 50.0f, 0.0f, 1.0f});
    st32(kNode + 428, kPool);
    put_floats(kNode + 364, {10.0f});
    put_floats(kNode + 372, {2.0f, 5.0f, 0.0f, 0.5f});  // rate, ramp, -, k
    put_floats(kNode + 220, {1.0f, 1.0f, 1.0f, 1.0f});
    put_floats(kParams + 132, {2.0f, 0.0f, 4.0f});
    fake(guest_addr::ContactBody_GetPosition, "Position").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.ecx + 16 + 4 * i));
      g.g_eax = k.args[0];
    });
    jitter_ = &fake(guest_addr::PolygonAreaNode_UpdateJitter, "Jitter");
    choose_ = &fake(guest_addr::PolygonAreaNode_ChooseCells, "Choose").pops(4).does([this](GuestContext&, const FakeCall&) {
      box_ = floats_at(kNode + 860, 4);
      put_words(kNode + 784, {8, mode0_, 7, 0, 0, 4, 1, 2});
    });
    keys_ = &fake(guest_addr::EffectInstance_ApplyKeysForMode, "Keys").pops(8);
    respawn_ = &fake(guest_addr::PolygonAreaNode_RequestRespawn, "Respawn");
    contains_ = &fake(guest_addr::PolygonAreaNode_ContainsPoint, "Contains").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ldf32(k.args[0]) < 5.0f ? 1 : 0;
    });
    put_floats(kNode + 640 + 16 * 7, {-10.0f, 0.0f, 10.0f, 0.0f});
    put_floats(kNode + 640 + 16 * 0, {0.0f, 0.0f, 10.0f, 0.0f});
    put_floats(kNode + 640 + 16 * 1, {10.0f, 0.0f, 10.0f, 0.0f});
    for (uint32_t i = 0; i < 5; ++i) {
      uint32_t p = kPool + 156 * i;
      put_floats(p + 16, {float(i), 10.0f + float(i), -float(i), 1.0f});
      put_floats(p + 48, {7, 7, 7, 7});
      st32(p + 152, 0xA0 + i);
    }
  }
  uint32_t mode0_ = 4;
  std::vector<float> box_;
  FakeGuestFunction *jitter_, *choose_, *keys_, *respawn_, *contains_;
};

TEST_F(AreaUpdateTest, ClockFactorsAndRampWithoutACamera) {
  st32(kOwner + 1208, 0);
  st32(kNode + 392, 1);
  EXPECT_EQ(call_this(PolygonAreaNode_UpdateParticles, kNode, kParams), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(kNode + 364), 11.0f);  // + 2 x 0.5
  EXPECT_EQ(ldf32(kNode + 220), static_cast<float>(std::pow(2.0, 1.0 / 11.0)));
  EXPECT_EQ(ldf32(kNode + 224), 1.0f);  // a zero base keeps the factor
  EXPECT_EQ(ldf32(kNode + 228), static_cast<float>(std::pow(4.0, 1.0 / 11.0)));
  EXPECT_EQ(ldf32(kNode + 376), 6.0f);
  EXPECT_TRUE(call_log().empty());
  st32(kNode + 392, 0);
  call_this(PolygonAreaNode_UpdateParticles, kNode, kParams);
  EXPECT_EQ(ldf32(kNode + 376), 5.0f);
}

// The clock bit for bit: rate 4.27 x step 1.77 stays on the x87 stack for both sums, the clock
// 0.79 + a and the ramp 0.58 + a are stored; the factor 2.34 ^ (1 / clock) takes the quotient
// unrounded. Worked out with exact fractions, each step rounded to 53 or 24 bits by the control
// word (pow of the C library), the stores to float.
TEST_F(AreaUpdateTest, ClockAndRampBitExact) {
  st32(kOwner + 1208, 0);
  st32(kNode + 392, 1);
  put_floats(kParams + 132, {2.34f, 0.0f, 0.0f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // clock, first factor, ramp
  };
  const Case cases[] = {{0x037F, {0x410590FFu, 0x3F8DB8F1u, 0x410234D6u}},
                        {0x007F, {0x41059100u, 0x3F8DB8F0u, 0x410234D7u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kNode + 364, {0.79f});
    put_floats(kNode + 372, {4.27f, 0.58f, 0.0f, 1.77f});
    call_this(PolygonAreaNode_UpdateParticles, kNode, kParams);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kNode + 364), ld32(kNode + 220), ld32(kNode + 376)}), k.out) << k.cw;
  }
}

TEST_F(AreaUpdateTest, ClockWrapsOnlyPastTheBound) {
  st32(kOwner + 1208, 0);
  struct Case {
    float clock;
    uint8_t flags;
    float after;
  };
  for (const Case& k : {Case{99.0f, 0, 100.0f}, Case{99.5f, 0, 0.0f}, Case{99.5f, 1, 100.5f}}) {
    put_floats(kNode + 364, {k.clock});
    st8(kNode + 120, k.flags);
    put_floats(kNode + 220, {1.0f, 1.0f, 1.0f});
    call_this(PolygonAreaNode_UpdateParticles, kNode, kParams);
    EXPECT_EQ(ldf32(kNode + 364), k.after);
    if (k.after == 0.0f) {
      EXPECT_EQ(ldf32(kNode + 220), 1.0f);  // clock at zero: factors kept
    }
  }
}

TEST_F(AreaUpdateTest, EmptyPoolStillChoosesCells) {
  st32(kNode + 432, 0);
  EXPECT_EQ(call_this(PolygonAreaNode_UpdateParticles, kNode, kParams), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Jitter", "Choose"}));
  EXPECT_EQ(choose_->calls().back().args[0], 1u);
  EXPECT_EQ(ld32(kNode + 860), 0x7F7FFFFFu);
  EXPECT_EQ(ld32(kNode + 864), 0xFF7FFFFFu);
  EXPECT_EQ(ld32(kNode + 868), 0x7F7FFFFFu);
  EXPECT_EQ(ld32(kNode + 872), 0xFF7FFFFFu);
}

TEST_F(AreaUpdateTest, FiveRecordsMakeTwoGroups) {
  st32(kNode + 432, 5);
  EXPECT_EQ(call_this(PolygonAreaNode_UpdateParticles, kNode, kParams), 4);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(box_, (std::vector<float>{0.0f, 4.0f, -4.0f, 0.0f}));  // leaders 0 and 4, before the step
  EXPECT_EQ(keys_->count(), 2u);
  EXPECT_EQ(keys_->calls()[0].args[0], kPool);
  EXPECT_EQ(keys_->calls()[0].args[1], kParams);
  EXPECT_EQ(keys_->calls()[1].args[0], kPool + 4 * 156);
  EXPECT_EQ(respawn_->count(), 0u);
  // Leader 0 (mode 4) shown; follower 1 (mode 0) hidden and kept; follower 2 (mode 4) a copy of
  // the leader in cell 0; follower 3 (mode 2) outside the outline in cell 1: hidden.
  EXPECT_EQ(floats_at(kPool + 48, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(floats_at(kPool + 156 + 16, 4), (std::vector<float>{1.0f, 11.0f, -1.0f, 1.0f}));
  EXPECT_EQ(floats_at(kPool + 156 + 48, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(kPool + 312 + 16, 4), (std::vector<float>{0.0f, 10.0f, 10.0f, 0.0f}));
  EXPECT_EQ(ld32(kPool + 312 + 152), 0xA0u);  // the whole leader record copied
  EXPECT_EQ(floats_at(kPool + 312 + 48, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(floats_at(kPool + 468 + 16, 4), (std::vector<float>{3.0f, 13.0f, -3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kPool + 468 + 48, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(contains_->count(), 1u);
  EXPECT_EQ(floats_at(kPool + 624 + 48, 4), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(AreaUpdateTest, LowLeadersExpireWithTheFlag) {
  st32(kNode + 432, 1);
  put_floats(kPool + 16, {0.0f, -1.0f, 0.0f, 1.0f});  // below the floor
  put_floats(kPool, {1.0f, 3.0f});
  call_this(PolygonAreaNode_UpdateParticles, kNode, kParams);
  EXPECT_EQ(respawn_->count(), 0u);
  EXPECT_EQ(ldf32(kPool + 4), 3.5f);  // age + k x rate
  st32(kNode + 876, 1u << 17);
  call_this(PolygonAreaNode_UpdateParticles, kNode, kParams);
  EXPECT_EQ(respawn_->count(), 1u);
  EXPECT_EQ(ldf32(kPool + 4), 100.5f);  // 100 + 0.5 x 1, then the rate is cleared
  EXPECT_EQ(ldf32(kPool), 0.0f);
  EXPECT_EQ(ld32(kPool + 12), 0xFFFFFFFFu);
  // Far below the camera (50 - 15 > 30) also expires it.
  clear_calls();
  put_floats(kPool, {1.0f, 3.0f});
  st32(kPool + 12, 2);
  put_floats(kPool + 16, {0.0f, 15.0f, 0.0f, 1.0f});
  call_this(PolygonAreaNode_UpdateParticles, kNode, kParams);
  EXPECT_EQ(respawn_->count(), 1u);
  put_floats(kPool, {1.0f, 3.0f});
  put_floats(kPool + 16, {0.0f, 25.0f, 0.0f, 1.0f});
  clear_calls();
  call_this(PolygonAreaNode_UpdateParticles, kNode, kParams);
  EXPECT_EQ(respawn_->count(), 0u);
}

}  // namespace polygon_area_particles_test
