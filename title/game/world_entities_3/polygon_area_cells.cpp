// The polygon area's jitter start, its choice of the cells around the view direction (with how
// much of the leaders' box each of them keeps inside the outline), the respawn request and the
// particle size setter.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kCellsDefaultAmplitudeBits = 0x3D23D70Au;  // 0.04
constexpr uint32_t kCellsCentre = 8;
constexpr uint32_t kCellsLast = 7;
constexpr uint32_t kCellsSlotLookAt = 34;

double cells_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// (amplitude): the jitter starts from a x r on both parameters; the first update follows.
GUEST_FUNCTION(0x171530, PolygonAreaNode_SetJitterAmplitude) {
  uint32_t self = c.g_ecx;
  float a = c.arg_f32(0);
  stf32(self + PolygonAreaNode::kJitterAmplitude, a);
  if (a == ldf32(guest_data::FloatZero)) st32(self + PolygonAreaNode::kJitterAmplitude, kCellsDefaultAmplitudeBits);
  double r1 = entity_calls::draw_float(c, site(1));
  float ja = static_cast<float>(c.fprec_mul(static_cast<double>(a), r1));
  stf32(self + PolygonAreaNode::kJitterTargetA, ja);
  stf32(self + PolygonAreaNode::kJitterA, ja);
  double r2 = entity_calls::draw_float(c, site(2));
  st32(self + PolygonAreaNode::kJitterDeadline, 0);
  float jb = static_cast<float>(c.fprec_mul(static_cast<double>(a), r2));
  stf32(self + PolygonAreaNode::kJitterTargetB, jb);
  stf32(self + PolygonAreaNode::kJitterB, jb);
  c.icall_this(site(3), guest_addr::PolygonAreaNode_UpdateJitter, self);
  c.ret(4);
}

// (classify): the centre cell and the three outer cells in and beside the sector of the camera's
// view direction; with classify, each one's display mode is the number of corners of the leaders'
// box, moved into the cell, that lie inside the outline.
GUEST_FUNCTION(0x1715B0, PolygonAreaNode_ChooseCells) {
  uint32_t self = c.g_ecx;
  bool classify = (c.arg(0) & 0xFFu) != 0;
  uint32_t cam = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent);
  // The view direction d = q - pos and its scaled x and z stay on the x87 stack for the angle.
  double dx, dz;
  {
    GuestLocal buf(c, Vec4::kSize, 4);
    c.vcall(site(1), cam, kCellsSlotLookAt, buf.addr());
    uint32_t q = c.g_eax;
    uint32_t pos = cam + Camera::kEye;
    dx = c.fprec(cells_f(q + Vec4::kX) - cells_f(pos + Vec4::kX));
    double dy = c.fprec(cells_f(q + Vec4::kY) - cells_f(pos + Vec4::kY));
    dz = c.fprec(cells_f(q + Vec4::kZ) - cells_f(pos + Vec4::kZ));
    double sq = c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dy, dy)), c.fprec_mul(dz, dz));
    if (!(sq < cells_f(guest_data::FloatZero))) {
      double len = x87_step::fsqrt(c, sq);
      if (len > cells_f(guest_data::NormaliseMinLength_2F03A0)) {
        double k = c.fprec_div(cells_f(guest_data::FloatOne), len);
        dx = c.fprec_mul(dx, k);
        dz = c.fprec_mul(dz, k);
      }
    }
  }
  double h = c.fprec_add(x87_step::fpatan(c, dx, dz), cells_f(guest_data::FloatTwelfthPi));
  double a = entity_calls::wrap_angle(c, site(2), static_cast<float>(h));
  if (a < cells_f(guest_data::FloatZero)) a = c.fprec_add(a, cells_f(guest_data::FloatTwoPi));
  c.fpush(c.fprec_mul(a, cells_f(guest_data::Float_3170A8)));
  c.icall(site(3), guest_addr::Crt_ftol);
  uint32_t s = c.g_eax;
  uint32_t cells = self + PolygonAreaNode::kCells;
  uint32_t stride = PolygonAreaNode::kCellEntrySize;
  st32(cells + PolygonAreaNode::kCellIndex, kCellsCentre);
  st32(cells + stride + PolygonAreaNode::kCellIndex, s == 0 ? kCellsLast : s - 1);
  st32(cells + 2 * stride + PolygonAreaNode::kCellIndex, s);
  st32(cells + 3 * stride + PolygonAreaNode::kCellIndex, s == kCellsLast ? 0 : s + 1);
  if (classify) {
    GuestLocal corner(c, Vec4::kSize, 4);
    for (uint32_t e = 0; e < PolygonAreaNode::kChosenCells; ++e) {
      uint32_t cell = self + PolygonAreaNode::kCellOffsets + ld32(cells + e * stride) * Vec4::kSize;
      double cx = cells_f(cell + Vec4::kX), cz = cells_f(cell + Vec4::kZ);
      uint32_t inside = 0;
      for (uint32_t xk : {PolygonAreaNode::kMinX, PolygonAreaNode::kMaxX}) {
        for (uint32_t zk : {PolygonAreaNode::kMinZ, PolygonAreaNode::kMaxZ}) {
          stf32(corner + Vec4::kX, static_cast<float>(c.fprec(cx + cells_f(self + xk))));
          st32(corner + Vec4::kY, ld32(self + PolygonAreaNode::kFloor));
          stf32(corner + Vec4::kZ, static_cast<float>(c.fprec(cz + cells_f(self + zk))));
          stf32(corner + Vec4::kW, 0.0f);
          c.icall_this(site(4), guest_addr::PolygonAreaNode_ContainsPoint, self, corner.addr());
          if (c.al() != 0) ++inside;
        }
      }
      st32(cells + e * stride + PolygonAreaNode::kCellMode, inside);
    }
  }
  c.ret(4);
}

// The node's own respawn slot with a zero vector and the identity matrix.
GUEST_FUNCTION(0x172290, PolygonAreaNode_RequestRespawn) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal frame(c, Vec4::kSize + Matrix4::kSize, 4);
    uint32_t vec = frame.addr(), mat = frame.addr() + Vec4::kSize;
    guest_fill32(vec, 0, 4);
    guest_fill32(mat, 0, 16);
    for (uint32_t i = 0; i < 4; ++i) GuestMat4{mat}.set(i, i, 1.0f);
    c.vcall(site(1), self, ScatterEmitter::kSlotRespawn, vec, mat);
  }
  c.ret(0);
}

// (vector): the particle's size vector = the four words.
GUEST_FUNCTION(0x172270, ScatterParticle_SetSize) {
  uint32_t self = c.g_ecx;
  GuestVec4{self + ScatterParticle::kSizeVector}.copy_from(GuestVec4{c.arg(0)});
  c.ret(4);
}
