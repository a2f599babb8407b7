// The rotating assembly's construction and destruction, its per-frame turn that carries up to
// eight linked parts with it, and its deactivation. The creator, the constructor and the
// destructor run inside the compiler's exception frame in the title; no document gives its
// handler, so the frame stays out.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/rotating_assembly.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"

namespace {

namespace RA = RotatingAssemblyObject;

// Builds and destroys an object that turns its scene object step by step and moves linked parts
// round with it. An update saves the rotation, advances it while kTurnMode is 1, and works out the
// parts' poses from the placement in their resource nodes. It then compares kRequested with
// kSeenState and starts or stops sounds and effects on a difference. Index i selects the resource
// child, the sound list and the effect slot alike, so the three must stay in step.
uint32_t assembly_sound_list(uint32_t self, uint32_t i) { return self + RA::kSounds + RA::kSoundListSize * i; }

// The rotation Rz(e.z) Ry(e.y) Rx(e.x) for row vectors, as the turn builds it from the angles.
void assembly_rotation(GuestContext& c, uint32_t m, const float e[3]) {
  double s[3];
  double co[3];
  // The sines and cosines stay on the x87 stack, unrounded, into the products.
  for (int i = 0; i < 3; ++i) {
    c.fpush(e[i]);
    x87_op_fsin(c);
    s[i] = c.fpop();
    c.fpush(e[i]);
    x87_op_fcos(c);
    co[i] = c.fpop();
  }
  double sx = s[0], cx = co[0], sy = s[1], cy = co[1], sz = s[2], cz = co[2];
  auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
  auto put = [&](int r, int col, double v) { stf32(m + Matrix4::element(r, col), static_cast<float>(v)); };
  // With all angles 0 this is the identity. With only e.y at a quarter turn the rows are, apart
  // from rounding, (0, 0, -1), (0, 1, 0) and (1, 0, 0), so the row vector (2, 0, 0) goes to (0, 0,
  // -2). Swapping rows and columns would turn the parts the other way.
  put(0, 0, mul(cy, cz));
  put(0, 1, c.fprec_add(mul(mul(cz, sy), sx), mul(sz, cx)));
  put(0, 2, c.fprec_sub(mul(sz, sx), mul(mul(cz, sy), cx)));
  put(0, 3, 0.0);
  put(1, 0, -mul(cy, sz));
  put(1, 1, c.fprec_sub(mul(cz, cx), mul(mul(sz, sy), sx)));
  put(1, 2, c.fprec_add(mul(mul(sz, sy), cx), mul(cz, sx)));
  put(1, 3, 0.0);
  put(2, 0, sy);
  put(2, 1, -mul(cy, sx));
  put(2, 2, mul(cy, cx));
  put(2, 3, 0.0);
  put(3, 0, 0.0);
  put(3, 1, 0.0);
  put(3, 2, 0.0);
  put(3, 3, 1.0);
}

// Wraps the yaw into the turn's range after the target was reached. A value the step no longer
// changes (an infinity, or a value so large that one period is lost in its rounding) would keep
// the loop going for ever; it stops there instead.
float assembly_wrap_yaw(GuestContext& c, float yaw, bool up) {
  // Only the side the turn runs towards is folded: upwards 7.0 becomes about 0.717, downwards -0.5
  // becomes about 5.783. A NaN fails both loop tests and comes back unchanged.
  double period = ldf32(guest_data::FloatTwoPi);
  if (up) {
    while (static_cast<double>(yaw) >= period) {
      float next = static_cast<float>(c.fprec_sub(yaw, period));
      if (next == yaw) break;
      yaw = next;
    }
  } else {
    while (static_cast<double>(yaw) < 0.0) {
      float next = static_cast<float>(c.fprec_add(yaw, period));
      if (next == yaw) break;
      yaw = next;
    }
  }
  return yaw;
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x50ED0, RotatingAssembly_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // The lists are built after the base part and before the vtable is stored, so word 0 ends with
  // this class's table. The state fields wait for RotatingAssembly_Setup.
  c.icall_std(site(2), guest_addr::Crt_ArrayConstructDestructible, self + RA::kSounds, RA::kSoundListSize,
              RA::kSoundLists, guest_addr::ZeroPair_ctor, guest_addr::SoundList_dtor);
  st32(self, guest_data::RotatingAssemblyObject_vtable);
  c.g_eax = self;
  c.ret(0);
}

// EAX = the new object, or 0.
GUEST_FUNCTION(0x512B0, RotatingAssembly_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RA::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), RotatingAssembly_Construct, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x51310, RotatingAssembly_Create_Entry51310, RotatingAssembly_Create);

GUEST_FUNCTION(0x50FA0, RotatingAssembly_Destruct) {
  uint32_t self = c.g_ecx;
  // Undoes the construction in reverse, lists before the base part. The effect slots are not dealt
  // with here; RotatingAssembly_Deactivate lets those objects go.
  c.icall_std(site(1), guest_addr::Crt_ArrayDestruct, self + RA::kSounds, RA::kSoundListSize, RA::kSoundLists,
              guest_addr::SoundList_dtor);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x50F80, RotatingAssembly_DeletingDestructor) { deleting_dtor(c, site, RotatingAssembly_Destruct); }

// EAX = 2: the part sounds stop and the effect objects are let go.
GUEST_FUNCTION(0x50F40, RotatingAssembly_Deactivate) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < RA::kSoundLists; ++i) {
    uint32_t list = assembly_sound_list(self, i);
    c.icall_this(site(1 + 2 * i), guest_addr::SoundList_IsAnyActive, list);
    if (c.al() != 0) c.icall_this(site(2 + 2 * i), guest_addr::Sound_StopList, list);
  }
  // The four lists use sites 1 to 8, so this call continues at 9. Unlike the update's off change,
  // this routine notifies no listener itself and writes neither kRequested nor kSeenState.
  c.icall_this(site(9), guest_addr::RotatingAssembly_ReleaseEffects, self);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2. While turning, steps the orientation by the rates, stops on the target yaw and carries
// the linked parts; then acts once on a change of the requested activation.
GUEST_FUNCTION(0x4F180, RotatingAssembly_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rot = scene + SceneObjectApi::kRotation;
  // Must come before the step, because the crossing test below reads the old yaw from kStart.
  GuestVec4{self + RA::kStart}.copy_from(GuestVec4{rot});
  if (ld32(self + RA::kTurnMode) == 1) {
    float a[4];
    for (uint32_t k = 0; k < 4; ++k) a[k] = ldf32(rot + 4 * k);
    double dt = ldf32(guest_data::BaseOverFrameRate);
    for (uint32_t k = 0; k < 4; ++k) {
      // The step d stays on the x87 stack for both sums.
      double d = c.fprec_mul(ldf32(self + RA::kRates + 4 * k), dt);
      a[k] = static_cast<float>(c.fprec_add(a[k], d));
      uint32_t applied = self + RA::kApplied + 4 * k;
      // kApplied sums the raw steps since kMessageTurn cleared it, including the overshoot of the
      // last step, even though the rotation itself is put back on the target.
      stf32(applied, static_cast<float>(c.fprec_add(ldf32(applied), d)));
    }
    double old_yaw = ldf32(self + RA::kStart + Vec4::kY);
    double target = ldf32(self + RA::kTargetYaw);
    bool up = ld8(self + RA::kYawUp) == 1;
    double yaw = a[1];
    // Both the old and the new yaw are compared, so a turn that is already past the target goes
    // on. Upwards with target 1.55, a step from 1.50 to 1.60 is a crossing; one from 1.60 to 1.70
    // is not.
    bool crossed = up ? (old_yaw < target && yaw > target) : (old_yaw > target && yaw < target);
    if (crossed) {
      // The whole vector snaps to the target, not just the yaw. The parts are still carried below
      // in this last frame, using the corrected angles.
      for (uint32_t k = 0; k < 4; ++k) a[k] = ldf32(self + RA::kTarget + 4 * k);
      st32(self + RA::kTurnMode, 0);
      a[1] = assembly_wrap_yaw(c, a[1], up);
    }
    for (uint32_t k = 0; k < 4; ++k) stf32(rot + 4 * k, a[k]);
    st8(scene + SceneObjectApi::kWorldValid, 0);

    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    float n[3];
    float e[3];
    for (uint32_t k = 0; k < 3; ++k) {
      n[k] = ldf32(node + ResourceNode::kRotation + 4 * k);
      // The turn since placement: node yaw 1.0 and current yaw 1.5 give e[1] = 0.5. Measuring from
      // the node in each frame keeps rounding errors from piling up in the parts' own poses.
      e[k] = static_cast<float>(c.fprec_sub(a[k], n[k]));
    }
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal offset(c, 16);
    GuestLocal moved(c, 16);
    GuestLocal new_pos(c, 16);
    GuestLocal delta(c, 16);
    assembly_rotation(c, m.addr(), e);
    for (uint32_t i = 0; i < RA::kParts; ++i) {
      c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, i);
      uint32_t child = c.g_eax;
      if (child == 0) continue;
      float old_pos[4];
      float pos[4];
      for (uint32_t k = 0; k < 4; ++k) old_pos[k] = pos[k] = ldf32(guest_data::DefaultOrientation + 4 * k);
      uint32_t part = ld32(child + ResourceNode::kObject);
      if (part != 0) {
        uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
        float pv[4];
        // old_pos takes the assembly's position, so the delta sent to the sound list is the part's
        // offset from the assembly after the turn.
        for (uint32_t k = 0; k < 4; ++k) old_pos[k] = pv[k] = ldf32(p + 4 * k);
        float r[4];
        for (uint32_t k = 0; k < 3; ++k) {
          double ck = ldf32(child + ResourceNode::kRotation + 4 * k);
          // The part's placed angle plus the turn, axis by axis: 1.5 + 0.25 - 1.0 gives 0.75.
          r[k] = static_cast<float>(c.fprec_sub(c.fprec_add(a[k], ck), n[k]));
        }
        r[3] = a[3];
        for (uint32_t k = 0; k < 3; ++k) {
          // The pivot is the assembly's position. With it at (10, 0, 0), the part placed at (12,
          // 0, 0) and a quarter turn in y, the offset (2, 0, 0) becomes (0, 0, -2) and the part
          // lands at (10, 0, -2).
          stf32(offset + 4 * k, static_cast<float>(c.fprec_sub(ldf32(child + ResourceNode::kPosition + 4 * k), pv[k])));
        }
        // The matrix's last row and column are those of the identity, so adding pv[3] back after
        // the transform leaves the position's w at 0.
        stf32(offset + Vec4::kW, -pv[3]);
        c.icall_std(site(2), guest_addr::Xgx_VectorTransform, moved.addr(), offset.addr(), m.addr());
        for (uint32_t k = 0; k < 4; ++k) pos[k] = static_cast<float>(c.fprec_add(ldf32(moved + 4 * k), pv[k]));
        uint32_t part_scene = ld32(part + RegisteredObject::kSceneObject);
        for (uint32_t k = 0; k < 4; ++k) {
          stf32(part_scene + SceneObjectApi::kRotation + 4 * k, r[k]);
          stf32(part_scene + SceneObjectApi::kPosition + 4 * k, pos[k]);
        }
        st8(part_scene + SceneObjectApi::kWorldValid, 0);
      }
      // Eight parts are carried, but only the first four have a sound list; without this bound,
      // index 4 would reach the effect pointers at 1132.
      if (i < RA::kSoundLists) {
        uint32_t list = assembly_sound_list(self, i);
        c.icall_this(site(3), guest_addr::SoundList_IsAnyActive, list);
        if (c.al() != 0) {
          for (uint32_t k = 0; k < 4; ++k) {
            stf32(new_pos + 4 * k, pos[k]);
            stf32(delta + 4 * k, static_cast<float>(c.fprec_sub(pos[k], old_pos[k])));
          }
          c.icall_this(site(4), guest_addr::SoundList_SendCmd30, list, new_pos.addr(), delta.addr());
        }
      }
    }
  }

  uint32_t requested = ld32(self + RA::kRequested);
  if (requested != ld32(self + RA::kSeenState)) {
    if (requested == 0) {
      c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   RA::kNotifyOn, 0u);
      // This is also the fifth slot of kEffects, so RotatingAssembly_ReleaseEffects empties it on
      // the off change and the next on change can spawn a new effect.
      if (ld32(self + RA::kSelfEffect) == 0) {
        c.icall_cdecl(site(6), guest_addr::SpawnTypedObjectAtObjectPosition, RA::kEffectPackage, RA::kEffectType,
                      ld32(self + RegisteredObject::kSceneObject), RA::kEffectFlags);
        st32(self + RA::kSelfEffect, c.g_eax);
      }
      GuestLocal at(c, 16);
      for (uint32_t i = 0; i < RA::kSoundLists; ++i) {
        c.icall_this(site(7), guest_addr::RegisteredObject_GetResourceChild, self, i);
        uint32_t child = c.g_eax;
        if (child == 0) continue;
        uint32_t part = ld32(child + ResourceNode::kObject);
        if (part == 0) continue;
        uint32_t part_scene = ld32(part + RegisteredObject::kSceneObject);
        c.icall_cdecl(site(8), guest_addr::Sound_StartAtObject, RA::kStartSound, part_scene);
        GuestVec4{at.addr()}.copy_from(GuestVec4{ld32(part + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
        c.icall_this(site(9), guest_addr::SoundQueue_StartOnList, assembly_sound_list(self, i), RA::kLoopSound,
                     at.addr(), guest_data::DefaultOrientation, RA::kLoopVolume, 0u);
        c.icall_cdecl(site(10), guest_addr::SpawnTypedObjectAtObjectPosition, RA::kEffectPackage, RA::kEffectType,
                      ld32(part + RegisteredObject::kSceneObject), RA::kEffectFlags);
        uint32_t effect = c.g_eax;
        // The old content is not looked at, so the off change has to have emptied the slot before.
        // A spawn that returns 0 leaves a slot the release skips.
        st32(self + RA::kEffects + 4 * i, effect);
        if (effect != 0) {
          GuestVec4 d{guest_data::DefaultOrientation};
          c.icall_this(site(11), guest_addr::SpawnedObject_PlaceAtObjectById, effect,
                       ld32(part + RegisteredObject::kSerialId), ld32(d.at(0)), ld32(d.at(1)), ld32(d.at(2)),
                       ld32(d.at(3)));
        }
      }
    } else if (requested == RA::kOff) {
      c.icall_this(site(12), guest_addr::RotatingAssembly_StopAllSounds, self);
      c.icall_this(site(13), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   RA::kNotifyOff, 0u);
      c.icall_this(site(14), guest_addr::RotatingAssembly_ReleaseEffects, self);
    }
    // Storing the state last lets the following frames skip both branches until kRequested differs
    // again. The field is read afresh, after the calls above.
    st32(self + RA::kSeenState, ld32(self + RA::kRequested));
  }
  c.g_eax = 2;
  c.ret(0);
}
