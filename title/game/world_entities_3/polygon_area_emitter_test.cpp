#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_3.h"

namespace polygon_area_emitter_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kOutline = 0x510000;
constexpr uint32_t kPoint = 0x520000;

class PolygonAreaEmitterTest : public entity_test_fixture::EntityTest {
 protected:
  // An outline of (x, z) corners, each record {x, x - next x, z, z - next z}.
  void outline(std::initializer_list<std::pair<float, float>> corners) {
    std::vector<std::pair<float, float>> v(corners);
    for (size_t i = 0; i < v.size(); ++i) {
      const auto& n = v[(i + 1) % v.size()];
      put_floats(kOutline + 16 * static_cast<uint32_t>(i),
                 {v[i].first, v[i].first - n.first, v[i].second, v[i].second - n.second});
    }
    st32(kNode + 636, kOutline);
    st32(kNode + 820, static_cast<uint32_t>(v.size()));
  }
  int contains(float x, float y, float z) {
    put_floats(kPoint, {x, y, z, 1.0f});
    EXPECT_EQ(call_this(PolygonAreaNode_ContainsPoint, kNode, kPoint), 4);
    return c.al();
  }
};

TEST_F(PolygonAreaEmitterTest, ContainsPointOnASquareAndATriangle) {
  put_floats(kNode + 816, {-1.0f});
  outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(contains(5, 0, 5), 1);
  EXPECT_EQ(contains(15, 0, 5), 0);
  EXPECT_EQ(contains(-3, 0, 5), 0);
  EXPECT_EQ(contains(5, 0, 12), 0);
  EXPECT_EQ(contains(9.9f, 0, 0.1f), 1);
  EXPECT_EQ(contains(5, -1, 5), 1);       // exactly at the floor: tested
  EXPECT_EQ(contains(5, -1.001f, 5), 0);  // just below
  // A triangle, vertex order reversed: the crossing count does not care.
  outline({{0, 0}, {0, 10}, {10, 0}});
  EXPECT_EQ(contains(2, 0, 2), 1);
  EXPECT_EQ(contains(8, 0, 8), 0);
  // Five corners: the unrolled passes of the title change nothing.
  outline({{0, 0}, {4, -2}, {8, 0}, {8, 8}, {0, 8}});
  EXPECT_EQ(contains(4, 0, -1), 1);
  EXPECT_EQ(contains(1, 0, -1.5f), 0);
  EXPECT_EQ(contains(4, 0, 7), 1);
}

// Each crossing compares two products of a kept difference and a stored edge delta, kept on the
// x87 stack. A point a hair outside a slanted edge: at 53 bits both products are exact and the
// point is outside; at 24 bits they round onto each other and it counts as inside. Worked out with
// exact fractions, each x87 step rounded to 53 or 24 bits as the control word says.
TEST_F(PolygonAreaEmitterTest, ContainsPointComparesTheKeptProducts) {
  put_floats(kNode + 816, {-1.0f});
  outline({{-0x1.bfa424p+0f, 0x1.3da8f4p+3f}, {-0x1.0468a2p+3f, -0x1.32f728p+3f}, {0x1.197926p+3f, -0x1.f0eadep+0f}});
  for (const auto& [cw, in] : {std::pair<uint16_t, int>{0x037F, 0}, {0x007F, 1}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(contains(-0x1.e4c8b2p+1f, 0.0f, 0x1.d95f1ep+1f), in) << cw;
  }
}

TEST_F(PolygonAreaEmitterTest, OneVertexAndNaNFloor) {
  put_floats(kNode + 816, {0.0f});
  outline({{0, 0}});
  EXPECT_EQ(contains(0, 1, 0), 0);
  EXPECT_EQ(contains(5, 1, 5), 0);
  outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  put_floats(kNode + 816, {std::nanf("")});  // an unordered floor is not "below"
  EXPECT_EQ(contains(5, 0, 5), 1);
  // No vertices (or no outline): nothing is read before the array and nothing is inside.
  put_floats(kNode + 816, {0.0f});
  st32(kNode + 820, 0);
  EXPECT_EQ(contains(5, 1, 5), 0);
  st32(kNode + 820, 4);
  st32(kNode + 636, 0);
  EXPECT_EQ(contains(5, 1, 5), 0);
}

TEST_F(PolygonAreaEmitterTest, SetFlag17ContinuesInTheEmitter) {
  auto& tick = fake(guest_addr::EffectInstance_Tick, "Tick").pops(4).returns(0x77);
  st32(kNode + 876, 0x3);
  EXPECT_EQ(call_this(PolygonAreaNode_SetFlag17, kNode, 5u), 4);
  EXPECT_EQ(ld32(kNode + 876), 0x20003u);
  EXPECT_EQ(c.al(), 0x77u);
  EXPECT_EQ(tick.calls().back().ecx, kNode);
  EXPECT_EQ(tick.calls().back().args[0], 5u);
  EXPECT_EQ(tick.calls().back().ret, kTestReturn);
  call_this(PolygonAreaNode_SetFlag17, kNode, 0u);
  EXPECT_EQ(ld32(kNode + 876), 0x3u);
}

TEST_F(PolygonAreaEmitterTest, JitterDrawsPastTheDeadlineAndEases) {
  st32(guest_data::GameStateFrameCounter, 100);
  st32(kNode + 856, 99);
  put_floats(kNode + 836, {4.0f});
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(guest_data::FloatMinusOne, {-1.0f});
  int_draws({123, 7, 3});
  draws({0.5, 0.25});
  EXPECT_EQ(call_this(PolygonAreaNode_UpdateJitter, kNode), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RandomInt", "RandomFloat", "RandomInt", "RandomFloat", "RandomInt",
                                                  "EaseFloat", "EaseFloat"}));
  EXPECT_EQ(ld32(kNode + 856), 123u);  // 100 + 123 mod 50
  EXPECT_EQ(ldf32(kNode + 840), -2.0f);
  EXPECT_EQ(ldf32(kNode + 844), 1.0f);
  EXPECT_EQ(ease_float_->calls()[0].args[0], kNode + 848);
  EXPECT_EQ(ease_float_->calls()[0].arg_f32(1), -2.0f);
  EXPECT_EQ(ease_float_->calls()[0].arg_f32(2), 30.0f);
  EXPECT_EQ(ease_float_->calls()[1].args[0], kNode + 852);
  EXPECT_EQ(ease_float_->calls()[1].arg_f32(1), 1.0f);
  // At the deadline: only the eases.
  clear_calls();
  st32(kNode + 856, 100);
  call_this(PolygonAreaNode_UpdateJitter, kNode);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EaseFloat", "EaseFloat"}));
}

class AreaSpawnTest : public PolygonAreaEmitterTest {
 protected:
  static constexpr uint32_t kParticle = 0x530000, kOwner = 0x540000, kCam = 0x550000, kChar = 0x560000,
                            kCharScene = 0x570000;
  void SetUp() override {
    PolygonAreaEmitterTest::SetUp();
    spawn_ = &fake(guest_addr::EffectInstance_SpawnParticleAtEntry, "Spawn").pops(8).returns(kParticle);
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::Float_2F7768, {2.0f});
    put_floats(guest_data::Float_3284AC, {1.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    put_floats(kNode + 620, {100.0f, 10.0f, 200.0f, 1.0f});
    put_floats(kNode + 828, {30.0f});
    put_floats(kNode + 848, {0.25f, 0.75f});
    put_floats(kCharScene + 200, {-100.0f, 50.0f, -200.0f, 2.0f});
    put_words(kParticle + 44, {0xABCDu});
  }
  FakeGuestFunction* spawn_;
};

TEST_F(AreaSpawnTest, PlacesAroundTheSpawnCentreOrTheCharacter) {
  draws({0.5, 0.25, 0.75, 0.5});
  EXPECT_EQ(call_this(PolygonAreaNode_SpawnParticle, kNode, 0x11u, 0x22u), 8);
  EXPECT_EQ(c.g_eax, kParticle);
  EXPECT_EQ(spawn_->calls().back().ecx, kNode);
  EXPECT_EQ(spawn_->calls().back().args[0], 0x11u);
  EXPECT_EQ(spawn_->calls().back().args[1], 0x22u);
  // y = 10 + 20 + 5 x 1 x 0.5; x = 100 + 0.25 x 30 - 15; z = 200 + 0.75 x 30 - 15.
  EXPECT_EQ(floats_at(kParticle + 16, 4), (std::vector<float>{92.5f, 32.5f, 207.5f, 1.0f}));
  EXPECT_EQ(floats_at(kParticle + 32, 3), (std::vector<float>{0.25f, 0.0f, 0.75f}));
  EXPECT_EQ(ld32(kParticle + 44), 0xABCDu);
  // With the character, and the counter's bit 1 turning the height offset down.
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st32(guest_data::GameStateFrameCounter, 2);
  draws({0.5, 0.5, 0.5, 1.0});
  call_this(PolygonAreaNode_SpawnParticle, kNode, 0x11u, 0x22u);
  EXPECT_EQ(floats_at(kParticle + 16, 4), (std::vector<float>{-100.0f, 67.5f, -200.0f, 2.0f}));
  EXPECT_EQ(ldf32(kParticle + 36), 1.0f);
}

// Every sum and product of the position and of the second parameter stays on the x87 stack until
// the four results are stored. Expected bits from a model of the steps with exact fractions, each
// x87 step rounded to 53 or 24 bits as the control word says and each store rounded to f32.
TEST_F(AreaSpawnTest, PositionAndParameterFromKeptSteps) {
  put_floats(guest_data::FloatTwenty, {0x1.2a423ep+4f});
  put_floats(guest_data::FloatFive, {0x1.0fa814p+2f});
  put_floats(guest_data::Float_2F7768, {0x1.5c9aa0p+1f});
  put_floats(guest_data::Float_3284AC, {0x1.37091ap-1f});
  put_floats(kNode + 620, {0x1.cf3a0ap+6f, 0x1.0b8fa4p-2f, 0x1.41b578p+7f, 1.0f});
  put_floats(kNode + 828, {0x1.97592ep+4f});
  struct Case {
    uint16_t cw;
    std::vector<float> position;
    float parameter;
  };
  for (const Case& k : {Case{0x037F, {0x1.d12fe0p+6f, 0x1.46e7fep+4f, 0x1.59ee62p+7f, 1.0f}, 0x1.6ffff2p+0f},
                        Case{0x007F, {0x1.d12fdep+6f, 0x1.46e7fcp+4f, 0x1.59ee64p+7f, 1.0f}, 0x1.6ffff4p+0f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    draws({0x1.70e83cp-2, 0x1.09db08p-1, 0x1.f38feap-1, 0x1.8072f8p-1});
    call_this(PolygonAreaNode_SpawnParticle, kNode, 0x11u, 0x22u);
    EXPECT_EQ(floats_at(kParticle + 16, 4), k.position);
    EXPECT_EQ(bits(ldf32(kParticle + 36)), bits(k.parameter));
  }
}

TEST_F(AreaSpawnTest, CameraTypesPickTheirCentre) {
  constexpr uint32_t kFollowed = 0x580000, kCamPoint = 0x590000;
  put_floats(kFollowed + 184, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kCamPoint, {7.0f, 8.0f, 9.0f, 6.0f});
  auto& get = fake(guest_addr::Camera_GetVector644, "CamPoint").pops(4).returns(kCamPoint);
  struct Case {
    uint32_t type, shown, followed;
    float x, w;
    size_t gets;
  };
  // r = 0.5 everywhere: x = centre.x + 15 - 15.
  for (const Case& k : {Case{1, 1, 0, 7.0f, 6.0f, 1}, Case{1, 0, 0, 100.0f, 1.0f, 0}, Case{8, 0, kFollowed, 1.0f, 4.0f, 0},
                        Case{8, 1, 0, 100.0f, 1.0f, 0}, Case{3, 1, kFollowed, 100.0f, 1.0f, 0}}) {
    clear_calls();
    st32(kCam + 988, k.type);
    st8(kCam + 593, static_cast<uint8_t>(k.shown));
    st32(kCam + 996, k.followed);
    call_this(PolygonAreaNode_SpawnParticle, kNode, 0u, 0u);
    EXPECT_EQ(ldf32(kParticle + 16), k.x);
    EXPECT_EQ(ldf32(kParticle + 28), k.w);
    EXPECT_EQ(get.count(), k.gets);
    if (k.gets != 0) {
      EXPECT_EQ(get.calls().back().ecx, kCam);
    }
  }
}

TEST_F(AreaSpawnTest, NoCameraOrNoParticleLeavesItAlone) {
  put_floats(kParticle + 16, {-5.0f});
  st32(kOwner + 1208, 0);
  call_this(PolygonAreaNode_SpawnParticle, kNode, 0u, 0u);
  EXPECT_EQ(c.g_eax, kParticle);
  EXPECT_EQ(ldf32(kParticle + 16), -5.0f);
  EXPECT_EQ(rf_->count(), 0u);
  st32(guest_data::CameraOwnerPtr, 0);
  call_this(PolygonAreaNode_SpawnParticle, kNode, 0u, 0u);
  EXPECT_EQ(c.g_eax, kParticle);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCam);
  spawn_->returns(0);
  call_this(PolygonAreaNode_SpawnParticle, kNode, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(rf_->count(), 0u);
}

}  // namespace polygon_area_emitter_test
