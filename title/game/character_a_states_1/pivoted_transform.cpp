// The matrix that turns a model about a pivot point and then places it in the world: move the
// pivot to the origin, turn, move back with the second turn, then translate to the position.
#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kPtRotationMode = 4;

// An identity matrix whose translation row is (x, y, z, 1).
void pt_translation(uint32_t m, float x, float y, float z) {
  guest_fill32(m, 0u, Matrix4::kSize / 4);
  GuestMat4 g{m};
  for (uint32_t i = 0; i < 4; ++i) g.set(i, i, 1.0f);
  g.set(3, 0, x);
  g.set(3, 1, y);
  g.set(3, 2, z);
}

}  // namespace

// (pivot, rotA, rotB, position, out), the caller pops.
GUEST_FUNCTION(0xF2F70, BuildPivotedTransform) {
  uint32_t pivot = c.arg(0), rot_a = c.arg(1), rot_b = c.arg(2), position = c.arg(3);
  uint32_t out = c.arg(4);
  {  // the locals end before the return
    float px = ldf32(pivot + Vec4::kX), py = ldf32(pivot + Vec4::kY), pz = ldf32(pivot + Vec4::kZ);
    GuestLocal a(c, Matrix4::kSize, 4);
    GuestLocal r(c, Matrix4::kSize, 4);
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal b(c, Matrix4::kSize, 4);
    GuestLocal t(c, Matrix4::kSize, 4);
    GuestLocal product(c, Matrix4::kSize, 4);
    pt_translation(a.addr(), -px, -py, -pz);
    pt_translation(r.addr(), 0.0f, 0.0f, 0.0f);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, r.addr(), rot_a, kPtRotationMode);
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, product.addr(), a.addr(), r.addr());
    GuestMat4{m.addr()}.flat().copy_from(GuestMat4{product.addr()}.flat());
    pt_translation(b.addr(), px, py, pz);
    c.icall_this(site(3), guest_addr::BuildRotationMatrix, b.addr(), rot_b, kPtRotationMode);
    c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, product.addr(), m.addr(), b.addr());
    GuestMat4{m.addr()}.flat().copy_from(GuestMat4{product.addr()}.flat());
    pt_translation(t.addr(), ldf32(position + Vec4::kX), ldf32(position + Vec4::kY),
                   ldf32(position + Vec4::kZ));
    c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply, product.addr(), m.addr(), t.addr());
    GuestMat4{out}.flat().copy_from(GuestMat4{product.addr()}.flat());
  }
  c.ret(0);
}
