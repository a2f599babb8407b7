// The summoned object's frame: its lifetime and leave state, a bound effect beside it, its turn
// towards the active character, the clear line from the character (queried on odd frames), and
// growing in or shrinking away.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr uint32_t kSuGone = 0xFFFFFFFFu;
constexpr uint32_t kSuStays = 2;
constexpr uint32_t kSuPlaceTurnOnly = 0;
constexpr uint32_t kSuEffectType = 0x04000038;
constexpr uint32_t kSuLeaveEffectType = 0x0400006A;
constexpr uint32_t kSuBindPoint = 0x1000003E;
constexpr float kSuPlaceFraction = 0.25f;
constexpr float kSuFreeLine = 10000.0f;
constexpr float kSuFullScale = 0.75f;
// The result byte and the limit are both read from inside this record after the queries, so it
// must reach past SegmentQuery::kResult, which lies at byte 192.
constexpr uint32_t kSuQueryRecordSize = 0xD0;

float su_f32(double v) { return static_cast<float>(v); }

// (n, nw) from v by the normalisation rule: unscaled with w = K0 when too short. v and n are
// x87 values; a caller that stores n rounds it itself.
void su_direction(GuestContext& c, const double v[4], double n[4]) {
  // The components are copied out before the length is tested, so both early returns leave a
  // complete result: a v of length 0.00001 against a minimum of 0.0001 comes back unscaled.
  double k0 = ldf32(guest_data::FloatZero);
  n[0] = v[0];
  n[1] = v[1];
  n[2] = v[2];
  n[3] = k0;
  double q = c.fprec_mul(v[0], v[0]);
  q = c.fprec_add(q, c.fprec_mul(v[1], v[1]));
  q = c.fprec_add(q, c.fprec_mul(v[2], v[2]));
  // Written as a negated comparison so that a NaN sum also takes the early return instead of
  // reaching the square root.
  if (!(q >= k0)) return;
  double len = c.fprec_sqrt(q);
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  // One reciprocal is formed and then multiplied in. Dividing each component by len would round
  // differently and change the last bits of the result.
  double f = c.fprec_div(ldf32(guest_data::FloatOne), len);
  for (int i = 0; i < 3; ++i) n[i] = c.fprec_mul(v[i], f);
  n[3] = c.fprec_mul(k0, f);
}

// Length over x, y and z. A NaN or negative sum gives K0 rather than a NaN.
double su_length(GuestContext& c, const double v[3]) {
  double k0 = ldf32(guest_data::FloatZero);
  double q = c.fprec_mul(v[0], v[0]);
  q = c.fprec_add(q, c.fprec_mul(v[1], v[1]));
  q = c.fprec_add(q, c.fprec_mul(v[2], v[2]));
  return !(q >= k0) ? k0 : c.fprec_sqrt(q);
}

}  // namespace

// Virtual per-frame method: EAX = 2 while the object stays, -1 when it is to go.
GUEST_FUNCTION(0x0A2420, SummonedObject_Update) {
  uint32_t self = c.g_ecx;
  // With no active character the frame ends before anything is written: lifetime, state and item
  // event keep their values, and no guest local exists yet that needs releasing.
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.g_eax = kSuGone;
    c.ret(0);
    return;
  }
  double k0 = ldf32(guest_data::FloatZero);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  float life = ldf32(self + SummonedObject::kLifetime);
  // The test uses the value from before the subtraction, so the frame that brings the lifetime
  // down to zero still runs as a normal one. With 1.0 left and a step of 1.0, this frame stores
  // 0.0 and the next one starts the leave. The state check below lets the leave animation be
  // requested once, not on every later frame.
  if (static_cast<double>(life) > k0) {
    stf32(self + SummonedObject::kLifetime, su_f32(c.fprec(static_cast<double>(life) - dt)));
  } else if (ld32(self + SummonedObject::kState) != SummonedObject::kStateLeaving) {
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, SummonedObject::kLeaveAnimation);
    st32(self + SummonedObject::kState, SummonedObject::kStateLeaving);
  }
  GuestLocal o_local(c, 16, 4);
  GuestLocal r_local(c, 16, 4);
  GuestLocal a_local(c, 16, 4);
  GuestLocal f_local(c, 16, 4);
  GuestLocal record(c, kSuQueryRecordSize, 4);
  // Every return from here on must go through this lambda, which releases the guest locals in the
  // reverse order of their creation before c.ret. A new local needs its release placed
  // accordingly.
  auto leave = [&](uint32_t result) {
    record.release();
    f_local.release();
    a_local.release();
    r_local.release();
    o_local.release();
    c.g_eax = result;
    c.ret(0);
  };
  // Fills o_local with the point O the object should hold and r_local with its wanted turn, pitch
  // first and then yaw. AL = 0 ends the object, but the lifetime step and any leave request made
  // above have already taken effect.
  c.icall_this(site(2), guest_addr::SummonedObject_ComputePlacement, self, o_local.addr(),
               r_local.addr(), kSuPlaceTurnOnly);
  if (c.al() == 0) {
    leave(kSuGone);
    return;
  }
  // The effect is looked up again by serial ID on every frame, so one that has disappeared is
  // replaced. If creation returns 0 the old serial stays and the next frame tries again.
  c.icall_this(site(3), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + SummonedObject::kEffectSerial), 0u);
  if (c.g_eax == 0) {
    GuestVec4 p{ld32(self + SummonedObject::kSceneObject) + SceneObjectApi::kPosition};
    GuestVec4 o{guest_data::DefaultOrientation};
    c.icall_cdecl(site(4), guest_addr::CreateTypedObject, SummonedObject::kRecord, kSuEffectType,
                  p.get(0), p.get(1), p.get(2), p.get(3), o.get(0), o.get(1), o.get(2), o.get(3), 0u, 1.0f);
    uint32_t effect = c.g_eax;
    if (effect != 0) {
      // (serial ID, offset x, y, z, w by value): the offset (0, 0.25, 0, 0).
      c.icall_this(site(5), guest_addr::SpawnedObject_PlaceAtObjectById, effect,
                   ld32(self + SummonedObject::kSerialId), 0u, kSuPlaceFraction, 0u, 0u);
      st32(self + SummonedObject::kEffectSerial, ld32(effect + RegisteredObject::kSerialId));
    }
  }
  uint32_t scene = ld32(self + SummonedObject::kSceneObject);
  double kt = ldf32(guest_data::FloatTenth);
  GuestVec4 rv{r_local.addr()};
  float pitch = ldf32(scene + SceneObjectApi::kRotation);
  float yaw = ldf32(scene + SceneObjectApi::kYaw);
  // The difference is wrapped before it is scaled, so the turn covers a share of the wrapped
  // angle. From pitch 0 towards 0.2 with a factor of 0.5, the new pitch is 0.1. Both old angles
  // were read before the first call.
  c.icall_cdecl(site(6), guest_addr::WrapAngle, su_f32(c.fprec(static_cast<double>(rv.get(0)) - pitch)));
  stf32(scene + SceneObjectApi::kRotation,
        su_f32(c.fprec(static_cast<double>(pitch) + c.fprec_mul(kt, c.fpop()))));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.icall_cdecl(site(7), guest_addr::WrapAngle, su_f32(c.fprec(static_cast<double>(rv.get(1)) - yaw)));
  stf32(scene + SceneObjectApi::kYaw,
        su_f32(c.fprec(static_cast<double>(yaw) + c.fprec_mul(kt, c.fpop()))));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  float s0 = ldf32(scene + SceneObjectApi::kScale);
  // The list head points at the node embedded in the attached item, so the node's offset is
  // subtracted to reach the item itself.
  uint32_t item = ld32(scene + SceneObject::kAttachHead) - AttachedItem::kNode;
  GuestVec4 ip{item + SceneObjectApi::kPosition};
  ip.set(0, 0.0f);
  // The item's height follows the scale as it stood when the frame began, because s0 is read
  // before the growing or shrinking below.
  ip.set(1, su_f32(c.fprec(static_cast<double>(ldf32(guest_data::FloatMinusOne)) * s0)));
  ip.set(2, 0.0f);
  ip.set(3, 0.0f);
  st8(item + SceneObjectApi::kWorldValid, 0);

  GuestVec4 cp{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  GuestVec4 a{a_local.addr()};
  a.copy_from(cp);
  // The line starts above the character's position, not at it; this raised point is the anchor A
  // for all distances below.
  a.set(1, su_f32(c.fprec(static_cast<double>(cp.get(1)) + ldf32(guest_data::FloatOneAndHalf))));
  GuestVec4 ov{o_local.addr()};
  // D = O - A, the target V and E = V - A stay on the x87 stack; n (needed after the world
  // query) and F (passed on) are stored.
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec_sub(ov.get(i), a.get(i));
  double dist = su_length(c, d);
  double kept_n[4];
  su_direction(c, d, kept_n);
  float n[4];
  // n is rounded to f32 here and used in that form both for F and for the pull-back after a hit.
  // Using kept_n in either place would change the last bits.
  for (uint32_t i = 0; i < 4; ++i) n[i] = su_f32(kept_n[i]);
  double kh = ldf32(guest_data::FloatHalf);
  GuestVec4 f{f_local.addr()};
  // The segment runs past O by K-half along the line, so that something just behind the object is
  // found too. For D = (0, 0, 4) and a half of 0.5, F is (0, 0, 4.5).
  for (uint32_t i = 0; i < 4; ++i) f.set(i, su_f32(c.fprec_add(d[i], c.fprec(kh * n[i]))));
  // Takes a start point and an offset, not two end points; the limit read back later is therefore
  // a fraction of F.
  c.icall_this(site(8), guest_addr::Segment_Set, record.addr(), a_local.addr(), f_local.addr(), 0u, 0u, 0u, 0u);
  double v[4];
  // Both queries work on the same record, and its result is read after the second. Even frames
  // skip them and rely on the clear length stored by an earlier frame.
  if ((ld32(guest_data::SteppedFrameCount) & 1u) != 0) {
    c.icall_this(site(9), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager,
                 record.addr(), 0u);
    c.icall_this(site(10), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager,
                 record.addr());
    if (ld8(record.addr() + SegmentQuery::kResult) == 0) {
      // A length this large loses the comparison with dist on even frames, so the object goes on
      // to O itself until a query finds something.
      stf32(self + SummonedObject::kClearLength, kSuFreeLine);
      for (uint32_t i = 0; i < 4; ++i) v[i] = ov.get(i);
    } else {
      double t = ldf32(record.addr() + SegmentQuery::kLimit);
      for (uint32_t i = 0; i < 4; ++i) {
        double reached = c.fprec(static_cast<double>(a.get(i)) + c.fprec(t * f.get(i)));
        // Takes back the overshoot, so the object stops short of what was hit. With a limit of 0.5
        // and F.z = 4.5 the line reaches 2.25 and the target lies at 1.75.
        v[i] = c.fprec(reached - c.fprec(kh * n[i]));
      }
      double e[3];
      for (uint32_t i = 0; i < 3; ++i) e[i] = c.fprec_sub(v[i], a.get(i));
      double q = c.fprec_mul(e[0], e[0]);
      q = c.fprec_add(q, c.fprec_mul(e[1], e[1]));
      q = c.fprec_add(q, c.fprec_mul(e[2], e[2]));
      stf32(self + SummonedObject::kClearLength, su_f32(q < k0 ? k0 : c.fprec_sqrt(q)));
    }
  } else {
    float clear = ldf32(self + SummonedObject::kClearLength);
    // The shorter of the stored clear length and the present distance: 1.75 against 4 gives 1.75,
    // while 10000 against 4 gives 4. The target then lies that far from A along F.
    double m = static_cast<double>(clear) <= dist ? clear : dist;
    double fv[4] = {f.get(0), f.get(1), f.get(2), f.get(3)};
    double nf[4];
    su_direction(c, fv, nf);
    for (uint32_t i = 0; i < 4; ++i) v[i] = c.fprec_add(a.get(i), c.fprec_mul(m, nf[i]));
  }
  scene = ld32(self + SummonedObject::kSceneObject);
  GuestVec4 pos{scene + SceneObjectApi::kPosition};
  double kxz = ldf32(guest_data::Float_2F61A0);
  double ky = ldf32(guest_data::FloatEighth);
  // Each axis covers a fraction of what remains, with y using a factor of its own and w left
  // alone. From z = 4 towards 1.75 at 0.5, the new z is 2.875.
  pos.set(0, su_f32(c.fprec(static_cast<double>(pos.get(0)) + c.fprec(kxz * c.fprec_sub(v[0], pos.get(0))))));
  pos.set(2, su_f32(c.fprec(static_cast<double>(pos.get(2)) + c.fprec(kxz * c.fprec_sub(v[2], pos.get(2))))));
  pos.set(1, su_f32(c.fprec(static_cast<double>(pos.get(1)) + c.fprec(ky * c.fprec_sub(v[1], pos.get(1))))));
  st8(scene + SceneObjectApi::kWorldValid, 0);

  float step = su_f32(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AA4)) * dt));
  // Read after the lifetime check, so a leave animation that started in this same frame already
  // selects the middle branch below.
  uint32_t animation = ld32(scene + SceneObjectApi::kCurrentAnimation);
  if (ld32(self + SummonedObject::kState) != SummonedObject::kStateLeaving) {
    // O is no longer needed at this point, so its local is reused; r_local is reused the same way
    // when shrinking.
    stf32(o_local.addr(), s0);  // the copy of the scale handed to the easing
    c.icall_cdecl(site(11), guest_addr::MoveFloatTowards, o_local.addr(), kSuFullScale, step);
    float s = su_f32(c.fpop());
    GuestVec4 sc{scene + SceneObjectApi::kScale};
    sc.set(0, s);
    sc.set(1, s);
    sc.set(2, s);
    sc.set(3, 0.0f);
    st8(scene + SceneObjectApi::kWorldValid, 0);
  } else if (animation == SummonedObject::kLeaveAnimation) {
    // While the leave animation runs the size is held. Its idle event releases the effect, and the
    // request further down then changes the animation, which sends later frames into the shrinking
    // branch.
    if (ld32(self + SummonedObject::kItemEvent) == CompanionIds::kIdleEvent) {
      GuestVec4 o{guest_data::DefaultOrientation};
      c.icall_cdecl(site(12), guest_addr::CreateTypedObject, SummonedObject::kRecord, kSuLeaveEffectType,
                    pos.get(0), pos.get(1), pos.get(2), pos.get(3), o.get(0), o.get(1), o.get(2), o.get(3),
                    0u, 1.0f);
      uint32_t effect = c.g_eax;
      if (effect != 0) {
        c.icall_this(site(13), guest_addr::SpawnedObject_BindToObjectById, effect,
                     ld32(self + SummonedObject::kSerialId), kSuBindPoint, 0u, 0u);
      }
    }
  } else {
    stf32(o_local.addr(), s0);
    c.icall_cdecl(site(14), guest_addr::MoveFloatTowards, o_local.addr(), 0.0f, step);
    float s = su_f32(c.fpop());
    GuestVec4 sv{r_local.addr()};
    sv.set(0, s);
    sv.set(1, s);
    sv.set(2, s);
    sv.set(3, 0.0f);
    c.icall_this(site(15), guest_addr::SceneObject_SetScale, scene, r_local.addr());
    // The comparison is strict: a scale equal to the threshold stays for another frame.
    if (s < ldf32(guest_data::FloatHundredth)) {
      leave(kSuGone);
      return;
    }
  }
  // The animation is read afresh, since the calls above may have changed it.
  if (ld32(scene + SceneObjectApi::kCurrentAnimation) != CompanionIds::kBaseAnimation &&
      ld32(self + SummonedObject::kItemEvent) == CompanionIds::kIdleEvent) {
    c.icall_this(site(16), guest_addr::GameObject_RequestAnimation, self, CompanionIds::kBaseAnimation);
  }
  // Cleared last because two checks above read it. The early returns skip this, so the event
  // survives them.
  if (ld32(self + SummonedObject::kItemEvent) != 0) st32(self + SummonedObject::kItemEvent, 0);
  leave(kSuStays);
}
