// One model per live particle of a particle node: the particle's colour made the renderer's
// current colour, a world matrix built from its scale, angles and position (through the node's
// matrix, or through the node's own angles and offset in local mode), and the model drawn with the
// particle's model instance.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/core/typed_id.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// EffectParticle (156 bytes), the fields a model particle uses.
namespace ModelParticle {
inline constexpr uint32_t kLive = 0;
inline constexpr uint32_t kPosition = 16;
inline constexpr uint32_t kSecondAngles = 32;
inline constexpr uint32_t kScale = 48;
inline constexpr uint32_t kAngles = 64;
inline constexpr uint32_t kColour = 80;
inline constexpr uint32_t kModelId = 152;
inline constexpr uint32_t kSize = 156;
}  // namespace ModelParticle

// ParticleNode, the fields its model drawing reads.
namespace ModelParticleNode {
inline constexpr uint32_t kDefinition = 16;    // PackageRef into the +156 table
inline constexpr uint32_t kInstances = 96;     // {data, count} pairs
inline constexpr uint32_t kOffset = 236;       // Vec4, local mode
inline constexpr uint32_t kAngles = 252;       // three floats, local mode
inline constexpr uint32_t kParticles = 428;
inline constexpr uint32_t kParticleCount = 432;
inline constexpr uint32_t kLocalMode = 473;    // byte, 1 = local
inline constexpr uint32_t kMatrix = 488;       // Matrix4, node-matrix mode
inline constexpr uint32_t kPairSize = 8;
inline constexpr uint32_t kDefinitionByte = 70;  // in the definition object: bit 0 the second angles
inline constexpr uint32_t kEntryObject = 12;
inline constexpr uint32_t kModelTable = 100;   // IdTable in the package root
inline constexpr uint32_t kModelEntrySize = 20;
inline constexpr uint32_t kInstanceFlags = 12;  // in a model instance record
inline constexpr uint32_t kInstanceDrawn = 0x80;
inline constexpr uint32_t kModelSlotDraw = 3;
inline constexpr uint32_t kRendererSlotDraw = 8;
}  // namespace ModelParticleNode

// RenderParams (48 bytes).
namespace ParticleRenderParams {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kFlags = 24;     // u16; 0x6 multiplies the colour
inline constexpr uint32_t kLimit = 28;     // u16
inline constexpr uint32_t kSize = 48;
inline constexpr uint16_t kMultiply = 0x6;
inline constexpr uint16_t kNoLimit = 0x7FFF;
}  // namespace ParticleRenderParams

enum Axis { kAxisX, kAxisY, kAxisZ };

// The rotation by u about one axis as a Matrix4 (row vectors).
void put_axis_rotation(GuestContext& c, uint32_t m, Axis axis, float u) {
  float s = static_cast<float>(x87_step::fsin(c, u));
  float k = static_cast<float>(x87_step::fcos(c, u));
  guest_fill32(m, 0, Matrix4::kSize / 4);
  uint32_t one = ld32(guest_data::FloatOne);
  uint32_t a = axis == kAxisX ? 1 : 0;             // the two rows and columns that turn
  uint32_t b = axis == kAxisZ ? 1 : 2;
  uint32_t fixed = axis == kAxisX ? 0 : axis == kAxisY ? 1 : 2;
  st32(m + Matrix4::element(fixed, fixed), one);
  st32(m + Matrix4::element(3, 3), one);
  stf32(m + Matrix4::element(a, a), k);
  stf32(m + Matrix4::element(b, b), k);
  // X and Z: (a, b) = sin; Y: (a, b) = -sin.
  float sign = axis == kAxisY ? -s : s;
  stf32(m + Matrix4::element(a, b), sign);
  stf32(m + Matrix4::element(b, a), -sign);
}

// out = first x second x third of the three axis rotations.
void put_rotation(GuestContext& c, uint32_t ret, uint32_t out, Axis first, float u_first, Axis second, float u_second,
                  Axis third, float u_third) {
  GuestLocal m1(c, Matrix4::kSize, 16);
  GuestLocal m2(c, Matrix4::kSize, 16);
  GuestLocal m3(c, Matrix4::kSize, 16);
  put_axis_rotation(c, m1.addr(), first, u_first);
  put_axis_rotation(c, m2.addr(), second, u_second);
  put_axis_rotation(c, m3.addr(), third, u_third);
  c.icall_std(ret, guest_addr::Xgx_MatrixMultiply, out, m1.addr(), m2.addr());
  c.icall_std(ret, guest_addr::Xgx_MatrixMultiply, out, out, m3.addr());
}

// G(u0, u1, u2) = Z(u2) Y(u1) X(u0); F(u0, u1, u2) = Y(u1) X(u0) Z(u2).
void put_g(GuestContext& c, uint32_t ret, uint32_t out, float u0, float u1, float u2) {
  put_rotation(c, ret, out, kAxisZ, u2, kAxisY, u1, kAxisX, u0);
}
void put_f(GuestContext& c, uint32_t ret, uint32_t out, float u0, float u1, float u2) {
  put_rotation(c, ret, out, kAxisY, u1, kAxisX, u0, kAxisZ, u2);
}

void put_translation_row(uint32_t m, uint32_t v) {
  guest_copy(m + Matrix4::kTranslation, v, 12);
  st32(m + Matrix4::kTranslation + Vec4::kW, ld32(guest_data::FloatOne));
}

void draw_models(GuestContext& c, GuestSite site, uint32_t self, uint32_t root) {
  uint32_t particles = ld32(self + ModelParticleNode::kParticles);
  uint32_t table = root + ModelParticleNode::kModelTable;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, ld32(particles + ModelParticle::kModelId), table,
                ModelParticleNode::kModelEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t first = id_table_entry_base(table);
  if (index < 0 || first == 0) return;
  uint32_t model = ld32(first + ModelParticleNode::kModelEntrySize * static_cast<uint32_t>(index) +
                        ModelParticleNode::kEntryObject);
  if (model == 0) return;
  int32_t n = lds32(self + ModelParticleNode::kParticleCount) - 1;
  if (n <= 0) return;
  GuestLocal defaults(c, ParticleRenderParams::kSize, 4);
  GuestLocal node_matrix(c, Matrix4::kSize, 16);
  GuestLocal params(c, ParticleRenderParams::kSize, 4);
  GuestLocal scale(c, Matrix4::kSize, 16);
  GuestLocal rotation(c, Matrix4::kSize, 16);
  GuestLocal world(c, Matrix4::kSize, 16);
  GuestLocal node_rotation(c, Matrix4::kSize, 16);
  guest_copy(defaults.addr(), guest_data::CurrentRenderParams, ParticleRenderParams::kSize);
  guest_copy(node_matrix.addr(), self + ModelParticleNode::kMatrix, Matrix4::kSize);
  guest_fill32(params.addr(), 0, ParticleRenderParams::kSize / 4);
  guest_fill32(params.addr() + ParticleRenderParams::kColour, ld32(guest_data::FloatOne), 4);
  st16(params.addr() + ParticleRenderParams::kLimit, ParticleRenderParams::kNoLimit);
  c.icall_this(site(2), guest_addr::PackageRef_Get156, self + ModelParticleNode::kDefinition);
  uint32_t entry = c.g_eax;
  uint32_t definition = entry == 0 ? 0 : ld32(entry + ModelParticleNode::kEntryObject);
  // Without a definition the first angle set is used.
  bool second_angles = definition != 0 && (ld8(definition + ModelParticleNode::kDefinitionByte) & 1) != 0;
  bool local = ld8(self + ModelParticleNode::kLocalMode) == 1;
  float rgb = ldf32(guest_data::Float_335970);
  float alpha = ldf32(guest_data::Float_338D10);
  uint32_t instances = ld32(self + ModelParticleNode::kInstances);
  uint32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t p = particles + ModelParticle::kSize * static_cast<uint32_t>(i);
    if (ldf32(p + ModelParticle::kLive) == ldf32(guest_data::FloatZero)) continue;
    for (uint32_t j = 0; j < 3; ++j)
      stf32(params.addr() + ParticleRenderParams::kColour + 4 * j, ldf32(p + ModelParticle::kColour + 4 * j) * rgb);
    stf32(params.addr() + ParticleRenderParams::kColour + Vec4::kW, ldf32(p + ModelParticle::kColour + Vec4::kW) * alpha);
    st16(params.addr() + ParticleRenderParams::kFlags,
         ld16(params.addr() + ParticleRenderParams::kFlags) | ParticleRenderParams::kMultiply);
    c.icall_cdecl(site(3), guest_addr::RenderParams_ApplyGlobal, params.addr());
    float a0 = ldf32(p + ModelParticle::kAngles), a1 = ldf32(p + ModelParticle::kAngles + Vec4::kY),
          a2 = ldf32(p + ModelParticle::kAngles + Vec4::kZ);
    float b0 = ldf32(p + ModelParticle::kSecondAngles), b1 = ldf32(p + ModelParticle::kSecondAngles + Vec4::kY),
          b2 = ldf32(p + ModelParticle::kSecondAngles + Vec4::kZ);
    if (second_angles)
      put_f(c, site(4), rotation.addr(), b0, b1, b2);
    else if (local)
      put_g(c, site(4), rotation.addr(), a0, a1, a2);
    else
      put_f(c, site(4), rotation.addr(), -a0, -a1, -a2);
    guest_fill32(scale.addr(), 0, Matrix4::kSize / 4);
    for (uint32_t j = 0; j < 3; ++j) st32(scale.addr() + Matrix4::element(j, j), ld32(p + ModelParticle::kScale + 4 * j));
    st32(scale.addr() + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
    c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply, world.addr(), scale.addr(), rotation.addr());
    if (local) {
      put_translation_row(world.addr(), p + ModelParticle::kPosition);
      put_g(c, site(6), node_rotation.addr(), ldf32(self + ModelParticleNode::kAngles),
            ldf32(self + ModelParticleNode::kAngles + Vec4::kY), ldf32(self + ModelParticleNode::kAngles + Vec4::kZ));
      put_translation_row(node_rotation.addr(), self + ModelParticleNode::kOffset);
      c.icall_std(site(7), guest_addr::Xgx_MatrixMultiply, world.addr(), world.addr(), node_rotation.addr());
    } else {
      c.icall_std(site(7), guest_addr::Xgx_MatrixMultiply, world.addr(), world.addr(), node_matrix.addr());
      put_translation_row(world.addr(), p + ModelParticle::kPosition);
    }
    st32(guest_data::CurrentPackageRoot, root);
    c.icall_std(site(8), guest_addr::Xgx_MatrixMultiply, guest_data::WorldMatrix, world.addr(),
                guest_data::DrawBaseMatrix);
    st8(guest_data::DrawMatrixDirty, 1);
    c.vcall(site(9), ld32(guest_data::RendererObject), ModelParticleNode::kRendererSlotDraw);
    uint32_t instance = ld32(instances + ModelParticleNode::kPairSize * k);
    st32(instance + ModelParticleNode::kInstanceFlags,
         ld32(instance + ModelParticleNode::kInstanceFlags) | ModelParticleNode::kInstanceDrawn);
    c.vcall(site(10), model, ModelParticleNode::kModelSlotDraw, instance, 0u);
    ++k;
  }
  c.icall_cdecl(site(11), guest_addr::RenderParams_ApplyGlobal, defaults.addr());
}

}  // namespace

// The first stack argument is not read; the second is the root of the node's loaded package.
GUEST_FUNCTION(0x218BC0, ParticleNode_DrawModels) {
  draw_models(c, site, c.g_ecx, c.arg(1));
  c.ret(8);
}
