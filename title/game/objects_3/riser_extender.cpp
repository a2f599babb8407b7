// The riser's message store and offset placement, the extender's parameter load, and the
// placement of an object along the local Y axis of its rotation.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

// thiscall (message, parameter), pops 8: keeps the message for the next update.
GUEST_FUNCTION(0x56B10, TimedRiserObject_Receive) {
  // The second argument is popped but not read. There is one slot, so a message that arrives
  // before the last was used replaces it.
  uint32_t message = c.arg(0);
  st32(c.g_ecx + RiserPlacement::kPendingMessage, message);
  c.g_eax = message;
  c.ret(8);
}

// Writes start point plus offset into the scene object. The result does not depend on the current
// scene position, so repeating the call does not drift.
GUEST_FUNCTION(0x56B80, TimedRiserObject_PlaceAtOffset) {
  uint32_t self = c.g_ecx;
  GuestVec4 start{self + RiserPlacement::kStartPoint}, off{self + RiserPlacement::kOffset};
  float p[4];
  // All four sums are formed before the first write and are narrowed to float after the addition.
  // The fourth component is added too: 1.0 + 0.25 gives 1.25.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<float>(c.fprec_add(start.get(i), off.get(i)));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4 pos{scene + RiserPlacement::kScenePosition};
  for (int i = 0; i < 4; ++i) pos.set(i, p[i]);
  // The position has changed, so a transform built from the old one must no longer count as valid.
  st8(scene + PlacedScene::kTransformValid, 0);
  c.ret(0);
}

// Each node word replaces its field only when the raw word is non-zero.
GUEST_FUNCTION(0x574B0, ExtenderObject_LoadParameters) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Without a resource node the fields keep the values they already have.
  if (node != 0) {
    const uint32_t fields[6][2] = {{PlacedParamWords::kWord52, ExtenderParams::kFullExtension},
                                   {PlacedParamWords::kWord56, ExtenderParams::kExtendStep},
                                   {PlacedParamWords::kWord60, ExtenderParams::kRetractStep},
                                   {PlacedParamWords::kWord64, ExtenderParams::kHoldTime},
                                   {PlacedParamWords::kWord68, ExtenderParams::kPauseTime},
                                   {ExtenderParams::kNodeWord72, ExtenderParams::kSixth}};
    // The pairs do not run in field order: node word 52 goes to offset 1028, 56 to 1020 and 60 to
    // 1024. Words are copied as raw bits, so -0.0 (0x80000000) is stored while +0.0 keeps the old
    // value.
    for (const auto& f : fields) {
      uint32_t w = ld32(node + f[0]);
      if (w != 0) st32(self + f[1], w);
    }
  }
  c.ret(0);
}

// thiscall (f32 distance), pops 4: the snapshot position moved back along the rotation's local
// Y axis (forward when bit 0 of the state word is set).
GUEST_FUNCTION(0x57520, PlaceAlongLocalY) {
  uint32_t self = c.g_ecx;
  float distance = ldf32(c.arg_addr(0));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec3 ang{scene + RiserPlacement::kSceneAngles};
  double sn[3], cs[3];
  // Each angle is pushed twice because the sine replaces it on the x87 stack; each result is
  // popped, leaving the stack level.
  for (uint32_t i = 0; i < 3; ++i) {
    c.fpush(ang.get(i));
    x87_op_fsin(c);
    sn[i] = c.fpop();
    c.fpush(ang.get(i));
    x87_op_fcos(c);
    cs[i] = c.fpop();
  }
  double sa = sn[0], ca = cs[0], sb = sn[1], cb = cs[1], sc = sn[2], cc = cs[2];
  {
    // The transform routine takes guest addresses, so matrix and vectors need guest memory. The
    // inner scope ends these temporaries before c.ret(4).
    GuestLocal m(c, RiserPlacement::kMatrixSize), v(c, 16), out(c, 16);
    GuestMat4 mat{m.addr()};
    // Clears the 16 words first, since only the 3 by 3 rotation and the corner element are set
    // below.
    guest_fill32(m.addr(), 0, 16);
    mat.set(0, 0, static_cast<float>(c.fprec_mul(cb, cc)));
    mat.set(0, 1, static_cast<float>(c.fprec_add(c.fprec_mul(c.fprec_mul(sa, sb), cc), c.fprec_mul(ca, sc))));
    mat.set(0, 2, static_cast<float>(c.fprec_sub(c.fprec_mul(sa, sc), c.fprec_mul(c.fprec_mul(ca, sb), cc))));
    // Row 1 is the rotated Y axis. The input vector has only a Y part, so this row alone decides
    // the displacement.
    mat.set(1, 0, static_cast<float>(-c.fprec_mul(cb, sc)));
    mat.set(1, 1, static_cast<float>(c.fprec_sub(c.fprec_mul(ca, cc), c.fprec_mul(c.fprec_mul(sa, sb), sc))));
    mat.set(1, 2, static_cast<float>(c.fprec_add(c.fprec_mul(sa, cc), c.fprec_mul(c.fprec_mul(ca, sb), sc))));
    mat.set(2, 0, static_cast<float>(sb));
    mat.set(2, 1, static_cast<float>(-c.fprec_mul(sa, cb)));
    mat.set(2, 2, static_cast<float>(c.fprec_mul(ca, cb)));
    mat.set(3, 3, 1.0f);
    float d = (ld32(self + GameObject::kBehaviourState) & 1) != 0 ? -distance : distance;
    GuestVec4{v.addr()}.store({{0.0f, d, 0.0f, 0.0f}});
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
    GuestVec4 snap{self + RiserPlacement::kSnapshot}, o{out.addr()}, pos{scene + RiserPlacement::kScenePosition};
    // Starts from the snapshot rather than the current position, so repeated calls do not add up.
    // With a quarter turn about Z and distance 2, the transformed vector is (-2, 0, 0) and x goes
    // from 1 to 3.
    for (int i = 0; i < 3; ++i) pos.set(i, static_cast<float>(c.fprec_sub(snap.get(i), o.get(i))));
    // The fourth component is copied bit for bit from the snapshot, outside the subtraction.
    st32(pos.at(3), ld32(snap.at(3)));
    st8(scene + PlacedScene::kTransformValid, 0);
  }
  c.ret(4);
}
