// The twin turret: its per-frame update, which runs the recoil of each of its two guns and keeps
// the guns at their mount, and the accessors of its parts' rotations that the character's turret
// state uses.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"

namespace {

namespace TwinMount {
inline constexpr uint32_t kPointId = 0x1000002Du;    // attachment point of the guns' mount
inline constexpr uint32_t kPointRecordSize = 48;
inline constexpr uint32_t kQueryKeepSpace = 4;
inline constexpr float kDefaultY = 1.38f;
inline constexpr float kDefaultZ = -2.18f;
// Target of the step limit, not of the displacement; the return swing moves the limit towards it.
inline constexpr float kReturnTarget = 0.2f;
inline constexpr float kStepRate = 3.0f;
inline constexpr uint32_t kRestAmplitudeBits = 0x3727C5ACu;  // 1.0e-5
}  // namespace TwinMount

// The keys are consecutive words, so selector 2 reads 8 bytes past the first. The selector is
// unsigned, which makes 0xFFFFFFFF invalid too.
uint32_t part_key(uint32_t self, uint32_t selector, bool& valid) {
  valid = selector <= 2;
  return valid ? ld32(self + SlotObject::kPartKey0 + 4 * selector) : 0;
}

// One gun's recoil: the outward swing while the amplitude is below zero, the return swing after
// it; the gun is placed at the mount plus the displacement turned by its pitch and yaw. Call sites
// from `first` on (six of them).
void recoil_step(GuestContext& c, GuestSite site, uint32_t first, uint32_t slot, uint32_t state, uint32_t gun,
                 const float mount[4]) {
  uint32_t a_addr = slot + SlotObject::kAmplitude;
  uint32_t d_addr = slot + SlotObject::kDisplacement;
  uint32_t l_addr = slot + SlotObject::kStepLimit;
  float a = ldf32(a_addr);
  c.fcom(a, ldf32(guest_data::FloatZero));
  if (c.g_fpu_cmp != -1) {
    // The result left on the x87 stack is dropped, as the limit is read again from l_addr for the
    // next call; without the pop the stack would keep an extra entry.
    c.icall_cdecl(site(first), guest_addr::MoveFloatTowards, l_addr, TwinMount::kReturnTarget, TwinMount::kStepRate);
    c.fpop();
    c.icall_cdecl(site(first + 1), guest_addr::DampedStepTowards, ldf32(d_addr), ldf32(a_addr), TwinMount::kStepRate,
                  ldf32(l_addr));
    stf32(d_addr, static_cast<float>(c.fpop()));
    c.fcom(std::fabs(static_cast<double>(ldf32(d_addr))), ldf32(guest_data::FloatHundredth));
    // The gun is still placed with the small remaining displacement below; the next update puts it
    // on the mount itself.
    if (c.g_fpu_cmp == -1) st32(state, SlotObject::kIdle);
  } else {
    // The negated amplitude is the goal: -0.5 aims for a displacement of 0.5. At 0.4 the sum is
    // -0.1 and the swing goes on; at 0.46 it is -0.04, which starts the return if the threshold is
    // 0.05.
    c.icall_cdecl(site(first + 2), guest_addr::DampedStepTowards, ldf32(d_addr), -ldf32(a_addr), TwinMount::kStepRate,
                  ldf32(l_addr));
    stf32(d_addr, static_cast<float>(c.fpop()));
    double sum = c.fprec(static_cast<double>(ldf32(a_addr)) + static_cast<double>(ldf32(d_addr)));
    c.fcom(std::fabs(sum), ldf32(guest_data::Float_2F0AA4));
    if (c.g_fpu_cmp == -1) {
      // A tiny positive amplitude selects the return branch in the next update and is also its
      // goal, practically zero. The limit restarts at 0, so the return begins gently.
      st32(a_addr, TwinMount::kRestAmplitudeBits);
      stf32(l_addr, 0.0f);
    }
  }
  {
    // Holds two vectors, the X turn's result and then the Y turn's. The order matters: for a gun
    // both pitched and yawed, turning about Y first would push it in another direction.
    GuestLocal r(c, 32);
    uint32_t rot = gun + SceneFields::kRotation;
    c.icall_cdecl(site(first + 3), guest_addr::RotateVectorAboutX, r.addr(), 0.0f, 0.0f, ldf32(d_addr), 0.0f,
                  ldf32(rot + Vec4::kX));
    uint32_t r2 = r + Vec4::kSize;
    c.icall_cdecl(site(first + 4), guest_addr::RotateVectorAboutY, r2, ldf32(r + Vec4::kX), ldf32(r + Vec4::kY),
                  ldf32(r + Vec4::kZ), ldf32(r + Vec4::kW), ldf32(rot + Vec4::kY));
    uint32_t pos = gun + SceneFields::kPosition;
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(pos + 4 * i, static_cast<float>(c.fprec(static_cast<double>(mount[i]) + ldf32(r2 + 4 * i))));
    }
  }
  st8(gun + SceneFields::kTransformValid, 0);
}

void place_at_mount(uint32_t gun, const float mount[4]) {
  for (uint32_t i = 0; i < 4; ++i) stf32(gun + SceneFields::kPosition + 4 * i, mount[i]);
  st8(gun + SceneFields::kTransformValid, 0);
}

}  // namespace

// Finds the three parts, settles the mount, then treats both slots alike: a running one advances
// its recoil, another one rests its gun on the mount. EAX is 2 in either case.
GUEST_FUNCTION(0xA8F60, TwinTurretObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(1), guest_addr::SceneObject_FindAttachmentByKey, scene, ld32(self + SlotObject::kPartKey0));
  uint32_t base = c.g_eax;
  c.icall_this(site(2), guest_addr::SceneObject_FindAttachmentByKey, scene, ld32(self + SlotObject::kPartKey1));
  uint32_t gun1 = c.g_eax;
  c.icall_this(site(3), guest_addr::SceneObject_FindAttachmentByKey, scene, ld32(self + SlotObject::kPartKey2));
  uint32_t gun2 = c.g_eax;

  // These values stand when the query returns 0; otherwise the record's first four floats replace
  // them, w included.
  float mount[4] = {0.0f, TwinMount::kDefaultY, TwinMount::kDefaultZ, 0.0f};
  {
    GuestLocal record(c, TwinMount::kPointRecordSize);
    c.icall_this(site(4), guest_addr::SceneObject_QueryAttachments, scene, TwinMount::kPointId, record.addr(),
                 TwinMount::kQueryKeepSpace, 0u);
    if (c.g_eax != 0) {
      for (uint32_t i = 0; i < 4; ++i) mount[i] = ldf32(record + 4 * i);
    }
  }

  struct Slot {
    uint32_t slot, state, gun, first_site;
  };
  // The last number is the slot's first call site. recoil_step uses five in a row, so the slots
  // take 5 to 9 and 10 to 14, after the four used above.
  for (const Slot& s : {Slot{SlotObject::kSlot0, SlotObject::kSlot0State, gun1, 5},
                        Slot{SlotObject::kSlot1, SlotObject::kSlot1State, gun2, 10}}) {
    if (ld32(self + s.state) == SlotObject::kRunning) {
      if (base == 0 || s.gun == 0) {
        // A recoil with a missing part is cancelled, not paused: once the part is back, the gun
        // goes to the mount.
        st32(self + s.state, SlotObject::kIdle);
      } else {
        recoil_step(c, site, s.first_site, self + s.slot, self + s.state, s.gun, mount);
      }
    } else if (base != 0 && s.gun != 0) {
      place_at_mount(s.gun, mount);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// An invalid selector and a part that is not found end alike, with four zero words in the output,
// whose address is returned in EAX.
GUEST_FUNCTION(0xA93A0, TwinTurretObject_GetPartRotation) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  bool valid = false;
  uint32_t key = part_key(self, c.arg(1), valid);
  uint32_t part = 0;
  if (valid) {
    c.icall_this(site(1), guest_addr::SceneObject_FindAttachmentByKey, ld32(self + RegisteredObject::kSceneObject), key);
    part = c.g_eax;
  }
  if (part == 0) {
    guest_fill32(out, 0, 4);
  } else {
    GuestVec4{out}.copy_from(GuestVec4{part + SceneFields::kRotation});
  }
  c.g_eax = out;
  c.ret(8);
}

// Takes the selector first and the rotation's address second, while the getter takes its selector
// second. A bad selector or a missing part leaves memory unchanged.
GUEST_FUNCTION(0xA96D0, TwinTurretObject_SetPartRotation) {
  uint32_t self = c.g_ecx;
  uint32_t rotation = c.arg(1);
  bool valid = false;
  uint32_t key = part_key(self, c.arg(0), valid);
  if (valid) {
    c.icall_this(site(1), guest_addr::SceneObject_FindAttachmentByKey, ld32(self + RegisteredObject::kSceneObject), key);
    uint32_t part = c.g_eax;
    if (part != 0) {
      // recoil_step reads this rotation's x and y as its angles, so a new value also turns the
      // direction of a running recoil.
      GuestVec4{part + SceneFields::kRotation}.copy_from(GuestVec4{rotation});
      st8(part + SceneFields::kTransformValid, 0);
    }
  }
  c.ret(8);
}
