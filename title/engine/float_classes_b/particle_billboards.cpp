// The particles of a particle node as camera-facing quads through the title's vertex program 3:
// the transforms and the facing rotation go into the program's constants, then every live
// particle is one four-vertex strip, either through the library's draw call with a texture per
// particle or as a raw method block with one texture for them all.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// EffectParticle (156 bytes), the fields a quad uses.
namespace QuadParticle {
inline constexpr uint32_t kLive = 0;
inline constexpr uint32_t kPosition = 16;  // Vec4
inline constexpr uint32_t kWidth = 48;
inline constexpr uint32_t kHeight = 52;
inline constexpr uint32_t kAngles = 64;    // three floats
inline constexpr uint32_t kRed = 144;
inline constexpr uint32_t kGreen = 145;
inline constexpr uint32_t kBlue = 146;
inline constexpr uint32_t kAlpha = 147;
inline constexpr uint32_t kTexture = 152;
inline constexpr uint32_t kSize = 156;
}  // namespace QuadParticle

// ParticleNode, the fields its quad drawing reads.
namespace QuadNode {
inline constexpr uint32_t kDefinition = 16;     // PackageRef into the +156 table
inline constexpr uint32_t kFacingMatrix = 88;   // Matrix4 pointer
inline constexpr uint32_t kFlags = 120;         // u16
inline constexpr uint32_t kPosition = 124;      // three floats
inline constexpr uint32_t kOffset = 236;        // Vec4
inline constexpr uint32_t kFacingFactor = 328;  // u32
inline constexpr uint32_t kParticles = 428;
inline constexpr uint32_t kParticleCount = 432;
inline constexpr uint32_t kLocalMode = 473;     // byte, 1 = local
inline constexpr uint32_t kMatrix = 488;        // Matrix4
inline constexpr uint32_t kFogNear = 564;
inline constexpr uint32_t kFogFar = 568;
inline constexpr uint32_t kFogStart = 572;
inline constexpr uint32_t kFogEnd = 576;
inline constexpr uint32_t kFogColour = 580;
inline constexpr uint32_t kFogEnable = 584;     // byte
inline constexpr uint16_t kTurned = 0x1C06;
inline constexpr uint32_t kEntryObject = 12;
inline constexpr uint32_t kDrawMode = 236;      // in the definition object: 1 = raw blocks
inline constexpr uint32_t kRawBlocks = 1;
}  // namespace QuadNode

// The texture records of the package root: 64 records of 80 bytes a chunk.
namespace QuadTextures {
inline constexpr uint32_t kChunkHolder = 72;
inline constexpr uint32_t kChunkArray = 8;
inline constexpr uint32_t kChunkShift = 6;
inline constexpr uint32_t kChunkMask = 63;
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kObject = 12;  // slot 3 binds the texture
inline constexpr uint32_t kSlotBind = 3;
}  // namespace QuadTextures

// A vertex as vertex program 3 reads it: position, the integer 1, colour, texture coordinates.
namespace QuadVertex {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kOne = 12;
inline constexpr uint32_t kColour = 16;
inline constexpr uint32_t kU = 20;
inline constexpr uint32_t kV = 24;
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kCount = 4;
}  // namespace QuadVertex

// The constant registers of vertex program 3.
namespace QuadRegister {
inline constexpr uint32_t kTransform = 96;
inline constexpr uint32_t kFacing = 121;
inline constexpr uint32_t kParticleRotation = 132;
inline constexpr uint32_t kParticlePosition = 136;
inline constexpr uint32_t kMatrixWords = 16;
}  // namespace QuadRegister

inline constexpr uint32_t kQuadProgram = 3;          // the special program of the quads
inline constexpr uint32_t kQuadEulerOrder = 2;
inline constexpr uint32_t kQuadStrip = 6;
inline constexpr uint32_t kQuadPrimitiveEnd = 0;
inline constexpr uint32_t kQuadAlphaOp = 5;
inline constexpr uint32_t kQuadAlphaOpDefault = 4;
inline constexpr uint32_t kQuadColourOpStage1 = 1;

// The raw block of one particle: 59 words in a block reserved for 0x40.
namespace QuadBlock {
inline constexpr uint32_t kReserved = 0x40;
inline constexpr uint32_t kConstantLoad = 0x41EA4;
inline constexpr uint32_t kUploadFour = 0x100B80;
inline constexpr uint32_t kUploadSixteen = 0x400B80;
inline constexpr uint32_t kBeginEnd = 0x417FC;
inline constexpr uint32_t kInlineVertices = 0x40701818;  // 28 words, non-incrementing
}  // namespace QuadBlock

// The rotation Z(a2) Y(a1) X(a0) for row vectors, translation row 0. The sines and cosines are
// stored as floats; each element is one x87 expression over them, rounded where it is stored.
void quad_rotation(GuestContext& c, uint32_t m, float a0, float a1, float a2) {
  auto sine = [&c](float a) -> double { return static_cast<float>(x87_step::fsin(c, a)); };
  auto cosine = [&c](float a) -> double { return static_cast<float>(x87_step::fcos(c, a)); };
  const double s0 = sine(a0), k0 = cosine(a0);
  const double s1 = sine(a1), k1 = cosine(a1);
  const double s2 = sine(a2), k2 = cosine(a2);
  auto mul = [&c](double x, double y) { return c.fprec_mul(x, y); };
  auto put = [m](uint32_t row, uint32_t col, double v) {
    stf32(m + Matrix4::element(row, col), static_cast<float>(v));
  };
  guest_fill32(m, 0, Matrix4::kSize / 4);
  put(0, 0, mul(k1, k2));
  put(0, 1, c.fprec_add(mul(mul(s0, s1), k2), mul(k0, s2)));
  put(0, 2, c.fprec_sub(mul(s0, s2), mul(mul(k0, s1), k2)));
  put(1, 0, mul(-k1, s2));
  put(1, 1, c.fprec_sub(mul(k0, k2), mul(mul(s0, s1), s2)));
  put(1, 2, c.fprec_add(mul(mul(k0, s1), s2), mul(s0, k2)));
  put(2, 0, s1);
  put(2, 1, mul(-s0, k1));
  put(2, 2, mul(k0, k1));
  st32(m + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
}

// The rotation about z by a, the short path of particles turned only in the plane.
void quad_z_rotation(GuestContext& c, uint32_t m, float a) {
  float s = static_cast<float>(x87_step::fsin(c, a)), k = static_cast<float>(x87_step::fcos(c, a));
  guest_fill32(m, 0, Matrix4::kSize / 4);
  stf32(m + Matrix4::element(0, 0), k);
  stf32(m + Matrix4::element(0, 1), s);
  stf32(m + Matrix4::element(1, 0), -s);
  stf32(m + Matrix4::element(1, 1), k);
  st32(m + Matrix4::element(2, 2), ld32(guest_data::FloatOne));
  st32(m + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
}

void quad_identity(uint32_t m) {
  guest_fill32(m, 0, Matrix4::kSize / 4);
  for (uint32_t i = 0; i < 4; ++i) st32(m + Matrix4::element(i, i), ld32(guest_data::FloatOne));
}

// Constant registers from `first` on, `words` words (the library's block loader).
void quad_constants(GuestContext& c, uint32_t ret, uint32_t first, uint32_t data, uint32_t words) {
  c.g_ecx = first;
  c.g_edx = data;
  c.icall_std(ret, guest_addr::Gfx_SetVertexShaderConstants, words);
}

// The texture record of index i bound through its object's slot 3; without a record stage 0
// gets no texture.
void quad_texture(GuestContext& c, uint32_t ret_bind, uint32_t ret_none, uint32_t root, uint32_t i) {
  uint32_t chunks = ld32(ld32(root + QuadTextures::kChunkHolder) + QuadTextures::kChunkArray);
  uint32_t chunk = ld32(chunks + 4 * (i >> QuadTextures::kChunkShift));
  if (chunk == 0) {
    shadow_set_texture(c, ret_none, 0, 0);
    return;
  }
  uint32_t record = chunk + (i & QuadTextures::kChunkMask) * QuadTextures::kRecordSize;
  c.vcall(ret_bind, record + QuadTextures::kObject, QuadTextures::kSlotBind);
}

void draw_billboards(GuestContext& c, GuestSite site, uint32_t self, uint32_t root) {
  uint32_t particles = ld32(self + QuadNode::kParticles);
  if (particles == 0) return;
  c.icall_this(site(1), guest_addr::PackageRef_Get156, self + QuadNode::kDefinition);
  uint32_t entry = c.g_eax;
  if (entry == 0) return;
  uint32_t definition = ld32(entry + QuadNode::kEntryObject);
  if (definition == 0) return;
  bool raw_blocks = ld32(definition + QuadNode::kDrawMode) == QuadNode::kRawBlocks;
  uint32_t one = ld32(guest_data::FloatOne);
  const uint32_t uv_draw[4][2] = {{0, 0}, {0, one}, {one, 0}, {one, one}};
  const uint32_t uv_block[4][2] = {{0, one}, {0, 0}, {one, one}, {one, 0}};
  const uint32_t(*uv)[2] = raw_blocks ? uv_block : uv_draw;

  GuestLocal quad(c, QuadVertex::kSize * QuadVertex::kCount, 4);
  GuestLocal facing(c, Matrix4::kSize, 16);
  GuestLocal rotation(c, Matrix4::kSize, 16);
  GuestLocal transposed(c, Matrix4::kSize, 16);
  GuestLocal angles(c, 12, 4);
  GuestLocal position(c, Vec4::kSize, 16);

  // The facing rotation: the camera's rotation taken apart into angles, scaled by the factor.
  c.icall_this(site(2), guest_addr::Matrix4_InverseRigid, ld32(self + QuadNode::kFacingMatrix), facing.addr());
  guest_copy(facing.addr() + Matrix4::kTranslation, self + QuadNode::kPosition, 12);
  st32(facing.addr() + Matrix4::kTranslation + Vec4::kW, one);
  c.icall_this(site(3), guest_addr::RotationToEuler, facing.addr(), angles.addr(), kQuadEulerOrder);
  double factor = x87_step::fild_unsigned(c, ld32(self + QuadNode::kFacingFactor));
  float a[3];
  // Each angle times N in one x87 step (N may hold more bits than a float), stored back as a float.
  for (uint32_t k = 0; k < 3; ++k)
    a[k] = static_cast<float>(c.fprec_mul(ldf32(angles.addr() + 4 * k), factor));
  quad_rotation(c, rotation.addr(), a[0], a[1], a[2]);

  c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, transposed.addr(), guest_data::ViewMatrix,
              guest_data::ProjectionMatrix);
  quad_constants(c, site(5), QuadRegister::kTransform, transposed.addr(), QuadRegister::kMatrixWords);
  c.icall_std(site(6), guest_addr::Xgx_MatrixTranspose, transposed.addr(), rotation.addr());
  quad_constants(c, site(7), QuadRegister::kFacing, transposed.addr(), QuadRegister::kMatrixWords);

  uint32_t set = guest_data::VertexProgramSet;
  if (ld32(set + VertexProgramSet::kCurrentSpecial) != kQuadProgram) {
    uint32_t handle = ld32(set + VertexProgramSet::kSpecialPrograms + 4 * kQuadProgram);
    if (ld8(set + VertexProgramSet::kSpecialIsProgram + kQuadProgram) == 1)
      c.icall_std(site(8), guest_addr::Gfx_LoadVertexShader, handle, 0u);
    else
      c.icall_std(site(9), guest_addr::Gfx_SetVertexShader, handle);
    st32(set + VertexProgramSet::kCurrentSpecial, kQuadProgram);
  }
  st32(guest_data::LastHandedVertexProgram, 0xFFFFFFFFu);

  shadow_set_method(c, site(10), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 0);
  shadow_set_texture(c, site(11), 1, 0);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, kQuadColourOpStage1);
  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, kQuadAlphaOp);
  c.icall_this(site(12), guest_addr::VertexProgramSet_SetFog, set,
               static_cast<uint32_t>(ld8(self + QuadNode::kFogEnable)), ld32(self + QuadNode::kFogColour),
               ld32(self + QuadNode::kFogStart), ld32(self + QuadNode::kFogEnd), ld32(self + QuadNode::kFogNear),
               ld32(self + QuadNode::kFogFar));

  if (raw_blocks) quad_texture(c, site(13), site(14), root, ld32(particles + QuadParticle::kTexture));
  int32_t count = lds32(self + QuadNode::kParticleCount);
  bool turned = (ld16(self + QuadNode::kFlags) & QuadNode::kTurned) != 0;
  bool local = ld8(self + QuadNode::kLocalMode) == 1;
  float half = ldf32(guest_data::FloatHalf);
  const float zero = 0.0f;
  uint32_t current = 0xFFFFFFFFu;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p = particles + QuadParticle::kSize * static_cast<uint32_t>(i);
    float h0 = static_cast<float>(c.fprec_mul(half, ldf32(p + QuadParticle::kWidth)));
    float h1 = static_cast<float>(c.fprec_mul(half, ldf32(p + QuadParticle::kHeight)));
    if (ldf32(p + QuadParticle::kLive) == zero) continue;
    if (raw_blocks ? (h0 == zero && h1 == zero) : (h0 == zero || h1 == zero)) continue;
    if (!raw_blocks) {
      uint32_t index = ld32(p + QuadParticle::kTexture);
      if (index != current) {
        current = index;
        quad_texture(c, site(15), site(16), root, index);
      }
    }
    // The particle's own rotation, transposed for the program.
    float b0 = ldf32(p + QuadParticle::kAngles), b1 = ldf32(p + QuadParticle::kAngles + Vec4::kY),
          b2 = ldf32(p + QuadParticle::kAngles + Vec4::kZ);
    if (!turned)
      quad_identity(rotation.addr());
    else if (b0 == zero && b1 == zero)
      quad_z_rotation(c, rotation.addr(), b2);
    else
      quad_rotation(c, rotation.addr(), b0, b1, b2);
    c.icall_std(site(17), guest_addr::Xgx_MatrixTranspose, transposed.addr(), rotation.addr());
    // Its position, through the node's matrix and offset when the particles are local.
    if (local) {
      c.icall_std(site(18), guest_addr::Xgx_VectorTransform, position.addr(), p + QuadParticle::kPosition,
                  self + QuadNode::kMatrix);
      for (uint32_t k = 0; k < 4; ++k)
        stf32(position.addr() + 4 * k, ldf32(position.addr() + 4 * k) + ldf32(self + QuadNode::kOffset + 4 * k));
    } else {
      guest_copy(position.addr(), p + QuadParticle::kPosition, Vec4::kSize);
    }
    uint32_t colour = static_cast<uint32_t>(ld8(p + QuadParticle::kAlpha)) << 24 |
                      static_cast<uint32_t>(ld8(p + QuadParticle::kRed)) << 16 |
                      static_cast<uint32_t>(ld8(p + QuadParticle::kGreen)) << 8 | ld8(p + QuadParticle::kBlue);
    const float corner[4][2] = {{-h0, -h1}, {-h0, h1}, {h0, -h1}, {h0, h1}};
    for (uint32_t k = 0; k < QuadVertex::kCount; ++k) {
      uint32_t v = quad.addr() + QuadVertex::kSize * k;
      stf32(v + QuadVertex::kX, corner[k][0]);
      stf32(v + QuadVertex::kY, corner[k][1]);
      stf32(v + QuadVertex::kZ, 0.0f);
      st32(v + QuadVertex::kOne, 1);
      st32(v + QuadVertex::kColour, colour);
      st32(v + QuadVertex::kU, uv[k][0]);
      st32(v + QuadVertex::kV, uv[k][1]);
    }
    if (!raw_blocks) {
      c.g_ecx = QuadRegister::kParticlePosition;
      c.g_edx = position.addr();
      c.icall(site(19), guest_addr::Gfx_SetVertexShaderConstant4);
      quad_constants(c, site(20), QuadRegister::kParticleRotation, transposed.addr(), QuadRegister::kMatrixWords);
      c.icall_std(site(21), guest_addr::Gfx_DrawVerticesUP, kQuadStrip, QuadVertex::kCount, quad.addr(),
                  QuadVertex::kSize);
      continue;
    }
    c.icall_std(site(22), guest_addr::Gfx_BeginPush, QuadBlock::kReserved);
    uint32_t w = c.g_eax;
    if (w == 0) continue;  // no pushbuffer to write into
    auto word = [&w](uint32_t v) {
      st32(w, v);
      w += 4;
    };
    auto words = [&w](uint32_t from, uint32_t bytes) {
      guest_copy(w, from, bytes);
      w += bytes;
    };
    word(QuadBlock::kConstantLoad);
    word(QuadRegister::kParticlePosition);
    word(QuadBlock::kUploadFour);
    words(position.addr(), Vec4::kSize);
    word(QuadBlock::kConstantLoad);
    word(QuadRegister::kParticleRotation);
    word(QuadBlock::kUploadSixteen);
    words(transposed.addr(), Matrix4::kSize);
    word(QuadBlock::kBeginEnd);
    word(kQuadStrip);
    word(QuadBlock::kInlineVertices);
    words(quad.addr(), QuadVertex::kSize * QuadVertex::kCount);
    word(QuadBlock::kBeginEnd);
    word(kQuadPrimitiveEnd);
    c.icall_std(site(23), guest_addr::Gfx_EndPush, w);
  }

  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, kQuadAlphaOpDefault);
  shadow_set_method(c, site(24), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 1);
  shadow_set_deferred(GfxRenderState::kFogEnable, GfxDirty::kFog, 0);
}

}  // namespace

// The first stack argument is not read; the second is the root of the node's loaded package.
GUEST_FUNCTION(0x217A80, ParticleNode_DrawBillboards) {
  draw_billboards(c, site, c.g_ecx, c.arg(1));
  c.ret(8);
}
