// One homing slot's step: wait out the start delay, create the object at the active character,
// fly it (later homing in on the companion), turn and grow it, and finish it with a
// game-progress increment.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_d.h"

namespace {

constexpr uint32_t kHomingRecord = 0x01000013;
constexpr uint32_t kHomingTypeOdd = 0x0300002B;
constexpr uint32_t kHomingTypeEven = 0x03000068;
constexpr uint32_t kHomingStartScaleBits = 0x3B23D70A;  // 0.0025
// End sizes by slot parity; the same parity picks the object type at creation.
constexpr float kHomingSizeOdd = 0.8f;
constexpr float kHomingSizeEven = 0.4f;
constexpr float kHomingFarBlend = 10.0f;
// The limit is inclusive: a progress value of 128 becomes 160, while 129 is left alone.
constexpr uint32_t kHomingProgressLimit = 128;
constexpr uint32_t kHomingProgressStep = 32;

// Rounds to float32 at the points where a value is stored or passed as a float argument.
float hs_f32(double v) { return static_cast<float>(v); }

// The setter takes an address, so the scale is first built in a guest-side temporary with its
// fourth lane at 0.
void hs_set_scale(GuestContext& c, uint32_t ret, uint32_t scene, float x, float y, float z) {
  GuestLocal v(c, 16, 4);
  GuestVec4 s{v.addr()};
  s.set(0, x);
  s.set(1, y);
  s.set(2, z);
  s.set(3, 0.0f);
  c.icall_this(ret, guest_addr::SceneObject_SetScale, scene, v.addr());
}

}  // namespace

// thiscall (slot), pops 4.
GUEST_FUNCTION(0x0A1210, ThirteenModeObject_StepHomingSlot) {
  // The timer selects the phase: above zero on entry the slot is still waiting, otherwise its
  // object is in flight.
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  uint32_t rec = self + ThirteenModeObject::kHomingSlots + slot * HomingSlot::kSize;
  if (ld32(rec + HomingSlot::kActive) == 0) {
    c.ret(4);
    return;
  }
  double z = ldf32(guest_data::FloatZero);
  double k1 = ldf32(guest_data::FloatOne);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  float t = ldf32(rec + HomingSlot::kTimer);
  float lowered = hs_f32(c.fprec(static_cast<double>(t) - dt));
  // Creation happens only in the step that takes the timer from above zero to zero or below. With
  // dt 0.5, a timer of 1.0 goes to 0.5 and then to 0.0, which creates; a timer already at 0 on
  // entry skips creation altogether.
  if (static_cast<double>(t) > z) {
    stf32(rec + HomingSlot::kTimer, lowered);
    if (static_cast<double>(lowered) <= z) {
      GuestVec4 cp{ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kSceneObject) +
                   CharacterScene::kPosition};
      GuestVec4 o{guest_data::DefaultOrientation};
      float y = hs_f32(c.fprec(static_cast<double>(cp.get(1)) + k1));
      c.icall_cdecl(site(1), guest_addr::CreateTypedObject, kHomingRecord,
                    (slot & 1u) != 0 ? kHomingTypeOdd : kHomingTypeEven, cp.get(0), y, cp.get(2),
                    cp.get(3), o.get(0), o.get(1), o.get(2), o.get(3), 0u, 1.0f);
      uint32_t made = c.g_eax;
      // If creation fails the slot stays active, but there is no second attempt because the stored
      // timer is no longer above zero.
      if (made != 0) {
        // The serial id is kept, not the pointer, so later steps look the object up afresh and
        // notice when it has gone.
        st32(rec + HomingSlot::kObjectId, ld32(made + RegisteredObject::kSerialId));
        float start = std::bit_cast<float>(kHomingStartScaleBits);
        hs_set_scale(c, site(2), ld32(made + RegisteredObject::kSceneObject), start, start, start);
      }
    }
    c.ret(4);
    return;
  }
  // The timer keeps falling below zero as a flight clock, against which the time-out and the start
  // of homing are measured.
  stf32(rec + HomingSlot::kTimer, lowered);
  c.icall_this(site(3), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(rec + HomingSlot::kObjectId), 0u);
  uint32_t obj = c.g_eax;
  if (obj == 0) {
    c.ret(4);
    return;
  }
  uint32_t oscene = ld32(obj + RegisteredObject::kSceneObject);
  GuestVec4 op{oscene + SceneObjectApi::kPosition};
  GuestVec4 sp{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
  // V = S - O, the camera offsets W and U and the direction N are worked out on the x87 stack:
  // none of them is stored before it is used.
  double v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = c.fprec_sub(sp.get(i), op.get(i));
  bool done = static_cast<double>(lowered) < static_cast<double>(ldf32(guest_data::Float_3150C0));
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  // Without a current camera there is no view to fall behind: the camera test is skipped (the
  // title read through the missing camera).
  if (camera != 0) {
    GuestVec4 a{camera + CompanionCamera::kPointA};
    GuestVec4 b{camera + CompanionCamera::kPointB};
    // The sign of (O - A).(B - A) tells which side of A the object is on. With A at z = -10, B at
    // z = -9 and the object at z = -11 the sum is -1, which ends the flight; exactly zero does
    // not.
    double dot = 0.0;
    for (uint32_t i = 0; i < 4; ++i) {
      double w = c.fprec_sub(b.get(i), a.get(i));
      double u = c.fprec_sub(op.get(i), a.get(i));
      double p = c.fprec_mul(u, w);
      dot = i == 0 ? p : c.fprec(dot + p);
    }
    if (dot < z) done = true;
  }
  // The arrival threshold is compared with the squared distance: a threshold of 0.25 means a
  // distance of 0.5.
  double d2 = c.fprec_mul(v[0], v[0]);
  d2 = c.fprec_add(d2, c.fprec_mul(v[1], v[1]));
  d2 = c.fprec_add(d2, c.fprec_mul(v[2], v[2]));
  if (d2 < static_cast<double>(ldf32(guest_data::Float_3150BC)) || done) {
    uint32_t g = ld32(guest_data::ProgressClampedValue);
    if (g <= kHomingProgressLimit) {
      c.icall_this(site(4), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                   g + kHomingProgressStep);
    }
    c.icall_this(site(5), guest_addr::RegisteredObject_RequestDestroy, obj);
    // The object id stays in the slot, so ThirteenModeObject_HomingObjectsGone can go on asking
    // for it until it is no longer registered.
    st32(rec + HomingSlot::kActive, 0);
    c.ret(4);
    return;
  }
  // The negated comparison also sends a NaN to z instead of into the root.
  double len = !(d2 >= z) ? z : c.fprec_sqrt(d2);
  double k9 = ldf32(guest_data::NormaliseMinLength_2F03A0);
  double n[4] = {v[0], v[1], v[2], 0.0};
  // Lanes are summed x, z, y here but x, y, z for the distance above; at 24 bits the order can
  // change the rounding, so keep both as they are.
  double q = c.fprec_mul(n[0], n[0]);
  q = c.fprec_add(q, c.fprec_mul(n[2], n[2]));
  q = c.fprec_add(q, c.fprec_mul(n[1], n[1]));
  if (q >= z) {
    double r = c.fprec_sqrt(q);
    // An offset no longer than the minimum is left unnormalised, which avoids dividing by a
    // near-zero length.
    if (r > k9) {
      double inv = c.fprec_div(k1, r);
      for (int i = 0; i < 3; ++i) n[i] = c.fprec_mul(n[i], inv);
      n[3] = c.fprec_mul(z, inv);
    }
  }
  // The blend factors are worked out on the x87 stack; nothing of them is stored.
  double l = c.fprec(len * ldf32(guest_data::FloatHalf));
  // Past the FloatTen threshold the scaled distance is replaced by 10, so the homing speed k stops
  // growing with distance; a NaN takes this path too.
  double sel = !(l <= ldf32(guest_data::FloatTen)) ? kHomingFarBlend : l;
  double k = c.fprec(c.fprec(sel * ldf32(guest_data::Float_2F7768)) + ldf32(guest_data::Float_2FABC0));
  double blend = c.fprec(l * ldf32(guest_data::FloatTenth));
  // The blend is held between Float_2F0AA4 and k1, so steering is strongest far away and never
  // drops out close in. With a factor of 0.1 and a floor of 0.05, l = 5 gives 0.5 and l = 0.2 is
  // raised from 0.02 to 0.05.
  if (blend > k1) {
    blend = k1;
  } else if (blend < ldf32(guest_data::Float_2F0AA4)) {
    blend = ldf32(guest_data::Float_2F0AA4);
  }
  GuestVec4 vel{rec + HomingSlot::kVelocity};
  // Until the timer falls below this mark the start velocity is kept unchanged. After it, each
  // step mixes direction times speed with the old velocity: k = 5 and blend = 0.5 give 2.5 N + 0.5
  // v. The result is stored in the slot and feeds the next step's mix.
  if (lowered < ldf32(guest_data::Float_30C754)) {
    double kc = c.fprec(k * blend);
    double rest = c.fprec(k1 - blend);
    for (uint32_t i = 0; i < 4; ++i) {
      vel.set(i, hs_f32(c.fprec_add(c.fprec_mul(n[i], kc), c.fprec(rest * vel.get(i)))));
    }
  }
  // Work on a copy: the move below needs the full velocity, the angles need it normalised, and the
  // slot must keep its speed.
  float m[4] = {vel.get(0), vel.get(1), vel.get(2), vel.get(3)};
  {
    GuestLocal np(c, 16, 4);
    GuestVec4 nv{np.addr()};
    for (uint32_t i = 0; i < 4; ++i) nv.set(i, hs_f32(c.fprec(static_cast<double>(op.get(i)) + c.fprec(m[i] * dt))));
    c.icall_this(site(6), guest_addr::SceneObject_SetPosition, oscene, np.addr());
  }
  double qm = c.fprec(static_cast<double>(m[2]) * m[2]);
  qm = c.fprec(qm + c.fprec(static_cast<double>(m[1]) * m[1]));
  qm = c.fprec(qm + c.fprec(static_cast<double>(m[0]) * m[0]));
  if (qm >= z) {
    double mm = c.fprec_sqrt(qm);
    if (mm > k9) {
      double inv = c.fprec(k1 / mm);
      for (int i = 0; i < 3; ++i) m[i] = hs_f32(c.fprec(static_cast<double>(m[i]) * inv));
    }
  }
  oscene = ld32(obj + RegisteredObject::kSceneObject);
  // The arcsine needs the unit vector's y, so this has to follow the normalisation; straight up,
  // (0, 1, 0), gives pi/2.
  c.icall_cdecl(site(7), guest_addr::ClampedArcSin, m[1]);
  stf32(oscene + SceneObjectApi::kRotation, hs_f32(c.fpop()));
  // fpatan takes x from the first push and z from the second, giving atan2(x, z). With FloatPi at
  // pi, flight along +z yields a yaw of pi and along +x 3 pi/2.
  c.fpush(m[0]);
  c.fpush(m[2]);
  x87_op_fpatan(c);
  stf32(oscene + SceneObjectApi::kYaw, hs_f32(c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi))));
  // The angles were written straight into the scene object rather than through a setter, so its
  // valid flag is cleared here by hand.
  st8(oscene + SceneObjectApi::kWorldValid, 0);
  float size;
  {
    // MoveFloatTowards receives the address of a copy, leaving the scene's own scale to be changed
    // only through the setter below.
    GuestLocal copy(c, 4, 4);
    stf32(copy.addr(), ldf32(oscene + SceneObjectApi::kScale));
    float step = hs_f32(c.fprec(dt * ldf32(guest_data::Float_2F0AA0)));
    c.icall_cdecl(site(8), guest_addr::MoveFloatTowards, copy.addr(),
                  (slot & 1u) != 0 ? kHomingSizeOdd : kHomingSizeEven, step);
    size = hs_f32(c.fpop());
  }
  hs_set_scale(c, site(9), ld32(obj + RegisteredObject::kSceneObject), size, size, size);
  c.ret(4);
}
