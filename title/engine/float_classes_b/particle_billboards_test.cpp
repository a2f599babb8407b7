#include <cmath>
#include <bit>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace particle_billboards_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kRoot = 0x510000;
constexpr uint32_t kChunkHolder = 0x511000;
constexpr uint32_t kChunks = 0x511100;
constexpr uint32_t kChunk0 = 0x512000;
constexpr uint32_t kTexVtable = 0x513000;
constexpr uint32_t kDefEntry = 0x516000;
constexpr uint32_t kDefinition = 0x517000;
constexpr uint32_t kCamera = 0x518000;
constexpr uint32_t kParticles = 0x520000;
constexpr uint32_t kBlock = 0x540000;
constexpr uint32_t kBindFn = 0x120000;

// Guest addresses of the shadow words and the library copies the routine keeps.
const uint32_t kShadowStage0Texture = guest_data::RenderStateShadow;
constexpr uint32_t kShadowStage1Texture = 0x485D20;
constexpr uint32_t kShadowDepthWrite = 0x485E2C;
const uint32_t kShadowFogEnable = guest_data::RenderStateShadowFogEnable;
constexpr uint32_t kShadowStage0State16 = 0x486004;
constexpr uint32_t kShadowStage1State12 = 0x486074;
constexpr uint32_t kLibStage0State16 = 0x2934B0;
constexpr uint32_t kLibStage1State12 = 0x293520;
constexpr uint32_t kLibDepthWrite = 0x293770;
constexpr uint32_t kLibFogEnable = 0x2937E0;
constexpr uint32_t kMarker = 0x425534;
constexpr uint32_t kHandle = 0x425544;
constexpr uint32_t kLoadMode = 0x42558B;

using V = std::vector<float>;
using W = std::vector<uint32_t>;

uint32_t particle(uint32_t i) { return kParticles + 156 * i; }

// Row-vector rotations as the drawing uses them, multiplied out here: Z(a2) Y(a1) X(a0).
V mul(const V& a, const V& b) {
  V r(16, 0.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a[4 * i + k]) * b[4 * k + j];
      r[4 * i + j] = float(s);
    }
  return r;
}
V rot_x(double u) { float c = std::cos(u), s = std::sin(u); return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}; }
V rot_y(double u) { float c = std::cos(u), s = std::sin(u); return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}; }
V rot_z(double u) { float c = std::cos(u), s = std::sin(u); return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
V zyx(double a0, double a1, double a2) { return mul(mul(rot_z(a2), rot_y(a1)), rot_x(a0)); }
V transpose(const V& m) {
  V r(16);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[4 * i + j] = m[4 * j + i];
  return r;
}
const V kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Upload {
  uint32_t reg;
  V words;
};

class ParticleBillboardsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    put_floats(guest_data::ViewMatrix, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    put_floats(guest_data::ProjectionMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    st32(kNode + 428, kParticles);
    st32(kNode + 432, 1);
    st32(kNode + 88, kCamera);
    st32(kNode + 328, 1);
    put_floats(kNode + 124, {7, 8, 9});
    put_floats(kNode + 236, {100, 200, 300, 400});
    put_floats(kNode + 564, {1.5f, 2.5f, 3.5f, 4.5f});
    st32(kNode + 580, 0xFF102030u);
    st8(kNode + 584, 1);
    st32(kDefEntry + 12, kDefinition);
    st32(kRoot + 72, kChunkHolder);
    st32(kChunkHolder + 8, kChunks);
    st32(kChunks, kChunk0);  // chunk 1 absent
    for (uint32_t k = 0; k < 64; ++k) st32(kChunk0 + 80 * k + 12, kTexVtable);
    put_vtable(kTexVtable, {0, 0, 0, kBindFn});
    for (uint32_t i = 0; i < 6; ++i) {
      stf32(particle(i), 1.0f);
      put_floats(particle(i) + 16, {1.0f + i, 2, 3, 1});
      put_floats(particle(i) + 48, {4, 2});
      put_words(particle(i) + 144, {0x44332211u});  // R 0x11, G 0x22, B 0x33, A 0x44
      st32(particle(i) + 152, 5);
    }
    st32(kShadowStage0Texture, 0xAB);
    st32(kShadowStage1Texture, 0xCD);
    st32(kShadowDepthWrite, 1);
    st32(kShadowFogEnable, 1);
    st8(kLoadMode, 1);
    st32(kHandle, 0x7777);
    fake(guest_addr::PackageRef_Get156, "Get156").does([this](GuestContext& g, const FakeCall&) { g.g_eax = entry_; });
    fake(guest_addr::Matrix4_InverseRigid, "InverseRigid").pops(4).does([](GuestContext& g, const FakeCall& k) {
      put_floats_static(k.args[0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 5});
      g.g_eax = k.args[0];
    });
    euler_ = &fake(guest_addr::RotationToEuler, "Euler").pops(8).does([this](GuestContext&, const FakeCall& k) {
      euler_input_ = floats_at(k.ecx, 16);
      for (size_t i = 0; i < angles_.size(); ++i) stf32(k.args[0] + 4 * uint32_t(i), angles_[i]);
    });
    auto record = [this](GuestContext&, const FakeCall& k) {
      uploads_.push_back({k.ecx, floats_at(k.edx, k.args[0])});
    };
    fake(guest_addr::Gfx_SetVertexShaderConstants, "Constants").pops(4).does(record);
    fake(guest_addr::Gfx_SetVertexShaderConstant4, "Constant4").does([this](GuestContext&, const FakeCall& k) {
      uploads_.push_back({k.ecx, floats_at(k.edx, 4)});
    });
    load_ = &fake(guest_addr::Gfx_LoadVertexShader, "Load").pops(8);
    select_ = &fake(guest_addr::Gfx_SetVertexShader, "Select").pops(4);
    texture_ = &fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
    push_ = &fake(guest_addr::Gfx_PushMethod, "Push");
    fog_ = &fake(guest_addr::VertexProgramSet_SetFog, "SetFog").pops(24);
    bind_ = &fake(kBindFn, "bind");
    draw_ = &fake(guest_addr::Gfx_DrawVerticesUP, "Draw").pops(16).does([this](GuestContext&, const FakeCall& k) {
      quads_.push_back(words_at(k.args[2], 28));
    });
    begin_ = &fake(guest_addr::Gfx_BeginPush, "Begin").pops(4).returns(kBlock);
    end_ = &fake(guest_addr::Gfx_EndPush, "End").pops(4);
  }
  static void put_floats_static(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) { stf32(a, f); a += 4; }
  }
  W words_at(uint32_t a, int n) {
    W r;
    for (int i = 0; i < n; ++i) r.push_back(ld32(a + 4 * i));
    return r;
  }
  int draw() { return call_this(ParticleNode_DrawBillboards, kNode, 0xDEADu, kRoot); }
  std::vector<Upload> uploads_to(uint32_t reg) {
    std::vector<Upload> r;
    for (auto& u : uploads_) if (u.reg == reg) r.push_back(u);
    return r;
  }
  void expect_near(const V& got, const V& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
  }
  uint32_t entry_ = kDefEntry;
  V angles_ = {0, 0, 0};
  V euler_input_;
  std::vector<Upload> uploads_;
  std::vector<W> quads_;
  FakeGuestFunction *euler_, *load_, *select_, *texture_, *push_, *fog_, *bind_, *draw_, *begin_, *end_;
};

TEST_F(ParticleBillboardsTest, NothingWithoutParticlesOrDefinition) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    st32(kNode + 428, k == 0 ? 0 : kParticles);
    entry_ = k == 1 ? 0 : kDefEntry;
    st32(kDefEntry + 12, k == 2 ? 0 : kDefinition);
    EXPECT_EQ(draw(), 8);
    EXPECT_TRUE(uploads_.empty());
    EXPECT_EQ(push_->count(), 0u);
    EXPECT_EQ(fog_->count(), 0u);
    EXPECT_EQ(ld32(kShadowDepthWrite), 1u);
  }
}

// The transform product (view then projection) into 96; the facing rotation, built from the
// camera's angles times the facing factor, transposed into 121.
TEST_F(ParticleBillboardsTest, TransformAndFacingConstants) {
  angles_ = {0.3f, -0.5f, 1.1f};
  struct Case {
    uint32_t factor;
    double scale;
  } cases[] = {{0, 0.0}, {1, 1.0}, {2, 2.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.factor);
    uploads_.clear();
    st32(kNode + 328, k.factor);
    draw();
    auto t = uploads_to(96);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].words, (V{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
    auto f = uploads_to(121);
    ASSERT_EQ(f.size(), 1u);
    V r = zyx(0.3 * k.scale, -0.5 * k.scale, 1.1 * k.scale);
    for (int i = 12; i < 15; ++i) r[i] = 0;
    expect_near(f[0].words, transpose(r));
    if (k.factor == 0) expect_near(f[0].words, kIdentity);
  }
  // The angles come from the camera's rigid inverse with the node's position as translation.
  EXPECT_EQ(euler_input_, (V{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}));
  EXPECT_EQ(euler_->call(0).args[1] & 0xFF, 2u);
}

// The factor word 0x80000081 is the unsigned 2^31 + 129, loaded as 2^31 + 256 at 24 bits. The
// second angle 3 x 2^32 times it passes 2^63, where the sine leaves its operand as it is, so the
// rotation's element (2, 0) (word 2 of the transposed upload) is the scaled angle as stored:
// 3 x 2^32 x (2^31 + 129) and 3 x 2^32 x (2^31 + 256) rounded to float, worked out exactly.
TEST_F(ParticleBillboardsTest, FacingFactorReadsUnsignedAtEachPrecision) {
  angles_ = {0.0f, 12884901888.0f, 0.0f};
  st32(kNode + 328, 0x80000081u);
  for (const auto& [cw, word] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x5FC00001u}, {0x007F, 0x5FC00002u}}) {
    c.g_fpu_cw = cw;
    uploads_.clear();
    draw();
    auto f = uploads_to(121);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(bits(f[0].words[2]), word) << cw;
  }
}

// The second angle 0x507FFFFF ((2^24 - 1) x 2^10) times the factor 2^30 + 2^24 + 1 passes 2^63,
// where the sine leaves the scaled angle as it is: element (2, 0) of the rotation (word 2 of the
// transposed upload) is that product as stored, and so are (0, 0) and (2, 2), the cosine times 1.
// At 24 bits the x87 rounds the exact product once, to 0x5F81FFFF; at 53 bits it keeps a value a
// half step above 0x5F81FFFF, which the store rounds up (worked out with exact fractions).
TEST_F(ParticleBillboardsTest, FacingAngleTimesFactorRoundsOnce) {
  angles_ = {0.0f, std::bit_cast<float>(0x507FFFFFu), 0.0f};
  st32(kNode + 328, 0x41000001u);
  for (const auto& [cw, word] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x5F820000u}, {0x007F, 0x5F81FFFFu}}) {
    c.g_fpu_cw = cw;
    uploads_.clear();
    draw();
    auto f = uploads_to(121);
    ASSERT_EQ(f.size(), 1u);
    for (int i : {0, 2, 10}) EXPECT_EQ(bits(f[0].words[i]), word) << cw << " word " << i;
  }
}

// Each element of the rotation is one x87 expression over the stored sines and cosines: at 53
// bits its products and sums are kept and only the element's store rounds, at 24 bits every step
// rounds. Angles of 2^63 or more are their own sine and cosine, and the float sine and cosine of
// an angle under 2^-20 are the angle and 1, so with angles (A, x, B) the elements are
// (0, 1) = (1, 2) = A x B + A B and (0, 2) = (1, 1) = A B - A x B; the words were worked out with
// exact fractions. The first case shows the sums, the second the differences.
TEST_F(ParticleBillboardsTest, RotationElementsRoundWhereStored) {
  struct Case {
    uint32_t a0, a1, a2;
    W kept, single;  // the transposed upload at 0x037F and at 0x007F
  } cases[] = {
      {0x5F0AFDC0u, 0x3224DB25u, 0x5F17579Du,
       {0x5F17579Du, 0xDF17579Du, 0x3224DB25u, 0, 0x7EA4567Cu, 0x7EA4567Bu, 0xDF0AFDC0u, 0,
        0x7EA4567Bu, 0x7EA4567Cu, 0x5F0AFDC0u, 0, 0, 0, 0, 0x3F800000u},
       {0x5F17579Du, 0xDF17579Du, 0x3224DB25u, 0, 0x7EA4567Bu, 0x7EA4567Bu, 0xDF0AFDC0u, 0,
        0x7EA4567Bu, 0x7EA4567Bu, 0x5F0AFDC0u, 0, 0, 0, 0, 0x3F800000u}},
      {0x5F1125F2u, 0x33CA98CCu, 0x5F03031Du,
       {0x5F03031Du, 0xDF03031Du, 0x33CA98CCu, 0, 0x7E94905Eu, 0x7E94905Du, 0xDF1125F2u, 0,
        0x7E94905Du, 0x7E94905Eu, 0x5F1125F2u, 0, 0, 0, 0, 0x3F800000u},
       {0x5F03031Du, 0xDF03031Du, 0x33CA98CCu, 0, 0x7E94905Eu, 0x7E94905Cu, 0xDF1125F2u, 0,
        0x7E94905Cu, 0x7E94905Eu, 0x5F1125F2u, 0, 0, 0, 0, 0x3F800000u}},
  };
  for (const Case& k : cases) {
    angles_ = {std::bit_cast<float>(k.a0), std::bit_cast<float>(k.a1), std::bit_cast<float>(k.a2)};
    for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
      SCOPED_TRACE(testing::Message() << std::hex << k.a0 << " cw " << cw);
      c.g_fpu_cw = cw;
      uploads_.clear();
      draw();
      auto f = uploads_to(121);
      ASSERT_EQ(f.size(), 1u);
      W got;
      for (float v : f[0].words) got.push_back(bits(v));
      EXPECT_EQ(got, cw == 0x037F ? k.kept : k.single);
    }
  }
}

// The half extents are x87 products stored as floats. With a factor 0x10AC6759 (the test's value
// of the half constant) and extents 0x2E19D48F the product is a float denormal: at 24 bits the
// x87 rounds it to 24 bits first and the store rounds again, to 0x0019E63A; at 53 bits the exact
// product is stored, 0x0019E63B, which is also what one float product gives.
TEST_F(ParticleBillboardsTest, HalfExtentsRoundAsTheX87Stores) {
  st32(guest_data::FloatHalf, 0x10AC6759u);
  put_words(particle(0) + 48, {0x2E19D48Fu, 0x2E19D48Fu});
  for (const auto& [cw, h] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x0019E63Bu}, {0x007F, 0x0019E63Au}}) {
    c.g_fpu_cw = cw;
    quads_.clear();
    draw();
    ASSERT_EQ(quads_.size(), 1u) << cw;
    const W& q = quads_[0];
    EXPECT_EQ(q[0], h | 0x80000000u) << cw;   // V0 (-h0, -h1)
    EXPECT_EQ(q[1], h | 0x80000000u) << cw;
    EXPECT_EQ(q[21], h) << cw;                // V3 (h0, h1)
    EXPECT_EQ(q[22], h) << cw;
  }
}

TEST_F(ParticleBillboardsTest, StatesAreSetAndRestoredThroughTheShadows) {
  st32(guest_data::Gfx_DirtyFlags, 0);
  EXPECT_EQ(draw(), 8);
  EXPECT_EQ(load_->count(), 1u);
  EXPECT_EQ(load_->call(0).args[0], 0x7777u);
  EXPECT_EQ(load_->call(0).args[1], 0u);
  EXPECT_EQ(select_->count(), 0u);
  EXPECT_EQ(ld32(kMarker), 3u);
  EXPECT_EQ(ld32(guest_data::LastHandedVertexProgram), 0xFFFFFFFFu);
  ASSERT_EQ(push_->count(), 2u);
  EXPECT_EQ(push_->call(0).ecx, 0x4035Cu);
  EXPECT_EQ(push_->call(0).edx, 0u);
  EXPECT_EQ(push_->call(1).ecx, 0x4035Cu);
  EXPECT_EQ(push_->call(1).edx, 1u);
  EXPECT_EQ(ld32(kShadowDepthWrite), 1u);
  EXPECT_EQ(ld32(kLibDepthWrite), 1u);
  EXPECT_EQ(ld32(kShadowStage1Texture), 0u);
  EXPECT_EQ(texture_->call(0).args[0], 1u);
  EXPECT_EQ(texture_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kShadowStage1State12), 1u);
  EXPECT_EQ(ld32(kLibStage1State12), 1u);
  EXPECT_EQ(ld32(kShadowStage0State16), 4u);
  EXPECT_EQ(ld32(kLibStage0State16), 4u);
  EXPECT_EQ(ld32(kShadowFogEnable), 0u);
  EXPECT_EQ(ld32(kLibFogEnable), 0u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x2800u);
  ASSERT_EQ(fog_->count(), 1u);
  const FakeCall& f = fog_->call(0);
  EXPECT_EQ(f.ecx, guest_data::VertexProgramSet);
  EXPECT_EQ(f.args[0] & 0xFF, 1u);
  EXPECT_EQ(f.args[1], 0xFF102030u);
  EXPECT_EQ(f.arg_f32(2), 3.5f);
  EXPECT_EQ(f.arg_f32(3), 4.5f);
  EXPECT_EQ(f.arg_f32(4), 1.5f);
  EXPECT_EQ(f.arg_f32(5), 2.5f);
  // The program stays bound; the select path when the load-mode byte is not 1.
  draw();
  EXPECT_EQ(load_->count(), 1u);
  st32(kMarker, 0);
  st8(kLoadMode, 0);
  draw();
  ASSERT_EQ(select_->count(), 1u);
  EXPECT_EQ(select_->call(0).args[0], 0x7777u);
}

// Per-particle textures: bound when the index changes; a dead particle and one of no width are
// skipped; an index without a record leaves stage 0 without a texture.
TEST_F(ParticleBillboardsTest, DrawCallModeBindsTexturesAndDrawsStrips) {
  st32(kNode + 432, 5);
  stf32(particle(2), 0.0f);
  put_floats(particle(3) + 48, {0, 10});
  st32(particle(3) + 152, 9);
  st32(particle(4) + 152, 70);
  draw();
  ASSERT_EQ(draw_->count(), 3u);
  EXPECT_EQ(bind_->count(), 1u);
  EXPECT_EQ(bind_->call(0).ecx, kChunk0 + 5 * 80 + 12);
  ASSERT_EQ(texture_->count(), 2u);
  EXPECT_EQ(texture_->call(1).args[0], 0u);
  EXPECT_EQ(texture_->call(1).args[1], 0u);
  EXPECT_EQ(ld32(kShadowStage0Texture), 0u);
  const FakeCall& d = draw_->call(0);
  EXPECT_EQ(d.args[0], 6u);
  EXPECT_EQ(d.args[1], 4u);
  EXPECT_EQ(d.args[3], 28u);
  uint32_t one = bits(1.0f);
  EXPECT_EQ(quads_[0], (W{bits(-2), bits(-1), 0, 1, 0x44112233u, 0, 0,
                          bits(-2), bits(1), 0, 1, 0x44112233u, 0, one,
                          bits(2), bits(-1), 0, 1, 0x44112233u, one, 0,
                          bits(2), bits(1), 0, 1, 0x44112233u, one, one}));
  auto pos = uploads_to(136);
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_EQ(pos[0].words, (V{1, 2, 3, 1}));  // not local: no offset
  EXPECT_EQ(pos[2].words, (V{5, 2, 3, 1}));
  auto rot = uploads_to(132);
  ASSERT_EQ(rot.size(), 3u);
  EXPECT_EQ(rot[0].words, kIdentity);
}

// A stage-0 shadow already empty is not written again.
TEST_F(ParticleBillboardsTest, MissingRecordWithEmptyStageZeroSetsNothing) {
  st32(kShadowStage0Texture, 0);
  st32(particle(0) + 152, 64);
  draw();
  EXPECT_EQ(texture_->count(), 1u);  // stage 1 only
  EXPECT_EQ(bind_->count(), 0u);
  EXPECT_EQ(draw_->count(), 1u);
}

TEST_F(ParticleBillboardsTest, ParticleRotationAndLocalPosition) {
  st16(kNode + 120, 0x0400);
  st8(kNode + 473, 1);
  put_floats(kNode + 488, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  st32(kNode + 432, 2);
  put_floats(particle(0) + 64, {0, 0, float(std::numbers::pi / 6)});
  put_floats(particle(1) + 64, {0.2f, 0.4f, 0.6f});
  draw();
  auto rot = uploads_to(132);
  ASSERT_EQ(rot.size(), 2u);
  float c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  expect_near(rot[0].words, {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  V r = zyx(0.2f, 0.4f, 0.6f);
  expect_near(rot[1].words, transpose(r));
  auto pos = uploads_to(136);
  ASSERT_EQ(pos.size(), 2u);
  // (1, 2, 3, 1) through the node matrix: (-2 + 10, 1 + 20, 3 + 30, 1), then the offset.
  EXPECT_EQ(pos[0].words, (V{108, 221, 333, 401}));
}

// One texture for all, bound before the loop; each particle is 59 words of a block of 0x40.
TEST_F(ParticleBillboardsTest, RawBlockModeWritesFiftyNineWords) {
  st32(kDefinition + 236, 1);
  st32(kNode + 432, 3);
  put_floats(particle(0) + 48, {0, 10});  // drawn in this mode
  st32(particle(0) + 152, 7);
  st32(particle(1) + 152, 8);
  stf32(particle(2), 0.0f);
  for (uint32_t i = 0; i < 66; ++i) st32(kBlock + 4 * i, 0xEEEEEEEEu);
  std::vector<W> blocks;
  begin_->does([&](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 0x40u);
    for (uint32_t i = 0; i < 66; ++i) st32(kBlock + 4 * i, 0xEEEEEEEEu);
  });
  end_->does([&](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[0], kBlock + 59 * 4);
    blocks.push_back(words_at(kBlock, 60));
  });
  draw();
  EXPECT_EQ(draw_->count(), 0u);
  ASSERT_EQ(bind_->count(), 1u);
  EXPECT_EQ(bind_->call(0).ecx, kChunk0 + 7 * 80 + 12);
  ASSERT_EQ(blocks.size(), 2u);
  const W& b = blocks[0];
  EXPECT_EQ(b[59], 0xEEEEEEEEu);
  EXPECT_EQ((W(b.begin(), b.begin() + 7)), (W{0x41EA4u, 136, 0x100B80u, bits(1), bits(2), bits(3), bits(1)}));
  EXPECT_EQ(b[7], 0x41EA4u);
  EXPECT_EQ(b[8], 132u);
  EXPECT_EQ(b[9], 0x400B80u);
  EXPECT_EQ(b[10], bits(1));
  EXPECT_EQ(b[26], 0x417FCu);
  EXPECT_EQ(b[27], 6u);
  EXPECT_EQ(b[28], 0x40701818u);
  uint32_t one = bits(1.0f);
  EXPECT_EQ((W(b.begin() + 29, b.begin() + 57)),
            (W{bits(-0.0f), bits(-5), 0, 1, 0x44112233u, 0, one,
               bits(-0.0f), bits(5), 0, 1, 0x44112233u, 0, 0,
               0, bits(-5), 0, 1, 0x44112233u, one, one,
               0, bits(5), 0, 1, 0x44112233u, one, 0}));
  EXPECT_EQ(b[57], 0x417FCu);
  EXPECT_EQ(b[58], 0u);
  // No particles: the first record's texture is still bound.
  st32(kNode + 432, 0);
  draw();
  EXPECT_EQ(bind_->count(), 2u);
  EXPECT_EQ(begin_->count(), 2u);
}

}  // namespace particle_billboards_test
