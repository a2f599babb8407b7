/*
 * Runs the model drawing of a particle node on hand-laid guest memory and checks which particles
 * are drawn, with which colour, world matrix and model instance. The matrix multiply and the
 * rotations are not faked, so the expected matrices test real arithmetic. Parameters and matrices
 * are reused from particle to particle, so the fakes copy them at the moment of the call. The draw
 * base adds 5 to z throughout, which is why a particle at z 3 ends at 8.
 */
#include <numbers>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace particle_models_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kRoot = 0x510000;
constexpr uint32_t kEntries = 0x511000;
constexpr uint32_t kModel = 0x512000;
constexpr uint32_t kModelVtable = 0x513000;
constexpr uint32_t kRenderer = 0x514000;
constexpr uint32_t kRendererVtable = 0x515000;
constexpr uint32_t kDefEntry = 0x516000;
constexpr uint32_t kDefinition = 0x517000;
constexpr uint32_t kParticles = 0x520000;
constexpr uint32_t kPairs = 0x530000;
constexpr uint32_t kInstances = 0x531000;  // instance k at + 0x100 k
constexpr uint32_t kDrawFn = 0x120000;
constexpr uint32_t kSlot8 = 0x120010;

using V = std::vector<float>;

uint32_t particle(uint32_t i) { return kParticles + 156 * i; }

class ParticleModelsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // Colour is scaled by 0.5 and alpha by 0.25. Both are powers of two, so the products are exact
    // and the colours can be compared for equality.
    stf32(guest_data::Float_335970, 0.5f);
    stf32(guest_data::Float_338D10, 0.25f);
    // A colour no particle produces, so the restoring call at the end can be told from the others.
    put_floats(guest_data::CurrentRenderParams, {9, 9, 9, 9});
    put_floats(guest_data::DrawBaseMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer, kRendererVtable);
    put_vtable(kRendererVtable, {0, 0, 0, 0, 0, 0, 0, 0, kSlot8});
    st32(kModel, kModelVtable);
    put_vtable(kModelVtable, {0, 0, 0, kDrawFn});
    // The entry base is stored as an offset from its own address: 0x511000 - 0x510068 = 0xF98.
    st32(kRoot + 104, kEntries - (kRoot + 104));
    // Index 2, as the faked lookup returns, in entries of 20 bytes with the object at 12.
    st32(kEntries + 20 * 2 + 12, kModel);
    st32(kNode + 428, kParticles);
    st32(kNode + 96, kPairs);
    for (uint32_t k = 0; k < 4; ++k) st32(kPairs + 8 * k, kInstances + 0x100 * k);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(particle(i), 1.0f);
      put_floats(particle(i) + 48, {1, 1, 1});
      put_floats(particle(i) + 80, {0.2f, 0.4f, 0.6f, 0.8f});
      put_floats(particle(i) + 16, {1.0f + i, 2, 3});
    }
    // The model id is read from particle 0 alone and serves the whole node.
    st32(particle(0) + 152, 0x0E000007);
    // The loop stops one short of the count, so 2 draws a single particle.
    st32(kNode + 432, 2);
    find_ = &fake(guest_addr::IdTable_Find, "Find").returns(2);
    fake(guest_addr::PackageRef_Get156, "Get156").does([this](GuestContext& g, const FakeCall&) { g.g_eax = def_entry_; });
    st32(kDefEntry + 12, kDefinition);
    apply_ = &fake(guest_addr::RenderParams_ApplyGlobal, "Apply").does([this](GuestContext&, const FakeCall& k) {
      colours_.push_back(floats_at(k.args[0], 4));
      flags_.push_back(ld16(k.args[0] + 24));
    });
    // The world matrix is written just before this slot is called, so it is captured here, before
    // the next particle overwrites it.
    fake(kSlot8, "slot8").does([this](GuestContext&, const FakeCall&) {
      worlds_.push_back(floats_at(guest_data::WorldMatrix, 16));
    });
    draw_ = &fake(kDrawFn, "draw").pops(8);
  }
  int draw() { return call_this(ParticleNode_DrawModels, kNode, 0xDEADu, kRoot); }
  void expect_matrix(const V& got, const V& want) {
    ASSERT_EQ(got.size(), 16u);
    // The tolerance is needed because the cosine of a float quarter turn is about -4e-8, not zero.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
  }
  // Zero stands for no definition, which leaves the first angle set in use.
  uint32_t def_entry_ = 0;
  std::vector<V> colours_, worlds_;
  std::vector<uint32_t> flags_;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* draw_ = nullptr;
};

TEST_F(ParticleModelsTest, OneParticleOrNoModelDrawsNothing) {
  st32(kNode + 432, 1);
  EXPECT_EQ(draw(), 8);
  EXPECT_EQ(apply_->count(), 0u);
  // The lookup comes before the count check, so it is seen even though nothing is drawn.
  EXPECT_EQ(find_->call(0).args[0], 0x0E000007u);
  EXPECT_EQ(find_->call(0).args[1], kRoot + 100);
  EXPECT_EQ(find_->call(0).args[2], 20u);
  // With a count that would draw, only the null model object can stop the drawing.
  st32(kNode + 432, 3);
  st32(kEntries + 20 * 2 + 12, 0);
  draw();
  EXPECT_EQ(apply_->count(), 0u);
  EXPECT_EQ(draw_->count(), 0u);
}

TEST_F(ParticleModelsTest, LiveParticlesTakeTheNextInstances) {
  st32(kNode + 432, 4);
  stf32(particle(1), 0.0f);  // dead
  draw();
  ASSERT_EQ(draw_->count(), 2u);  // particles 0 and 2; particle 3 is not visited
  EXPECT_EQ(draw_->call(0).ecx, kModel);
  EXPECT_EQ(draw_->call(0).args[0], kInstances);
  EXPECT_EQ(draw_->call(0).args[1], 0u);
  // The instance index advances for live particles only: particle 2 takes instance 1, leaving no
  // gap for the dead one.
  EXPECT_EQ(draw_->call(1).args[0], kInstances + 0x100);
  EXPECT_EQ(ld32(kInstances + 12), 0x80u);
  EXPECT_EQ(ld32(kInstances + 0x100 + 12), 0x80u);
  EXPECT_EQ(ld32(kInstances + 0x200 + 12), 0u);
  ASSERT_EQ(colours_.size(), 3u);
  EXPECT_EQ(colours_[0], (V{0.1f, 0.2f, 0.3f, 0.2f}));
  EXPECT_EQ(flags_[0], 6u);
  EXPECT_EQ(colours_[2], (V{9, 9, 9, 9}));  // the defaults reapplied
  EXPECT_EQ(ld32(guest_data::CurrentPackageRoot), kRoot);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Get156", "Apply", "slot8", "draw", "Apply", "slot8", "draw",
                                                  "Apply"}));
}

TEST_F(ParticleModelsTest, LocalModeWithoutNodeTurnIsTheParticleMatrix) {
  st8(kNode + 473, 1);
  // Unequal scales show on which side the scale is applied. The position row is written after
  // scale and rotation are multiplied, so it stays unscaled.
  put_floats(particle(0) + 48, {2, 3, 4});
  draw();
  // S with the particle's position, then the draw base's translation (0, 0, 5).
  expect_matrix(worlds_[0], {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 8, 1});
  // The node's own offset and a quarter turn about z move and turn it.
  put_floats(kNode + 236, {10, 0, 0});
  put_floats(kNode + 252, {0, 0, static_cast<float>(std::numbers::pi / 2)});
  worlds_.clear();
  draw();
  // (x, y) -> (-y, x): rows (0, 2), (-3, 0); position (1, 2) -> (-2, 1) + (10, 0).
  expect_matrix(worlds_[0], {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 8, 1, 8, 1});
}

TEST_F(ParticleModelsTest, NodeMatrixModeDropsTheNodeTranslation) {
  // The node's translation must not show in the result: the particle's position overwrites that
  // row after the multiply, giving (1, 2, 3 + 5).
  put_floats(kNode + 488, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1});
  put_floats(particle(0) + 48, {2, 1, 1});
  put_floats(particle(0) + 64, {0, 0, static_cast<float>(std::numbers::pi / 2)});
  draw();
  // F(0, 0, -pi/2) = Z(-pi/2): rows (0, -1, 0), (1, 0, 0); scaled by 2 along x.
  expect_matrix(worlds_[0], {0, -2, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 8, 1});
  // The definition's bit 0 takes the second angles, unnegated.
  def_entry_ = kDefEntry;
  st8(kDefinition + 70, 1);
  // Both angle sets now hold the same quarter turn, so the sign tells them apart: the first set,
  // negated, would again give (0, -2) in the first row, the second gives (0, 2).
  put_floats(particle(0) + 32, {0, 0, static_cast<float>(std::numbers::pi / 2)});
  worlds_.clear();
  draw();
  expect_matrix(worlds_[0], {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 8, 1});
}

}  // namespace particle_models_test
