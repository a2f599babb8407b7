// The extended animated model: construction, destruction, the pose modifiers created on demand,
// the package-based creator, the per-frame update that runs the modifiers after the base step, and
// the pose mirror across the model's YZ plane.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/engine/vector_maths/pose_math.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"

namespace {

// The constructor's stores after AnimatedModel_ctor.
void animated_model_ex_fields(uint32_t self) {
  st8(self + AnimatedModelEx::kFlags, 0);
  st32(self + AnimatedModelEx::kTurnTwist, 0);
  st32(self + AnimatedModelEx::kLookAt, 0);
  st32(self + AnimatedModelEx::kWord404, 0);
  st32(self, guest_data::AnimatedModelEx_vtable);
  st8(self + AnimatedModelEx::kByte408, 3);
}

// Rotation (x, y, z, w) becomes (x, 0 - y, 0 - z, w).
void mirror_rotation(uint32_t r) {
  stf32(r + BoneRecord::kRotation + Vec4::kY, 0.0f - ldf32(r + BoneRecord::kRotation + Vec4::kY));
  stf32(r + BoneRecord::kRotation + Vec4::kZ, 0.0f - ldf32(r + BoneRecord::kRotation + Vec4::kZ));
}

// The mirror table's pairs, as low bytes of bone IDs, in processing order around the centre bones.
constexpr uint8_t kPairsBefore[][2] = {{0x16, 0x19}, {0x17, 0x1A}, {0x18, 0x1B}, {0x50, 0x5F}, {0x28, 0x29}};
constexpr uint8_t kCentreRotationOnly[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09};
constexpr uint8_t kPairsAfter[][2] = {{0x5E, 0x6D}, {0x0F, 0x13}, {0x10, 0x14}, {0x5D, 0x6C}, {0x11, 0x15}};

// MemAlloc(size, 0) (the caller removes the arguments), then the constructor on the block: the
// constructor's answer, or 0 when the allocation failed (EAX is then 0 as well).
uint32_t new_modifier(GuestContext& c, uint32_t alloc_ret, uint32_t ctor_ret, uint32_t size,
                      uint32_t ctor) {
  c.icall_cdecl(alloc_ret, guest_addr::MemAlloc, size, 0u);
  uint32_t p = c.g_eax;
  if (p == 0) return 0;
  c.icall_this(ctor_ret, ctor, p);
  return c.g_eax;
}

// The destructor body that the deleting destructor runs inline: the modifiers the flags say the
// object owns are deleted (their virtual slot 1 with 1), then AnimatedModel_Destroy.
DELETING_DTOR_BODY(animated_model_ex_dtor, AnimatedModelEx_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::AnimatedModelEx_vtable);
  uint32_t twist = ld32(self + AnimatedModelEx::kTurnTwist);
  if ((ld8(self + AnimatedModelEx::kFlags) & AnimatedModelEx::kHasTurnTwist) != 0 && twist != 0) {
    c.vcall(site(1), twist, 1, 1u);
  }
  uint32_t look = ld32(self + AnimatedModelEx::kLookAt);
  if ((ld8(self + AnimatedModelEx::kFlags) & AnimatedModelEx::kHasLookAt) != 0 && look != 0) {
    c.vcall(site(2), look, 1, 1u);
  }
  c.icall_this(site(3), guest_addr::AnimatedModel_Destroy, self);
  c.ret(0);
}

}  // namespace

// this: an uninitialised 412-byte block. EAX = this.
GUEST_FUNCTION(0x1FD4B0, AnimatedModelEx_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AnimatedModel_ctor, self);
  animated_model_ex_fields(self);
  c.g_eax = self;
  c.ret(0);
}

// EAX = a new AnimatedModelEx from the title heap, or 0.
GUEST_FUNCTION(0x1FDE70, AnimatedModelEx_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AnimatedModelEx::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedModel_ctor, block);
  animated_model_ex_fields(block);
  c.g_eax = block;
  c.ret(0);
}

// Virtual slot 0: (flags). Pops 4, EAX = this. Deletes the modifiers the object owns.
GUEST_FUNCTION(0x1FDEC0, AnimatedModelEx_DeletingDtor) {
  deleting_dtor(c, site, animated_model_ex_dtor);
}

GUEST_FUNCTION(0x1FD4F0, AnimatedModelEx_TypeRecordA) {
  c.g_eax = guest_data::AnimatedModelEx_RecordA;
  c.ret(0);
}

GUEST_FUNCTION(0x1FD500, AnimatedModelEx_TypeRecordB) {
  c.g_eax = guest_data::AnimatedModelEx_RecordB;
  c.ret(0);
}

GUEST_FUNCTION(0x1FD510, AnimatedModelEx_GetSize) {
  c.g_eax = AnimatedModelEx::kSize;
  c.ret(0);
}

// (flags, low byte used). Pops 4. Records the flags and creates the modifiers they ask for that the
// object does not have yet; a failed allocation leaves the pointer 0 with the flag set.
GUEST_FUNCTION(0x1FDF20, Object_EnsureSubObjects) {
  uint32_t self = c.g_ecx;
  uint8_t f = static_cast<uint8_t>(c.arg(0));
  st8(self + AnimatedModelEx::kFlags,
      static_cast<uint8_t>(ld8(self + AnimatedModelEx::kFlags) | f));
  if ((f & AnimatedModelEx::kHasTurnTwist) != 0 && ld32(self + AnimatedModelEx::kTurnTwist) == 0) {
    uint32_t p = new_modifier(c, site(1), site(2), TurnTwistModifier::kSize,
                              guest_addr::TurnTwistModifier_ctor);
    st32(self + AnimatedModelEx::kTurnTwist, p);
  }
  if ((f & AnimatedModelEx::kHasLookAt) != 0 && ld32(self + AnimatedModelEx::kLookAt) == 0) {
    uint32_t p =
        new_modifier(c, site(3), site(4), LookAtModifier::kSize, guest_addr::LookAtModifier_ctor);
    st32(self + AnimatedModelEx::kLookAt, p);
  }
  c.ret(4);
}

// cdecl (package, typed ID). EAX = a new loaded AnimatedModelEx, or 0 (a failed load deletes it).
GUEST_FUNCTION(0x1FDFB0, AnimatedModelEx_CreateFromPackage) {
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  if (package == 0 || ld32(package + DataPackage::kRoot) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_std(site(1), guest_addr::CreateResourceObj412);
  uint32_t o = c.g_eax;
  if (o == 0) {
    c.ret(0);
    return;
  }
  c.vcall(site(2), o, 6, package, id);
  if (c.al() != 0) {
    c.g_eax = o;
    c.ret(0);
    return;
  }
  c.vcall(site(3), o, 0, 1u);
  c.g_eax = 0;
  c.ret(0);
}

// EAX = a new TurnTwistModifier, or 0.
GUEST_FUNCTION(0x1FE560, TurnTwistModifier_New) {
  c.g_eax = new_modifier(c, site(1), site(2), TurnTwistModifier::kSize,
                         guest_addr::TurnTwistModifier_ctor);
  c.ret(0);
}

// EAX = a new LookAtModifier, or 0.
GUEST_FUNCTION(0x1FE580, LookAtModifier_New) {
  c.g_eax =
      new_modifier(c, site(1), site(2), LookAtModifier::kSize, guest_addr::LookAtModifier_ctor);
  c.ret(0);
}

// stdcall (model, BoneId). Pops 8. A bone on the centre line: rotation (x, -y, -z, w), position x
// negated. EAX = bone + 24 when found.
GUEST_FUNCTION(0x1FE000, Pose_MirrorCenterBone) {
  uint32_t model = c.arg(0);
  uint32_t id = c.arg(1);
  if (model == 0) {
    c.ret(8);
    return;
  }
  {
    GuestLocal locals(c, 16);
    uint32_t r = pose_math::find_bone(c, site(1), model, id);
    if (r != 0) {
      mirror_rotation(r);
      stf32(r + BoneRecord::kPosition, 0.0f - ldf32(r + BoneRecord::kPosition));
      c.g_eax = r + BoneRecord::kPosition;
    }
  }
  c.ret(8);
}

// stdcall (model, BoneId a, BoneId b). Pops 12. The two bones exchange their mirrored rotations;
// nothing changes unless both exist.
GUEST_FUNCTION(0x1FE0B0, Pose_SwapMirroredBones) {
  uint32_t model = c.arg(0);
  uint32_t id_a = c.arg(1);
  uint32_t id_b = c.arg(2);
  if (model == 0) {
    c.ret(12);
    return;
  }
  uint32_t a = pose_math::find_bone(c, site(1), model, id_a);
  uint32_t b = pose_math::find_bone(c, site(2), model, id_b);
  if (a != 0 && b != 0) {
    float ax = ldf32(a + BoneRecord::kRotation);
    float ay = ldf32(a + BoneRecord::kRotation + Vec4::kY);
    float az = ldf32(a + BoneRecord::kRotation + Vec4::kZ);
    float aw = ldf32(a + BoneRecord::kRotation + Vec4::kW);
    float bx = ldf32(b + BoneRecord::kRotation);
    float by = ldf32(b + BoneRecord::kRotation + Vec4::kY);
    float bz = ldf32(b + BoneRecord::kRotation + Vec4::kZ);
    float bw = ldf32(b + BoneRecord::kRotation + Vec4::kW);
    stf32(a + BoneRecord::kRotation, bx);
    stf32(a + BoneRecord::kRotation + Vec4::kY, 0.0f - by);
    stf32(a + BoneRecord::kRotation + Vec4::kZ, 0.0f - bz);
    stf32(a + BoneRecord::kRotation + Vec4::kW, bw);
    stf32(b + BoneRecord::kRotation, ax);
    stf32(b + BoneRecord::kRotation + Vec4::kY, 0.0f - ay);
    stf32(b + BoneRecord::kRotation + Vec4::kZ, 0.0f - az);
    stf32(b + BoneRecord::kRotation + Vec4::kW, aw);
  }
  c.ret(12);
}

// Reflects the whole pose across the model's YZ plane: the centre bones in place, the left/right
// pairs exchanged.
GUEST_FUNCTION(0x1FE170, AnimatedModelEx_MirrorPose) {
  uint32_t model = ld32(c.g_ecx + AnimatedModel::kInstance);
  c.call_std(site(1), Pose_MirrorCenterBone, model, BoneRecord::kIdBase + 0x1C);
  for (const auto& pair : kPairsBefore) {
    c.call_std(site(2), Pose_SwapMirroredBones, model, BoneRecord::kIdBase + pair[0],
               BoneRecord::kIdBase + pair[1]);
  }
  if (model != 0) {
    for (uint8_t low : kCentreRotationOnly) {
      uint32_t r = pose_math::find_bone(c, site(3), model, BoneRecord::kIdBase + low);
      if (r != 0) mirror_rotation(r);
    }
  }
  for (const auto& pair : kPairsAfter) {
    c.call_std(site(4), Pose_SwapMirroredBones, model, BoneRecord::kIdBase + pair[0],
               BoneRecord::kIdBase + pair[1]);
  }
  for (uint32_t k = 0; k < 15; ++k) {
    c.call_std(site(5), Pose_SwapMirroredBones, model, BoneRecord::kIdBase + 0x30 + k,
               BoneRecord::kIdBase + 0x3F + k);
  }
  c.call_std(site(6), Pose_SwapMirroredBones, model, BoneRecord::kIdBase + 0x5C,
             BoneRecord::kIdBase + 0x6B);
  c.ret(0);
}

// Virtual update: the base step, then the turn-twist and look-at modifiers (the first tells the
// second whether the owner is turning fast), then the mirror when asked for (tail call).
GUEST_FUNCTION(0x1FFEB0, AnimatedModelEx_Update) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + AnimatedModel::kInstance);
  c.push(self);  // the local: its low byte is the turning flag
  uint32_t local = c.g_esp;
  c.icall_this(site(1), guest_addr::AnimatedModel_Step, self);
  st8(local, 0);
  uint32_t twist = ld32(self + AnimatedModelEx::kTurnTwist);
  if ((ld8(self + AnimatedModelEx::kFlags) & AnimatedModelEx::kHasTurnTwist) != 0 && twist != 0) {
    c.icall_this(site(2), guest_addr::TurnTwistModifier_Update, twist, model);
    // A NaN operand lets the flag through in both comparisons.
    if (!(ldf32(twist + TurnTwistModifier::kLastStep) < ldf32(guest_data::FloatThousandth)) &&
        !(ldf32(twist + TurnTwistModifier::kLastDot) > ldf32(guest_data::TurnSignalMaxCosine))) {
      st8(local, 1);
    }
  }
  uint32_t look = ld32(self + AnimatedModelEx::kLookAt);
  if ((ld8(self + AnimatedModelEx::kFlags) & AnimatedModelEx::kHasLookAt) != 0 && look != 0) {
    c.icall_this(site(3), guest_addr::LookAtModifier_Update, look, model, ld32(local));
  }
  c.g_esp += 4;  // POP ECX
  if ((ld8(self + AnimatedModelEx::kFlags) & AnimatedModelEx::kMirror) != 0) {
    c.g_ecx = self;
    AnimatedModelEx_MirrorPose();
    return;
  }
  c.ret(0);
}
