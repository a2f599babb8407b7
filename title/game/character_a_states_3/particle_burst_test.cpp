#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace particle_burst_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace CA = CharacterAState;
namespace PB = ParticleBurstObject;
namespace PI = ParticleBurstItem;
namespace PS = ParticleBurstShared;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kItems = 0x600000;  // item i at kItems + 0x1000 i
constexpr uint32_t kItemStride = 0x1000;

class ParticleBurstTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + PB::kSceneObject, kScene);
    stf32(kChar + CA::kSpeedScale, 0.5f);
    stf32(guest_data::Float_318268, 0.25f);
    stf32(guest_data::Float_2F61A8, 0.5f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_30B7E0, 2.0f);
    stf32(guest_data::FloatTwoPi, 4.0f);
    stf32(guest_data::ParticleBurstUpwardSpeed, 2.0f);
    stf32(guest_data::Float_2FC2A8, 2.0f);
    stf32(guest_data::ProximityStrengthScale, 1.0f);
    stf32(guest_data::Float_315CBC, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F1DB8, 0.25f);
    stf32(guest_data::Float_2F0D94, 2.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_2FABC0, 0.25f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_31C17C, 4.0f);
    stf32(guest_data::Float_310404, 0.125f);
    stf32(guest_data::Float_31C178, 0.25f);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "CreateItem").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[0], kRecord);
      EXPECT_EQ(k.args[1], 0x020000B9u);
      uint32_t n = static_cast<uint32_t>(create_->count()) - 1;
      g.g_eax = n == failed_ ? 0 : kItems + kItemStride * n;
    });
    random_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, offset_[i]);
      g.g_eax = k.args[0];
    });
    landing_ = &fake(guest_addr::CreateTypedObject, "Landing").does([this](GuestContext&, const FakeCall& k) {
      Words w;
      for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      landings_.push_back(w);
    });
  }
  Floats velocity(uint32_t i) { return floats_at(kObj + PB::kVelocities + 16 * i, 4); }
  uint32_t failed_ = 99;
  Floats offset_ = {4, -8, -2, 1};  // what Character_GetOffsetPosition hands out
  std::vector<Words> landings_;
  FakeGuestFunction *find_, *create_, *random_, *attach_, *landing_;
};

TEST_F(ParticleBurstTest, StartWithoutActiveCharacter) {
  EXPECT_EQ(call_this(ParticleBurstObject_Start, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find_->call(0).args[0], 0x01000040u);
  EXPECT_EQ(create_->count(), 20u);
  EXPECT_EQ(random_->count(), 140u);
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(attach_->count(), 20u);
  for (uint32_t i = 0; i < 20; ++i) {
    uint32_t item = kItems + kItemStride * i;
    EXPECT_EQ(ld32(kObj + PB::kItems + 4 * i), item);
    EXPECT_EQ(attach_->call(i).ecx, kScene);
    EXPECT_EQ(attach_->call(i).args[0], item);
    // Base angle 0.5 i, plus 0.5 x 0.5; radius 0.5 x 2 + 1; the ring offset constant 0.
    double angle = static_cast<float>(0.5f * i + 0.25f);
    Floats v = velocity(i);
    EXPECT_NEAR(v[0], 2 * std::sin(angle), 1e-6) << i;
    EXPECT_EQ(v[1], 3.0f);  // (0.5 x 2 + 2) x 1
    EXPECT_NEAR(v[2], 2 * std::cos(angle), 1e-6) << i;
    EXPECT_EQ(v[3], 0.0f);
  }
  uint32_t item = kItems;
  EXPECT_EQ(ld8(item + PI::kTransformFlags), 0x13);
  EXPECT_EQ(ld8(item + PI::kRenderFlagsB), 0x20);
  EXPECT_EQ(ld8(item + PI::kRenderFlags), 0x04);
  EXPECT_EQ(floats_at(item + PI::kValues, 4), (Floats{0.5f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(floats_at(item + PI::kScale, 4), (Floats{1.0f, 2.0f, 1.0f, 0.0f}));
  EXPECT_EQ(floats_at(item + PI::kRotation, 4), (Floats{0.0f, 2.0f, 2.0f, 0.0f}));
  EXPECT_EQ(ld8(item + PI::kFlags), 0);  // the in-flight bit is not the start's
  EXPECT_EQ(ld32(kScene + ParticleBurstScene::kSharedRecord), guest_data::ParticleBurstSharedRecord);
  EXPECT_EQ(ld8(kScene + ParticleBurstScene::kFlags), 0x40);
}

TEST_F(ParticleBurstTest, StartKeepsItsIntermediatesOnTheStack) {
  // The first item with every random draw R = 0x1.096efa795cf20p-2 (not a float) and the active
  // character's push V = (0.15, 0, -0.25, 0.125), spread 1.5: g = K + R x K' feeds b = g + 0.25,
  // k = 0.5 + R feeds k x 2.5, the ring angle A = R x 0.5 feeds its cosine and sine, and the ring
  // offsets x' and z' feed x' + V.x and z' + V.z, each unrounded; only the stores round. Rounding
  // them where they are formed gives b 0x3F212DE0, k x 2.5 0x3FF2F2AF and v.x 0x3EB14742 at 53
  // bits. Expected bits from a python model of the steps (fractions; the host's sine and cosine).
  const double r = 0x1.096efa795cf20p-2;
  random_->returns_st0(r);
  st32(guest_data::ActiveCharacter, kChar);
  stf32(guest_data::Float_30B7E0, 2.5f);
  struct Case {
    uint32_t cw, g, b, k, ky, vx, vy, vz;
  };
  for (Case k : {Case{0x037F, 0x3EC25BBF, 0x3F212DDF, 0x3F425BBF, 0x3FF2F2AE, 0x3EB14743, 0x4071C4CF, 0x3FA0BA70},
                 Case{0x007F, 0x3EC25BBE, 0x3F212DDF, 0x3F425BBF, 0x3FF2F2AF, 0x3EB14742, 0x4071C4CE,
                      0x3FA0BA6F}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    create_->clear();  // the items are handed out from the first again
    call_this(ParticleBurstObject_Start, kObj);
    uint32_t item = kItems;
    EXPECT_EQ(ld32(item + PI::kValues + Vec4::kX), k.g);
    EXPECT_EQ(ld32(item + PI::kValues + Vec4::kZ), k.b);
    EXPECT_EQ(ld32(item + PI::kScale + Vec4::kX), k.k);
    EXPECT_EQ(ld32(item + PI::kScale + Vec4::kY), k.ky);
    Floats v = velocity(0);
    EXPECT_EQ(bits(v[0]), k.vx);
    EXPECT_EQ(bits(v[1]), k.vy);
    EXPECT_EQ(bits(v[2]), k.vz);
    EXPECT_EQ(v[3], 0.125f);
  }
}

TEST_F(ParticleBurstTest, StartKeepsTheCharactersShareOnTheStack) {
  // M = (p x s) x K is not stored: the spread f = |M.y| x K' and the side tests of V read it
  // unrounded; V itself is stored. With the ring radius 0 the first item's velocity is (V.x,
  // (0.5 x 2 + 2) x f, V.z, V.w) exactly. M.y = 2^130 passes the float range at both words: with
  // K' = 2^-130 the spread is 1.0 (rounded first, M.y would be infinite and the spread 1.5, v.y 4.5). M.x =
  // (1 + 2^-23)^2 lies above the bound 1 + 2^-22 only at 53 bits: V.x = 0.15 there (rounded
  // first, M.x would equal the bound and V.x stay 1 + 2^-22), and at 0x007F M.x is the bound.
  st32(guest_data::ActiveCharacter, kChar);
  stf32(guest_data::Float_2FC2A8, 0.0f);
  stf32(guest_data::ProximityStrengthScale, 0.0f);
  stf32(guest_data::Float_2F1DB8, 1.0f);
  struct Case {
    uint32_t cw;
    float p0, py, s, spread_k, bound;
    Words v;
  };
  const float up = 0x1p65f, wide = 1 + 0x1p-23f;
  for (const Case& k : {Case{0x037F, 0.0f, up, up, 0x1p-130f, 0.25f, {0, 0x40400000, 0, 0}},
                        Case{0x007F, 0.0f, up, up, 0x1p-130f, 0.25f, {0, 0x40400000, 0, 0}},
                        Case{0x037F, wide, 0.0f, wide, 1.0f, 1 + 0x1p-22f, {0x3E19999A, 0x3FC00000, 0, 0}},
                        Case{0x007F, wide, 0.0f, wide, 1.0f, 1 + 0x1p-22f, {0x3F800002, 0x3FC00000, 0, 0}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    offset_ = {k.p0, k.py, 0.0f, 0.0f};
    stf32(kChar + CA::kSpeedScale, k.s);
    stf32(guest_data::Float_2F0D94, k.spread_k);
    stf32(guest_data::Float_2FABC0, k.bound);
    create_->clear();
    call_this(ParticleBurstObject_Start, kObj);
    EXPECT_EQ(words_at(kObj + PB::kVelocities, 4), k.v);
  }
}

TEST_F(ParticleBurstTest, SharedRecordIsFilledOnce) {
  st32(guest_data::ParticleBurstSharedRecord, 0x1234);
  st32(guest_data::ParticleBurstSharedRecord + 92, 0x5678);
  call_this(ParticleBurstObject_Start, kObj);
  uint32_t r = guest_data::ParticleBurstSharedRecord;
  EXPECT_EQ(ld32(guest_data::ParticleBurstSharedRecordGuard) & 1, 1u);
  EXPECT_EQ(ld32(r), 0u);
  EXPECT_EQ(ld32(r + 92), 0u);
  EXPECT_EQ(floats_at(r + PS::kColour, 4), (Floats{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(ldf32(r + PS::kValue), 0.5f);
  EXPECT_EQ(ldf32(r + PS::kRate), 0.01f);  // 0.08 when filled, 0.01 after each creation
  EXPECT_EQ(ld32(r + PS::kWord78), 0u);
  st32(r, 0x1234);
  call_this(ParticleBurstObject_Start, kObj);
  EXPECT_EQ(ld32(r), 0x1234u);
}

TEST_F(ParticleBurstTest, FailedItemSkipsTheAngleStep) {
  failed_ = 1;
  call_this(ParticleBurstObject_Start, kObj);
  EXPECT_EQ(ld32(kObj + PB::kItems + 4), 0u);
  EXPECT_EQ(attach_->count(), 19u);
  EXPECT_EQ(random_->count(), 133u);
  EXPECT_NEAR(velocity(2)[0], 2 * std::sin(0.75), 1e-6);  // the angle of the second slot
}

TEST_F(ParticleBurstTest, StartTakesAShareOfTheCharactersMotion) {
  st32(guest_data::ActiveCharacter, kChar);
  call_this(ParticleBurstObject_Start, kObj);
  // M = (4, -8, -2, 1) x 0.5 x 0.25; f = 1 x 2, above 1.5; V.x above the bound, V.z below.
  Floats v = velocity(0);
  EXPECT_NEAR(v[0], 2 * std::sin(0.25) + 0.15, 1e-6);
  EXPECT_EQ(v[1], 4.5f);
  EXPECT_NEAR(v[2], 2 * std::cos(0.25) - 0.25, 1e-6);
  EXPECT_EQ(v[3], 0.125f);
}

TEST_F(ParticleBurstTest, SpreadLowerBound) {
  st32(guest_data::ActiveCharacter, kChar);
  stf32(guest_data::Float_2F0D94, 0.0625f);  // f = 0.125, below 0.5
  call_this(ParticleBurstObject_Start, kObj);
  EXPECT_EQ(velocity(0)[1], 1.5f);
  stf32(guest_data::Float_2F0D94, 1.0f);  // f = 1: kept
  call_this(ParticleBurstObject_Start, kObj);
  EXPECT_EQ(velocity(0)[1], 3.0f);
}

TEST_F(ParticleBurstTest, ItemValueBoundedAtOne) {
  stf32(guest_data::FloatQuarter, 0.5f);  // 0.5 + 0.5: not below 1
  call_this(ParticleBurstObject_Start, kObj);
  EXPECT_EQ(ldf32(kItems + PI::kValues + Vec4::kZ), 1.0f);
}

TEST_F(ParticleBurstTest, UpdateMovesAndRetires) {
  put_floats(kScene + CharacterScene::kPosition, {10, 20, 30, 40});
  uint32_t a = kItems, b = kItems + kItemStride, idle = kItems + 2 * kItemStride;
  st32(kObj + PB::kItems, a);
  st32(kObj + PB::kItems + 4, b);
  st32(kObj + PB::kItems + 8, idle);
  for (uint32_t it : {a, b}) st8(it + PI::kFlags, 0x3);
  put_floats(kObj + PB::kVelocities, {1, 2, 3, 4});
  put_floats(kObj + PB::kVelocities + 16, {0, -6, 0, 0});
  put_floats(a + PI::kPosition, {0, 1, 0, 5});
  put_floats(b + PI::kPosition, {0, 1, 0, 5});
  put_floats(a + PI::kRotation, {1, 2, 3, 4});
  st8(a + PI::kTransformCurrent, 1);
  EXPECT_EQ(call_this(ParticleBurstObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(a + PI::kPosition, 4), (Floats{0.5f, 2, 1.5f, 5}));
  EXPECT_EQ(ldf32(kObj + PB::kVelocities + Vec4::kY), 0.0f);  // 2 - 0.5 x 4
  EXPECT_EQ(floats_at(a + PI::kRotation, 4), (Floats{1.125f, 2, 3.25f, 4}));
  EXPECT_EQ(ld8(a + PI::kTransformCurrent), 0);
  EXPECT_EQ(ld8(a + PI::kFlags), 0x3);
  // b went below the base: out of flight, an object at its point plus the object's position.
  EXPECT_EQ(floats_at(b + PI::kPosition, 4), (Floats{0, -2, 0, 5}));
  EXPECT_EQ(ld8(b + PI::kFlags), 0x2);
  ASSERT_EQ(landings_.size(), 1u);
  EXPECT_EQ(landings_[0], (Words{0x01000040, 0x040000AF, bits(10.0f), bits(18.0f), bits(30.0f), bits(45.0f), 0, 0, 0,
                                 0, 0, bits(1.0f)}));
  // Retire a; the next update still counts it, the one after answers -1.
  put_floats(a + PI::kPosition, {0, -5, 0, 0});
  EXPECT_EQ(call_this(ParticleBurstObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_this(ParticleBurstObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(landings_.size(), 2u);
}

}  // namespace particle_burst_test
