// The group leader's turn towards a point, its spawns (a launched child, aimed objects, members,
// a ring, a formation of three members), its resource-set requests, and the two routines other
// objects call on it.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/group_leader.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace {
namespace G = GroupLeaderObject;
namespace GSP = GroupLeaderSpawn;

// A host-side copy of a guest vector, so that a direction outlives the guest locals it was
// computed in.
struct Float4 {
  float v[4];
};

// cos and sin of an angle as the x87 gives them, stored as floats.
void group_leader_cos_sin(GuestContext& c, double angle, float* cs, float* sn) {
  // The angle stays a double up to this push. Rounding it to a float first would change the last
  // bit of some results.
  c.fpush(angle);
  x87_op_fcos(c);
  *cs = static_cast<float>(c.fpop());
  // The angle is pushed again because the cosine replaced it on the stack and the pop removed the
  // result.
  c.fpush(angle);
  x87_op_fsin(c);
  *sn = static_cast<float>(c.fpop());
}

// The rotation about the vertical axis, rows (cos, 0, -sin, 0), (0, 1, 0, 0), (sin, 0, cos, 0), (0, 0, 0, 1).
void group_leader_rot_y(uint32_t m, float cs, float sn) {
  // Clearing the whole matrix first leaves just the six elements below to write.
  guest_fill32(m, 0, Matrix4::kSize / 4);
  stf32(m + Matrix4::element(0, 0), cs);
  stf32(m + Matrix4::element(0, 2), -sn);
  stf32(m + Matrix4::element(1, 1), 1.0f);
  stf32(m + Matrix4::element(2, 0), sn);
  stf32(m + Matrix4::element(2, 2), cs);
  stf32(m + Matrix4::element(3, 3), 1.0f);
}

// (0, 0, -1, 0) turned by the angle through the platform's transform: (-sin, 0, -cos, 0).
Float4 group_leader_dir(GuestContext& c, uint32_t ret, double angle) {
  // At angle 0 this gives (0, 0, -1, 0), which is the facing for a yaw of 0. The caller passes its
  // own call site in ret, so the transform is entered with the caller's return address.
  float cs, sn;
  group_leader_cos_sin(c, angle, &cs, &sn);
  GuestLocal m(c, Matrix4::kSize, 16);
  GuestLocal in(c, Vec4::kSize);
  GuestLocal out(c, Vec4::kSize);
  group_leader_rot_y(m.addr(), cs, sn);
  guest_fill32(in.addr(), 0, 4);
  stf32(in + Vec4::kZ, -1.0f);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), m.addr());
  // The components are read out here because the guest locals end with this function.
  return {{ldf32(out + Vec4::kX), ldf32(out + Vec4::kY), ldf32(out + Vec4::kZ), ldf32(out + Vec4::kW)}};
}

// The leader's node is the list position and the object's node is what gets inserted. The object
// must not be 0, since the offset would turn it into a small non-zero address; the callers test
// for that first.
void group_leader_link(GuestContext& c, uint32_t ret, uint32_t self, uint32_t object) {
  c.icall_this(ret, guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink, object + GameObject::kGroupLink);
}

// Callers add offsets to the result at once, so the leader needs its scene object before any of
// them runs.
uint32_t group_leader_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

// Looks the set up by key, then asks it for its type descriptor through virtual slot 0 and accepts
// it only if the zone control class is in its chain. The null test must come before the virtual
// call. A caller gets 0 both for a missing set and for one of another class.
uint32_t group_leader_checked_set(GuestContext& c, uint32_t find_ret, uint32_t desc_ret) {
  c.icall_this(find_ret, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, GroupLeaderSetup::kResourceSetKey, 0u);
  uint32_t rs = c.g_eax;
  if (rs == 0) return 0;
  c.vcall(desc_ret, rs, 0);
  return class_chain_contains(c.g_eax, guest_data::ZoneControlSmallObject_TypeDescriptor) ? rs : 0;
}
}  // namespace

// The weight of the turn from the angle to the point and a turning animation by its side, or the
// standing animation when the point lies nearly ahead.
GUEST_FUNCTION(0xBD500, GroupLeaderObject_TurnTowardsTarget) {
  // ECX is kept in a local at entry, because the calls below are free to change the register.
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t scene = group_leader_scene(self);
  // Declared outside the block so that the facing outlives the guest locals.
  float f[4];
  {
    GuestLocal m(c, Matrix4::kSize, 16);
    GuestLocal in(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    float cs, sn;
    group_leader_cos_sin(c, ldf32(scene + SceneObjectApi::kYaw), &cs, &sn);
    group_leader_rot_y(m.addr(), cs, sn);
    guest_fill32(in.addr(), 0, 4);
    stf32(in + Vec4::kZ, -1.0f);
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), m.addr());
    for (uint32_t k = 0; k < 4; ++k) f[k] = ldf32(out + 4 * k);
  }
  // The difference and the horizontal direction stay on the x87 stack into the dot and the side.
  double d[4];
  for (uint32_t k = 0; k < 4; ++k) d[k] = c.fprec_sub(ldf32(p + 4 * k), ldf32(scene + SceneObjectApi::kPosition + 4 * k));
  double z = ldf32(guest_data::FloatZero);
  // The height difference is dropped, so a point above or below the leader's line of sight still
  // counts as ahead: with yaw 0, an offset of (0, 5, -10, 0) gives a dot of 1.
  double h[4] = {d[0], 0.0, d[2], d[3]};
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[2], d[2])), c.fprec_mul(d[3], d[3]));
  // A sum of squares cannot be negative, so this comparison turns away just a NaN before the
  // square root.
  if (s >= z) {
    double len = c.fprec_sqrt(s);
    // At or below the minimum length the direction stays the raw difference, which avoids dividing
    // by a length near zero.
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double inv = c.fprec_div(ldf32(guest_data::FloatOne), len);
      h[0] = c.fprec_mul(d[0], inv);
      h[1] = c.fprec_mul(z, inv);
      h[2] = c.fprec_mul(d[2], inv);
      h[3] = c.fprec_mul(d[3], inv);
    }
  }
  // The order w, z, x, y matters: each step rounds to the precision of the control word, so
  // another order can change the last bit.
  double dot = c.fprec_mul(f[3], h[3]);
  dot = c.fprec_add(dot, c.fprec_mul(f[2], h[2]));
  dot = c.fprec_add(dot, c.fprec_mul(f[0], h[0]));
  dot = c.fprec_add(dot, c.fprec_mul(f[1], h[1]));
  if (dot > static_cast<double>(ldf32(guest_data::Float_315094))) {
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, GSP::kAnimStand);
    stf32(self + G::kTurnWeight, 1.0f);
    return c.ret(4);
  }
  // The dot is rounded to a float only here. The routine returns the arc cosine on the x87 stack
  // and clamps its input, so a dot slightly beyond 1 or -1 still gives an angle. A point straight
  // behind gives pi.
  c.icall_cdecl(site(3), guest_addr::PiecewiseFloatCurve, static_cast<float>(dot));
  stf32(self + G::kTurnWeight, static_cast<float>(c.fprec_mul(ldf32(guest_data::Float_31749C), c.fpop())));
  // The sign tells the side. Facing (0, 0, -1), a point towards +x gives 0 - 1 * -1 = 1 and picks
  // A, while one towards -x gives -1 and picks B. Straight behind gives 0 and also picks B.
  double side = c.fprec_sub(c.fprec_mul(h[2], f[0]), c.fprec_mul(h[0], f[2]));
  c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, side > z ? GSP::kAnimTurnA : GSP::kAnimTurnB);
  c.ret(4);
}

// Stores the given vector times one scale factor, all four components included. SpawnChild passes
// a rotated unit vector, so there the stored length equals the factor.
GUEST_FUNCTION(0xBCDB0, SpawnedObject_SetScaledVector) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  double s = ldf32(guest_data::Float_2FE588);
  for (uint32_t k = 0; k < 4; ++k) stf32(self + GSP::kVector + 4 * k, static_cast<float>(c.fprec_mul(ldf32(v + 4 * k), s)));
  c.ret(4);
}

// A child launched from the model's point along the facing, pitched up by the title's angle.
GUEST_FUNCTION(0xBD130, GroupLeaderObject_SpawnChild) {
  uint32_t self = c.g_ecx;
  uint32_t scene = group_leader_scene(self);
  // The lambda lets a failed step leave early while the guest locals are still released before the
  // single c.ret below.
  [&] {
    GuestLocal record(c, GSP::kQueryRecordSize);
    GuestLocal a(c, Vec4::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, GSP::kChildPoint, record.addr(), 0u, 0u);
    // Without the attachment point there is no place to launch from, so no child is made.
    if (c.g_eax == 0) return;
    GuestVec4{a.addr()}.copy_from(GuestVec4{record.addr()});
    c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, GSP::kChildKey41, GSP::kChildKey42, a.addr(), 0u, 0u);
    uint32_t child = c.g_eax;
    if (child == 0) return;
    GuestLocal rx(c, Matrix4::kSize, 16);
    GuestLocal ry(c, Matrix4::kSize, 16);
    GuestLocal m(c, Matrix4::kSize, 16);
    GuestLocal in(c, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize);
    float ca, sa, cy, sy;
    group_leader_cos_sin(c, ldf64(guest_data::Double_317F40), &ca, &sa);
    group_leader_cos_sin(c, ldf32(scene + SceneObjectApi::kYaw), &cy, &sy);
    // This is the rotation about the x axis with rows (1, 0, 0, 0), (0, cos, sin, 0), (0, -sin,
    // cos, 0), (0, 0, 0, 1). It takes (0, 0, -1) to (0, sin, -cos), so a positive angle points
    // upwards.
    guest_fill32(rx.addr(), 0, Matrix4::kSize / 4);
    stf32(rx + Matrix4::element(0, 0), 1.0f);
    stf32(rx + Matrix4::element(1, 1), ca);
    stf32(rx + Matrix4::element(1, 2), sa);
    stf32(rx + Matrix4::element(2, 1), -sa);
    stf32(rx + Matrix4::element(2, 2), ca);
    stf32(rx + Matrix4::element(3, 3), 1.0f);
    group_leader_rot_y(ry.addr(), cy, sy);
    // Pitch is the first factor and yaw the second, so the vector is tilted before it is turned.
    // The result is (-cos pitch * sin yaw, sin pitch, -cos pitch * cos yaw); swapped factors would
    // tilt about a fixed axis whatever the facing.
    c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, m.addr(), rx.addr(), ry.addr());
    guest_fill32(in.addr(), 0, 4);
    stf32(in + Vec4::kZ, -1.0f);
    c.icall_std(site(4), guest_addr::Xgx_VectorTransform, v.addr(), in.addr(), m.addr());
    c.call_this(site(5), SpawnedObject_SetScaledVector, child, v.addr());
    group_leader_link(c, site(6), self, child);
  }();
  c.ret(0);
}

// One to three objects from the model's aimed point, fanned round the facing, each aimed at the
// point; they stay out of the group.
GUEST_FUNCTION(0xBD810, GroupLeaderObject_SpawnAimedObject) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  // The count is read as signed, so zero or a negative number makes no objects.
  int32_t n = lds32(c.arg_addr(1));
  uint32_t scene = group_leader_scene(self);
  {
    GuestLocal r(c, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal record(c, GSP::kQueryRecordSize);
    GuestVec4{r.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
    guest_fill32(v.addr(), 0, 4);
    stf32(v + Vec4::kZ, -1.0f);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, GSP::kAimedPoint, record.addr(), 0u, 0u);
    if (c.g_eax != 0) GuestVec4{v.addr()}.copy_from(GuestVec4{record.addr()});
    float yaw = ldf32(scene + SceneObjectApi::kYaw);
    double delta = ldf32(guest_data::Float_317F48);
    for (int32_t i = 0; i < n; ++i) {
      // For a count above 3 no branch below applies and each object keeps this direction, which
      // ignores the yaw.
      Float4 w{{0.0f, 0.0f, -1.0f, 0.0f}};
      // The fanned angle goes to the sine and cosine straight from the x87 stack.
      if (n == 1) {
        w = group_leader_dir(c, site(4), yaw);
      } else if (n == 2) {
        // Two objects straddle the facing and none goes straight ahead. With three, the middle one
        // takes the yaw itself.
        w = group_leader_dir(c, site(4), i == 0 ? c.fprec_sub(yaw, delta) : c.fprec_add(yaw, delta));
      } else if (n == 3) {
        w = group_leader_dir(c, site(4), i == 1 ? static_cast<double>(yaw) : i == 0 ? c.fprec_sub(yaw, delta) : c.fprec_add(yaw, delta));
      }
      c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, GSP::kChildKey41, GSP::kAimedKey42, v.addr(),
                   r.addr(), 0u);
      uint32_t made = c.g_eax;
      // A failed creation skips this object only; the fan angles depend on i, so the others keep
      // their directions.
      if (made == 0) continue;
      stf32(made + GSP::kAimedSpeed, 0.5f);
      stf32(made + GSP::kAimedTimer, 2.0f);
      // The clock is copied as a raw word. It gives the timer its starting time, so it belongs
      // with the duration set above.
      st32(made + GSP::kAimedTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      double half = ldf32(guest_data::FloatHalf);
      // The direction is a unit vector, so the stored vector has length 0.5.
      for (uint32_t k = 0; k < 4; ++k) stf32(made + GSP::kAimedDirection + 4 * k, static_cast<float>(c.fprec_mul(w.v[k], half)));
      // The point is passed by value as four raw words, which is 16 bytes of arguments.
      c.icall_this(site(3), guest_addr::GameObject_SetTargetPoint, made, ld32(p), ld32(p + Vec4::kY), ld32(p + Vec4::kZ),
                   ld32(p + Vec4::kW));
      // The owner is recorded by serial id and not by address, so the object holds no pointer to
      // the leader.
      st32(made + GSP::kAimedOwner, ld32(self + RegisteredObject::kSerialId));
      st32(made + GSP::kAimedHeight, ld32(scene + SceneObjectApi::kPosition + Vec4::kY));
    }
  }
  c.ret(8);
}

// Makes one member at the given position with a zero rotation and adds it to the group. The
// formation below calls it three times.
GUEST_FUNCTION(0xBDE40, GroupLeaderObject_SpawnMember) {
  uint32_t self = c.g_ecx;
  uint32_t q = c.arg(0);
  uint32_t made = 0;
  {
    GuestLocal rot(c, Vec4::kSize);
    GuestLocal record(c, 5 * 4);
    guest_fill32(rot.addr(), 0, 4);
    // The factory takes a guest address, so the constant record is copied into guest memory first.
    for (uint32_t k = 0; k < 5; ++k) st32(record + 4 * k, GSP::kMemberRecord[k]);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, GSP::kMemberKey41, GSP::kAnyKey42, q,
                 rot.addr(), record.addr());
    made = c.g_eax;
  }
  if (made != 0) group_leader_link(c, site(2), self, made);
  c.ret(4);
}

// A ring of 5 - phase objects round the leader, one unit up, all in the group.
GUEST_FUNCTION(0xBDED0, GroupLeaderObject_SpawnRing) {
  uint32_t self = c.g_ecx;
  int32_t phase = lds32(self + EventObjectBase::kKind);
  int32_t count = GSP::kRingMax - phase;
  // Returning here also keeps the division below from seeing a count of zero. Phase 0 gives five
  // objects, phase 4 one, and phase 5 or above none.
  if (count <= 0) return c.ret(0);
  uint32_t scene = group_leader_scene(self);
  // With five objects the step is a fifth of a full turn. The step and the running angle are both
  // kept as floats, so the rounding accumulates from one object to the next.
  float step = static_cast<float>(c.fprec_div(ldf32(guest_data::FloatTwoPi), static_cast<double>(count)));
  float theta = ldf32(scene + SceneObjectApi::kYaw);
  for (int32_t i = 0; i < count; ++i) {
    Float4 dir = group_leader_dir(c, site(3), theta);
    GuestLocal point(c, Vec4::kSize);
    for (uint32_t k = 0; k < 4; ++k) {
      // The offset is rounded to a float before it is added to the position, and the sum is
      // rounded again.
      float offset = static_cast<float>(c.fprec_mul(dir.v[k], ldf32(guest_data::FloatTen)));
      stf32(point + 4 * k, static_cast<float>(c.fprec_add(ldf32(scene + SceneObjectApi::kPosition + 4 * k), offset)));
    }
    stf32(point + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(point + Vec4::kY), ldf32(guest_data::FloatOne))));
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, GSP::kRingKey41, GSP::kAnyKey42, point.addr(),
                 0u, 0u);
    uint32_t made = c.g_eax;
    if (made != 0) {
      group_leader_link(c, site(2), self, made);
      if (phase == 2) st8(made + GSP::kRingFlag, 1);
    }
    // The angle advances even when the creation failed, so a missing object leaves a gap and the
    // others keep their places.
    theta = static_cast<float>(c.fprec_add(theta, step));
  }
  c.ret(0);
}

// Three members round the leader: under the character, then turned by the angle and twice it.
// Without an active character there is no bearing to take, and nothing is spawned.
GUEST_FUNCTION(0xBE330, GroupLeaderObject_SpawnMemberFormation) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return c.ret(0);
  uint32_t scene = group_leader_scene(self);
  uint32_t m = scene + SceneObjectApi::kPosition;
  uint32_t ch = ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  {
    GuestLocal p1(c, Vec4::kSize);
    GuestLocal rot(c, Matrix4::kSize, 16);
    GuestLocal d(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    GuestLocal p2(c, Vec4::kSize);
    GuestLocal p3(c, Vec4::kSize);
    st32(p1 + Vec4::kX, ld32(ch + Vec4::kX));
    // Only the height comes from the leader; x, z and w are the character's. All three members
    // therefore stand on one level, however high the character is.
    stf32(p1 + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(m + Vec4::kY), ldf32(guest_data::SpawnHeightOffset))));
    st32(p1 + Vec4::kZ, ld32(ch + Vec4::kZ));
    st32(p1 + Vec4::kW, ld32(ch + Vec4::kW));
    c.call_this(site(1), GroupLeaderObject_SpawnMember, self, p1.addr());
    float cs, sn;
    group_leader_cos_sin(c, ldf64(guest_data::Double_317988), &cs, &sn);
    group_leader_rot_y(rot.addr(), cs, sn);
    uint32_t from = p1.addr();
    uint32_t n = 1;
    // Each pass starts from the point made before it, so the second point is turned once and the
    // third twice. The offset is taken from the leader, turned, and added back.
    for (uint32_t to : {p2.addr(), p3.addr()}) {
      for (uint32_t k = 0; k < 4; ++k) stf32(d + 4 * k, static_cast<float>(c.fprec_sub(ldf32(from + 4 * k), ldf32(m + 4 * k))));
      // The sites run on through both passes: 2 and 3 for the second member, 4 and 5 for the
      // third.
      c.icall_std(site(++n), guest_addr::Xgx_VectorTransform, out.addr(), d.addr(), rot.addr());
      for (uint32_t k = 0; k < 4; ++k) stf32(to + 4 * k, static_cast<float>(c.fprec_add(ldf32(m + 4 * k), ldf32(out + 4 * k))));
      c.call_this(site(++n), GroupLeaderObject_SpawnMember, self, to);
      from = to;
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0xBD410, GroupLeaderObject_PassPhaseToResourceSet) {
  uint32_t self = c.g_ecx;
  uint32_t rs = group_leader_checked_set(c, site(1), site(2));
  if (rs != 0) {
    c.g_ecx = rs;  // ResourceSet_TakePhase on the set: an empty method
    c.icall_std(site(3), guest_addr::IgnoreArgument, ld32(self + EventObjectBase::kKind));
  }
  c.ret(0);
}

GUEST_FUNCTION(0xBD460, GroupLeaderObject_LoadResources) {
  // The argument is taken off the stack even when there is no set to load into.
  uint32_t count = c.arg(0);
  uint32_t rs = group_leader_checked_set(c, site(1), site(2));
  if (rs != 0) {
    c.icall_this(site(3), guest_addr::SmallObject_LoadMatchingNodes, rs, GSP::kResourceKey41, GSP::kResourceKey42, count);
  }
  c.ret(4);
}

// EAX = the nodes of the key pair that are loading or loaded, 0 without the resource set.
GUEST_FUNCTION(0xBD4B0, GroupLeaderObject_CountLoadedResources) {
  uint32_t rs = group_leader_checked_set(c, site(1), site(2));
  if (rs == 0) {
    // The explicit zero is needed: when the class check fails, EAX still holds the type
    // descriptor.
    c.g_eax = 0;
    return c.ret(0);
  }
  c.icall_this(site(3), guest_addr::SmallObject_CountActiveNodes, rs, GSP::kResourceKey41, GSP::kResourceKey42);
  c.ret(0);
}

GUEST_FUNCTION(0xBCCB0, GroupLeaderObject_RequestAnimation1F2) {
  // ECX still holds the leader, as nothing has run since entry.
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, c.g_ecx, GSP::kAnim1F2);
  c.ret(0);
}

// EAX = 1 in states 26, 27, 28 and 36, or with no hit taken while closed to hits; else 0.
GUEST_FUNCTION(0xBCCC0, GroupLeaderObject_TestModeGate) {
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + G::kState);
  // The four states close the gate whatever the other fields say. In state 25 with one hit taken
  // it stays 0 even when closed; in state 29 with no hit and closed it is 1.
  bool gate = state == 26 || state == 27 || state == 28 || state == G::kClosing ||
              (ld32(self + EventObjectBase::kPoints) == 0 && ld8(self + G::kOpen) == 0);
  c.g_eax = gate ? 1 : 0;
  c.ret(0);
}
