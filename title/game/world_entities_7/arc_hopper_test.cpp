#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/arc_hopper.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"
#include "title/symbols/platform.h"

namespace arc_hopper_test {

using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kNode = 0x590000;
constexpr uint32_t kAsset = 0x5A0000;
constexpr uint32_t kTypeRec = 0x5B0000;
constexpr uint32_t kChar = 0x570000;

class ArcHopperTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    c.g_fpu_cw = 0x007F;
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwoPi, {6.2831855f});
    put_floats(guest_data::Float_2FABC8, {0.001f});
    put_floats(guest_data::Float_2F0A98, {2.0f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::PanRearSectorSlope, {1.0f});
    put_floats(guest_data::Float_2F61A0, {0.25f});
    put_floats(guest_data::FloatThreeTenths, {0.3f});
    find_ = &fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kAsset);
    // Three points: (3, 1, 4), (6, 1, 8), (6, 1, 8).
    st32(kAsset + 72, 3);
    st32(kAsset + 76, 4);
    put_floats(kAsset + 80, {3.0f, 1.0f, 4.0f});
    put_floats(kAsset + 120, {6.0f, 1.0f, 8.0f});
    put_floats(kAsset + 160, {6.0f, 1.0f, 8.0f});
    st32(kScene + 316, kItem + 4);
  }
  FakeGuestFunction* find_;
};

TEST_F(ArcHopperTest, SetupReadsAndScalesThePlacement) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4).returns(kItem);
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRec").returns(kTypeRec);
  st32(kTypeRec + 36, kTypeRec + 0x100);
  st32(kTypeRec + 0x104, 0x01000038);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  auto& s37 = slot(37, 8);
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x29});
  put_words(kNode + 52, {0x0B000003, 2, 6});
  put_floats(kNode + 64, {1.5f, 3.0f, 0.5f});
  st32(kNode + 76, 0x04000000);
  st8(kItem + 16, 1);
  EXPECT_EQ(call_this(ArcHopperObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Find", "Model", "TypeRec", "slot37", "Mask"}));
  EXPECT_EQ(find_->calls()[0].args[0], 0x0B000003u);
  EXPECT_EQ(model.calls()[0].ecx, kScene);
  EXPECT_EQ(model.calls()[0].args[0], kNode);
  EXPECT_EQ(ld32(kObj + 1032), 0x40000021u);  // bit 3 cleared by bit 5, bit 30 from the type
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  EXPECT_EQ(ldf32(kObj + 1084), -3.0f);
  EXPECT_EQ(ldf32(kObj + 1088), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1092), 6.2831855f * (6.0f / (6.2831855f * 0.5f)));
  EXPECT_EQ(ldf32(kObj + 1076), 100.0f);  // no automatic start
  EXPECT_EQ(ld8(kItem + 16), 0);
  EXPECT_EQ(s37.calls()[0].args[0], 1u);
  EXPECT_EQ(mask.calls()[0].args[1], 1u);
  EXPECT_TRUE(rnd.calls().empty());
  // Small placement values take the defaults; no asset gives -1 at once.
  put_floats(kNode + 64, {0.0f, 0.0f, 0.0f});
  st32(kNode + 36, 0);
  EXPECT_EQ(call_this(ArcHopperObject_Setup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1084), -0.6f);
  EXPECT_EQ(ldf32(kObj + 1088), 24.0f);
  EXPECT_EQ(ldf32(kObj + 1092), 6.2831855f * (24.0f / (6.2831855f * 4.0f)));
  EXPECT_EQ(ldf32(kObj + 1076), 2.0f + 0.5f * 4.0f);
  find_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(ArcHopperObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"Find"}));
}

// The spin at both precisions: speed 2.87 (doubled, stored) on a radius of 5.01; the circle's
// length and the quotient stay on the x87 stack until the spin is stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(ArcHopperTest, SetupSpinAtBothPrecisions) {
  fake(guest_addr::CreateModelForObject, "Model").pops(4).returns(0);
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRec").returns(0);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  st32(kObj + 16, kNode);
  put_words(kNode + 52, {0x0B000003, 2, 6});
  put_floats(kNode + 64, {1.5f, 2.87f, 5.01f});
  const struct {
    uint16_t cw;
    uint32_t spin;
  } cases[] = {{0x037F, 0x3F92A693u}, {0x007F, 0x3F92A694u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(ArcHopperObject_Setup, kObj);
    EXPECT_EQ(ld32(kObj + 1092), k.spin) << k.cw;
  }
}

TEST_F(ArcHopperTest, RandomDelayWrapsUnsigned) {
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  put_words(kObj + 1024, {10, 2});
  EXPECT_EQ(call_this(ArcHopperObject_PickRandomDelay, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1076), static_cast<float>(10.0 + 0.25 * 4294967288.0));
}

// The minimum and the span are read as unsigned, the 2^32 added under the precision control:
// at 0x007F the minimum 0x8000007F arrives as 2^31, so with r = 0.5 and a span of 16 the delay
// stays 2^31 (the exact 2^31 + 127 gives 0x4F000001, as at 0x037F); the span 0xC164D839 arrives
// as 0xC164D800 and with r = 12445121 / 2^24 gives 0x4F0F7504 (the exact span 0x4F0F7505, as at
// 0x037F). Worked out with exact fractions.
TEST_F(ArcHopperTest, RandomDelayReadsTheMinimumAndTheSpanAsUnsigned) {
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  struct Case {
    uint32_t min, max;
    double r;
    uint16_t cw;
    uint32_t delay;
  };
  const Case cases[] = {
      {0x8000007Fu, 0x8000008Fu, 0.5, 0x037F, 0x4F000001u},
      {0x8000007Fu, 0x8000008Fu, 0.5, 0x007F, 0x4F000000u},
      {0, 0xC164D839u, 12445121.0 / 16777216.0, 0x037F, 0x4F0F7505u},
      {0, 0xC164D839u, 12445121.0 / 16777216.0, 0x007F, 0x4F0F7504u},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "max 0x" << std::hex << k.max << ", cw 0x" << k.cw);
    c.g_fpu_cw = k.cw;
    fake(guest_addr::Random_Float, "Random").returns_st0(k.r);
    put_words(kObj + 1024, {k.min, k.max});
    EXPECT_EQ(call_this(ArcHopperObject_PickRandomDelay, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1076), k.delay);
  }
}

// From the origin to (3, 1, 4) at speed 5: t = 1, velocity (3, 1, 4); with gravity -2 the arc
// gives vy = (1 - 0.5 x -2 x 1 x 1) / 1 = 2.
TEST_F(ArcHopperTest, AimAtPoint) {
  stf32(kObj + 1088, 5.0f);
  stf32(kObj + 1084, -2.0f);
  EXPECT_EQ(call_this(ArcHopperObject_AimAtPoint, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(floats_at(kObj + 1044, 4), (std::vector<float>{3.0f, 1.0f, 4.0f, 0.0f}));
  EXPECT_EQ(floats_at(kObj + 1060, 4), (std::vector<float>{3.0f, 2.0f, 4.0f, 1.0f}));
  EXPECT_EQ(ldf32(kObj + 1076), 1.0f);
  EXPECT_EQ(ldf32(kObj + 1080), static_cast<float>(std::atan2(3.0, 4.0)));
  st32(kObj + 1032, 0x4);
  EXPECT_EQ(call_this(ArcHopperObject_AimAtPoint, kObj, 0u), 4);
  EXPECT_EQ(ldf32(kObj + 1064), 1.0f);
  st32(kObj + 1040, 1);
  EXPECT_EQ(call_this(ArcHopperObject_AimAtPoint, kObj, 3u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 1040), 1u);
}

// From (0.3, 0.2, 0.1) to the point (3.3, 1.7, 4.1) at speed 5.3 under gravity -2.1: the flight
// time t is stored at +1076 and goes on from the x87 stack into 1 / t and the arc's drop.
// Expected bits with each step rounded once by the control word (atan2 of the C library on the
// stored velocity), worked out apart with exact fractions; t taken from its float gives the x
// speed 0x404B8520 at 0x037F.
TEST_F(ArcHopperTest, AimAtPointAtBothPrecisions) {
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(kAsset + 80, {3.3f, 1.7f, 4.1f});
  put_floats(kScene + 200, {0.3f, 0.2f, 0.1f, 1.0f});
  stf32(kObj + 1088, 5.3f);
  stf32(kObj + 1084, -2.1f);
  const struct {
    uint16_t cw;
    uint32_t t, vx;
  } cases[] = {{0x037F, 0x3F718269, 0x404B851F}, {0x007F, 0x3F71826A, 0x404B8520}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    call_this(ArcHopperObject_AimAtPoint, kObj, 0u);
    EXPECT_EQ(ld32(kObj + 1076), k.t);
    EXPECT_EQ(ld32(kObj + 1060), k.vx);
    EXPECT_EQ(ld32(kObj + 1064), 0x402527FFu);
    EXPECT_EQ(ld32(kObj + 1068), 0x4087AE15u);
    EXPECT_EQ(ld32(kObj + 1080), 0x3F24BC7Du);
  }
}

TEST_F(ArcHopperTest, ShowHideAndState) {
  EXPECT_EQ(call_this(ArcHopperObject_ShowModel, kObj), 0);
  EXPECT_EQ(ld8(kItem + 16), 1);
  EXPECT_EQ(ld8(kItem + 100), 2);
  EXPECT_EQ(ldf32(kObj + 1096), 0.0f);
  EXPECT_EQ(ldf32(kItem + 84), 1.0f);
  EXPECT_EQ(call_this(ArcHopperObject_HideModel, kObj), 0);
  EXPECT_EQ(ld8(kItem + 16), 0);
  EXPECT_EQ(ld8(kItem + 100), 0);
  st32(kObj + 1032, 0x80);
  EXPECT_EQ(call_this(ArcHopperObject_ShowModel, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1096), 1.0f);
  EXPECT_EQ(ld8(kItem + 100), 0);

  st32(guest_data::ActiveCharacter, kChar);
  const std::pair<uint32_t, uint8_t> rows[] = {{0x20, 0}, {0x30, 0}, {0x10, 1},
                                               {0x12, 1}, {0x2, 0},  {0, 1}};
  for (const auto& r : rows) {
    st32(kObj + 956, r.first);
    EXPECT_EQ(call_this(ArcHopperObject_TestStateAndCharacter, kObj, 0u), 4);
    EXPECT_EQ(c.al(), r.second) << r.first;
  }
  st32(kChar + 2028, 67);
  st32(kObj + 956, 0);
  EXPECT_EQ(call_this(ArcHopperObject_TestStateAndCharacter, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(ArcHopperTest, EndRunNormalAndOneShot) {
  auto& spawn = fake(guest_addr::SpawnAtPosition, "SpawnAt");
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRec").returns(kTypeRec);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
  fake(guest_addr::SoundList_IsAnyActive, "Any").returns(1);
  fake(guest_addr::Sound_StopList, "Stop");
  auto& start = fake(guest_addr::Sound_StartOnListAtPoint, "Start").pops(8);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  st32(kObj + 16, kNode);
  put_floats(kNode + 4, {7.0f, 8.0f, 9.0f});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  st32(kObj + 1036, 0x04000055);
  st32(kObj + 1032, (1u << 30) | 0x2);
  put_words(kObj + 1024, {3, 3});
  st32(kObj + 956, 0x7);
  st8(kItem + 16, 1);
  EXPECT_EQ(call_this(ArcHopperObject_EndRun, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"TypeRec", "SpawnAt", "Any", "Stop", "Start", "Random", "Notify"}));
  EXPECT_EQ(spawn.calls()[0].args[0], kTypeRec);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x04000055u);
  EXPECT_EQ(spawn.calls()[0].arg_f32(2), 1.0f);
  EXPECT_EQ(start.calls()[0].args[0], 0x1AF00144u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ld8(kItem + 16), 0);
  EXPECT_EQ(ldf32(kObj + 1076), 3.0f);
  EXPECT_EQ(notify.calls()[0].args[1], 1u);
  // One-shot: stays, finished, strike flag cleared.
  st32(kObj + 1032, 0x48);
  st32(kObj + 1036, 0);
  st32(kObj + 956, 0x7);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  st8(kItem + 16, 1);
  clear_calls();
  EXPECT_EQ(call_this(ArcHopperObject_EndRun, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 956), 0x16u);
  EXPECT_EQ(ld32(kObj + 1032), 0x40u);
  EXPECT_EQ(ldf32(kObj + 1076), 100.0f);
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);
  EXPECT_EQ(ld8(kItem + 16), 1);
}

class HopperUpdateTest : public ArcHopperTest {
 protected:
  void SetUp() override {
    ArcHopperTest::SetUp();
    any_ = &fake(guest_addr::SoundList_IsAnyActive, "Any").returns(0);
    fake(guest_addr::SoundList_SendCmd30, "Send").pops(8);
    fake(guest_addr::Sound_StopList, "Stop");
    start_ = &fake(guest_addr::Sound_StartOnListAtPoint, "Start").pops(8);
    leap_ = &fake(guest_addr::Sound_StartAtObject, "Leap");
    move_ = &fake(guest_addr::SceneObject_Translate, "Move")
                 .pops(4)
                 .does([](GuestContext&, const FakeCall& k) {
                   for (uint32_t i = 0; i < 3; ++i)
                     stf32(kScene + 200 + 4 * i,
                           ldf32(kScene + 200 + 4 * i) + ldf32(k.args[0] + 4 * i));
                 });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(0));
    });
    dist_ = &fake(guest_addr::Distance3D, "Dist").returns_st0(5.0);
    stf32(kObj + 1088, 5.0f);
    stf32(kObj + 1084, -2.0f);
  }
  Log run() {
    clear_calls();
    EXPECT_EQ(call_this(ArcHopperObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    Log l;
    for (const std::string& n : call_log())
      if (n != "Any" && n != "Wrap") l.push_back(n);
    return l;
  }
  FakeGuestFunction *any_, *start_, *leap_, *move_, *dist_;
};

TEST_F(HopperUpdateTest, IdleCountsDownAndStarts) {
  stf32(kObj + 1076, 1.0f);
  EXPECT_EQ(run(), Log{});
  EXPECT_EQ(ldf32(kObj + 1076), 0.5f);
  st32(kObj + 1032, 0x40);  // one-shot: no countdown
  EXPECT_EQ(run(), Log{});
  EXPECT_EQ(ldf32(kObj + 1076), 0.5f);
  st32(kObj + 1032, (1u << 30) | 0x4);
  st32(kObj + 956, 0x4);  // start request
  EXPECT_EQ(run(), (Log{"Find", "Start"}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(start_->calls()[0].args[0], 0x1AF00145u);
  EXPECT_EQ(ld8(kItem + 16), 1);
  st32(kObj + 956, 0x10);  // finished: nothing
  stf32(kObj + 1076, 0.0f);
  EXPECT_EQ(run(), Log{});
}

TEST_F(HopperUpdateTest, FlightMovesTurnsSpinsAndLeaps) {
  st32(kObj + 956, 1);
  st32(kObj + 1032, 1u << 30);
  put_floats(kObj + 1060, {2.0f, 4.0f, 0.0f, 1.0f});
  stf32(kObj + 1076, 2.0f);
  stf32(kObj + 1080, 1.0f);
  stf32(kObj + 1092, 0.5f);
  stf32(kObj + 1096, 0.2f);
  stf32(kScene + 220, 0.0f);
  stf32(kScene + 216, 0.1f);
  EXPECT_EQ(run(), (Log{"Move", "Dist"}));
  EXPECT_EQ(floats_at(kScene + 200, 3), (std::vector<float>{1.0f, 2.0f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + 1064), 4.0f + (-2.0f * 0.5f));
  EXPECT_EQ(ldf32(kObj + 1076), 1.5f);
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_EQ(ldf32(kScene + 216), 0.1f + 0.25f);
  EXPECT_EQ(ldf32(kObj + 1096), 0.7f);
  EXPECT_EQ(ldf32(kItem + 88), 0.7f);
  // Arrival by distance: the next point, with the leap sound.
  dist_->returns_st0(0.1);
  st32(kObj + 1040, 0);
  EXPECT_EQ(run(), (Log{"Move", "Dist", "Find", "Leap"}));
  EXPECT_EQ(ld32(kObj + 1040), 1u);
  EXPECT_EQ(ldf32(kItem + 88), 1.0f);
  // The last point passed: the run ends.
  st32(kObj + 1040, 2);
  any_->returns(1);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
  EXPECT_EQ(run(), (Log{"Send", "Move", "Dist", "Find", "Stop", "Start", "Random", "Stop"}));
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

// One flight step at both precisions: yaw 2.94 towards -0.67 by 0.95 of the wrapped turn, the
// rotation -0.74 spun by -2.59 x 1/60, the fade 0.48 raised by 1/60 x 0.74 and the vertical
// speed -0.32 pulled by 1.91 x 1/60. Each product stays on the x87 stack until its sum is stored
// (the fade comes out alike). Worked out with exact fractions, each step rounded to 53 or 24 bits
// by the control word, the stores to float.
TEST_F(HopperUpdateTest, FlightStepAtBothPrecisions) {
  put_floats(guest_data::Float_2F61A0, {0.95f});
  put_floats(guest_data::PanRearSectorSlope, {0.74f});
  put_floats(guest_data::BaseOverFrameRate, {1.0f / 60.0f});
  const struct {
    uint16_t cw;
    std::vector<uint32_t> out;  // yaw, rotation, fade, vertical speed
  } cases[] = {{0x037F, {0xBEFA9FBFu, 0xBF487D9Du, 0x3EFC131Du, 0xBE938A95u}},
               {0x007F, {0xBEFA9FC0u, 0xBF487D9Cu, 0x3EFC131Du, 0xBE938A94u}}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObj + 956, 1);
    st32(kObj + 1032, 1u << 30);
    put_floats(kObj + 1060, {2.0f, -0.32f, 0.0f, 1.0f});
    stf32(kObj + 1076, 2.0f);
    stf32(kObj + 1080, -0.67f);
    stf32(kObj + 1084, 1.91f);
    stf32(kObj + 1092, -2.59f);
    stf32(kObj + 1096, 0.48f);
    stf32(kScene + 216, -0.74f);
    stf32(kScene + 220, 2.94f);
    run();
    EXPECT_EQ((std::vector<uint32_t>{ld32(kScene + 220), ld32(kScene + 216), ld32(kObj + 1096), ld32(kObj + 1064)}),
              k.out)
        << k.cw;
  }
}

}  // namespace arc_hopper_test
