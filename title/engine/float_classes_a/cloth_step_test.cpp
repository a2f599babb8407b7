// The cloth's fixed step and frame update. The constraint kernels are fakes that record their
// calls; forces are checked against values worked out apart from the code.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_5.h"

namespace cloth_step_test {

constexpr uint32_t kCloth = 0x510000;
constexpr uint32_t kVtable = 0x511000;
constexpr uint32_t kParticles = 0x520000;
constexpr uint32_t kLinks = 0x521000;
constexpr uint32_t kLimits = 0x522000;
constexpr uint32_t kShapes = 0x523000;
constexpr uint32_t kPairs = 0x524000;
constexpr uint32_t kIncrements = 0x525000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kItem = 0x531000;
constexpr uint32_t kData = 0x532000;
constexpr uint32_t kSlotWrite = 0x600110;

uint32_t particle(uint32_t i) { return kParticles + 64 * i; }

class ClothStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
    stf32(guest_data::Float_2F0AA4, 0.2f);
    put_words(kCloth + Cloth::kParticles, {kParticles, kLinks});
    put_words(kCloth + Cloth::kLimitLinks, {4, 16, 1, kLimits});
    put_words(kCloth + Cloth::kShapes, {kShapes, kPairs, kIncrements, 1, 2, 1, 3});
    st32(kCloth + Cloth::kOwner, kOwner);
    st8(kCloth + Cloth::kBuilt, 1);
    stf32(kCloth + Cloth::kGravity, 0.01f);
    stf32(kCloth + Cloth::kWindStrength, 0.75f);
    stf32(kCloth + Cloth::kWindJitter, 0.25f);
    stf32(kCloth + Cloth::kStepsPerSecond, 60.0f);
    put_floats(kCloth + Cloth::kWindLocal, {0.3f, 0, 1.2f, 0});
    put_floats(particle(0), {0, 0, 0, 1});
    put_floats(particle(1), {1, 0, 0, 1});
    put_words(kLinks, {particle(1), particle(0), 0x3F800000u, 0x3F800000u});
    for (uint32_t i = 0; i < 16; ++i) st32(kShapes + 4 * i, 0x100 + i);
    integrate_ = &fake(guest_addr::ClothParticle_Integrate, "Integrate");
    link_ = &fake(guest_addr::ClothLink_Relax, "LinkRelax");
    limit_ = &fake(guest_addr::ClothLimitLink_Relax, "LimitRelax");
    collide_ = &fake(guest_addr::ClothParticle_CollideShape, "Collide").pops(8);
  }
  FakeGuestFunction* integrate_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
  FakeGuestFunction* limit_ = nullptr;
  FakeGuestFunction* collide_ = nullptr;
};

// Three iterations: shapes in the first and the last only, pinned particles skipped.
TEST_F(ClothStepTest, StepOrder) {
  st8(kCloth + Cloth::kWindOn, 0);
  st32(particle(1) + ClothParticle::kFlags, 1);
  c.g_eax = 0;
  EXPECT_EQ(call_this(Cloth_Step, kCloth), 0);
  EXPECT_EQ(c.al(), 1u);
  const std::vector<std::string> want = {"Integrate",  "Integrate", "LinkRelax",  "LimitRelax",
                                         "Collide",    "LinkRelax", "LimitRelax", "LinkRelax",
                                         "LimitRelax", "Collide"};
  EXPECT_EQ(call_log(), want);
  EXPECT_EQ(integrate_->call(1).ecx, particle(1));
  EXPECT_EQ(limit_->call(0).ecx, kLimits);
  const FakeCall& k = collide_->call(0);
  EXPECT_EQ(k.ecx, particle(0));
  EXPECT_EQ(k.args[1], 1u);
  EXPECT_NE(k.args[0], kShapes) << "a copy of the shape";
  EXPECT_EQ(ld32(k.args[0]), 0x100u);
  // Wind off: gravity only, on every particle (pinned too).
  EXPECT_EQ(floats_at(particle(1) + 32, 4), (std::vector<float>{0, -0.01f, 0, 0}));
}

// Shapes given in world space are moved into the owner's frame by the inverse owner matrix.
TEST_F(ClothStepTest, WorldShapes) {
  st8(kCloth + Cloth::kWindOn, 0);
  st8(kCloth + Cloth::kShapesInWorld, 1);
  st32(kCloth + Cloth::kIterations, 1);
  auto& inverse = fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4);
  auto& dispatch = fake(guest_addr::Shape_DispatchByKind, "Dispatch").pops(4);
  call_this(Cloth_Step, kCloth);
  EXPECT_EQ(inverse.call(0).ecx, kOwner + ClothOwner::kMatrix);
  ASSERT_EQ(dispatch.count(), 2u);
  EXPECT_EQ(dispatch.call(0).args[0], inverse.call(0).args[0]);
  EXPECT_EQ(dispatch.call(0).ecx, collide_->call(0).args[0]);
  EXPECT_EQ(collide_->count(), 2u) << "one shape pass: first and last iteration are one";
}

// Wind: the strength takes a random-walk step (clamped to [0.5, 1]); each particle's force is a
// fresh random factor less the jitter, times strength x wind, with gravity on y. The factor and
// the products stay on the x87 stack until each lane is stored: at 53 bits x and z end one float
// nearer zero than at 24.
TEST_F(ClothStepTest, WindForces) {
  st8(kCloth + Cloth::kWindOn, 1);
  st32(kCloth + Cloth::kIterations, 0);
  const struct {
    uint16_t cw;
    uint32_t want[2][3];
  } cases[] = {
      {0x007F, {{0xBD3BA22Cu, 0xBC23D70Au, 0xBE3BA22Cu}, {0x3D6B9E8Du, 0xBC23D70Au, 0x3E6B9E8Du}}},
      {0x037F, {{0xBD3BA22Bu, 0xBC23D70Au, 0xBE3BA22Bu}, {0x3D6B9E8Cu, 0xBC23D70Au, 0x3E6B9E8Cu}}},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kCloth + Cloth::kWindStrength, 0.75f);
    st32(guest_data::RandomSeed, 12345);
    call_this(Cloth_Step, kCloth);
    EXPECT_EQ(ld32(kCloth + Cloth::kWindStrength), 0x3F2771D2u);
    EXPECT_EQ(ld32(guest_data::RandomSeed), 0x8B0C4216u);
    for (uint32_t i = 0; i < 2; ++i) {
      for (uint32_t l = 0; l < 3; ++l)
        EXPECT_EQ(ld32(particle(i) + 32 + 4 * l), k.want[i][l]) << std::hex << k.cw << " " << i << l;
      EXPECT_EQ(ldf32(particle(i) + 44), 0.0f);
    }
  }
}

// Face wind: the force is |unit frame normal . wind direction| x wind, no random draw. Particle
// 0's pair spans the x-y plane (normal z), particle 1's links are parallel (no facing).
TEST_F(ClothStepTest, FaceWind) {
  st8(kCloth + Cloth::kWindOn, 1);
  st8(kCloth + Cloth::kFramesWanted, 1);
  st32(kCloth + Cloth::kIterations, 0);
  st32(kCloth + Cloth::kLinkCount, 3);
  put_floats(particle(2), {0, 2, 0, 1});
  put_words(kLinks + 16, {particle(2), particle(0), 0, 0, particle(1), particle(0), 0, 0});
  put_words(kPairs, {0, 1, 0, 2});
  put_floats(kCloth + Cloth::kWindDirection, {0, 0, -1, 0});
  st32(guest_data::RandomSeed, 7);
  call_this(Cloth_Step, kCloth);
  EXPECT_EQ(floats_at(particle(0) + 32, 4), (std::vector<float>{0.3f, -0.01f, 1.2f, 0}));
  EXPECT_EQ(floats_at(particle(1) + 32, 4), (std::vector<float>{0, -0.01f, 0, 0}));
  EXPECT_EQ(ld32(guest_data::RandomSeed), 7u * 1664525u + 1013904223u)
      << "the strength's draw only";
}

// The face wind's link differences, cross product, length, unit normal and dot product stay on
// the x87 stack; worked out apart, the links (1, 0, 0.1) and (0.3, 1, 0) from particle 0 against
// the direction (0, 0.6, -0.8) give the force (0x3E6EEE88, -0.01, 0x3F6EEE88) at 53 bits, one
// float below the 24-bit lanes.
TEST_F(ClothStepTest, FaceWindStaysOnTheX87Stack) {
  st8(kCloth + Cloth::kWindOn, 1);
  st8(kCloth + Cloth::kFramesWanted, 1);
  st32(kCloth + Cloth::kIterations, 0);
  st32(kCloth + Cloth::kLinkCount, 3);
  put_floats(particle(1), {1, 0, 0.1f, 1});
  put_floats(particle(2), {0.3f, 1, 0, 1});
  put_words(kLinks + 16, {particle(2), particle(0), 0, 0, particle(1), particle(0), 0, 0});
  put_words(kPairs, {0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu});
  put_floats(kCloth + Cloth::kWindDirection, {0, 0.6f, -0.8f, 0});
  const struct {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x007F, 0x3E6EEE89u, 0x3F6EEE89u}, {0x037F, 0x3E6EEE88u, 0x3F6EEE88u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(Cloth_Step, kCloth);
    EXPECT_EQ(words_at(particle(0) + 32, 4), (std::vector<uint32_t>{k.x, 0xBC23D70Au, k.z, 0})) << std::hex << k.cw;
  }
}

// The grown length stays on the x87 stack until its square is stored: sqrt(3) + 0.1 squared is
// 0x4056CF6D at 53 bits, 0x4056CF6C at 24.
TEST_F(ClothStepTest, RestLengthGrowthKeepsTheLength) {
  st8(kCloth + Cloth::kWindOn, 0);
  st32(kCloth + Cloth::kIterations, 0);
  st32(kCloth + Cloth::kLinkCount, 1);
  put_floats(kIncrements, {0.1f});
  const struct {
    uint16_t cw;
    uint32_t grown;
  } cases[] = {{0x007F, 0x4056CF6Cu}, {0x037F, 0x4056CF6Du}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kCloth + Cloth::kGrowthSteps, 1);
    put_floats(kLinks + 8, {3.0f});
    call_this(Cloth_Step, kCloth);
    EXPECT_EQ(ld32(kLinks + 8), k.grown) << std::hex << k.cw;
  }
}

// A particle whose frame pair lacks a link faces nothing (there is no link to read): gravity only.
TEST_F(ClothStepTest, FaceWindWithoutAPair) {
  st8(kCloth + Cloth::kWindOn, 1);
  st8(kCloth + Cloth::kFramesWanted, 1);
  st32(kCloth + Cloth::kIterations, 0);
  put_words(kPairs, {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
  put_floats(kCloth + Cloth::kWindDirection, {0, 0, -1, 0});
  call_this(Cloth_Step, kCloth);
  EXPECT_EQ(floats_at(particle(0) + 32, 4), (std::vector<float>{0, -0.01f, 0, 0}));
  EXPECT_EQ(floats_at(particle(1) + 32, 4), (std::vector<float>{0, -0.01f, 0, 0}));
}

// Growth: each link's length grows by its increment, once per step while the count lasts.
TEST_F(ClothStepTest, RestLengthGrowth) {
  st8(kCloth + Cloth::kWindOn, 0);
  st32(kCloth + Cloth::kIterations, 0);
  st32(kCloth + Cloth::kLinkCount, 2);
  st32(kCloth + Cloth::kGrowthSteps, 1);
  put_floats(kLinks + 8, {4.0f});
  put_floats(kLinks + 24, {-1.0f});
  put_floats(kIncrements, {0.5f, 0.25f});
  call_this(Cloth_Step, kCloth);
  EXPECT_EQ(ldf32(kLinks + 8), 6.25f);     // (2 + 0.5)^2
  EXPECT_EQ(ldf32(kLinks + 24), 0.0625f);  // negative: from 0
  EXPECT_EQ(ld32(kCloth + Cloth::kGrowthSteps), 0u);
  call_this(Cloth_Step, kCloth);
  EXPECT_EQ(ldf32(kLinks + 8), 6.25f);
}

TEST_F(ClothStepTest, StepNotBuilt) {
  st8(kCloth + Cloth::kBuilt, 0);
  c.g_eax = 0xFFFFFFFFu;
  call_this(Cloth_Step, kCloth);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
}

// ---------------------------------------------------------------------------------------------
// Cloth_Update
// ---------------------------------------------------------------------------------------------

class ClothUpdateTest : public ClothStepTest {
 protected:
  void SetUp() override {
    ClothStepTest::SetUp();
    st8(kCloth + Cloth::kWindOn, 0);
    st32(kCloth + Cloth::kIterations, 0);
    put_vtable(kVtable, std::vector<uint32_t>(18, 0), kSlotWrite);
    put_object(kCloth, kVtable);
    stf32(guest_data::BaseOverFrameRate, 1.0f / 30.0f);
    st32(kOwner + ClothOwner::kAttachments, kItem + 4);
    st32(kItem + ClothOwnerItem::kData, kData);
    st32(kData + ClothOwnerItem::kDataTable, 0x540000);
    st32(kItem + ClothOwnerItem::kKey, 0x0A000001);
    st32(kItem + ClothOwnerItem::kRig, 0x550000);
    find_ = &fake(guest_addr::DataTable20_FindEntryB, "FindEntryB").pops(4).returns(0x560000);
    write_ = &fake(kSlotWrite, "WriteVertices").pops(8);
  }
  void put_vtable(uint32_t vt, std::vector<uint32_t> slots, uint32_t slot17) {
    slots[17] = slot17;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(vt + 4 * i, slots[i]);
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* write_ = nullptr;
};

// 1/30 s at 60 steps a second: two steps (0 + 2, less 1, less 1), then the hand-off.
TEST_F(ClothUpdateTest, StepsAndHandsOff) {
  EXPECT_EQ(call_this(Cloth_Update, kCloth), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(integrate_->count(), 4u);  // two particles, two steps
  EXPECT_EQ(find_->call(0).ecx, 0x540000u);
  EXPECT_EQ(find_->call(0).args[0], 0x0A000001u);
  EXPECT_EQ(write_->call(0).ecx, kCloth);
  EXPECT_EQ(write_->call(0).args[0], 0x560000u);
  EXPECT_EQ(write_->call(0).args[1], 0x550000u);
  EXPECT_LT(ldf32(kCloth + Cloth::kTime), 1.0f);
}

// The accumulator's product stays on the x87 stack for the sum: 0.1 + (1/30) x 60 is 0x40066667
// at 53 bits and 0x40066666 at 24, so two steps later the time left is 0x3DCCCCE0 against
// 0x3DCCCCC0.
TEST_F(ClothUpdateTest, TheAccumulatorKeepsItsProduct) {
  const struct {
    uint16_t cw;
    uint32_t left;
  } cases[] = {{0x007F, 0x3DCCCCC0u}, {0x037F, 0x3DCCCCE0u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kCloth + Cloth::kTime, 0.1f);
    call_this(Cloth_Update, kCloth);
    EXPECT_EQ(ld32(kCloth + Cloth::kTime), k.left) << std::hex << k.cw;
  }
}

TEST_F(ClothUpdateTest, SuspendedAndHeld) {
  st8(kCloth + Cloth::kBaseFlags, 0x20);
  call_this(Cloth_Update, kCloth);
  EXPECT_EQ(integrate_->count(), 0u);
  EXPECT_EQ(write_->count(), 1u) << "the hand-off still runs";
  EXPECT_EQ(ldf32(kCloth + Cloth::kTime), 0.0f);
  st8(kOwner + ClothOwner::kVisibility, 2);
  c.g_eax = 0xFFFFFFFFu;
  call_this(Cloth_Update, kCloth);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(write_->count(), 1u);
}

TEST_F(ClothUpdateTest, NoEntryNoHandOff) {
  find_->returns(0);
  c.g_eax = 0xFFFFFFFFu;
  call_this(Cloth_Update, kCloth);
  EXPECT_EQ(c.al(), 0u);
  st32(kData + ClothOwnerItem::kDataTable, 0);
  call_this(Cloth_Update, kCloth);
  EXPECT_EQ(find_->count(), 1u);
  EXPECT_EQ(write_->count(), 0u);
}

}  // namespace cloth_step_test
